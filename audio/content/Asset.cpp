/*
 * Maps assets to names and back through one table generated from the same macro list as the enum,
 * so a value is its own index. Lookup by name is a case-sensitive linear search that gives nullopt
 * for an unknown name.
 */
#include "audio/content/Asset.h"

#include <cctype>

namespace Audio {

namespace {
constexpr std::string_view kNames[] = {
#define TESRA_X(name) #name,
    TESRA_AUDIO_ASSETS(TESRA_X)
#undef TESRA_X
};
static_assert(std::size(kNames) == kAssetCount, "the game has 78 sound assets");
} // namespace

std::string_view AssetName(Asset a) {
    return kNames[static_cast<int>(a)];
}

std::string AssetResourceName(Asset a) {
    std::string s(AssetName(a));
    // tolower is undefined for negative values other than EOF, hence the cast to unsigned char.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::optional<Asset> AssetFromName(std::string_view name) {
    for (int i = 0; i < kAssetCount; ++i)
        if (kNames[i] == name) return static_cast<Asset>(i);
    return std::nullopt;
}

const std::array<Asset, kAssetCount>& AllAssets() {
    static const auto all = [] {
        std::array<Asset, kAssetCount> a{};
        for (int i = 0; i < kAssetCount; ++i) a[static_cast<size_t>(i)] = static_cast<Asset>(i);
        return a;
    }();
    return all;
}

} // namespace Audio
