#pragma once
// The packaged playlists ("Campaign" and "Daily") and which level and region
// belong to a playlist position.
//
// This is the data side of the level manager: reading a playlist's text,
// flattening its regions into a playlist, readiness (OnReady) and the lookups.
// Fetching the files and moving the screen between title, puzzle and results
// belong to the stepwise loading task and the scene layer around it, which
// call in here:
//
//   if (levelMgr.PlaylistsLoaded()) done;          // a second request does nothing
//   levelMgr.BeginPlaylistsLoad();
//   levelMgr.RemovePlaylist("Campaign");
//   levelMgr.LoadPlaylistText("Campaign", "Campaign.playlist.json", <text>, false, {});
//   levelMgr.LoadPlaylistText("Daily", "Daily.playlist.json", <text>, false, {});
//   (look up "CanvasMgr", "Board" and "Interface")
//   levelMgr.CompletePlaylistsLoad();              // buffered actions, then OnPlaylistsLoad

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/Level.h"
#include "content/LevelScreens.h"
#include "content/Region.h"
#include "core/EventBus.h"
#include "engine/tasks/Task.h"

namespace Pellix {
class StaticAssetManifest;
}
namespace engine {
class TaskRunner;
}

class LevelMgr {
public:
    using Action = std::function<void(LevelMgr&)>;
    using RegionList = std::vector<std::shared_ptr<Region>>;

    // Puzzle type → the canvas animation's "PuzzleType" number.
    static inline const std::map<std::string, int> PUZZLE_TYPES{{"Campaign", 0}, {"Daily", 1}};
    static constexpr const char* CAMPAIGN_FILE = "Campaign.playlist.json";
    static constexpr const char* DAILY_FILE = "Daily.playlist.json";

    // ---- reading and extracting ---------------------------------------------

    // The regions of a playlist file's text. Property names are matched to
    // fields regardless of case and unknown properties are ignored. Text that
    // is not such a playlist raises ContentFileError naming `fileName` and
    // where and why it failed.
    static RegionList ParsePlaylistFile(std::string_view text,
                                        std::string_view fileName = "playlist");
    // The same reading in parts that can run on separate threads: the file's
    // regions split into about `parts` runs of consecutive regions, each read
    // by ParsePlaylistPart; their results one after the other are
    // ParsePlaylistFile's. The split only finds where each region's text
    // starts and ends; no parts when the text is not an array of objects. A
    // part that fails raises an error without the file's message: read the
    // whole text with ParsePlaylistFile for that (and whenever there are no
    // parts). The parts view `text`, which must outlive them.
    struct PlaylistPart {
        int firstRegion = 0;                   // the index of its first region in the file
        std::vector<std::string_view> regions; // each region's text
    };
    static std::vector<PlaylistPart> SplitPlaylistFile(std::string_view text, size_t parts);
    static RegionList ParsePlaylistPart(const PlaylistPart& part, std::string_view fileName);

    // Flattens the regions into the playlist `playlistKey`: sets each region's
    // firstLevel and each level's region and overlayKey. Into an existing key
    // only with allowOverlay (else Pellix::InvalidOperationError): the new
    // levels replace the leading ones and the rest of the old playlist stays.
    void ExtractLevels(const std::string& playlistKey, const RegionList& regionData,
                       bool allowOverlay, std::optional<std::string> overlayKey);

    // ---- loading steps (see the top of this file) ---------------------------

    bool PlaylistsLoaded() const { return _loadedPlaylists; }
    bool IsInitialized() const { return _initialized; }
    // Starts a load with a new, empty playlist map.
    void BeginPlaylistsLoad();
    void RemovePlaylist(const std::string& playlistKey);
    // The end of one file's request: parse its text and extract its levels.
    void LoadPlaylistText(const std::string& playlistKey, std::string_view fileBasename,
                          std::string_view text, bool allowOverlay,
                          std::optional<std::string> overlayKey);
    // Both playlists are in: marks the manager ready, runs every buffered
    // action in the order given, empties the buffer and fires
    // OnPlaylistsLoad(true).
    void CompletePlaylistsLoad();

    // Runs action(*this) now when initialised, else when loading completes.
    void OnReady(Action action);

    // ---- lookups --------------------------------------------------------------
    // A playlist key that was never loaded raises std::out_of_range.

    int ClampLevelId(const std::string& playlist, int levelId) const;
    const Level& GetLevel(const std::string& playlist, int levelId) const;
    const Region& GetRegion(const std::string& playlist, int levelId) const;
    int LastLevel(const std::string& playlist) const;
    bool HasPlaylist(const std::string& playlist) const { return _playlists.count(playlist) > 0; }
    // The regions of a playlist, in order (including those of an overlaid
    // playlist whose levels are still in use).
    const RegionList& Regions(const std::string& playlist) const;

    // The PUZZLE_TYPES key whose value is `puzzleTypeNumber`; nullopt when
    // none matches (the title screen's -1).
    static std::optional<std::string> GetPuzzleType(int puzzleTypeNumber);

    // ---- loading tasks (LevelMgrLoading.cpp) ----------------------------------
    // Stepwise tasks that fetch the packaged files through the asynchronous
    // web interface, parse them on a background job and run the steps above.
    // A file that cannot be fetched or parsed raises ContentFileError inside
    // the task: the task stops and OnPlaylistsLoad is never fired.
    engine::Task LoadPlaylists();
    // Starts fetching and parsing both packaged playlists on `runner`, ahead
    // of the loading task, which takes them from there (the screens can be
    // built meanwhile). A file already being read ahead is left to its task.
    void PreloadPlaylists(engine::TaskRunner& runner);
    engine::Task ReloadCampaignPlaylist();
    engine::Task LoadPlaylist(std::string playlistKey, std::string fileBasename, bool allowOverlay,
                              std::optional<std::string> overlayKey);

    // ---- playlist overlays (PlaylistOverlays.cpp) -----------------------------
    // The game server may publish an overlay for a playlist as the static
    // asset "playlist." + key (a playlist file's text): its levels replace the
    // leading ones of the packaged playlist. A loaded playlist takes the copy
    // held on the device when the held manifest says it is current; then the
    // held copies are brought up to date for the next start, so a new overlay
    // reaches the player at the next session and never changes the levels
    // under a game in progress.
    static constexpr const char* OVERLAY_ASSET_PREFIX = "playlist.";
    // The manifest the overlays come from (not owned); nullptr: none.
    void SetStaticAssets(Pellix::StaticAssetManifest* manifest) { _staticAssets = manifest; }
    // Lays the held, current overlay of each loaded playlist over it. An
    // overlay that does not read as a playlist is skipped with a warning.
    void ApplyPlaylistOverlays();
    // Asks the manifest for each playlist's overlay, which refreshes the
    // held copies: once per realtime session, so nothing before the first
    // one (the manifest drops an answer whose session changed on its way;
    // the session's start asks again, see GameApp).
    void RefreshPlaylistOverlays();

    // ---- screen flow ----------------------------------------------------------
    // Moving the one game screen between title, puzzle and results: the
    // installed LevelScreens sets the parameters of the "CanvasMgr" animator,
    // tells the board and the wheel to load or leave a puzzle, and fires the
    // buses below at their places.

    Pellix::EventBus<bool> OnPlaylistsLoad;
    Pellix::EventBus<std::nullptr_t> OnLoadTitleScreen;
    Pellix::EventBus<bool> OnTitleScreenLoaded;
    Pellix::EventBus<std::string> OnPuzzleLoad;
    Pellix::EventBus<int> OnPuzzleLoaded;
    Pellix::EventBus<std::string> OnResultsLoad;
    Pellix::EventBus<int> OnResultsLoaded;

    // The screens to drive (the caller keeps them alive while installed);
    // nullptr uninstalls them.
    void SetScreens(LevelScreens* screens) { _screens = screens; }

    // Does nothing before the playlists are loaded.
    void LoadTitleScreen();
    void TitleScreenLoaded(bool isInit);
    void LoadPuzzle(const std::string& puzzleType);
    void PuzzleLoaded();
    void LoadResults(const std::string& puzzleType);
    void ResultsLoaded();
    // The PUZZLE_TYPES key of the canvas animator's current "PuzzleType".
    std::optional<std::string> GetPuzzleType() const;
    // The current level's lookups (the playlist progression's CurrentLevel).
    const Level& GetLevel(const std::string& playlist) const;
    const Region& GetRegion(const std::string& playlist) const;

private:
    struct Playlist {
        std::vector<Level*> levels; // a level's id is its position here
        RegionList regions;         // keeps the levels' regions alive
    };

    const Playlist& _playlist(const std::string& key) const;
    // A packaged playlist file fetched and parsed (or the error that stopped it).
    struct ReadResult {
        bool done = false;
        RegionList regions;
        std::exception_ptr error;
    };
    static engine::Task ReadPlaylist(std::string fileBasename, std::shared_ptr<ReadResult> out);

    std::map<std::string, Playlist> _playlists;
    std::map<std::string, std::shared_ptr<ReadResult>> _reading;  // read ahead, by file name
    bool _initialized = false;
    bool _loadedPlaylists = false;
    std::vector<Action> _bufferedActions;
    LevelScreens* _screens = nullptr;
    Pellix::StaticAssetManifest* _staticAssets = nullptr;
};
