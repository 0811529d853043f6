/*
 * Keeps one load request per asset, reachable by value or by name. Load must come before
 * MakeStringMap, which copies the requests present at that moment.
 */
#include "audio/content/Assets.h"

#include "engine/storage/Storage.h"

namespace Audio {

Assets::Assets(Loader loader) : _loader(std::move(loader)) {}

void Assets::Load() {
    if (!_loader) {
        _clipLoader = std::make_unique<engine::ClipLoader>();
        auto dir = engine::Storage::assetsDir() / "sounds";
        // This default loader captures this, so the object must keep its address once Load has
        // run.
        _loader = [this, dir](const std::string& resource) {
            return _clipLoader->load(dir / (resource + ".ogg"), resource);
        };
    }
    for (Asset a : AllAssets()) _requests[a] = _loader(AssetResourceName(a));
}

void Assets::MakeStringMap() {
    _stringMap.clear();
    for (auto& [a, res] : _requests) _stringMap[std::string(AssetName(a))] = res;
}

const Pellix::Audio::Res& Assets::operator[](Asset a) const {
    // Static, so the returned reference stays valid for an absent asset.
    static const Pellix::Audio::Res none;
    auto it = _requests.find(a);
    return it == _requests.end() ? none : it->second;
}

Pellix::Audio::Res Assets::FromString(const std::string& name) const {
    auto it = _stringMap.find(name);
    return it == _stringMap.end() ? nullptr : it->second;
}

void Assets::WaitForLoads() {
    if (_clipLoader) _clipLoader->waitAll();
}

} // namespace Audio
