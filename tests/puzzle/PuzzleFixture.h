#pragma once
// A headless puzzle game for the tests: the engine on a manual clock (the
// test driver), the account in a data folder of its own, the level manager
// and word list loaded from given texts (or the packaged content), the
// progression, and the title and puzzle layouts under a main canvas
// (tests/puzzle/fixture_main.json stands in for the application's main
// layout). Every sound event the puzzle plays is recorded.
//
//   PuzzleGame g({.campaign = Playlist({Region("Meadow", {Level("TAC", {{"CAT", 0, 0, 0}})})})});
//   g.levels.LoadPuzzle("Campaign");
//   g.settle();
//   g.spell("CAT");            // a drag across the wheel's letters

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "account/AccountManager.h"
#include "app/ScreenFlow.h"
#include "account/ReplacedFileCloser.h"
#include "audio/EventParams.h"
#include "audio/content/Event.h"
#include "content/LevelMgr.h"
#include "content/WordListMgr.h"
#include "core/EventBus.h"
#include "engine/scene/Application.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/anim/Animator.h"
#include "engine/storage/Storage.h"
#include "puzzle/BoardMgr.h"
#include "puzzle/InterfaceMgr.h"
#include "puzzle/Letter.h"
#include "puzzle/PlayerProgression.h"
#include "puzzle/PuzzleComponents.h"
#include "puzzle/PuzzleServices.h"
#include "tests/support/Driver.h"

namespace puzzletest {

namespace fs = std::filesystem;

// ---- content builders -------------------------------------------------------

struct W {
    std::string text;
    int row, col, dir;  // dir 0 horizontal, 1 vertical
};
std::string LevelJson(const std::string& letters, const std::vector<W>& words, int version = 1);
std::string RegionJson(const std::string& name, const std::vector<std::string>& levels,
                       const std::string& giftKey = "gold", int giftVal = 30, const std::string& theme = "ff8a5c",
                       const std::string& mode = "light", const std::string& background = "meadow.svg");
std::string PlaylistJson(const std::vector<std::string>& regions);
// A packaged file's text.
std::string Packaged(const std::string& name);

// The level of CAT at (0,0) across and ACE at (0,1) down.
std::string CatAceLevel();

// ---- the game ---------------------------------------------------------------

struct GameOptions {
    std::string campaign;  // playlist texts; empty: the packaged playlists
    std::string daily;
    // The dictionary, one word a line; empty: the packaged corpus files.
    std::string dictionary;
    std::optional<fs::path> dataDir;  // a fresh folder when not given
    std::vector<std::pair<std::string, Pellix::Value>> accountDefaults{
        {"funds.gold", 210}, {"funds.brainpower", 0}, {"progression.level", 0}};
    int width = 540, height = 960;
    bool renderEveryFrame = false;
};

class PuzzleGame : public engine::Application {
public:
    explicit PuzzleGame(GameOptions options = {});
    ~PuzzleGame() override;

    void frame() override { update.fire("frame"); }

    // ---- what the game is made of ----
    struct Uninstall {
        ~Uninstall();
    } _uninstall;
    fs::path dataDir;
    bool ownsDataDir = false;
    Pellix::AccountManager account;
    LevelMgr levels;
    WordListMgr words;
    PlayerProgression progression;
    std::unique_ptr<ScreenFlow> screens;
    Pellix::EventBus<std::string> update;
    std::vector<std::pair<Audio::Event, Pellix::Audio::EventParams>> sounds;
    std::unique_ptr<engine::testing::Driver> driver;

    engine::testing::Driver& d() { return *driver; }
    engine::World& world() { return driver->world(); }
    BoardMgr& board();
    InterfaceMgr& wheel();
    engine::Animator& canvas();
    std::string canvasState() { return canvas().currentState(); }

    // ---- time ----
    void settle(double seconds = 1.5) { driver->seconds(seconds); }

    // ---- the wheel ----
    static constexpr const char* RADIAL = "Puzzle/ImageSafeScreen/PanelPlayArea/Interface/Wheel/LettersMgr/Radial";
    // The slots that spell `word` (each letter once), in order; empty when it
    // cannot be spelled.
    std::vector<Letter*> slotsFor(const std::string& word);
    // Reference-space centres of those slots.
    std::vector<engine::Vec2> pathFor(const std::string& word);
    // Drags across the word's letters and lets go (throws when it cannot be
    // spelled), then runs one more frame.
    void spell(const std::string& word);

    // ---- sounds ----
    int soundCount(Audio::Event e) const;
    std::vector<Audio::Event> soundsSince(size_t mark) const;

    // Sets the account value.
    void set(const std::string& key, Pellix::Value v) { account.SetValue(key, std::move(v), nullptr); }
    int getInt(const std::string& key, int def = 0) { return account.GetValue<int>(key, def); }
    std::string getString(const std::string& key) { return account.GetValue<std::string>(key, std::string()); }
};

// A data folder of its own.
fs::path FreshDataDir();

} // namespace puzzletest
