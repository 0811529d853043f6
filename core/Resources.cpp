/*
 * Tries a normalised relative name with each extension in turn and passes the first readable file
 * through Utf8::decodeText.
 */
#include "core/Resources.h"

#include <filesystem>

#include "core/Utf8.h"
#include "engine/storage/Storage.h"

namespace Pellix {

std::optional<std::string> Resources::LoadText(std::string_view name) {
    namespace fs = std::filesystem;
    // Normalising first brings hidden climbs to the front: "a/../../b" becomes "../b", which the
    // ".." test below refuses.
    const fs::path rel = fs::path(std::string(name)).lexically_normal();
    if (name.empty() || rel.is_absolute() || (!rel.empty() && *rel.begin() == "..")) return std::nullopt;
    const fs::path base = engine::Storage::assetsDir() / rel;
    for (const char* ext : {".json", ".txt", ""}) {
        fs::path p = base;
        p += ext;
        std::error_code ec;
        if (!fs::is_regular_file(p, ec)) continue;
        if (auto bytes = engine::Storage::readFile(p)) return Utf8::decodeText(*bytes);
    }
    return std::nullopt;
}

} // namespace Pellix
