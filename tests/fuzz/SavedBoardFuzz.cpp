// The saved board's reader with the board it is restored onto: any text
// either starts the board fresh or names only cells a word of the level
// covers, and completing those cells is a valid board.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/Log.h"
#include "puzzle/model/BoardModel.h"
#include "puzzle/model/SaveData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (Pellix::Log::setHook([](Pellix::Log::Level, std::string_view) {}), true);
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    BoardModel m;
    m.NewRecord("Campaign");
    m.Record()->levelID = "0";
    m.Record()->LoadFromText(text, 53);
    m.RestoreBonusWords();
    m.Build({Word("CAT", {0, 0}, Word::HORIZONTAL), Word("ACE", {0, 1}, Word::VERTICAL),
             Word("TEA", {2, 1}, Word::HORIZONTAL)});
    const auto cells = m.CheckSavedBoard();
    if (!cells) {
        if (!m.Record()->savedTiles.empty()) std::abort();  // dropped means dropped
        return 0;
    }
    for (Cell c : *cells) {
        if (m.State(c) == TileState::OFF) std::abort();  // a cell no word covers
        m.Complete(c, true);
    }
    (void)m.CheckBoardComplete();
    (void)m.Record()->GetSaveState(53);
    return 0;
}
