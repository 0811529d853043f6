// The game's event table: what each event plays, the letter scale, combos.
#include "AudioRig.h"

#include "audio/Util.h"

#include <gtest/gtest.h>

#include <set>

using Audio::Event;
using Audio::Params;
using Pellix::Audio::Note;
using Pellix::Audio::Notes;
using Pellix::Audio::Util;
using testing_audio::Rig;

namespace {

// One expected play. The level is kept in decibels, as a designer would give it, and is converted
// to linear gain only when compared; the source is the last part of the path, to which the test
// adds the "AudioSourcePool/" prefix.
struct Expect {
    const char* clip;
    int db;
    const char* source;  // the AudioSourcePool source it plays on
};

// One event fired once on a fresh rig. The plays are compared by index, so their order counts, and
// an empty list means that the event must stay silent without throwing.
struct Row {
    const char* what;
    Event event;
    Params params;
    std::vector<Expect> plays;
};

} // namespace

TEST(GameEvents, EachEventPlaysItsAssetAtItsLevelOnItsSource) {
    // Star numbers count from zero and stop at the last clip: star 0 plays _01, star 1 plays _02
    // and star 7 still plays _03. Price picks the match sound by bands: 4.99 gives 01, 5.0 and
    // 19.99 give 03, 49.99 gives 05 and 99.99 gives 06, so 5.0 already belongs to the higher band.
    // A missing star or price, or an asset name that matches nothing, gives no sound and no error.
    const std::vector<Row> rows = {
        {"intro on the music bus", Event::LEVEL_INTRO, {}, {{"level_intro", -4, "SfxAsMusic"}}},
        {"finale", Event::LEVEL_OUTRO_FINALE, {}, {{"level_outro_finale", -12, "Sfx"}}},
        {"button", Event::BUTTON_DOWN, {}, {{"button_down", -12, "Sfx"}}},
        {"pop", Event::BUTTON_POP_IN, {}, {{"button_pop_in", -9, "Sfx"}}},
        {"soft pop", Event::SOFT_POP_IN, {}, {{"soft_pop_in", -12, "Sfx"}}},
        {"gift", Event::GET_GIFT, {}, {{"gift_get", -3, "Sfx"}}},
        {"flourish", Event::GIFT_FLOURISH, {}, {{"gift_flourish", -6, "Sfx"}}},
        {"lightning", Event::POWERUP_LIGHTNING, {}, {{"powerup_lightning", -6, "Sfx"}}},
        {"lightbulb", Event::POWERUP_LIGHTBULB, {}, {{"powerup_lightbulb", -4, "Sfx"}}},
        {"bow", Event::POWERUP_BOW, {}, {{"powerup_bow", -6, "Sfx"}}},
        {"shuffle uses the bar fill", Event::SHUFFLE, {}, {{"gift_bar_fill", -14, "Sfx"}}},
        {"bar fill", Event::GIFT_BAR_FILL, {}, {{"gift_bar_fill", -9, "Sfx"}}},
        {"wrong", Event::INCORRECT_GUESS, {}, {{"incorrect_guess", -6, "Sfx"}}},
        {"repeat", Event::REPEAT_GUESS, {}, {{"repeat_guess", -12, "Sfx"}}},
        {"nothing", Event::NO_GUESS, {}, {{"no_guess", -16, "Sfx"}}},
        {"bonus", Event::BONUS_WORD, {}, {{"bonus_word", -3, "Sfx"}}},
        {"gem", Event::GET_GEM, {}, {{"get_gem", -9, "Sfx"}}},
        {"brain", Event::BRAIN_POWER_FILL, {}, {{"brain_power_fill", -3, "Sfx"}}},
        {"coin launch", Event::COIN_LAUNCH, {}, {{"coin_launch", -6, "Sfx"}}},
        {"star 0", Event::ACTIVATE_STAR, Params{}.Set("star", 0), {{"activate_star_01", -6, "Sfx"}}},
        {"star 1", Event::ACTIVATE_STAR, Params{}.Set("star", 1), {{"activate_star_02", -6, "Sfx"}}},
        {"star 7", Event::ACTIVATE_STAR, Params{}.Set("star", 7), {{"activate_star_03", -6, "Sfx"}}},
        {"no star", Event::ACTIVATE_STAR, {}, {}},
        {"get star 2", Event::GET_STAR, Params{}.Set("star", 2), {{"get_star_03", -6, "Sfx"}}},
        {"small purchase", Event::PURCHASE_SUCCESS, Params{}.Set("price", 4.99f), {{"match_word_01", -12, "Sfx"}}},
        {"purchase 5", Event::PURCHASE_SUCCESS, Params{}.Set("price", 5.0f), {{"match_word_03", -12, "Sfx"}}},
        {"purchase 19.99", Event::PURCHASE_SUCCESS, Params{}.Set("price", 19.99f), {{"match_word_03", -12, "Sfx"}}},
        {"purchase 49.99", Event::PURCHASE_SUCCESS, Params{}.Set("price", 49.99f), {{"match_word_05", -12, "Sfx"}}},
        {"big purchase", Event::PURCHASE_SUCCESS, Params{}.Set("price", 99.99f), {{"match_word_06", -12, "Sfx"}}},
        {"no price", Event::PURCHASE_SUCCESS, {}, {}},
        {"tutorial line", Event::TUTORIAL_VO, Params{}.Set("asset", "VO_TUTORIAL_HINT"),
         {{"vo_tutorial_hint", -8, "Vo"}}},
        {"unknown tutorial line", Event::TUTORIAL_VO, Params{}.Set("asset", "VO_TUTORIAL_NOPE"), {}},
        {"lower-case name is not a name", Event::TUTORIAL_VO, Params{}.Set("asset", "vo_tutorial_hint"), {}},
        {"not fired by the game but defined", Event::GET_GIFT, {}, {{"gift_get", -3, "Sfx"}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A new rig for each row keeps holds, delays and scale positions of one event from leaking
        // into the next. The frame before the mark lets the start-up work happen first, so that
        // music starting there is not taken for a sound of the row.
        Rig rig;
        rig.frame();
        size_t m = rig.mark();
        rig.play(row.event, row.params);
        auto got = rig.recordsSince(m);
        // This must stop the test, not just report: the loop below indexes row.plays by the number
        // of records, and a surplus record would read past its end.
        ASSERT_EQ(got.size(), row.plays.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].clip, row.plays[i].clip);
            // Records hold linear gain, so a level of -12 dB is compared as about 0.2512.
            EXPECT_NEAR(got[i].volume, Util::DecibelsToPercentage(static_cast<float>(row.plays[i].db)), 1e-5f);
            EXPECT_EQ(got[i].source, std::string("AudioSourcePool/") + row.plays[i].source);
            EXPECT_FLOAT_EQ(got[i].pitch, 1.0f);
        }
    }
}

// The clip is picked at random, so the test gathers many picks and compares the whole set, which
// also rejects a fifth clip. With four equally likely, independent picks, the chance that 60
// rounds miss one of them is about 4 * 0.75^60, or one in eight million.
TEST(GameEvents, CoinLandingsPickAmongTheFourClinks) {
    Rig rig;
    std::set<std::string> heard;
    for (int i = 0; i < 60; ++i) {
        size_t m = rig.mark();
        rig.play(Event::COIN_LAND);
        auto got = rig.startedSince(m);
        ASSERT_EQ(got.size(), 1u);
        heard.insert(got[0]);
        // Without this wait the next landing would fall inside the hold, start nothing and fail
        // the size check of the next round.
        rig.run(0.1f);  // past the hold
    }
    EXPECT_EQ(heard, (std::set<std::string>{"coin_land_01", "coin_land_02", "coin_land_03", "coin_land_04"}));
}

// Parameter types are matched strictly, with no conversion between numbers: a float count is
// refused, and so is the integer 5 where a float price is wanted. A wrong type is a caller's error
// and throws, unlike a missing parameter, which the table above shows to be silent.
TEST(GameEvents, WrongParameterTypesRaiseToTheCaller) {
    Rig rig;
    EXPECT_THROW(rig.play(Event::RESET_LETTER, Params{}.Set("count", 2.0f)), Pellix::TypeError);
    EXPECT_THROW(rig.play(Event::ACTIVATE_STAR, Params{}.Set("star", "1")), Pellix::TypeError);
    EXPECT_THROW(rig.play(Event::PURCHASE_SUCCESS, Params{}.Set("price", 5)), Pellix::TypeError);
    EXPECT_THROW(rig.play(Event::TUTORIAL_VO, Params{}.Set("asset", 3)), Pellix::TypeError);
    // This one calls the static entry point directly, to show that the exception passes through it
    // to the caller as well.
    EXPECT_THROW(Audio::Events::Play(Event::WORD_COMBO, Params{}.Set("combo", true)), Pellix::TypeError);
}

TEST(GameEvents, PlayReachesTheLiveRootOnly) {
    {
        // The inner scope sets the rig's lifetime: the checks after it need the rig destroyed,
        // since they expect that no root is current any more.
        Rig rig;
        size_t m = rig.mark();
        Audio::Events::Play(Event::BUTTON_DOWN);
        EXPECT_EQ(rig.startedSince(m), (std::vector<std::string>{"button_down"}));
    }
    EXPECT_EQ(Audio::Main::Current(), nullptr);
    EXPECT_NO_THROW(Audio::Events::Play(Event::BUTTON_DOWN));  // audio not started: nothing
}

TEST(GameEvents, SoundsOfAssetsStillLoadingAreSkipped) {
    // Passing false leaves the assets unloaded until finishLoading names them one by one.
    Rig rig(false);
    rig.play(Event::BUTTON_DOWN);
    rig.play(Event::INCREMENT_LETTER);
    rig.play(Event::TUTORIAL_VO, Params{}.Set("asset", "VO_TUTORIAL_HINT"));
    rig.run(0.5f);
    EXPECT_TRUE(rig.device.started().empty());
    // Only this clip becomes ready; the letter and tutorial clips asked for above stay unloaded.
    rig.finishLoading("button_down");
    rig.play(Event::BUTTON_DOWN);
    // Reading from mark 0 covers the rig's whole life, so the single entry proves that the early
    // plays were dropped and not queued. Had the first button press been kept for later,
    // button_down would appear twice.
    EXPECT_EQ(rig.startedSince(0), (std::vector<std::string>{"button_down"}));
}

// One event starts two sounds: gem_land at once and gift_bar_fill 0.1 s later. The clock is
// stepped by 0.01 s and stopped at 0.09 s and 0.11 s, on either side of the limit, so the result
// does not hang on how the small float steps add up to exactly 0.1.
TEST(GameEvents, GemLandAndFillSoundsTheFillATenthLaterAndTheWaitStays) {
    Rig rig;
    rig.frame();
    size_t m = rig.mark();
    rig.play(Event::GEM_LAND_AND_FILL);
    EXPECT_EQ(rig.startedSince(m), (std::vector<std::string>{"gem_land"}));
    rig.run(0.09f, 0.01f);
    EXPECT_EQ(rig.startedSince(m).size(), 1u);
    rig.run(0.02f, 0.01f);
    EXPECT_EQ(rig.startedSince(m), (std::vector<std::string>{"gem_land", "gift_bar_fill"}));
    // The delay set by the combined event belongs to the fill sound from then on. On a fresh rig
    // GIFT_BAR_FILL sounds at once, as the table test shows, but here it is silent at first and
    // starts only within the next 0.11 s. Anyone who changes how delays are stored has to keep
    // this dependence on earlier events.
    m = rig.mark();
    rig.play(Event::GIFT_BAR_FILL);  // the wait stays on the fill
    EXPECT_TRUE(rig.startedSince(m).empty());
    rig.run(0.11f, 0.01f);
    EXPECT_EQ(rig.startedSince(m), (std::vector<std::string>{"gift_bar_fill"}));
}

TEST(GameEvents, PuzzleLoadPlaysTheIntroAQuarterSecondLater) {
    Rig rig;
    rig.frame();
    size_t m = rig.mark();
    // The delay is bracketed, not measured: nothing may have started after 0.2 s, and the intro
    // must be there after 0.3 s.
    rig.main->GameEvents.OnPuzzleLoaded();
    rig.run(0.2f, 0.05f);
    EXPECT_TRUE(rig.startedSince(m).empty());
    rig.run(0.1f, 0.05f);
    EXPECT_EQ(rig.startedSince(m), (std::vector<std::string>{"level_intro"}));
}

// --- the letter scale -------------------------------------------------------

TEST(LetterScale, EachLetterClimbsTheScaleAndTheTopRepeats) {
    Rig rig;
    rig.frame();
    size_t m = rig.mark();
    std::vector<float> pitches;
    // Nine letters are two more than the scale has steps, which is enough to see the top note
    // repeat instead of wrapping round or running past the end.
    for (int i = 0; i < 9; ++i) {
        size_t k = rig.mark();
        rig.play(Event::INCREMENT_LETTER);
        auto r = rig.recordsSince(k);
        ASSERT_EQ(r.size(), 1u) << "letter " << i + 1;  // hold 0: no letter is dropped
        EXPECT_EQ(r[0].clip, "select_letter");
        EXPECT_NEAR(r[0].volume, Util::DecibelsToPercentage(-10), 1e-5f);
        // With a start position of 0, rfind works as a prefix test, so any of the pooled sources
        // is accepted whatever follows "Pooled" in its name.
        EXPECT_EQ(r[0].source.rfind("AudioSourcePool/Pooled", 0), 0u);
        pitches.push_back(r[0].pitch);
        rig.run(0.35f);  // let the pooled source come free
    }
    // The scale has seven steps and leaves out B4, going from A4 straight to C5. Pitch is a
    // playback ratio relative to C4, so C4 is 1.0 and C5, an octave up, is 2.0.
    const Note scale[] = {Note::C4_NATURAL, Note::D4_NATURAL, Note::E4_NATURAL, Note::F4_NATURAL,
                          Note::G4_NATURAL, Note::A4_NATURAL, Note::C5_NATURAL, Note::C5_NATURAL,
                          Note::C5_NATURAL};
    for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(pitches[static_cast<size_t>(i)], Notes::GetPitch(scale[i])) << i;
    EXPECT_FLOAT_EQ(pitches[6], 2.0f);  // the seventh letter is C5
    (void)m;
}

TEST(LetterScale, SeveralLettersInOneFrameAllSound) {
    Rig rig;
    rig.frame();
    size_t m = rig.mark();
    // No frame runs between the four plays, so neither a hold nor a busy source may swallow a
    // letter when a fast swipe adds several at once.
    for (int i = 0; i < 4; ++i) rig.play(Event::INCREMENT_LETTER);
    EXPECT_EQ(rig.startedSince(m).size(), 4u);
}

// Changing direction does not move the scale, it sounds the last note again. Up three letters
// gives C4, D4, E4; the first step down repeats E4, the second gives D4, and turning up again
// repeats D4. A plain counter would already give D4 on the first step down and fail here.
TEST(LetterScale, TakingALetterBackStepsDownFromTheNoteLastPlayed) {
    Rig rig;
    rig.play(Event::INCREMENT_LETTER);  // C4
    rig.play(Event::INCREMENT_LETTER);  // D4
    rig.play(Event::INCREMENT_LETTER);  // E4
    size_t m = rig.mark();
    rig.play(Event::DECREMENT_LETTER);
    rig.play(Event::DECREMENT_LETTER);
    auto r = rig.recordsSince(m);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].clip, "deselect_letter");
    EXPECT_NEAR(r[0].volume, Util::DecibelsToPercentage(-12), 1e-5f);
    EXPECT_FLOAT_EQ(r[0].pitch, Notes::GetPitch(Note::E4_NATURAL));  // the turn repeats the last note
    EXPECT_FLOAT_EQ(r[1].pitch, Notes::GetPitch(Note::D4_NATURAL));
    // A fresh mark makes index 0 below the letter just added, not one of the two taken back.
    m = rig.mark();
    rig.play(Event::INCREMENT_LETTER);  // turning up again repeats D4 too
    EXPECT_FLOAT_EQ(rig.recordsSince(m)[0].pitch, Notes::GetPitch(Note::D4_NATURAL));
}

// The sound at release depends on the count and on how far the swipe had got. A count of 1 gives
// no_guess if only one letter was ever reached, but deselect_letter if a second was taken back. A
// count of 2 gives no_guess, while 3, 0 or no count give nothing here.
TEST(LetterScale, EndOfSwipeSoundsByCountAndResetsTheScale) {
    struct Case {
        const char* what;
        int letters;      // letters added
        int takenBack;    // letters taken back before release
        // An empty optional leaves the parameter out altogether, which is a different input from a
        // count of 0 even though both are silent.
        std::optional<int> count;
        std::vector<std::string> sounds;
    } cases[] = {
        {"one letter released at once", 1, 0, 1, {"no_guess"}},
        {"two letters taken back to one", 2, 1, 1, {"deselect_letter"}},
        {"two letters", 2, 0, 2, {"no_guess"}},
        {"three letters: the guess sounds instead", 3, 0, 3, {}},
        {"no count", 2, 0, std::nullopt, {}},
        {"zero", 0, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.frame();
        for (int i = 0; i < c.letters; ++i) rig.play(Event::INCREMENT_LETTER);
        for (int i = 0; i < c.takenBack; ++i) rig.play(Event::DECREMENT_LETTER);
        // The mark comes after the letters were added and taken back, so only the sound of the
        // release itself is compared.
        size_t m = rig.mark();
        Params p;
        if (c.count) p.Set("count", *c.count);
        rig.play(Event::RESET_LETTER, p);
        EXPECT_EQ(rig.startedSince(m), c.sounds);
        // The reset must happen in each case, also in those that make no sound. Otherwise the next
        // swipe would start in the middle of the scale, or an old highest letter would turn its
        // no_guess into deselect_letter.
        EXPECT_EQ(rig.main->Events.LetterScale().CurrentIdx(), 0);
        EXPECT_EQ(rig.main->Events.HighestLetter(), 0);
        rig.run(0.4f);
        m = rig.mark();
        rig.play(Event::INCREMENT_LETTER);  // the next swipe starts at C4 again
        // Using at() makes a missing record throw a clear error instead of reading outside the
        // vector.
        EXPECT_FLOAT_EQ(rig.recordsSince(m).at(0).pitch, 1.0f);
    }
}

// --- combos -----------------------------------------------------------------

TEST(Combo, MatchSoundClimbsWithTheComboAndOddCombosSpeak) {
    // The match clip is combo + 1, limited to 1 through 6: combo 2 plays 03, and combos from 5 up
    // play 06. Positive odd combos also speak, from tier (combo - 1) / 2, limited to 5: combo 7
    // gives tier 3, while 13 would give 6 and is held at 5. The value -1 is odd but not positive,
    // so it gets the lowest match clip and no voice.
    struct Case {
        int combo;
        const char* match;
        int tier;  // -1: no voice line
    } cases[] = {{0, "match_word_01", -1}, {1, "match_word_02", 0}, {2, "match_word_03", -1},
                 {3, "match_word_04", 1},  {4, "match_word_05", -1}, {5, "match_word_06", 2},
                 {7, "match_word_06", 3},  {9, "match_word_06", 4},  {11, "match_word_06", 5},
                 {12, "match_word_06", -1}, {13, "match_word_06", 5}, {-1, "match_word_01", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.combo);
        Rig rig;
        rig.frame();
        size_t m = rig.mark();
        rig.play(Event::WORD_COMBO, Params{}.Set("combo", c.combo));
        auto r = rig.recordsSince(m);
        // Both sounds start within the play call, match first and voice second, so they can be
        // told apart by index without running a frame.
        ASSERT_EQ(r.size(), c.tier < 0 ? 1u : 2u);
        EXPECT_EQ(r[0].clip, c.match);
        EXPECT_NEAR(r[0].volume, Util::DecibelsToPercentage(-14), 1e-5f);
        if (c.tier >= 0) {
            const auto& lines = Audio::Events::ComboTiers()[static_cast<size_t>(c.tier)];
            // Clip names are lower case while asset names are upper case, so the clip's name is
            // raised before the lookup. The cast to unsigned char is needed because toupper is
            // undefined for negative values, which a plain char may hold.
            auto a = Audio::AssetFromName([&] {
                std::string s = r[1].clip;
                for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                return s;
            }());
            ASSERT_TRUE(a.has_value()) << r[1].clip;
            // Which line of the tier is spoken is not fixed, so the check asks only that it
            // belongs to the right tier.
            EXPECT_NE(std::find(lines.begin(), lines.end(), *a), lines.end()) << r[1].clip;
            EXPECT_EQ(r[1].source, "AudioSourcePool/Vo");
            EXPECT_NEAR(r[1].volume, Util::DecibelsToPercentage(-3), 1e-5f);
        }
    }
}

TEST(Combo, ThreeWordsInARow) {
    Rig rig;
    rig.frame();
    size_t m = rig.mark();
    // Combos 0, 1 and 2 make four sounds, not three, because only the odd combo in the middle adds
    // a voice line, and that line follows its own match sound.
    for (int combo = 0; combo < 3; ++combo) {
        rig.play(Event::WORD_COMBO, Params{}.Set("combo", combo));
        rig.run(0.1f);
    }
    auto got = rig.startedSince(m);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], "match_word_01");
    EXPECT_EQ(got[1], "match_word_02");
    EXPECT_EQ(got[2].rfind("vo_l1_", 0), 0u);
    EXPECT_EQ(got[3], "match_word_03");
}

TEST(Combo, EachTierSpeaksEveryLineOnceBeforeAnyRepeat) {
    for (int tier = 0; tier < 6; ++tier) {
        SCOPED_TRACE(tier);
        Rig rig;
        rig.frame();
        // A tier needs at least two lines for this test: the rounds below advance by n - 1, and no
        // line may follow itself.
        const size_t n = Audio::Events::ComboTiers()[static_cast<size_t>(tier)].size();
        std::vector<std::string> spoken;
        for (size_t i = 0; i < 4 * n; ++i) {
            size_t m = rig.mark();
            // This turns the tier rule around: tier 0 is reached with combo 1 and tier 5 with
            // combo 11.
            rig.play(Event::WORD_COMBO_VO, Params{}.Set("combo", 2 * tier + 1));
            auto got = rig.startedSince(m);
            ASSERT_EQ(got.size(), 1u);
            spoken.push_back(got[0]);
            rig.run(1.05f);  // let the line end
        }
        // A round is every line once. The line that ends a round also opens the
        // next one's list, so rounds after the first bring n - 1 new lines.
        for (size_t start = 0; start + n <= spoken.size(); start += n - 1) {
            std::set<std::string> lines(spoken.begin() + static_cast<long>(start),
                                        spoken.begin() + static_cast<long>(start + n));
            EXPECT_EQ(lines.size(), n) << "round from " << start;
        }
        // This also covers the joins between rounds, where a newly filled list could otherwise
        // open with the line just heard.
        for (size_t i = 1; i < spoken.size(); ++i) EXPECT_NE(spoken[i], spoken[i - 1]) << i;
    }
}

TEST(Combo, TiersKeepSeparateRounds) {
    Rig rig;
    rig.play(Event::WORD_COMBO_VO, Params{}.Set("combo", 1));
    rig.run(0.1f);
    rig.play(Event::WORD_COMBO_VO, Params{}.Set("combo", 11));
    rig.run(0.1f);
    rig.play(Event::WORD_COMBO_VO, Params{}.Set("combo", 13));
    // The two later lines belong to tier 5, so the history of tier 0 must still hold just its own
    // one.
    EXPECT_EQ(rig.main->Events.RecentVoiceLines(0).size(), 1u);
    EXPECT_EQ(rig.main->Events.RecentVoiceLines(5).size(), 2u);  // 11 and 13 share the top tier
}
