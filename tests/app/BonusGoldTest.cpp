// Bonus words pay gold on the real game: after the level, coins fly from the
// bonus book to the gold counter, "funds.gold" rises by one per bonus word,
// and telemetry records the same rise as a "Source".

#include "tests/app/AppTestSupport.h"

#include <algorithm>
#include <fstream>

#include "content/LevelMgr.h"
#include "content/WordListMgr.h"
#include "puzzle/BoardMgr.h"
#include "puzzle/Tile.h"
#include "telemetry/Stream.h"
#include "ui/FlyingGold.h"
#include "ui/GoldCounter.h"
#include "ui/ScreenSpace.h"

#include <gtest/gtest.h>

using namespace apptest;

namespace {

// A dictionary word the level's letters spell that is not on the board.
std::string bonusWordFor(GameApp& app, BoardMgr& board) {
    // The letters are used as a multiset below, so a letter that occurs twice here may be used
    // twice in a word.
    std::string letters = app.LevelMgr.GetLevel("Campaign").letters;
    std::ifstream corpus(fs::path(engine::Storage::assetsDir()) / "corpus.txt");
    for (std::string w; std::getline(corpus, w);) {
        // The parameter is unsigned char because std::toupper is undefined for negative values,
        // which a plain char can hold for bytes above 127.
        std::transform(w.begin(), w.end(), w.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (w.size() < 3 || !app.WordListMgr.IsValidWord(w)) continue;
        // Each candidate gets a fresh pool, and every letter it uses is erased. With the letters
        // "OWN", "NOON" takes N and O, finds no second O in the remaining "W" and is rejected.
        std::string pool = letters;
        bool spells = true;
        for (char c : w) {
            const size_t at = pool.find(c);
            if (at == std::string::npos) {
                spells = false;
                break;
            }
            pool.erase(at, 1);
        }
        const auto& words = board.GetLevelWords();
        // A word that is on the board would count as a level word and not as a bonus, so it is
        // passed over. The first word that fits is returned, which makes the choice depend on the
        // order of the corpus.
        if (spells && std::none_of(words.begin(), words.end(), [&](const Word& x) { return x.Text() == w; })) return w;
    }
    // An empty string means that no word fitted; the test stops on it before spelling anything.
    return {};
}

TEST(BonusGold, ABonusWordPaysItsGoldWithCoinsAndATelemetryRecord) {
    fs::path dir = freshDir("bonusgold");
    Game g(dir, engine::testing::Driver::Options{}, Game::Tutorials::None);
    g.waitFor("Puzzle");
    g.d().seconds(0.5);
    BoardMgr& board = g.d().world().require("Board").requireComponent<BoardMgr>();
    const std::string bonus = bonusWordFor(g.app(), board);
    ASSERT_FALSE(bonus.empty()) << "no bonus word on the first level";
    g.spell(bonus);
    g.d().seconds(0.5);
    ASSERT_EQ(board.FoundBonusWords().size(), 1u);
    EXPECT_EQ(g.app().Account().GetValue<int>("funds.gold", 0), 210);  // paid after the level

    // The texts are copied first, so the loop that spells them does not walk the board's own list
    // while play changes the game.
    std::vector<std::string> words;
    for (const Word& w : board.GetLevelWords()) words.push_back(w.Text());
    for (const std::string& w : words) {
        g.spell(w);
        g.d().seconds(0.3);
    }
    FlyingGold& coins = g.d().object("FlyingGold").requireComponent<FlyingGold>();
    int spawned = 0;
    // The handler is attached once the last word is spelled, and it adds up only the coins spawned
    // from here on. The wait that follows relies on it.
    coins.OnCoinsSpawned.on(Pellix::EventBus<int>::Cb([&](const int& n) { spawned += n; }));
    g.d().waitUntil("the bonus gold", [&] { return spawned > 0; });
    EXPECT_EQ(spawned, 1);
    // The account already holds 210 + 1 = 211 when the coin spawns, while the counter checked
    // below still shows 210. The gold is therefore not lost if the animation never finishes.
    EXPECT_EQ(g.app().Account().GetValue<int>("funds.gold", 0), 211);
    // The counter on screen waits for the coin, then counts up.
    std::vector<engine::GameObject*> texts;
    ScreenSpace::FindAll(g.d().world(), FlyingGold::TARGET_OBJECT, "GoldText", texts);
    GoldCounter* counter = nullptr;
    // Several objects can match the name, so only an active one that carries a GoldCounter is
    // taken; with more than one, the last wins.
    for (engine::GameObject* t : texts)
        if (t->activeInHierarchy() && t->getComponent<GoldCounter>()) counter = t->getComponent<GoldCounter>();
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->Shown(), 210);
    EXPECT_EQ(counter->Target(), 211);
    // Gives the coin time to land and the counter time to finish counting.
    g.d().seconds(1.5);
    EXPECT_EQ(coins.CoinsOutstanding(), 0);
    EXPECT_EQ(counter->Shown(), 211);

    // Flushed first so that the records are in the files before they are read back.
    g.app().LogStream().Flush();
    std::string records;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".events.") != std::string::npos) records += readAll(e.path());
    // The match is on the exact text, so the order of the fields matters as well as their values.
    EXPECT_NE(records.find(R"("Fund":"funds.gold","Value":211,"Prev":210,"Delta":1,"Context":"bonus words")"), std::string::npos)
        << records.substr(0, 2000);
}

} // namespace
