#pragma once
// Text resources packaged with the game: the files of the assets folder
// (engine::Storage::assetsDir(), overridable with TESRA_ASSETS_DIR).

#include <optional>
#include <string>
#include <string_view>

namespace Pellix {

class Resources {
public:
    // The text of the resource `name`, a path relative to the assets folder
    // given without its extension, as the game names resources: the first of
    // name + ".json", name + ".txt" and name itself that is a file. A byte-
    // order mark is honoured and dropped; the result is UTF-8. nullopt when
    // there is no such resource or the name leaves the assets folder.
    static std::optional<std::string> LoadText(std::string_view name);
};

} // namespace Pellix
