// Start-up of the whole game on the headless driver: the application object,
// the loading screen's completion step, a packaged file that cannot be read,
// and the built-in player solving levels through the wheel.

#include "app/AppHost.h"
#include "app/AutoPlayer.h"
#include "app/GameApp.h"
#include "app/LoadingScreen.h"
#include "app/SceneSetup.h"
#include "app/Settings.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/anim/Animator.h"
#include "engine/storage/Storage.h"
#include "engine/time/Time.h"
#include "puzzle/BoardMgr.h"
#include "puzzle/CanvasFlow.h"
#include "puzzle/PuzzleServices.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/Driver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using apptest::freshDir;
using apptest::Game;
using apptest::writeAccount;

namespace {

// A copy of the packaged content whose campaign playlist is broken, in force
// for the life of the object.
class BrokenCampaignPlaylist {
public:
    BrokenCampaignPlaylist() { std::ofstream(_assets.dir / "Campaign.playlist.json") << R"([{"name": "Broken", "levels": [)"; }

private:
    apptest::PackagedCopy _assets{"Campaign.playlist.json"};
};

} // namespace

TEST(GameAppStart, SecondCreateKeepsTheFirstObjectAndStaysOffline) {
    Game g(freshDir("create"));
    GameApp* first = GameApp::Instance();
    ASSERT_NE(first, nullptr);
    size_t objects = g.driver->world().objectCount();
    GameApp::Create();
    EXPECT_EQ(GameApp::Instance(), first);
    EXPECT_EQ(g.driver->world().objectCount(), objects);
    EXPECT_TRUE(first->gameObject().persistent());
    EXPECT_FALSE(first->IsOnline());
    EXPECT_EQ(first->SessionId(), "");
    EXPECT_EQ(first->ServerTimeOffset(), 0.0);
    EXPECT_EQ(first->DravoStreamEndpoint(), first->ServerHostname() + "/stream");
}

TEST(GameAppStart, SessionRuleStartsTheClientSessionOnce) {
    Game g(freshDir("session"));
    GameApp& app = g.app();
    int started = 0;
    app.clientSessionStartedEvent().on(Pellix::EventBus<std::nullptr_t>::Cb([&](const std::nullptr_t&) { ++started; }));
    app.OnSessionResolved("s1", true);  // a resumed session changes nothing
    EXPECT_FALSE(app.ClientSessionInProgress());
    app.OnSessionResolved("s1", false);
    EXPECT_TRUE(app.ClientSessionInProgress());
    app.OnSessionResolved("s2", false);  // a later new session: no reload, no second start
    EXPECT_TRUE(app.ClientSessionInProgress());
    EXPECT_EQ(started, 1);
}

TEST(LoadingScreen, NewPlayerGoesStraightIntoTheFirstCampaignPuzzle) {
    Game g(freshDir("new"));
    g.load();
    EXPECT_TRUE(g.loading().Completed());
    EXPECT_EQ(g.canvasState(), "Puzzle");
    EXPECT_EQ(g.app().Account().GetValue<int>("progression.level", -1), 0);
    EXPECT_EQ(g.app().Account().GetValue<int>("funds.gold", 0), 210);
    EXPECT_FALSE(g.driver->active("CanvasMgr/Loading"));
}

TEST(LoadingScreen, ReturningPlayersGoToTheTitleWithTheirLevelFixedUp) {
    struct Case {
        int level, apex;
        int expectLow, expectHigh;  // the level after loading, inclusive
    } cases[] = {
        {5, 9, 9, 9},          // behind the frontier: back to it
        {7, 7, 7, 7},          // at the frontier: unchanged
        {5000, 5001, 0, -1},   // beyond the campaign: a random valid level (-1: the last one)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + ", apex " + std::to_string(c.apex));
        fs::path data = freshDir("returning");
        writeAccount(data, c.level, c.apex);
        Game g(data);
        g.load();
        ASSERT_TRUE(g.loading().Completed());
        EXPECT_EQ(g.canvasState(), "Title");
        int last = g.app().LevelMgr.LastLevel("Campaign");
        int level = g.app().Account().GetValue<int>("progression.level", -100);
        EXPECT_GE(level, c.expectLow);
        EXPECT_LE(level, c.expectHigh < 0 ? last : c.expectHigh);
    }
}

// The bonus word list arrives late: the game reads it from a pipe that gets
// its words only when the test says so.
TEST(LoadingScreen, WaitsForTheWordListTheFirstGuessesNeed) {
    apptest::PackagedCopy assets("corpus_bonus.txt");
    const fs::path pipe = assets.dir / "corpus_bonus.txt";
    // Without tutorial steps, so that the first guess may be any word.
    fs::remove(assets.dir / "tutorials.json");
    std::ofstream(assets.dir / "tutorials.json") << "[]";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Held open both ways, so the game's read waits for data instead of its open
    // waiting for a writer.
    const int fd = ::open(pipe.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    bool delivered = false;
    auto deliver = [&] {
        if (delivered) return;
        delivered = true;
        const std::string words = "now\nzebra\n";
        // A read still to come opens a plain file; one waiting on the pipe gets the words.
        std::ofstream(assets.dir / "late") << words;
        fs::rename(assets.dir / "late", pipe);
        EXPECT_EQ(::write(fd, words.data(), words.size()), static_cast<ssize_t>(words.size()));
        ::close(fd);
    };
    Game g(freshDir("late-words"));
    struct Deliver {
        std::function<void()> fn;
        ~Deliver() { fn(); }  // before the game ends: its reader never stays blocked
    } atEnd{deliver};
    g.driver->waitUntil("the playlists to load", [&] { return g.app().LevelMgr.PlaylistsLoaded(); });
    g.driver->seconds(2);  // the bar is full long since
    EXPECT_FALSE(g.app().WordListMgr.IsInitialized());
    EXPECT_FALSE(g.loading().Completed());
    EXPECT_EQ(g.canvasState(), "Loading");

    deliver();
    g.load();
    ASSERT_EQ(g.canvasState(), "Puzzle");
    g.spell("NOW");  // not on the first board: the word list decides
    EXPECT_EQ(g.wheel().LastResult(), BoardMgr::GUESS::CORRECT_BONUS);
}

TEST(LoadingScreen, UnreadablePlaylistIsShownNamingTheFile) {
    BrokenCampaignPlaylist broken;
    Game g(freshDir("broken"));
    g.driver->waitUntil("the loading screen to report an error", [&] { return !g.loading().Error().empty(); });
    g.driver->seconds(1);
    EXPECT_FALSE(g.loading().Completed());
    EXPECT_NE(g.loading().Error().find("Campaign.playlist.json"), std::string::npos) << g.loading().Error();
    EXPECT_TRUE(g.driver->active("CanvasMgr/Loading/Message"));
    EXPECT_NE(g.driver->text("CanvasMgr/Loading/Message").find("Campaign.playlist.json"), std::string::npos);
    EXPECT_EQ(g.canvasState(), "Loading");
}

TEST(AutoPlayer, SolvesLevelsThroughTheWheelAndKeepsTheProgress) {
    fs::path data = freshDir("autoplay");
    {
        Game g(data);
        auto& player = g.app().gameObject().addComponent<AutoPlayer>();
        player.levels = 3;
        // Three levels of loading and animations, and longer than the
        // player's own patience, so that a stuck player names its problem.
        g.driver->waitUntil("the auto player to solve three levels and quit",
                            [&] { return g.driver->engine().quitRequested(); },
                            2 * engine::testing::kWaitLimitSeconds + player.patience);
        EXPECT_TRUE(player.Problem().empty()) << player.Problem();
        EXPECT_EQ(player.Solved(), 3);
        EXPECT_EQ(g.app().Account().GetValue<int>("progression.level", -1), 3);
        EXPECT_EQ(g.app().Account().GetValue<int>("progression.apex", -1), 3);
        EXPECT_GT(g.app().Account().GetValue<int>("funds.brainpower", 0), 0);
        // The first level's tutorial steps were followed on the way.
        EXPECT_TRUE(g.app().Account().GetValue<bool>("tutorial.swipe", false));
    }
    // The progress survives a restart: the next start shows the title screen,
    // where the player presses Play to go on.
    Game again(data);
    again.load();
    EXPECT_EQ(again.canvasState(), "Title");
    EXPECT_EQ(again.app().Account().GetValue<int>("progression.level", -1), 3);
    auto& player = again.app().gameObject().addComponent<AutoPlayer>();
    player.levels = 1;
    again.driver->waitUntil("the auto player to solve a level", [&] { return again.driver->engine().quitRequested(); });
    EXPECT_TRUE(player.Problem().empty()) << player.Problem();
    EXPECT_EQ(player.Solved(), 1);
    EXPECT_EQ(again.app().Account().GetValue<int>("progression.level", -1), 4);
}

TEST(AutoPlayer, GivesUpOnlyWhenItsPatienceHasPassedOnTheWallClock) {
    BrokenCampaignPlaylist broken;  // the puzzle screen never comes
    Game g(freshDir("stuck"));
    auto& player = g.app().gameObject().addComponent<AutoPlayer>();
    player.patience = 1;
    const auto wallStart = std::chrono::steady_clock::now();
    const double gameStart = engine::Time::unscaledTime;
    g.driver->waitUntil("the stuck auto player to give up", [&] { return g.driver->engine().quitRequested(); });
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;
    EXPECT_EQ(player.Problem(), "the puzzle screen did not appear");
    EXPECT_EQ(player.Solved(), 0);
    // Headless frames run far faster than sixty a second: a patience counted
    // in frames would have run out long before a second had passed.
    EXPECT_GE(wall.count(), 1.0);
    EXPECT_GE(engine::Time::unscaledTime - gameStart, 1.0);
}
