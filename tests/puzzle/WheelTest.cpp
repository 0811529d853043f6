// The letter wheel: the circle's geometry, dragging with selection and
// back-tracking, evaluation on release, the force word, the combo, the line
// that follows the pointer, the flight of found letters, the keyboard, and
// the shuffle.

#include "tests/puzzle/PuzzleFixture.h"

#include <gtest/gtest.h>

#include "engine/scene/ui/RadialLayoutGroup.h"
#include "puzzle/ShuffleButton.h"

using namespace puzzletest;
using G = BoardMgr::GUESS;

namespace {

// The level goes into the region twice, so solving the first still leaves another behind it, and
// the daily playlist is the same text. The dictionary holds real words that a level may leave off
// its board, which is what makes TEA a bonus word, and it lacks TAE, which makes that an incorrect
// guess.
GameOptions wheelGame(const std::string& level) {
    GameOptions o;
    o.campaign = PlaylistJson({RegionJson("Meadow", {level, level})});
    o.daily = o.campaign;
    o.dictionary = "cat\nact\nace\ntea\neat\nate\n";
    return o;
}

// A game already on the puzzle screen and settled, so a test can drag at once. dragOver leaves the
// pointer down; moveTo continues that drag and release ends it.
struct Playing {
    PuzzleGame g;
    explicit Playing(const std::string& level = CatAceLevel()) : g(wheelGame(level)) {
        g.levels.LoadPuzzle("Campaign");
        g.settle(0.8);
    }
    // Pointer down on the first letter of `word`, then over the others; no release.
    void dragOver(const std::string& word) {
        // Each pointer position comes from the slot a letter holds at this moment, so the drag
        // works whatever order the wheel shows.
        auto pts = g.pathFor(word);
        g.d().pointerDown(pts[0]);
        g.d().frame();
        for (size_t i = 1; i < pts.size(); ++i) g.d().pointerMove(pts[i]);
        g.d().frame();
    }
    void moveTo(Letter* l) {
        // A letter reports its centre in world coordinates while the pointer takes reference
        // units, hence the conversion.
        g.d().pointerMove(g.d().toReference(l->WorldCenter()));
        g.d().frame();
    }
    void release() {
        // The pointer goes up 400 units along y from the first active letter rather than on the
        // last one dragged over. The tests that use this thus also show that a word need not be
        // released on its final letter.
        g.d().pointerUp(g.d().toReference(g.wheel().ActiveLetters()[0]->WorldCenter()) + engine::Vec2{0, 400});
        g.d().frame();
    }
};

} // namespace

TEST(Wheel, LettersSitEvenlyAroundTheCircleSizedByTheirCount) {
    // Letters take 0.3 of the wheel's width up to five of them and 0.25 for six or seven, so the
    // change falls between TACES and TACESL.
    struct Case {
        const char* letters;
        float scalar;
    } cases[] = {{"TAC", 0.3f}, {"TACE", 0.3f}, {"TACES", 0.3f}, {"TACESL", 0.25f}, {"TACESLA", 0.25f}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.letters);
        std::string letters = c.letters;
        // The board needs some word to load, so the first three letters serve as one; only the
        // wheel is looked at.
        Playing p(LevelJson(letters, {{letters.substr(0, 3), 0, 0, 0}}));
        InterfaceMgr& w = p.g.wheel();
        ASSERT_EQ(w.LetterCount(), static_cast<int>(letters.size()));
        EXPECT_FLOAT_EQ(InterfaceMgr::LETTER_SCALARS[letters.size()], c.scalar);
        engine::GameObject& radial = p.g.world().require(PuzzleGame::RADIAL);
        float W = radial.rect().size().x;
        auto& layout = radial.requireComponent<engine::RadialLayoutGroup>();
        // Half a letter is taken off 0.475 W so that a letter's outer edge stays at the same
        // distance from the centre whatever its size. With three letters the radius is 0.475 W -
        // 0.15 W = 0.325 W.
        EXPECT_NEAR(layout.radius, W * 0.475f - c.scalar * W * 0.5f, 0.01f);
        EXPECT_NEAR(layout.step, 360.f / letters.size(), 0.001f);
        std::string shown;
        for (Letter* l : w.ActiveLetters()) {
            const auto& rt = l->gameObject().rect();
            // The drawn width is the rect's size times its scale, so neither value alone tells how
            // large a letter appears.
            EXPECT_NEAR(rt.sizeDelta.x * rt.scale.x, c.scalar * W, 0.01f);
            shown += l->GetLetterType();
        }
        // Both strings are sorted because only the set of letters matters here, not which slot
        // each one took.
        std::sort(shown.begin(), shown.end());
        std::sort(letters.begin(), letters.end());
        EXPECT_EQ(shown, letters);
        EXPECT_EQ(radial.childCount() - w.ActiveLetters().size(), 7 - letters.size()) << "the other slots are hidden";
    }
    // The six-letter case in numbers: a quarter of the width, radius 0.35 W.
    EXPECT_NEAR(600 * 0.475f - 0.25f * 600 * 0.5f, 0.35f * 600, 0.001f);
}

TEST(Wheel, DraggingBackTakesTheLastLetterOffOneAtATime) {
    Playing p;
    // The slots are looked up before the drag: index 0 is C, 1 is A and 2 is T.
    auto slots = p.g.slotsFor("CAT");
    p.dragOver("CAT");
    EXPECT_EQ(p.g.wheel().GetCurrentWord(), "CAT");
    p.moveTo(slots[1]);  // back onto A
    EXPECT_EQ(p.g.wheel().GetCurrentWord(), "CA");
    p.moveTo(slots[2]);  // on to T again
    EXPECT_EQ(p.g.wheel().GetCurrentWord(), "CAT");
    p.moveTo(slots[0]);  // the first letter of three: nothing changes
    EXPECT_EQ(p.g.wheel().GetCurrentWord(), "CAT");
    EXPECT_GE(p.g.soundCount(Audio::Event::DECREMENT_LETTER), 1);
    p.release();
    EXPECT_EQ(p.g.wheel().LastResult(), G::CORRECT_PUZZLE);
    EXPECT_EQ(p.g.wheel().GetCurrentWord(), "");
}

TEST(Wheel, TheLineFollowsTheSelectionAndThePointer) {
    Playing p;
    auto pts = p.g.pathFor("CA");
    p.g.d().pointerDown(pts[0]);
    p.g.d().frame(2);
    // The line has one point for each selected letter plus one for the pointer: two with C held,
    // three once A joins.
    EXPECT_EQ(p.g.wheel().LinePoints().size(), 2u) << "the letter and the finger";
    p.g.d().pointerMove(pts[1]);
    p.g.d().frame(2);
    ASSERT_EQ(p.g.wheel().LinePoints().size(), 3u);
    p.release();
    p.g.d().frame();
    EXPECT_TRUE(p.g.wheel().LinePoints().empty());
}

TEST(Wheel, ReleaseEvaluatesAndPlaysTheResult) {
    Playing p;
    // The cases share one game, so their order matters: the second CAT is a repeat because the
    // first was found, and TAE clears the combo that ACE then starts again at 1.
    struct Case {
        const char* word;
        G result;
        Audio::Event sound;
        int comboAfter;
    } cases[] = {
        {"CAT", G::CORRECT_PUZZLE, Audio::Event::WORD_COMBO, 1},
        {"TEA", G::CORRECT_BONUS, Audio::Event::BONUS_WORD, 1},  // bonus words leave the combo alone
        {"CAT", G::REPEAT, Audio::Event::REPEAT_GUESS, 1},
        {"TAE", G::INCORRECT, Audio::Event::INCORRECT_GUESS, 0},
        {"ACE", G::CORRECT_PUZZLE, Audio::Event::WORD_COMBO, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.word);
        size_t mark = p.g.sounds.size();
        p.g.spell(c.word);
        EXPECT_EQ(p.g.wheel().LastResult(), c.result);
        auto after = p.g.soundsSince(mark);
        EXPECT_NE(std::find(after.begin(), after.end(), c.sound), after.end());
        // The letters are reset after the result's own sound, whatever the result was.
        EXPECT_EQ(after.back(), Audio::Event::RESET_LETTER);
        EXPECT_EQ(p.g.wheel().Combo(), c.comboAfter);
        p.g.settle(0.6);
    }
}

TEST(Wheel, TwoNewWordsInARowCountTheCombo) {
    // ATE lies on row 4, clear of the other two words, so no guess before it touches its tiles.
    Playing p(LevelJson("TACE", {{"CAT", 0, 0, 0}, {"ACE", 0, 1, 1}, {"ATE", 4, 0, 0}}));
    std::vector<int> combos;
    for (const char* w : {"CAT", "ACE", "TAE", "ATE"}) {
        size_t mark = p.g.sounds.size();
        p.g.spell(w);
        // The raw list is walked because the combo number travels in the sound's parameters. It is
        // the count before the word is added: CAT sends 0 and ACE 1, TAE sends no such sound but
        // resets the count, and ATE sends 0 again.
        for (size_t i = mark; i < p.g.sounds.size(); ++i)
            if (p.g.sounds[i].first == Audio::Event::WORD_COMBO) combos.push_back(*p.g.sounds[i].second.GetInt("combo"));
        p.g.settle(0.6);
    }
    EXPECT_EQ(combos, (std::vector<int>{0, 1, 0}));
}

TEST(Wheel, AForceWordLetsNoOtherWordThrough) {
    Playing p;
    // While a force word is set, another word gives NONE even if it is on the board: no result
    // sound plays and the guess count stays at 0.
    p.g.wheel().SetForceWord("ACE");
    size_t mark = p.g.sounds.size();
    p.g.spell("CAT");
    EXPECT_EQ(p.g.wheel().LastResult(), G::NONE);
    auto after = p.g.soundsSince(mark);
    for (auto e : {Audio::Event::WORD_COMBO, Audio::Event::BONUS_WORD, Audio::Event::REPEAT_GUESS, Audio::Event::INCORRECT_GUESS})
        EXPECT_EQ(std::find(after.begin(), after.end(), e), after.end());
    EXPECT_EQ(p.g.board().GetSaveData()->guessCount, 0);
    p.g.spell("ACE");
    EXPECT_EQ(p.g.wheel().LastResult(), G::CORRECT_PUZZLE);
    p.g.wheel().ClearForceWord();
}

TEST(Wheel, FoundLettersFlyToTheirTilesInAThirdOfASecond) {
    Playing p;
    BoardMgr& b = p.g.board();
    auto pts = p.g.pathFor("CAT");
    p.g.d().pointerDown(pts[0]);
    p.g.d().pointerMove(pts[1]);
    p.g.d().pointerMove(pts[2]);
    p.g.d().pointerUp(pts[2]);  // this frame evaluates and launches the letters
    EXPECT_EQ(p.g.wheel().LettersInFlight(), 3);
    EXPECT_EQ(b.GetTile(0, 0).getState(), Tile::STATE::GUESSED);
    // The first letter lands after 0.33 s (20 frames at 60 per second).
    int frames = 1;
    // The limit of 60 frames ends the loop if the letter never lands, and the time check below
    // then fails.
    while (b.GetTile(0, 0).getState() == Tile::STATE::GUESSED && frames < 60) {
        p.g.d().frame();
        ++frames;
    }
    // Landing can only be seen at whole frames, so the time may be off by one and a half of them:
    // 20 frames are 0.333 s against 0.33 s.
    EXPECT_NEAR(frames * p.g.d().frameTime(), InterfaceMgr::LETTER_FLIGHT_SECONDS, 1.5 * p.g.d().frameTime());
    EXPECT_EQ(b.GetTile(0, 2).getState(), Tile::STATE::GUESSED) << "the last letter leaves later";
    p.g.settle(0.8);
    EXPECT_EQ(p.g.wheel().LettersInFlight(), 0);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(b.GetTile(0, c).getState(), Tile::STATE::COMPLETE);
    EXPECT_EQ(b.FoundWords(), std::vector<std::string>{"CAT"});
}

TEST(Wheel, TypedLettersSpellThroughTheSamePath) {
    Playing p;
    size_t mark = p.g.sounds.size();
    p.g.d().type("ca");
    EXPECT_EQ(p.g.wheel().GetCurrentWord(), "CA");
    p.g.d().type("x");  // not on the wheel
    p.g.d().type("a");  // A is used already
    EXPECT_EQ(p.g.wheel().GetCurrentWord(), "CA");
    p.g.d().input().keyDown(engine::Key::Backspace);
    p.g.d().frame();
    EXPECT_EQ(p.g.wheel().GetCurrentWord(), "C");
    p.g.d().type("at");
    p.g.d().input().keyDown(engine::Key::Enter);
    p.g.d().frame();
    EXPECT_EQ(p.g.wheel().LastResult(), G::CORRECT_PUZZLE);
    auto after = p.g.soundsSince(mark);
    // C, A, then A and T after the backspace make four; the rejected X and the second A make no
    // sound.
    EXPECT_EQ(std::count(after.begin(), after.end(), Audio::Event::INCREMENT_LETTER), 4);
    EXPECT_EQ(std::count(after.begin(), after.end(), Audio::Event::DECREMENT_LETTER), 1);
    EXPECT_EQ(std::count(after.begin(), after.end(), Audio::Event::WORD_COMBO), 1);

}

TEST(Wheel, TypingIsIgnoredOffThePuzzleScreen) {
    Playing p;
    p.g.levels.LoadTitleScreen();
    p.g.settle(0.6);
    p.g.d().type("cat");
    EXPECT_EQ(p.g.wheel().GetCurrentWord(), "");
}

TEST(Wheel, AShuffleOfThreeLettersAlwaysMovesOne) {
    // Leaving all three letters in place is one of only six orders, so a plain random shuffle
    // would very likely show it within the 30 rounds below.
    Playing p(LevelJson("TAC", {{"CAT", 0, 0, 0}}));
    auto& shuffle = p.g.world().require("ShuffleButton").requireComponent<ShuffleButton>();
    std::vector<engine::Vec2> anchors = p.g.wheel().GetAnchorPositions();
    ASSERT_EQ(anchors.size(), 3u);
    for (int i = 0; i < 30; ++i) {
        std::vector<int> before;
        // Slots are listed letter by letter, so the comparison relies on ActiveLetters keeping its
        // order through a shuffle.
        for (Letter* l : p.g.wheel().ActiveLetters()) before.push_back(l->GetLetterSlot());
        EXPECT_GE(shuffle.ShuffleLetterCircle(), 1);
        std::vector<int> after;
        for (Letter* l : p.g.wheel().ActiveLetters()) after.push_back(l->GetLetterSlot());
        EXPECT_NE(before, after);
        // Sorted, the slots must be 0, 1 and 2: no two letters share one and none is left empty.
        std::vector<int> sorted = after;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2}));
    }
    // A shuffle assigns slots at once, but the letters need time to travel, so positions are read
    // only after this.
    p.g.settle(0.4);
    // Each letter rests on the anchor of its slot.
    for (Letter* l : p.g.wheel().ActiveLetters()) {
        engine::Vec2 pos = l->gameObject().rect().anchoredPosition;
        engine::Vec2 a = anchors[static_cast<size_t>(l->GetLetterSlot())];
        EXPECT_NEAR(pos.x, a.x, 0.01f);
        EXPECT_NEAR(pos.y, a.y, 0.01f);
    }
    // The shuffled wheel still spells.
    p.g.spell("CAT");
    EXPECT_EQ(p.g.wheel().LastResult(), G::CORRECT_PUZZLE);
}
