/*
 * Checks how a note becomes a pitch factor and how a track of notes is walked up and down. SetInc
 * picks the direction, and GetNextPitch returns the note at the index and then moves it. Going up,
 * the index ends one past the last note, so a three-note track stops at 3. A change of direction
 * must therefore move the index before the next note is read, and the jump flag decides how far.
 */
#include "audio/ScaleTrack.h"

#include <gtest/gtest.h>

using Pellix::Audio::Note;
using Pellix::Audio::Notes;
using Pellix::Audio::ScaleTrack;

TEST(Notes, SemitonesFromMiddleC) {
    EXPECT_FLOAT_EQ(Notes::GetPitch(Note::C4_NATURAL), 1.0f);
    EXPECT_FLOAT_EQ(Notes::GetPitch(Note::C3_NATURAL), 0.5f);
    EXPECT_FLOAT_EQ(Notes::GetPitch(Note::C5_NATURAL), 2.0f);
    // A4 lies nine semitones above C4, and 2^(9/12) is about 1.6818.
    EXPECT_NEAR(Notes::GetPitch(Note::A4_NATURAL), 1.6818f, 1e-4f);
}

TEST(ScaleTrack, ClimbsRepeatsTheTopAndTurnsBackOnTheSameNote) {
    ScaleTrack t({Note::C4_NATURAL, Note::D4_NATURAL, Note::E4_NATURAL});
    const float C = Notes::GetPitch(Note::C4_NATURAL), D = Notes::GetPitch(Note::D4_NATURAL),
                E = Notes::GetPitch(Note::E4_NATURAL);
    std::vector<float> got;
    for (int i = 0; i < 3; ++i) {
        t.SetInc(1, false);
        got.push_back(t.GetNextPitch());
    }
    EXPECT_EQ(got, (std::vector<float>{C, D, E}));
    EXPECT_EQ(t.CurrentIdx(), 3);
    t.SetInc(1, false);
    EXPECT_FLOAT_EQ(t.GetNextPitch(), E);  // past the top: the top repeats
    EXPECT_EQ(t.CurrentIdx(), 3);

    t.SetInc(-1, false);
    // Turning back steps from 3 to 2, the index of E, so the top note sounds once more on the way
    // down.
    EXPECT_EQ(t.CurrentIdx(), 2);
    got.clear();
    for (int i = 0; i < 4; ++i) got.push_back(t.GetNextPitch());
    EXPECT_EQ(got, (std::vector<float>{E, D, C, C}));  // bottom clamps at the first note

    t.Reset();
    EXPECT_EQ(t.CurrentIdx(), 0);
    EXPECT_FLOAT_EQ(t.GetNextPitch(), C);
}

TEST(ScaleTrack, JumpOnSwitchSkipsTheRepeatedNote) {
    ScaleTrack t({Note::C4_NATURAL, Note::D4_NATURAL, Note::E4_NATURAL, Note::F4_NATURAL});
    t.GetNextPitch();
    t.GetNextPitch();
    t.GetNextPitch();  // position 3
    t.SetInc(-1, true);
    // E4 at index 2 was heard last. The jump moves two places, from 3 to 1, so D4 comes next
    // without a repeat.
    EXPECT_EQ(t.CurrentIdx(), 1);
    EXPECT_FLOAT_EQ(t.GetNextPitch(), Notes::GetPitch(Note::D4_NATURAL));
    t.SetInc(-1, true);  // same direction: no move
    EXPECT_EQ(t.CurrentIdx(), 0);
    t.SetInc(0, false);  // zero counts as upwards
    EXPECT_EQ(t.CurrentIdx(), 0);
}

TEST(ScaleTrack, WithoutNotesEveryPitchIsUnity) {
    // A default track may be empty and then leaves the pitch unchanged, while passing an empty
    // list to the constructor is an error.
    ScaleTrack t;
    t.SetInc(-1, true);
    EXPECT_FLOAT_EQ(t.GetNextPitch(), 1.0f);
    EXPECT_TRUE(t.GetNotes().empty());
    EXPECT_THROW(ScaleTrack(std::vector<Note>{}), std::invalid_argument);
}
