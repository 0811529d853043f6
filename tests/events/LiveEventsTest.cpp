// Live events on the real game against a real tesra-server: an event that an
// operator defines with the admin command starts on the server's clock,
// points from found words reach the server, the leaderboard ranks the
// player among simulated players (posted through the server's API) with the
// player's own row pinned, the run ends on time, and the prize is claimed
// once and paid with coins. Looping runs, a run that ended while the game was
// closed, a device clock that is off, and bad data from the server.
//
// The driver's clock is kept on the real clock (plus a skew for a device
// clock that is off) so that the game's instants and the server's agree.

#include "AppTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <mutex>
#include <thread>

#include "core/Convert.h"
#include "core/Log.h"
#include "engine/scene/render/Sprite.h"
#include "engine/scene/ui/Image.h"
#include "events/EventButtonMgr.h"
#include "events/EventsManager.h"
#include "events/EventsServices.h"
#include "events/ProfileCache.h"
#include "events/LeaderboardEntries.h"
#include "events/TournamentButton.h"
#include "events/TournamentPopups.h"
#include "events/TournamentStarCounter.h"
#include "puzzle/BoardMgr.h"
#include "tests/support/Artefacts.h"
#include "tests/support/ScriptedHttpServer.h"
#include "tests/support/TestServer.h"
#include "ui/FlyingGold.h"
#include "ui/PopupManager.h"

using apptest::Game;
using nlohmann::json;

namespace {

// How early the game may see a server instant (its estimate of the server's
// clock is good to about half a round trip).
constexpr int64_t kClockSlackMs = 100;

constexpr const char* kTitleRow = "TitleScreen/ImageSafeScreen/GameLayout/Body/TournamentButtonLayout";
constexpr const char* kHeaderCounter = "Puzzle/ImageSafeScreen/PanelPlayArea/Header/Header_Middle/Panel/Tournament";

int64_t realMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Log lines of the game, kept for the test to look at.
struct LogCapture {
    LogCapture() {
        _old = Pellix::Log::setHook([this](Pellix::Log::Level, std::string_view line) {
            std::lock_guard<std::mutex> l(m);
            lines.emplace_back(line);
        });
    }
    ~LogCapture() { Pellix::Log::setHook(_old); }
    bool has(const std::string& part) {
        std::lock_guard<std::mutex> l(m);
        for (const auto& s : lines)
            if (s.find(part) != std::string::npos) return true;
        return false;
    }
    std::mutex m;
    std::vector<std::string> lines;
    Pellix::Log::Hook _old;
};

class LiveEvents : public ::testing::Test {
protected:
    void SetUp() override {
        saved = Tesra::Settings::current();
        server.start();
        Tesra::Settings::current().serverUrl = server.baseUrl();
    }
    void TearDown() override { Tesra::Settings::current() = saved; }

    // A player past level 37 (events are open to them) whose account the
    // server knows: a new player's document is uploaded as it is made, then
    // the campaign position follows with the next sync.
    std::unique_ptr<Game> launch(const apptest::fs::path& dir) {
        const bool fresh = !apptest::fs::exists(dir / "Account");
        auto g = std::make_unique<Game>(dir, engine::testing::Driver::Options{}, Game::Tutorials::None);
        waitFor(*g, "the loading screen to complete", [&] { return g->loading().Completed(); });
        run(*g, 2);
        waitFor(*g, "online with the events loaded", [&] { return g->app().IsOnline() && g->app().EventsManager().Initialized(); });
        if (fresh) {
            g->app().Account().SetValues({{"progression.level", 40, "test"}, {"progression.apex", 40, "test"}});
            if (auto* board = g->d().world().find("Board"))
                if (auto* b = board->getComponent<BoardMgr>()) b->ClearBoard();
            g->app().LevelMgr.LoadTitleScreen();
        }
        g->app().TesraAccount().SyncWithServer(false);
        waitFor(*g, "the account sync", [&] { return !g->app().Account().SyncInProgress() && g->app().Account().Unsynced().empty(); });
        waitFor(*g, "the title screen", [&] { return g->canvasState() == "Title"; });
        run(*g, 1);
        return g;
    }
    // The game's clock on the real one, shifted by the device's skew.
    void sync(Game& g) { g.d().clock().setWallClock(static_cast<double>(realMillis()) / 1000.0 + skewSeconds); }
    // Frames for `gameSeconds` of animation; the wall clock stays the real one.
    void run(Game& g, double gameSeconds) {
        for (int i = 0; i < static_cast<int>(std::ceil(gameSeconds * 60)); ++i) {
            sync(g);
            g.d().frame();
        }
    }
    // Frames until `done`, the game's clock following the real one.
    void waitFor(Game& g, const std::string& what, const std::function<bool()>& done, double limit = 30) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) throw std::runtime_error("timed out waiting for " + what);
            sync(g);
            g.d().frame();
        }
    }
    void define(const std::vector<std::string>& args) {
        std::vector<std::string> all{"events", "define"};
        all.insert(all.end(), args.begin(), args.end());
        auto r = server.admin(all);
        ASSERT_EQ(r.exitCode, 0) << r.output;
    }
    // A simulated player with a stored document, who scores `score` in run
    // `iteration` of `eid` through the server's API.
    void simulatedPlayer(const std::string& eid, const std::string& name, int img, int score, int iteration = 0,
                         const std::string& fbid = "") {
        const std::string account = Pellix::Convert::compactGuid(), device = Pellix::Convert::compactGuid();
        const std::string q = "?accountid=" + account + "&deviceid=" + device;
        ASSERT_EQ(server.put("/api/clientdata/resolve" + q, "{}").status, 200);
        json doc = {{"_pid", Pellix::Convert::compactGuid()}, {"eventUserName", name}, {"eventUserImg", img}};
        ASSERT_EQ(server.put("/api/clientdata/syncdoc" + q, json{{"doc", doc}, {"op", "update"}}.dump()).status, 200);
        auto r = server.put("/api/lbevents/score?accountid=" + account + "&eventid=" + eid,
                            json{{"iteration", iteration}, {"delta", score}, {"fbid", fbid}}.dump());
        ASSERT_EQ(r.json()["result"], "") << r.body;
    }
    json serverBoard(const std::string& account, const std::string& eid) {
        return server.put("/api/lbevents/leaderboard?accountid=" + account + "&eventid=" + eid, "{}").json();
    }
    // Spells every word of the board through the wheel.
    void solveBoard(Game& g) {
        auto& board = g.d().world().require("Board").requireComponent<BoardMgr>();
        g.d().waitUntil("the board", [&] { return !board.GetLevelWords().empty(); });
        run(g, 1);
        for (const Word& w : std::vector<Word>(board.GetLevelWords())) {
            sync(g);
            g.spell(w.Text());
            run(g, 0.3);
        }
    }
    TournamentButton* button(Game& g, const std::string& eid) {
        auto* mgr = g.d().object(kTitleRow).getComponent<EventButtonMgr>();
        engine::GameObject* b = mgr ? mgr->Button(eid) : nullptr;
        return b ? b->getComponent<TournamentButton>() : nullptr;
    }
    template <class T>
    T* topPopup(Game& g) {
        auto* popups = PopupManager::Find(g.d().world());
        return popups ? dynamic_cast<T*>(popups->TopmostPopup()) : nullptr;
    }

    engine::testing::TestServer server;
    Tesra::Settings saved;
    double skewSeconds = 0;
};

TEST_F(LiveEvents, ARunStartsOnTimeScoresRanksAmongOthersEndsOnTimeAndPaysItsPrizeOnce) {
    auto g = launch(apptest::freshDir("events-run"));
    const int64_t start = realMillis() + 2000, duration = 20000;
    // Rank index 18 (19th place) has a prize: the player lands there.
    define({"--eid", "spring", "--start", std::to_string(start), "--duration", std::to_string(duration), "--puzzle-type",
            "Campaign", "--prize", "0:gold=500", "--prize", "18:gold=150"});
    // The definitions again, as every (re)connection loads them.
    g->app().EventsManager().LoadEventData();
    waitFor(*g, "the definition", [&] { return g->app().EventsManager().GetEventDef("spring") != nullptr; });
    auto& events = g->app().EventsManager();
    ASSERT_NE(events.GetEventDef("spring"), nullptr);
    EXPECT_FALSE(events.HasActive("Campaign"));
    EXPECT_EQ(button(*g, "spring"), nullptr);  // not started: nothing to enter yet

    int started = 0, ended = 0;
    static const char tag = 0;
    events.onEventStarted.on(Pellix::EventBus<std::string>::Cb(this, &tag, [&](const std::string&) { ++started; }));
    events.onEventEnded.on(Pellix::EventBus<std::string>::Cb(this, &tag, [&](const std::string&) { ++ended; }));
    waitFor(*g, "the run to start", [&] { return started == 1; });
    EXPECT_GE(realMillis(), start - kClockSlackMs);
    EXPECT_LT(realMillis(), start + 1500);
    // The game may see the start a few milliseconds early; the server takes
    // scores only from its own instant on.
    while (realMillis() <= start) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    waitFor(*g, "the tournament button", [&] { return button(*g, "spring") != nullptr; });
    EXPECT_TRUE(events.HasActive("Campaign"));
    EXPECT_FALSE(events.HasActive("Daily"));
    // No place yet: no rank disc on the button.
    EXPECT_FALSE(button(*g, "spring")->gameObject().find("RankPanel")->activeSelf());
    // Twenty other players score through the server's API.
    for (int i = 0; i < 18; ++i) simulatedPlayer("spring", "Rival " + std::to_string(i), i, 100 + i);
    simulatedPlayer("spring", "Last", 3, 1);
    simulatedPlayer("spring", "Bell\x07\x1b[31m\nName", 13, 2);

    // A tournament board: the header's star counter, a point per word.
    g->d().click(Game::TITLE_PLAY);
    g->waitFor("Puzzle");
    run(*g, 1);
    auto& board = g->d().world().require("Board").requireComponent<BoardMgr>();
    ASSERT_TRUE(board.IsTournament());
    EXPECT_TRUE(g->d().active(kHeaderCounter));
    const int words = static_cast<int>(board.GetLevelWords().size());
    solveBoard(*g);
    auto& counter = g->d().object(kHeaderCounter).requireComponent<TournamentStarCounter>();
    waitFor(*g, "the stars to land", [&] { return counter.StarsInFlight() == 0; });
    EXPECT_EQ(counter.GetCount(), words);
    // The results screen's tournament row sits below its buttons, not over them.
    {
        auto box = [](engine::GameObject& o) {
            const auto a = o.rect().localToWorld(o.rect().rect().min()), b = o.rect().localToWorld(o.rect().rect().max());
            return std::array<float, 4>{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        };
        const auto row = box(g->d().world().require("PanelResultsArea/Body/TournamentButtonLayout"));
        for (const char* name : {"PanelResultsArea/Body/HomeButton", "PanelResultsArea/Body/NextButton"}) {
            const auto b = box(g->d().world().require(name));
            EXPECT_TRUE(row[1] >= b[3] || row[3] <= b[1] || row[0] >= b[2] || row[2] <= b[0]) << name << ": row " << row[0] << "," << row[1] << "-" << row[2] << "," << row[3] << " button " << b[0] << "," << b[1] << "-" << b[2] << "," << b[3];
        }
    }

    const std::string account = g->app().Account().AccountID().value_or("");
    const std::string pid = g->app().Account().PublicID().value_or("");
    waitFor(*g, "the player's leaderboard", [&] { return events.GetLeaderboard("spring") != nullptr; });
    EXPECT_EQ(serverBoard(account, "spring")["entries"][pid]["score"], words);
    const Leaderboard& lb = *events.GetLeaderboard("spring");
    ASSERT_EQ(lb.Entries().size(), 21u);
    EXPECT_EQ(lb.Rank(), 19);
    EXPECT_EQ(g->app().Account().GetValue<int>("event.rank", 0), 19);
    EXPECT_TRUE(button(*g, "spring")->gameObject().find("RankPanel")->activeSelf());
    EXPECT_EQ(lb.Entries().front().Name, "Rival 17");
    // Control characters never reach the screen.
    for (const auto& e : lb.Entries()) EXPECT_EQ(e.Name.find_first_of("\x07\x1b\n"), std::string::npos) << e.Name;

    // The standings: 21 rows, the player's own row below the view and
    // pinned at the bottom.
    // Back to the title screen from the results.
    run(*g, 3);
    g->app().LevelMgr.LoadTitleScreen();
    waitFor(*g, "the title screen", [&] { return g->canvasState() == "Title"; });
    run(*g, 1);
    ASSERT_NE(button(*g, "spring"), nullptr);
    EXPECT_EQ(button(*g, "spring")->CurrentPopup(), "TournamentStandingsPopup");
    button(*g, "spring")->onClicked();
    run(*g, 1);
    auto* standings = topPopup<TournamentStandingsPopup>(*g);
    ASSERT_NE(standings, nullptr);
    auto& list = standings->gameObject().find("Panel/List")->requireComponent<LeaderboardEntries>();
    EXPECT_EQ(list.Rows(), 21);
    ASSERT_NE(list.MyEntry(), nullptr);
    EXPECT_EQ(list.MyEntry()->name(), "Row19");
    EXPECT_TRUE(list.AnchorEntry()->activeSelf());
    EXPECT_EQ(g->d().text(std::string(list.AnchorEntry()->path()) + "/PlacePanel/Text"), "19");
    g->d().screenshot(engine::testing::artefactDir("events") / "standings.png");
    standings->closePopup();
    run(*g, 1);

    // The run ends on the server's instant; the button turns to the results.
    waitFor(*g, "the run to end", [&] { return ended == 1; }, 40);
    // The game knows the server's clock to about half a round trip of the
    // realtime connection: a few milliseconds early is on time.
    EXPECT_GE(realMillis(), start + duration - kClockSlackMs);
    EXPECT_LT(realMillis(), start + duration + 1500);
    EXPECT_FALSE(events.HasActive("Campaign"));
    ASSERT_NE(button(*g, "spring"), nullptr);
    EXPECT_EQ(button(*g, "spring")->CurrentPopup(), "TournamentResultsPopup");

    const int gold = g->app().Account().GetValue<int>("funds.gold", 0);
    button(*g, "spring")->onClicked();
    run(*g, 1);
    auto* results = topPopup<TournamentResultsPopup>(*g);
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(g->d().text(std::string(results->gameObject().path()) + "/Panel/Buttons/ClaimButton/Text"), "Claim");
    EXPECT_EQ(g->d().text(std::string(results->gameObject().path()) + "/Panel/RankText"), "#19");
    g->d().screenshot(engine::testing::artefactDir("events") / "results.png");
    results->closePopup();
    waitFor(*g, "the prize", [&] { return g->app().Account().GetValue<int>("funds.gold", 0) != gold; });
    EXPECT_EQ(g->app().Account().GetValue<int>("funds.gold", 0), gold + 150);
    EXPECT_GT(FlyingGold::Find(g->d().world())->CoinsOutstanding(), 0);
    EXPECT_EQ(events.GetEvent("spring"), nullptr);  // over and claimed
    run(*g, 0.5);
    EXPECT_EQ(button(*g, "spring"), nullptr);
    // The server pays nothing twice.
    EXPECT_EQ(server.put("/api/lbevents/claim?accountid=" + account + "&eventid=spring").json()["result"], "nothing-to-claim");
    events.onEventStarted.off(Pellix::EventBus<std::string>::Cb(this, &tag, [](const std::string&) {}));
    events.onEventEnded.off(Pellix::EventBus<std::string>::Cb(this, &tag, [](const std::string&) {}));
}

// Rows of players linked to a Tesra ID show that ID's name and picture,
// asked of the server once and kept in the profile cache; ids that are no
// ID's, or no usable file name, leave the row's own name and avatar.
TEST_F(LiveEvents, LinkedPlayersRowsShowTheirTesraIdsNameAndPictureFetchedOnceAndCached) {
    auto registerId = [&](const std::string& name, const std::string& picture) {
        auto r = server.post("/api/tesraid/register", json{{"name", name}, {"password", "long enough"}, {"picture", picture}}.dump());
        EXPECT_EQ(r.status, 200) << r.body;
        return r.json();
    };
    const json me = registerId("Wordsmith", "avatar_4"), kestrel = registerId("Kestrel", "avatar_7");
    const auto dir = apptest::freshDir("events-profiles");
    // This computer is signed in to an ID (the kept sign-in).
    std::ofstream(dir / "TesraID") << json{{"linkid", me["linkid"]}, {"name", "Wordsmith"}, {"picture", "avatar_4"}, {"token", me["token"]}}.dump();
    auto g = launch(dir);
    ASSERT_TRUE(g->app().PellixFB().IsLoggedIn());
    define({"--eid", "linked", "--start", std::to_string(realMillis() - 1000), "--duration", "600000"});
    g->app().EventsManager().LoadEventData();
    waitFor(*g, "the tournament button", [&] { return button(*g, "linked") != nullptr; });
    const std::string kestrelId = kestrel["linkid"], unknownId = Pellix::Convert::compactGuid();
    simulatedPlayer("linked", "Tournament Kes", 2, 30, 0, kestrelId);
    simulatedPlayer("linked", "Nobody Linked", 5, 20, 0, unknownId);
    simulatedPlayer("linked", "Path Name", 6, 10, 0, "../../TesraID");
    const std::string account = g->app().Account().AccountID().value_or("");
    ASSERT_EQ(server.put("/api/lbevents/score?accountid=" + account + "&eventid=linked", R"({"iteration":0,"delta":1,"fbid":""})").json()["result"], "");
    g->app().EventsManager().LoadEventData();
    waitFor(*g, "the leaderboard", [&] {
        auto* lb = g->app().EventsManager().GetLeaderboard("linked");
        return lb && lb->Entries().size() == 4;
    });

    auto openStandings = [&] {
        button(*g, "linked")->onClicked();
        run(*g, 1);
        auto* standings = topPopup<TournamentStandingsPopup>(*g);
        EXPECT_NE(standings, nullptr);
        return standings ? std::string(standings->gameObject().find("Panel/List")->path()) + "/Viewport/Content/" : "";
    };
    std::string rows = openStandings();
    ASSERT_FALSE(rows.empty());
    waitFor(*g, "Kestrel's name", [&] { return g->d().text(rows + "Row1/NamePanel/Text") == "Kestrel"; });
    waitFor(*g, "Kestrel's picture", [&] { return g->d().active(rows + "Row1/ImagePanel/FacebookPic"); });
    auto spriteOf = [&](const std::string& path) {
        auto* img = g->d().object(path).getComponent<engine::Image>();
        return img && img->sprite() ? img->sprite()->name() : std::string();
    };
    EXPECT_EQ(spriteOf(rows + "Row1/ImagePanel/FacebookPic"), "art/avatars/avatar_7.svg");
    EXPECT_FALSE(g->d().active(rows + "Row1/ImagePanel/2"));
    run(*g, 1);
    g->d().screenshot(engine::testing::artefactDir("events") / "standings-linked.png");
    // No such ID, and an id that is no file name: the tournament name and avatar stay.
    EXPECT_EQ(g->d().text(rows + "Row2/NamePanel/Text"), "Nobody Linked");
    EXPECT_TRUE(g->d().active(rows + "Row2/ImagePanel/5"));
    EXPECT_FALSE(g->d().active(rows + "Row2/ImagePanel/FacebookPic"));
    EXPECT_EQ(g->d().text(rows + "Row3/NamePanel/Text"), "Path Name");
    EXPECT_TRUE(g->d().active(rows + "Row3/ImagePanel/6"));
    // Kept in the cache under the checked id, and nothing for the others.
    std::set<std::string> cached;
    for (const auto& f : apptest::fs::directory_iterator(dir)) {
        const std::string n = f.path().filename().string();
        if (n.rfind("name-", 0) == 0 || n.rfind("avatar-", 0) == 0) cached.insert(n);
    }
    EXPECT_EQ(cached, (std::set<std::string>{"name-" + kestrelId, "avatar-" + kestrelId}));
    auto contentOf = [](const apptest::fs::path& f) {
        std::ifstream in(f);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(contentOf(dir / ("name-" + kestrelId)), "Kestrel");
    EXPECT_EQ(contentOf(dir / ("avatar-" + kestrelId)), "avatar_7");

    // Shown again at once from the cache, with no server to ask.
    topPopup<TournamentStandingsPopup>(*g)->closePopup();
    run(*g, 1);
    server.stop();
    rows = openStandings();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(g->d().text(rows + "Row1/NamePanel/Text"), "Kestrel");
    EXPECT_EQ(spriteOf(rows + "Row1/ImagePanel/FacebookPic"), "art/avatars/avatar_7.svg");
}

TEST_F(LiveEvents, ALoopingRunComesBackAfterItsPauseOnTheServersClockWithTheDeviceClockAnHourAhead) {
    skewSeconds = 3600;
    // Runs of 3 s with a pause of 1.5 s, from now on; the game loads them
    // while the device clock is an hour ahead of the server's.
    const int64_t start = realMillis(), duration = 3000, period = 4500;
    define({"--eid", "loop", "--start", std::to_string(start), "--duration", std::to_string(duration), "--delay", "1500", "--looping"});
    auto g = launch(apptest::freshDir("events-loop"));
    auto& events = g->app().EventsManager();
    std::vector<int64_t> startedAt, endedAt;
    static const char tag = 0;
    events.onEventStarted.on(Pellix::EventBus<std::string>::Cb(this, &tag, [&](const std::string&) { startedAt.push_back(realMillis()); }));
    events.onEventEnded.on(Pellix::EventBus<std::string>::Cb(this, &tag, [&](const std::string&) { endedAt.push_back(realMillis()); }));
    waitFor(*g, "two more runs", [&] { return startedAt.size() == 2 && endedAt.size() >= 1; });
    // Each announcement on the server's instant (a frame or two late), not
    // an hour off.
    for (int64_t t : startedAt) {
        const int64_t k = (t - start + period / 2) / period;
        EXPECT_NEAR(static_cast<double>(t - (start + k * period)), 0, 600) << "run " << k;
    }
    for (int64_t t : endedAt) {
        const int64_t k = (t - start - duration + period / 2) / period;
        EXPECT_NEAR(static_cast<double>(t - (start + k * period + duration)), 0, 600) << "end of run " << k;
    }
    EXPECT_TRUE(events.HasActive(""));
    // The run the game is in, by its estimate of the server's clock: the one
    // the real clock gives, give or take that estimate's slack at a boundary.
    const int64_t now = realMillis();
    const int iteration = events.GetEventDef("loop")->getIteration(EventsServices::Now());
    EXPECT_GE(iteration, static_cast<int>((now - kClockSlackMs - start) / period));
    EXPECT_LE(iteration, static_cast<int>((now + kClockSlackMs - start) / period));
    events.onEventStarted.off(Pellix::EventBus<std::string>::Cb(this, &tag, [](const std::string&) {}));
    events.onEventEnded.off(Pellix::EventBus<std::string>::Cb(this, &tag, [](const std::string&) {}));
}

TEST_F(LiveEvents, ARunThatEndedWhileTheGameWasClosedIsSettledOnTheNextStart) {
    const auto dir = apptest::freshDir("events-closed");
    std::string account;
    {
        auto g = launch(dir);  // the account becomes known to the server
        account = g->app().Account().AccountID().value_or("");
    }
    ASSERT_FALSE(account.empty());
    const int64_t start = realMillis();
    // Long enough for the score to arrive while it runs on a busy machine
    // (the admin command alone may take a second or two there).
    constexpr int64_t kDuration = 5000;
    define({"--eid", "weekend", "--start", std::to_string(start), "--duration", std::to_string(kDuration), "--prize",
            "0:gold=400"});
    auto r = server.put("/api/lbevents/score?accountid=" + account + "&eventid=weekend", R"({"iteration":0,"delta":6,"fbid":""})");
    ASSERT_EQ(r.json()["result"], "") << r.body;
    while (realMillis() < start + kDuration + 100) std::this_thread::sleep_for(std::chrono::milliseconds(50));

    auto g = launch(dir);
    const int gold = g->app().Account().GetValue<int>("funds.gold", 0);
    // The title screen shows the results of the finished run by itself.
    waitFor(*g, "the results popup", [&] { return topPopup<TournamentResultsPopup>(*g) != nullptr; });
    auto* results = topPopup<TournamentResultsPopup>(*g);
    EXPECT_EQ(g->d().text(std::string(results->gameObject().path()) + "/Panel/RankText"), "#1");
    results->closePopup();
    waitFor(*g, "the prize", [&] { return g->app().Account().GetValue<int>("funds.gold", 0) != gold; });
    EXPECT_EQ(g->app().Account().GetValue<int>("funds.gold", 0), gold + 400);
    EXPECT_EQ(server.put("/api/lbevents/claim?accountid=" + account + "&eventid=weekend").json()["result"], "nothing-to-claim");
}

// Answers the event requests with one bad body each, then good data.
TEST(LiveEventsBadData, ServerDataThatCannotBeUsedIsLoggedAndChangesNothing) {
    Tesra::Settings saved = Tesra::Settings::current();
    std::string answer;
    engine::testing::ScriptedHttpServer http([&](int, const engine::testing::ScriptedHttpServer::Seen&) {
        return engine::testing::ScriptedHttpServer::Answer{200, 0, answer};
    });
    Tesra::Settings::current().serverUrl = http.url("");
    auto dir = apptest::freshDir("events-bad");
    apptest::writeAccount(dir, 40, 40);
    Game g(dir, {}, Game::Tutorials::None);
    g.load();
    auto& events = g.app().EventsManager();
    LogCapture log;
    auto load = [&](const json& body) {
        answer = body.dump();
        const int before = http.answered();
        events.LoadEventData();
        g.d().waitUntil("the answer", [&] { return http.answered() > before && events.PendingRequests() == 0; });
    };
    const int64_t now = EventsServices::Now();
    json good = {{"eid", "ok"}, {"start", now - 1000}, {"duration", 60000}, {"delay", 0}, {"looping", false}};
    load({{"defs", {{"ok", good}}}, {"leaderboards", json::object()}});
    ASSERT_NE(events.GetEventDef("ok"), nullptr);

    json noStart = good;
    noStart.erase("start");
    json negative = good;
    negative["duration"] = -5;
    struct Case {
        json body;
        const char* logged;
    };
    for (const Case& c : {Case{{{"defs", {{"ok", noStart}}}}, "has no \"start\""},
                          Case{{{"defs", {{"ok", negative}}}}, "negative duration"},
                          Case{{{"defs", {{"../x", good}}}}, "not usable"}}) {
        load(c.body);
        EXPECT_TRUE(log.has(c.logged)) << c.body.dump();
        EXPECT_NE(events.GetEventDef("ok"), nullptr) << "a bad load replaced the events: " << c.body.dump();
    }
    answer = "not json";
    events.LoadEventData();
    g.d().waitUntil("the answer", [&] { return events.PendingRequests() == 0; });
    EXPECT_NE(events.GetEventDef("ok"), nullptr);

    // 5,000 rows and names with control characters: kept to the limit, the
    // player's own row included, names cleaned.
    json entries = json::object();
    const std::string pid = g.app().Account().PublicID().value_or("");
    for (int i = 0; i < 5000; ++i) {
        const std::string id = "p" + std::to_string(i);
        entries[id] = {{"pid", id}, {"name", "N\x01\x7f" + std::string(300, 'x')}, {"score", 5001 - i}};
    }
    entries[pid] = {{"pid", pid}, {"name", ""}, {"score", 1}};
    load({{"defs", {{"ok", good}}}, {"leaderboards", {{"ok", {{"id", "b1"}, {"eid", "ok"}, {"iteration", 0}, {"entries", entries}}}}}});
    const Leaderboard* lb = events.GetLeaderboard("ok");
    ASSERT_NE(lb, nullptr);
    EXPECT_EQ(lb->Entries().size(), Leaderboard::MAX_ENTRIES);
    EXPECT_EQ(lb->Rank(), static_cast<int>(Leaderboard::MAX_ENTRIES));
    EXPECT_TRUE(log.has("rows left out"));
    EXPECT_EQ(lb->Entries().front().Name, std::string(ProfileCache::MAX_NAME_CHARS - 1, 'x').insert(0, "N"));

    // A 10 MB picture is refused before it is decoded; a bad cache id never
    // becomes a file name.
    EXPECT_FALSE(ProfileCache::StorePicture("friend1", std::string(10 << 20, '\x89')));
    EXPECT_TRUE(log.has("Profile picture refused: 10485760 bytes"));
    EXPECT_FALSE(ProfileCache::StoreName("../../Account", "x"));
    EXPECT_TRUE(apptest::fs::exists(dir / "Account"));
    EXPECT_TRUE(ProfileCache::StoreName("friend1", "Ann\x1b[2J"));
    EXPECT_EQ(ProfileCache::Name("friend1").value_or(""), "Ann[2J");
    // The game goes on: a puzzle still loads and plays.
    g.d().click(Game::TITLE_PLAY);
    g.waitFor("Puzzle");
    Tesra::Settings::current() = saved;
}

} // namespace
