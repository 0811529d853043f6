// The level manager's and the word list's loading tasks: they fetch the
// packaged files through the engine's asynchronous web interface (the assets
// folder may one day sit inside an archive) and hand the text to the data side.
// A playlist takes longer than a frame to parse and check: that runs on
// background jobs, and both playlists may be read ahead while the screens are
// built (PreloadPlaylists). The word lists are checked and indexed on a job too.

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

// A packaged file's read, sent as it is made.
engine::WebFetch fetchFile(const std::string& fileBasename) {
    return engine::fetch(engine::WebRequest::get(engine::fileUrl(engine::Storage::assetsDir() / fileBasename)));
}

// The text of the answer to a packaged file's read, or ContentFileError
// naming the file (`path`: where it was looked for).
std::string packagedText(const std::string& fileBasename, const std::string& path, engine::WebResponse r) {
    if (!r.ok()) {
        std::string why = r.error.empty() ? "the file could not be read" : r.error;
        throw ContentFileError(fileBasename, why + " (" + path + ")");
    }
    return std::move(r.body);
}

// The whole text of a packaged file, or ContentFileError naming it.
engine::Task fetchPackaged(std::string fileBasename, std::string& out) {
    const std::string path = (engine::Storage::assetsDir() / fileBasename).string();
    engine::WebFetch read = fetchFile(fileBasename);
    engine::WebResponse answer = co_await read;
    out = packagedText(fileBasename, path, std::move(answer));
}

} // namespace

engine::Task LevelMgr::ReadPlaylist(std::string fileBasename, std::shared_ptr<ReadResult> out) {
    try {
        std::string fetched;
        co_await fetchPackaged(fileBasename, fetched);
        auto text = std::make_shared<const std::string>(std::move(fetched));
        engine::JobPool& pool = engine::JobPool::shared();
        // The regions are read and checked in parts, on every worker at once
        // (two parts a worker, as artwork may hold one). The jobs share the
        // text and never change it. (Jobs are named locals: GCC 12 frees
        // temporaries of a co_await expression twice.)
        std::vector<engine::JobHandle<engine::FunctionJob<RegionList>>> jobs;
        for (PlaylistPart& part : SplitPlaylistFile(*text, 2 * pool.threadCount()))
            jobs.push_back(pool.run([text, part = std::move(part), fileBasename] {
                return ParsePlaylistPart(part, fileBasename);
            }));
        bool whole = jobs.empty();
        RegionList regions;
        for (auto& job : jobs) {
            try {
                auto parsed = co_await job;
                if (!whole) regions.insert(regions.end(), parsed->value.begin(), parsed->value.end());
            } catch (const std::exception&) {
                whole = true;  // read it whole below, for the message
            }
        }
        if (whole) {
            auto parse = pool.run([text, fileBasename] { return ParsePlaylistFile(*text, fileBasename); });
            auto parsed = co_await parse;
            regions = std::move(parsed->value);
        }
        out->regions = std::move(regions);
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
    // Both files are asked for at once, then checked and indexed on one job,
    // which holds the set meanwhile. The errors come in the order of reading
    // one file after the other: the first file's check before the second
    // file's read.
    const std::string corpusPath = (engine::Storage::assetsDir() / CORPUS_FILE).string();
    const std::string bonusPath = (engine::Storage::assetsDir() / BONUS_FILE).string();
    engine::WebFetch corpusRead = fetchFile(CORPUS_FILE);
    engine::WebFetch bonusRead = fetchFile(BONUS_FILE);
    engine::WebResponse corpusAnswer = co_await corpusRead;
    std::string corpus = packagedText(CORPUS_FILE, corpusPath, std::move(corpusAnswer));
    engine::WebResponse bonusAnswer = co_await bonusRead;
    auto words = std::make_shared<WordSet>(std::move(_validWords));
    auto index = engine::JobPool::shared().run(
        [words, bonusPath, corpus = std::move(corpus), bonusAnswer = std::move(bonusAnswer)]() mutable {
            CheckWordList(CORPUS_FILE, corpus);
            std::string bonus = packagedText(BONUS_FILE, bonusPath, std::move(bonusAnswer));
            CheckWordList(BONUS_FILE, bonus);
            words->AddLines(std::move(corpus));
            words->AddLines(std::move(bonus));
        });
    try {
        co_await index;
    } catch (...) {
        _validWords = std::move(*words);
        throw;
    }
    _validWords = std::move(*words);
    CompleteInitialization();
}
