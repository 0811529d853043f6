// The level manager's and the word list's loading: they read the packaged
// files through the engine's web interface (the assets folder may one day sit
// inside an archive) and hand the text to the data side. Reading, parsing and
// checking all run on background jobs, which go from one step to the next
// without waiting for a frame: a playlist takes longer than a frame to parse,
// and reads started while the screens are built (PreloadPlaylists,
// WordListMgr::Preload) are done by the time the first frame runs.

#include "content/ContentError.h"
#include "content/LevelMgr.h"
#include "content/WordListMgr.h"
#include "core/Log.h"
#include "engine/jobs/JobPool.h"
#include "engine/net/WebClient.h"
#include "engine/storage/Storage.h"
#include "engine/tasks/TaskRunner.h"

namespace {

// The whole text of a packaged file, read on the calling thread (a job's), or
// ContentFileError naming the file and where it was looked for.
std::string readPackaged(const std::string& fileBasename) {
    const std::filesystem::path path = engine::Storage::assetsDir() / fileBasename;
    engine::WebResponse r = engine::readPackagedFile(engine::fileUrl(path));
    if (!r.ok()) {
        std::string why = r.error.empty() ? "the file could not be read" : r.error;
        throw ContentFileError(fileBasename, why + " (" + path.string() + ")");
    }
    return std::move(r.body);
}

using PartJob = engine::JobHandle<engine::FunctionJob<LevelMgr::RegionList>>;

// A playlist's text and the jobs parsing its parts (none: read it whole).
struct SplitPlaylist {
    std::shared_ptr<const std::string> text;
    std::vector<PartJob> parts;
};

} // namespace

engine::Task LevelMgr::ReadPlaylist(std::string fileBasename, std::shared_ptr<ReadResult> out) {
    try {
        engine::JobPool& pool = engine::JobPool::shared();
        // One job reads the file and hands its regions, in parts, to every
        // worker at once (two parts a worker, as artwork may hold one). The
        // jobs share the text and never change it. (Jobs are named locals:
        // GCC 12 frees temporaries of a co_await expression twice.)
        auto read = pool.run([fileBasename, &pool] {
            SplitPlaylist split;
            split.text = std::make_shared<const std::string>(readPackaged(fileBasename));
            for (PlaylistPart& part : SplitPlaylistFile(*split.text, 2 * pool.threadCount()))
                split.parts.push_back(pool.run([text = split.text, part = std::move(part), fileBasename] {
                    return ParsePlaylistPart(part, fileBasename);
                }));
            return split;
        });
        auto split = co_await read;
        std::shared_ptr<const std::string> text = split->value.text;
        bool whole = split->value.parts.empty();
        RegionList regions;
        for (auto& job : split->value.parts) {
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

void WordListMgr::Preload() {
    if (IsInitialized() || _loading.valid()) return;
    // Both files are read, checked and indexed on one job, which holds the
    // set meanwhile. The errors come in the order of reading one file after
    // the other: the first file's check before the second file's read.
    auto words = std::make_shared<WordSet>(std::move(_validWords));
    _loadingWords = words;
    _loading = engine::JobPool::shared().run([words] {
        std::string corpus = readPackaged(CORPUS_FILE);
        CheckWordList(CORPUS_FILE, corpus);
        std::string bonus = readPackaged(BONUS_FILE);
        CheckWordList(BONUS_FILE, bonus);
        words->AddLines(std::move(corpus));
        words->AddLines(std::move(bonus));
    });
}

engine::Task WordListMgr::InitializeAsync() {
    if (IsInitialized()) co_return;
    Preload();
    auto loading = std::move(_loading);
    std::shared_ptr<WordSet> words = std::move(_loadingWords);
    try {
        co_await loading;
    } catch (...) {
        _validWords = std::move(*words);
        throw;
    }
    _validWords = std::move(*words);
    CompleteInitialization();
}
