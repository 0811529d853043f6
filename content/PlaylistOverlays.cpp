// Playlist overlays published by the game server as static assets.

#include "content/ContentError.h"
#include "content/LevelMgr.h"
#include "content/StaticAssetManifest.h"
#include "core/Log.h"

void LevelMgr::ApplyPlaylistOverlays() {
    if (!_staticAssets) return;
    for (const auto& [key, type] : PUZZLE_TYPES) {
        (void)type;
        if (!HasPlaylist(key)) continue;
        const std::string name = OVERLAY_ASSET_PREFIX + key;
        const Pellix::StaticAsset* asset = _staticAssets->Find(name);
        // Only a complete and current copy is used. An asset the manifest gives no hash for has no
        // remoteHash, so it differs from localHash and is passed over.
        if (!asset || !asset->rawData || !asset->localHash || asset->localHash != asset->remoteHash) continue;
        try {
            // Parsing comes before extraction, so text that fails to parse leaves the playlist as
            // it was.
            RegionList regions = ParsePlaylistFile(*asset->rawData, name);
            if (regions.empty()) continue;
            ExtractLevels(key, regions, true, name);
            Pellix::Log::Debug("Playlist overlay " + name + " applied (localHash=" + *asset->localHash + ")");
        } catch (const std::exception& e) {
            Pellix::Log::Warning("Playlist overlay " + name + " skipped: " + e.what());
        }
    }
}

void LevelMgr::RefreshPlaylistOverlays() {
    if (!_staticAssets || !_staticAssets->HasSession()) return;
    for (const auto& [key, type] : PUZZLE_TYPES) {
        (void)type;
        // The callback is empty because the manifest itself keeps what arrives;
        // ApplyPlaylistOverlays picks it up the next time it runs.
        _staticAssets->loadAsset(OVERLAY_ASSET_PREFIX + key, [](Pellix::StaticAsset&) {});
    }
}
