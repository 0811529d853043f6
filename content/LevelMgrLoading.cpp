// The level manager's and the word list's loading tasks: they fetch the
// packaged files through the engine's asynchronous web interface (the assets
// folder may one day sit inside an archive) and hand the text to the data side.

#include "content/ContentError.h"
#include "content/LevelMgr.h"
#include "content/WordListMgr.h"
#include "core/Log.h"
#include "engine/jobs/JobPool.h"
#include "engine/net/WebClient.h"
#include "engine/net/WebRequest.h"
#include "engine/storage/Storage.h"

namespace {

// The whole text of a packaged file, or ContentFileError naming it.
engine::Task fetchPackaged(std::string fileBasename, std::string& out) {
    const auto path = engine::Storage::assetsDir() / fileBasename;
    engine::WebResponse r = co_await engine::fetch(engine::WebRequest::get(engine::fileUrl(path)));
    if (!r.ok()) {
        std::string why = r.error.empty() ? "the file could not be read" : r.error;
        throw ContentFileError(fileBasename, why + " (" + path.string() + ")");
    }
    out = std::move(r.body);
}

} // namespace

engine::Task LevelMgr::LoadPlaylists() {
    if (PlaylistsLoaded()) co_return;
    BeginPlaylistsLoad();
    co_await ReloadCampaignPlaylist();
    co_await LoadPlaylist("Daily", DAILY_FILE, false, std::nullopt);
    ApplyPlaylistOverlays();
    CompletePlaylistsLoad();
    RefreshPlaylistOverlays();
}

engine::Task LevelMgr::ReloadCampaignPlaylist() {
    RemovePlaylist("Campaign");
    co_await LoadPlaylist("Campaign", CAMPAIGN_FILE, false, std::nullopt);
    Pellix::Log::Debug("Campaign levels reloaded successfully");
}

engine::Task LevelMgr::LoadPlaylist(std::string playlistKey, std::string fileBasename, bool allowOverlay,
                                    std::optional<std::string> overlayKey) {
    std::string text;
    co_await fetchPackaged(fileBasename, text);
    // Parsing and checking a whole playlist takes longer than a frame: it runs
    // on a background job, and the levels join the playlist on the main thread.
    // (The job is a named local: GCC 12 frees temporaries of a co_await
    // expression twice.)
    auto parse = engine::JobPool::shared().run([text = std::move(text), fileBasename] {
        return ParsePlaylistFile(text, fileBasename);
    });
    auto parsed = co_await parse;
    ExtractLevels(playlistKey, parsed->value, allowOverlay, std::move(overlayKey));
}

engine::Task WordListMgr::InitializeAsync() {
    if (IsInitialized()) co_return;
    for (const char* file : {CORPUS_FILE, BONUS_FILE}) {
        std::string text;
        co_await fetchPackaged(file, text);
        CheckWordList(file, text);
        AddWordList(std::move(text));
    }
    CompleteInitialization();
}
