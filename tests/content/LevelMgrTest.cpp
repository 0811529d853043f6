// Playlists held by the level manager: overlays, lookups, readiness.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/ContentError.h"
#include "content/LevelMgr.h"
#include "core/Errors.h"

namespace {

// `count` levels whose letters are prefix + their number, split into regions
// of at most `perRegion` levels.
LevelMgr::RegionList makeRegions(const std::string& prefix, int count, int perRegion = 10) {
    LevelMgr::RegionList regions;
    for (int i = 0; i < count; ++i) {
        // Opens a new region at each multiple of perRegion: 8 levels in threes give regions with
        // levels 0-2, 3-5 and 6-7.
        if (i % perRegion == 0) {
            regions.push_back(std::make_shared<Region>());
            regions.back()->name = prefix + "region" + std::to_string(i / perRegion);
        }
        Level l;
        l.letters = prefix + std::to_string(i);
        regions.back()->levels.push_back(l);
    }
    return regions;
}

// LastLevel is an index, not a count, hence the <=. For an empty playlist it is -1 and the loop
// does not run.
std::vector<std::string> letters(const LevelMgr& mgr, const std::string& key) {
    std::vector<std::string> out;
    for (int i = 0; i <= mgr.LastLevel(key); ++i) out.push_back(mgr.GetLevel(key, i).letters);
    return out;
}

TEST(LevelMgrExtract, AnOverlayReplacesTheLeadingLevelsAndKeepsTheRest) {
    LevelMgr mgr;
    mgr.ExtractLevels("Campaign", makeRegions("old", 8, 3), false, std::nullopt);
    // Five new levels take positions 0 to 4. That uses up all of oldregion0 (0-2) but only part of
    // oldregion1 (3-5), so oldregion1 stays for old5 and oldregion2 for old6 and old7.
    mgr.ExtractLevels("Campaign", makeRegions("new", 5, 3), true, "event-7");
    EXPECT_EQ(letters(mgr, "Campaign"),
              (std::vector<std::string>{"new0", "new1", "new2", "new3", "new4", "old5", "old6", "old7"}));
    EXPECT_EQ(mgr.GetLevel("Campaign", 0).overlayKey, "event-7");
    EXPECT_EQ(mgr.GetLevel("Campaign", 5).overlayKey, std::nullopt);
    // The kept levels still reach their own regions (kept alive by the playlist).
    EXPECT_EQ(mgr.GetRegion("Campaign", 5).name, "oldregion1");
    EXPECT_EQ(mgr.GetRegion("Campaign", 7).name, "oldregion2");
    // Levels are replaced position by position, so those that stay do not move and their region's
    // first level is still 6.
    EXPECT_EQ(mgr.GetRegion("Campaign", 7).firstLevel, 6);
    EXPECT_EQ(mgr.Regions("Campaign").size(), 4u); // two new, two old ones still in use
}

TEST(LevelMgrExtract, AnOverlayAsLongAsThePlaylistReplacesItWhole) {
    LevelMgr mgr;
    mgr.ExtractLevels("Daily", makeRegions("old", 3), false, std::nullopt);
    // The overlay is one level longer than the playlist, so no old level is left and the playlist
    // grows from three to four.
    mgr.ExtractLevels("Daily", makeRegions("new", 4), true, std::nullopt);
    EXPECT_EQ(letters(mgr, "Daily"), (std::vector<std::string>{"new0", "new1", "new2", "new3"}));
}

TEST(LevelMgrExtract, AnExistingKeyWithoutOverlayPermissionIsRefused) {
    LevelMgr mgr;
    mgr.ExtractLevels("Campaign", makeRegions("old", 4), false, std::nullopt);
    try {
        mgr.ExtractLevels("Campaign", makeRegions("new", 2), false, std::nullopt);
        FAIL() << "no error";
    } catch (const Pellix::InvalidOperationError& e) {
        EXPECT_STREQ(e.what(),
                     "Cannot extract levels into an existing playlist key unless allowOverlay is true.");
    }
    // The refusal has to come before any change: level 3 does not exist in the new list of two, so
    // finding "old3" proves the old playlist is intact.
    EXPECT_EQ(mgr.GetLevel("Campaign", 3).letters, "old3");
    // Reloading the campaign removes the key first.
    mgr.RemovePlaylist("Campaign");
    mgr.ExtractLevels("Campaign", makeRegions("new", 2), false, std::nullopt);
    EXPECT_EQ(mgr.LastLevel("Campaign"), 1);
}

TEST(LevelMgrLookup, LevelIdsAreClampedToThePlaylist) {
    LevelMgr mgr;
    mgr.ExtractLevels("Campaign", makeRegions("c", 200, 20), false, std::nullopt);
    struct Case {
        int id, expect;
    };
    // Covers ids past both ends, the two ends themselves and one inside. GetLevel and GetRegion
    // receive the raw id, so they must clamp on their own: 1000 becomes 199, which lies in region
    // 199 / 20 = 9.
    for (const Case c : {Case{1000, 199}, Case{-5, 0}, Case{0, 0}, Case{199, 199}, Case{57, 57}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(mgr.ClampLevelId("Campaign", c.id), c.expect);
        EXPECT_EQ(mgr.GetLevel("Campaign", c.id).letters, "c" + std::to_string(c.expect));
        EXPECT_EQ(mgr.GetRegion("Campaign", c.id).name, "cregion" + std::to_string(c.expect / 20));
    }
    EXPECT_EQ(mgr.LastLevel("Campaign"), 199);
}

TEST(LevelMgrLookup, AnUnknownOrEmptyPlaylistIsAnError) {
    LevelMgr mgr;
    // A known playlist without levels behaves differently from an unknown one. LastLevel gives -1
    // and clamping gives 0 without an error, but GetLevel still throws because there is no level
    // at 0.
    mgr.ExtractLevels("Empty", {}, false, std::nullopt);
    EXPECT_THROW(mgr.GetLevel("Daily", 0), std::out_of_range);
    EXPECT_THROW(mgr.LastLevel("Daily"), std::out_of_range);
    EXPECT_EQ(mgr.LastLevel("Empty"), -1);
    EXPECT_EQ(mgr.ClampLevelId("Empty", 3), 0);
    EXPECT_THROW(mgr.GetLevel("Empty", 0), std::out_of_range);
}

TEST(LevelMgrLookup, PuzzleTypeFromTheCanvasNumber) {
    EXPECT_EQ(LevelMgr::GetPuzzleType(0), "Campaign");
    EXPECT_EQ(LevelMgr::GetPuzzleType(1), "Daily");
    // A number outside the table gives no value instead of an error, so callers have to check the
    // result.
    EXPECT_EQ(LevelMgr::GetPuzzleType(-1), std::nullopt);
    EXPECT_EQ(LevelMgr::PUZZLE_TYPES.at("Daily"), 1);
}

TEST(LevelMgrReady, ActionsWaitForTheLoadAndRunInOrderThenAtOnce) {
    LevelMgr mgr;
    std::vector<std::string> seen;
    // Registered before anything is loaded, so both actions are only stored. The text records
    // LastLevel to prove that the playlist can already be read when they run.
    mgr.OnReady([&](LevelMgr& m) { seen.push_back("first " + std::to_string(m.LastLevel("Campaign"))); });
    mgr.OnReady([&](LevelMgr& m) {
        seen.push_back("second");
        // Asked again while the buffer runs: the manager is ready, so at once.
        m.OnReady([&](LevelMgr&) { seen.push_back("nested"); });
    });
    EXPECT_FALSE(mgr.PlaylistsLoaded());
    mgr.BeginPlaylistsLoad();
    // Two levels make LastLevel 1, which is the "first 1" expected below.
    mgr.LoadPlaylistText("Campaign", LevelMgr::CAMPAIGN_FILE, R"([{"levels": [{"letters":"TAC","words":{"CAT":[0,0,0]}}, {"letters":"TAC","words":{"ACT":[0,0,1]}}]}])", false, {});
    mgr.LoadPlaylistText("Daily", LevelMgr::DAILY_FILE, "[]", false, {});
    // Both playlists are read by now, yet nothing has run: the stored actions wait for
    // CompletePlaylistsLoad, not for the last file.
    EXPECT_TRUE(seen.empty());
    mgr.OnPlaylistsLoad.on(Pellix::EventBus<bool>::Cb([&](const bool& ok) { seen.push_back(ok ? "loaded" : "?"); }));
    mgr.CompletePlaylistsLoad();
    // The stored actions run before listeners of OnPlaylistsLoad are told. The nested action comes
    // ahead of "loaded", so the manager must already count as ready while it works through the
    // buffer.
    EXPECT_EQ(seen, (std::vector<std::string>{"first 1", "second", "nested", "loaded"}));
    EXPECT_TRUE(mgr.PlaylistsLoaded());
    EXPECT_TRUE(mgr.IsInitialized());
    mgr.OnReady([&](LevelMgr&) { seen.push_back("after"); });
    EXPECT_EQ(seen.back(), "after");
    // Four entries from the load plus "after": the stored actions were not run a second time.
    EXPECT_EQ(seen.size(), 5u);
}

TEST(LevelMgrReady, AFailedFileLeavesTheManagerWaiting) {
    LevelMgr mgr;
    bool ran = false;
    mgr.OnReady([&](LevelMgr&) { ran = true; });
    mgr.BeginPlaylistsLoad();
    // The text breaks off inside an object, so reading throws and CompletePlaylistsLoad is not
    // reached. The stored action is neither run nor told of the failure; the caller learns of it
    // from the exception.
    EXPECT_THROW(mgr.LoadPlaylistText("Campaign", LevelMgr::CAMPAIGN_FILE, "[{", false, {}), ContentFileError);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(mgr.IsInitialized());
    EXPECT_FALSE(mgr.PlaylistsLoaded());
}

} // namespace
