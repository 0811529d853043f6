// The letter wheel's rules: spelling a word from the slots, dragging back
// over the selection, which releases are evaluated, and the combo.

#include "puzzle/model/WheelRules.h"

#include <gtest/gtest.h>

// Each rule is called with plain values and keeps nothing between calls: the caller passes in the
// letters, the slots in use, the selection or the current combo, and gets the decision back. A
// slot is used at most once per word, which is what makes doubled letters work.
TEST(WheelRules, AWordIsSpelledFromTheFirstFreeSlotOfEachLetter) {
    struct Case {
        const char* what;
        std::vector<std::string> letters;
        const char* word;
        std::vector<size_t> slots;
    } cases[] = {
        {"each letter once", {"T", "A", "C"}, "CAT", {2, 1, 0}},
        {"a doubled letter takes both slots in order", {"E", "T", "E", "S"}, "TEES", {1, 0, 2, 3}},
        {"either case", {"t", "a", "c"}, "CAT", {2, 1, 0}},
        {"one slot cannot serve twice", {"T", "A", "C"}, "TAT", {}},
        {"a letter the wheel lacks", {"T", "A", "C"}, "CAR", {}},
        {"an empty slot never matches", {"", "A", "C"}, "CA", {2, 1}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Slots come back in the order of the word's letters. For TEES on E, T, E, S, the second E
        // finds slot 0 taken and gets 2. If one letter finds no slot, the whole result is empty.
        EXPECT_EQ(WheelRules::SlotsFor(c.letters, c.word), c.slots);
    }
    EXPECT_EQ(WheelRules::FirstFree({"E", "T", "E"}, {true, false, false}, 'e'), std::optional<size_t>(2));
    EXPECT_EQ(WheelRules::FirstFree({"E", "T", "E"}, {true, false, true}, 'E'), std::nullopt);
}

// OnEnter takes the number of selected letters and the entered letter's position in the selection,
// or nullopt if it is not selected. With three selected, only position 1 steps back; a lone letter
// has none before it.
TEST(WheelRules, DraggingAddsLettersAndGoingBackTakesTheLastOff) {
    using E = WheelRules::Enter;
    EXPECT_EQ(WheelRules::OnEnter(0, std::nullopt), E::SELECT);
    EXPECT_EQ(WheelRules::OnEnter(3, std::nullopt), E::SELECT);
    EXPECT_EQ(WheelRules::OnEnter(3, 1), E::DESELECT_LAST) << "back onto the letter before the last";
    EXPECT_EQ(WheelRules::OnEnter(3, 2), E::NOTHING) << "the last letter itself";
    EXPECT_EQ(WheelRules::OnEnter(3, 0), E::NOTHING) << "an earlier letter";
    EXPECT_EQ(WheelRules::OnEnter(1, 0), E::NOTHING);
}

TEST(WheelRules, ReleasesAreEvaluatedFromThreeLettersOrOnlyTheForcedWord) {
    EXPECT_FALSE(WheelRules::Evaluates("CA", std::nullopt));
    EXPECT_TRUE(WheelRules::Evaluates("CAT", std::nullopt));
    // A forced word replaces the length rule: ACE is long enough but is not CAT.
    EXPECT_FALSE(WheelRules::Evaluates("ACE", std::string("CAT")));
    EXPECT_TRUE(WheelRules::Evaluates("CAT", std::string("CAT")));
}

TEST(WheelRules, NewBoardWordsInARowRaiseTheComboAndAWrongWordEndsIt) {
    int combo = 0;
    // The two puzzle words take the combo from 0 to 2.
    for (GuessResult r : {GuessResult::CORRECT_PUZZLE, GuessResult::CORRECT_PUZZLE, GuessResult::CORRECT_BONUS,
                          GuessResult::REPEAT, GuessResult::NONE})
        combo = WheelRules::NextCombo(combo, r);
    EXPECT_EQ(combo, 2) << "bonus words and repeats keep it";
    EXPECT_EQ(WheelRules::NextCombo(combo, GuessResult::INCORRECT), 0);
}
