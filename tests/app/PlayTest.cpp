// What a player meets on the real game: the back key on every screen, the
// ways out of the daily's results, the target tip's banner, and the sounds
// that go with moving between screens.

#include "tests/app/AppTestSupport.h"

#include "engine/scene/ui/CanvasGroup.h"
#include "engine/time/Clock.h"
#include "puzzle/BoardMgr.h"
#include "puzzle/Tile.h"
#include "ui/PrivacyPolicy.h"
#include "app/BackButtonMgr.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace apptest;

namespace {

using Action = BackButtonMgr::Action;

constexpr const char* kDailyButton = "TitleScreen/ImageSafeScreen/GameLayout/Body/ButtonLayout/DailyButtonLayout/DailyButton";
constexpr const char* kBonusWords = "Puzzle/ImageSafeScreen/BonusWords";
constexpr const char* kBonusPanel = "Puzzle/ImageSafeScreen/BonusWordsPanel";

// The fixture starts no game by itself: a test calls newPlayer() or returningPlayer() first,
// because board(), lastBack() and the sound helpers all go through `g`.
class Play : public ::testing::Test {
protected:
    BoardMgr& board() { return g->d().world().require("Board").requireComponent<BoardMgr>(); }
    Action lastBack() { return g->d().object("PopupsCanvas").requireComponent<BackButtonMgr>().LastAction(); }
    // Clips started since `mark` whose names begin with `prefix`.
    int started(const std::string& prefix, size_t mark = 0) {
        // `mark` is an index into the device's list of started clips, so counting begins with the
        // first clip started after soundMark() was read. rfind with position 0 can match at the
        // start of the name alone, which makes it a prefix test.
        const auto& all = g->app().Audio().Device().started();
        int n = 0;
        for (size_t i = mark; i < all.size(); ++i) n += all[i].clip.rfind(prefix, 0) == 0;
        return n;
    }
    size_t soundMark() { return g->app().Audio().Device().started().size(); }
    // Spells every word that still has a hidden letter.
    void solve() {
        // The texts are copied out first and each word is looked up again on its turn, so no
        // reference into the level's list is held while spelling runs the game on.
        std::vector<std::string> words;
        for (const Word& w : board().GetLevelWords()) words.push_back(w.Text());
        for (const std::string& w : words) {
            auto tiles = board().TilesOf(*std::find_if(board().GetLevelWords().begin(), board().GetLevelWords().end(),
                                                        [&](const Word& x) { return x.Text() == w; }));
            // Crossing words share tiles, so a word may be fully open before its turn comes. It is
            // then skipped, as it has no hidden letter left to fill.
            if (std::none_of(tiles.begin(), tiles.end(), [](Tile* t) { return t->getState() == Tile::STATE::EMPTY; })) continue;
            g->spell(w);
            g->d().seconds(0.3);
        }
        // Completion may come some frames after the last word. The wait ends as soon as it does,
        // and after 300 frames at the latest, so a stuck board fails below instead of hanging.
        for (int i = 0; i < 300 && !board().Completed(); ++i) g->d().frame();
        ASSERT_TRUE(board().Completed());
    }
    // With an empty data folder the game goes straight to a board, so the wait is for "Puzzle" and
    // not for the title.
    void newPlayer() {
        g = std::make_unique<Game>(freshDir("play"), engine::testing::Driver::Options{}, Game::Tutorials::None);
        g->waitFor("Puzzle");
    }
    // The account has to be on disk before the Game is made, since the game starts from that
    // folder. With an account present the start ends on the title.
    void returningPlayer(int level) {
        fs::path dir = freshDir("play");
        writeAccount(dir, level, level);
        g = std::make_unique<Game>(dir, engine::testing::Driver::Options{}, Game::Tutorials::None);
        g->waitFor("Title");
        g->d().seconds(0.5);
    }
    std::unique_ptr<Game> g;
};

TEST_F(Play, TheBackKeyDropsAWordBeingSpelledAndNothingElse) {
    newPlayer();
    const std::string word = board().GetLevelWords().front().Text();
    // Taken before any input; compared after both cancelled words to show that neither was counted
    // as a guess.
    const int guesses = board().GetSaveData()->guessCount;

    // Typed letters.
    g->d().type(word.substr(0, 2));
    ASSERT_EQ(g->wheel().GetCurrentWord(), word.substr(0, 2));
    g->d().back();
    EXPECT_EQ(lastBack(), Action::CancelledWord);
    EXPECT_EQ(g->wheel().GetCurrentWord(), "");
    // The key press is given time to have a further effect: had it also pressed home, the screen
    // would no longer be "Puzzle" after this half second.
    g->d().seconds(0.5);
    EXPECT_EQ(g->canvasState(), "Puzzle");

    // A drag: the word is dropped and the rest of the drag spells nothing.
    auto path = g->pathFor(word);
    // The path holds the wheel positions of the word's letters in order. Going down on the first
    // and moving to the second spells two letters; the third is kept for after the cancel, so the
    // word needs at least three.
    g->d().pointerDown(path[0]);
    g->d().pointerMove(path[1]);
    ASSERT_EQ(g->wheel().GetCurrentWord(), word.substr(0, 2));
    g->d().back();
    EXPECT_EQ(lastBack(), Action::CancelledWord);
    EXPECT_EQ(g->wheel().GetCurrentWord(), "");
    // The pointer is still down here. Passing over a new letter and then over the first one again
    // must not begin another word before the pointer is lifted.
    g->d().pointerMove(path[2]);
    g->d().pointerMove(path[0]);
    EXPECT_EQ(g->wheel().GetCurrentWord(), "");
    g->d().pointerUp(path[0]);
    g->d().seconds(0.5);
    EXPECT_EQ(board().GetSaveData()->guessCount, guesses);
    EXPECT_EQ(g->canvasState(), "Puzzle");

    // The next drag spells as ever, and with no word the key goes home.
    g->spell(word);
    // A correct result here shows that the cancelled drag left nothing behind that would spoil the
    // next one.
    EXPECT_EQ(g->wheel().LastResult(), BoardMgr::GUESS::CORRECT_PUZZLE);
    g->d().back();
    EXPECT_EQ(lastBack(), Action::PressedHome);
    g->waitFor("Title");
}

TEST_F(Play, TheBackKeyClosesTheBonusWordsPanelFirst) {
    newPlayer();
    g->d().click(kBonusWords);
    ASSERT_TRUE(g->d().active(kBonusPanel));
    g->d().back();
    EXPECT_EQ(lastBack(), Action::ClosedPanel);
    EXPECT_FALSE(g->d().active(kBonusPanel));
    g->d().seconds(0.5);
    EXPECT_EQ(g->canvasState(), "Puzzle");
    // The same key now has no panel to close, so this second press leaves the board for the title.
    g->d().back();
    g->waitFor("Title");
    EXPECT_FALSE(g->d().active(kBonusPanel));
}

TEST_F(Play, LeavingAnUnfinishedDailyHidesThePlayAreaAndShowsItsResults) {
    returningPlayer(20);
    // Read before the click, so that sounds started by the click itself are counted too.
    size_t mark = soundMark();
    g->d().click(kDailyButton);
    EXPECT_EQ(started("music_main", mark), 0);  // already playing: the event keeps it
    g->waitFor("Puzzle");
    g->d().seconds(0.5);
    EXPECT_EQ(started("level_intro", mark), 1);

    g->d().click(Game::HOME);
    // Has to be read before the wait below, which runs the game on until the results are done and
    // the hidden state may have passed.
    EXPECT_EQ(g->d().state("CanvasMgr", 1), "UIHidden");
    g->waitFor("ResultsDone");
    // The results panel faded all the way in (the bonus gold that follows
    // does not cut its fade short).
    g->d().seconds(1.0);
    for (const char* faded : {"Puzzle", Game::RESULTS})
        EXPECT_FLOAT_EQ(g->d().object(faded).requireComponent<engine::CanvasGroup>().alpha(), 1.f) << faded;
    // The daily can be finished later, or the campaign played on.
    EXPECT_TRUE(g->d().active(std::string(Game::RESULTS) + "/Body/NextButton"));
    EXPECT_EQ(g->d().text(std::string(Game::RESULTS) + "/Body/NextButton"), "Daily Puzzle");
    // The account was written with level 20 and the button reads one higher, since the stored
    // level counts from zero.
    EXPECT_EQ(g->d().text(Game::RESULTS_PLAY), "Level 21");
    g->d().click(std::string(Game::RESULTS) + "/Body/NextButton");
    g->waitFor("Puzzle");
    EXPECT_EQ(g->app().LevelMgr.GetPuzzleType(), "Daily");
}

TEST_F(Play, AFinishedDailysResultsGoOnWithTheCampaignAlsoOnTheBackKey) {
    returningPlayer(20);
    g->d().click(kDailyButton);
    g->waitFor("Puzzle");
    solve();
    g->waitFor("ResultsDone");
    // Going home through the results lets the same daily be opened a second time within one run of
    // the game.
    g->d().click(std::string(Game::RESULTS) + "/Body/HomeButton");
    g->waitFor("Title");

    // Opened again the same day: its results, with no way back into it.
    size_t mark = soundMark();
    g->d().click(kDailyButton);
    // Unlike the first click on this button, this one leads to the results and not to a board,
    // because the daily is already solved.
    g->waitFor("ResultsDone");
    EXPECT_GE(started("music_main", mark), 1);  // the daily's finish had switched to its music
    EXPECT_FALSE(g->d().active(std::string(Game::RESULTS) + "/Body/NextButton"));
    ASSERT_TRUE(g->d().active(Game::RESULTS_PLAY));
    EXPECT_EQ(g->d().text(Game::RESULTS_PLAY), "Level 21");
    // On a board the back key presses home, but on these results it presses play, so the
    // campaign's level follows instead of the title.
    g->d().back();
    EXPECT_EQ(lastBack(), Action::PressedPlay);
    g->waitFor("Puzzle");
    EXPECT_EQ(g->app().LevelMgr.GetPuzzleType(), "Campaign");
}

TEST_F(Play, TheTargetTipsBannerLeavesWhenNoFurtherTapCanBePaid) {
    returningPlayer(20);
    // No target tips held, and gold for one at 200.
    g->app().Account().SetValue("funds.target_tip", Pellix::Value(0), nullptr);
    // One tip at 200 leaves 210 - 200 = 10 gold, too little for a second one. Both amounts are set
    // before the board is opened.
    g->app().Account().SetValue("funds.gold", Pellix::Value(210), nullptr);
    g->d().click(Game::TITLE_PLAY);
    g->waitFor("Puzzle");
    g->d().click("PowerUp2Button");
    ASSERT_EQ(board().mode(), BoardMgr::MODE::POWER_UP_2);
    // The mode changes with the click; the panel is looked at after one more frame.
    g->d().frame();
    ASSERT_TRUE(g->d().active("TargetModePanel"));
    // The banner covers no tile, and leaves every one to the pointer.
    std::vector<Tile*> hidden;
    for (Tile* t : board().OpenTiles()) hidden.push_back(t);
    // With two or more hidden tiles, one tap leaves something to uncover, so the mode ends for
    // lack of gold and not for lack of tiles.
    ASSERT_GE(hidden.size(), 2u);
    // The rectangles read below must belong to the layout as it stands with the banner shown.
    g->d().world().updateLayout();
    const engine::Rect banner = g->d().object("TargetModePanel/Banner").rect().worldBounds();
    for (Tile* t : hidden) {
        // Two rectangles overlap when the intersection has both a width and a height. A banner
        // that merely touches a tile's edge therefore passes.
        const engine::Rect overlap = engine::Rect::intersect(banner, t->gameObject().rect().worldBounds());
        EXPECT_TRUE(overlap.w <= 0 || overlap.h <= 0) << t->gameObject().path();
        // Geometry alone does not show who receives a tap: a larger panel around the banner could
        // still take it. The hit test must return the tile itself.
        EXPECT_EQ(g->d().hitAt(g->d().centerOf(t->gameObject().path())), &t->gameObject()) << t->gameObject().path();
    }
    g->d().click(hidden[0]->gameObject().path());
    g->d().frame();
    EXPECT_NE(hidden[0]->getState(), Tile::STATE::EMPTY);
    EXPECT_EQ(g->app().Account().GetValue<int>("funds.gold", 0), 10);
    EXPECT_EQ(board().mode(), BoardMgr::MODE::NORMAL);
    EXPECT_FALSE(g->d().active("TargetModePanel"));
}

} // namespace

namespace {

constexpr const char* kSettingsButton = "TitleScreen/ImageSafeScreen/GameLayout/Header/SettingsButton";
constexpr const char* kLinks = "PopupsCanvas/SettingsPopup/Panel/Links/";
// One popup serves several questions, so what its two buttons mean depends on the one shown. In
// the data popup confirm exports and cancel leads on to deletion; in the question after it confirm
// deletes and cancel keeps.
constexpr const char* kConfirm = "PopupsCanvas/ConfirmCancelPopup/Panel/Buttons/ConfirmButton";
constexpr const char* kCancel = "PopupsCanvas/ConfirmCancelPopup/Panel/Buttons/CancelButton";

// XDG_DOWNLOAD_DIR pointed somewhere of the test's own while it lives.
struct Downloads {
    // Initialised before the constructor's body runs, so the variable is given a path that is
    // already set.
    fs::path dir = freshDir("downloads");
    Downloads() { ::setenv("XDG_DOWNLOAD_DIR", dir.c_str(), 1); }
    // Runs however the test ends, also when an ASSERT returns early, so later tests do not see the
    // variable.
    ~Downloads() {
        ::unsetenv("XDG_DOWNLOAD_DIR");
        fs::remove_all(dir);
    }
};

TEST_F(Play, SettingsShowThePrivacyPageAndTheBackKeyClosesIt) {
    returningPlayer(20);
    g->d().click(kSettingsButton);
    g->d().seconds(0.5);
    g->d().click(std::string(kLinks) + "PrivacyPolicy");
    g->d().seconds(0.5);
    // Popups are tested with exists(), not active(): closing one has to remove its object, not
    // just hide it.
    ASSERT_TRUE(g->d().exists("PopupsCanvas/ConfirmCancelPopup"));
    EXPECT_EQ(g->d().text("PopupsCanvas/ConfirmCancelPopup/Panel/Body"), PrivacyPolicy::Text());
    EXPECT_NE(PrivacyPolicy::Text().find("data folder"), std::string::npos);
    // One press per popup, topmost first, then the title's quit question.
    g->d().back();
    // The closed popup is given time to go before the next press, which is meant for the settings
    // popup beneath it.
    g->d().seconds(0.5);
    EXPECT_FALSE(g->d().exists("PopupsCanvas/ConfirmCancelPopup"));
    EXPECT_TRUE(g->d().exists("PopupsCanvas/SettingsPopup"));
    g->d().back();
    g->d().seconds(0.5);
    EXPECT_FALSE(g->d().exists("PopupsCanvas/SettingsPopup"));
}

TEST_F(Play, ThePlayerCanExportTheirDataAndStartOverAfterAConfirmation) {
    // Declared before the game starts, so the variable is in place for the whole run.
    Downloads downloads;
    returningPlayer(20);
    const std::string oldId = g->app().Account().AccountID().value_or("");
    const fs::path data = engine::Storage::dataDir();

    g->d().click(kSettingsButton);
    g->d().seconds(0.5);
    g->d().click(std::string(kLinks) + "ManageMyData");
    g->d().seconds(0.5);
    g->d().click(kConfirm);  // Export
    std::vector<fs::path> zips;
    for (auto& e : fs::directory_iterator(downloads.dir)) zips.push_back(e.path());
    // Counted before the listing is written, because list.txt goes into the same folder.
    ASSERT_EQ(zips.size(), 1u);
    EXPECT_EQ(zips[0].extension(), ".zip");
    // `unzip -Z1` prints the bare entry names, one to a line. The test needs that program
    // installed; without it the next check fails.
    const std::string listing = "unzip -Z1 " + zips[0].string() + " > " + (downloads.dir / "list.txt").string();
    ASSERT_EQ(std::system(listing.c_str()), 0);
    const std::string names = readAll(downloads.dir / "list.txt");
    EXPECT_NE(names.find("Account"), std::string::npos) << names;
    EXPECT_EQ(names.find("tesra.lock"), std::string::npos) << names;
    EXPECT_EQ(g->app().Account().GetValue<int>("progression.level", -1), 20);

    // Delete asks first; keeping changes nothing.
    g->d().seconds(0.5);
    g->d().click(std::string(kLinks) + "ManageMyData");
    g->d().seconds(0.5);
    g->d().click(kCancel);  // Delete...
    g->d().seconds(0.5);
    g->d().click(kCancel);  // ...Keep
    g->d().seconds(0.5);
    EXPECT_EQ(g->app().Account().GetValue<int>("progression.level", -1), 20);
    // The folder appears with the first deletion, so its absence shows that asking and declining
    // moved nothing.
    EXPECT_FALSE(fs::exists(data / "SetAside"));

    g->d().click(std::string(kLinks) + "ManageMyData");
    g->d().seconds(0.5);
    g->d().click(kCancel);  // Delete...
    g->d().seconds(0.5);
    g->d().click(kConfirm);  // ...Delete
    g->d().seconds(1.0);
    EXPECT_NE(g->app().Account().AccountID().value_or(""), oldId);
    // The default of -1 keeps a missing value from passing as level 0.
    EXPECT_EQ(g->app().Account().GetValue<int>("progression.level", -1), 0);
    EXPECT_EQ(g->app().Account().GetValue<int>("funds.gold", -1), 210);
    ASSERT_TRUE(fs::exists(data / "SetAside"));
    // The data was deleted once, so the first entry is the folder that holds the old account.
    const fs::path aside = fs::directory_iterator(data / "SetAside")->path();
    EXPECT_NE(readAll(aside / "Account").find(oldId), std::string::npos);
    // An empty string is found in any text, so a missing identifier is replaced by "?" to keep
    // this check from passing by itself.
    EXPECT_NE(readAll(data / "Account").find(g->app().Account().AccountID().value_or("?")), std::string::npos);
}

} // namespace
