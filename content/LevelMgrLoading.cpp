// The level manager's and the word list's loading tasks: they fetch the
// packaged files through the engine's asynchronous web interface (the assets
// folder may one day sit inside an archive) and hand the text to the data side.
// A playlist takes longer than a frame to parse and check: that runs on a
// background job, and both playlists may be read ahead while the screens are
// built (PreloadPlaylists).

#include "content/ContentError.h"
#include "content/LevelMgr.h"
#include "content/WordListMgr.h"
#include "core/Log.h"
#include "engine/jobs/JobPool.h"
#include "engine/net/WebClient.h"
#include "engine/net/WebRequest.h"
#include "engine/storage/Storage.h"
#include "engine/tasks/TaskRunner.h"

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

engine::Task LevelMgr::ReadPlaylist(std::string fileBasename, std::shared_ptr<ReadResult> out) {
    try {
        std::string text;
        co_await fetchPackaged(fileBasename, text);
        // (The job is a named local: GCC 12 frees temporaries of a co_await
        // expression twice.)
        auto parse = engine::JobPool::shared().run([text = std::move(text), fileBasename] {
            return ParsePlaylistFile(text, fileBasename);
        });
        auto parsed = co_await parse;
        out->regions = std::move(parsed->value);
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

void LevelMgr::PreloadPlaylists(engine::TaskRunner& runner) {
    for (const char* file : {CAMPAIGN_FILE, DAILY_FILE}) {
        if (_reading.count(file)) continue;
        auto result = std::make_shared<ReadResult>();
        _reading.emplace(file, result);
        runner.start(ReadPlaylist(file, result), std::string("LevelMgr.ReadPlaylist ") + file);
    }
}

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
    std::shared_ptr<ReadResult> read;
    if (auto ahead = _reading.find(fileBasename); ahead != _reading.end()) {
        // Read ahead: wait for it (a later load reads the file again).
        read = std::move(ahead->second);
        _reading.erase(ahead);
        auto done = engine::waitUntil([r = read.get()] { return r->done; });
        co_await done;
    } else {
        read = std::make_shared<ReadResult>();
        co_await ReadPlaylist(fileBasename, read);
    }
    if (read->error) std::rethrow_exception(read->error);
    ExtractLevels(playlistKey, read->regions, allowOverlay, std::move(overlayKey));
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
