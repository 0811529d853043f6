// The source pool, the one-shot and voice players, the music decks and the playlist.
#include "audio/Mixer.h"
#include "audio/MusicPlayer.h"
#include "audio/PlaylistMgr.h"
#include "audio/SfxPlayer.h"
#include "audio/SourcePool.h"
#include "audio/Util.h"
#include "audio/VoPlayer.h"

#include "AudioRig.h"

#include <gtest/gtest.h>

using namespace Pellix::Audio;
using testing_audio::LogCapture;

namespace {

// Gives a request that is complete from the start, so a test can play the clip at once and needs
// no loading step.
Res loaded(const std::string& name, double seconds) {
    return engine::ClipRequest::ready(engine::AudioClip::silence(name, seconds, 1000));
}

// Fixture with a silent device and a hand-driven clock, so time moves only when a test calls frame
// or run. Member order matters: members are destroyed in reverse, so the players go before the
// pool, and the pool before the mixer and device it was given.
struct Players : ::testing::Test {
    engine::ManualClock clock;
    engine::ScopedClock scoped{clock};
    engine::SilentAudioDevice device;
    Mixer mixer;
    SourcePool pool;
    SfxPlayer sfx;
    VoPlayer vo;
    MusicPlayer music;
    PlaylistMgr playlist;

    void SetUp() override {
        // Each Initialize takes objects set up on the lines above it: the pool needs the mixer
        // with its buses, the players need the pool, and the playlist needs the music player.
        mixer.Initialize("_Mixer", "SfxBus", "MusicBus");
        pool.Initialize(device, mixer, 10);
        sfx.Initialize(pool);
        vo.Initialize(pool);
        music.Initialize(pool);
        playlist.Initialize(music);
    }
    // One frame: the players decide first and the device advances last. A player therefore sees
    // the clip time reached at the end of the previous frame, which the time sums in the music
    // tests rely on.
    void frame(float dt = 0.1f) {
        music.Update(dt);
        vo.Update(dt);
        playlist.Update(dt);
        device.update(dt);
    }
    void run(float seconds, float dt = 0.1f) {
        // Adding 0.5 rounds to the nearest whole number of frames. 0.1f is not exact, so plain
        // truncation could lose a frame: run(1.1f) must give 11 frames, not 10.
        int n = static_cast<int>(seconds / dt + 0.5f);
        for (int i = 0; i < n; ++i) frame(dt);
    }
    // Filters the device's start log by source name and keeps the order of starts. The log covers
    // the whole test, so clips that ended long ago are still counted.
    std::vector<std::string> clipsOn(const std::string& source, size_t from = 0) const {
        std::vector<std::string> out;
        for (size_t i = from; i < device.started().size(); ++i)
            if (device.started()[i].source == "AudioSourcePool/" + source) out.push_back(device.started()[i].clip);
        return out;
    }
};

} // namespace

TEST_F(Players, SourcesAreMadeInOrderOnTheirBuses) {
    const std::pair<engine::AudioSource*, const char*> want[] = {
        {pool.Sfx(), "SfxBus"}, {pool.SfxAsMusic(), "MusicBus"}, {pool.Music0(), "MusicBus"},
        {pool.Music1(), "MusicBus"}, {pool.Vo(), "SfxBus"}};
    for (auto& [src, bus] : want) {
        // Stops the test on a source without a bus, because the next line dereferences it.
        ASSERT_NE(src->output(), nullptr) << src->name();
        EXPECT_EQ(src->output()->name(), bus) << src->name();
    }
    ASSERT_EQ(pool.Pooled().size(), 10u);
    for (auto& s : pool.Pooled()) EXPECT_EQ(s->output()->name(), "SfxBus");
}

TEST_F(Players, OneShotsGoToTheirBusAndPitchedOnesToThePool) {
    // The optional third argument is the pitch and decides the route: with no value the clip is a
    // one-shot on a fixed source, with a value it takes a pooled source. The last flag sends a
    // one-shot to the music bus.
    sfx.Play(loaded("pop", 0.2), -12, std::nullopt, false);
    sfx.Play(loaded("sting", 0.2), -4, std::nullopt, true);
    sfx.Play(loaded("note", 0.2), -10, 1.5f, false);
    ASSERT_EQ(device.started().size(), 3u);
    auto& a = device.started()[0];
    EXPECT_EQ(a.source, "AudioSourcePool/Sfx");
    EXPECT_TRUE(a.oneShot);
    // -12 dB as a gain is 10^(-12/20), about 0.2512.
    EXPECT_NEAR(a.volume, 0.2512f, 1e-4f);
    EXPECT_EQ(device.started()[1].bus, "MusicBus");
    auto& c = device.started()[2];
    EXPECT_EQ(c.source, "AudioSourcePool/Pooled0");
    EXPECT_FLOAT_EQ(c.pitch, 1.5f);
    EXPECT_NEAR(c.volume, Util::DecibelsToPercentage(-10), 1e-5f);

    // Tries an unfinished request on both routes, then a null clip directly on the pool; the count
    // of starts has to stay at 3.
    auto pending = std::make_shared<engine::ClipRequest>("later");
    sfx.Play(pending, -12, std::nullopt, false);
    sfx.Play(pending, -12, 1.0f, false);
    pool.Play(nullptr, 1, 1);
    EXPECT_EQ(device.started().size(), 3u);  // not loaded: skipped
}

TEST_F(Players, TheEleventhPitchedEffectIsDropped) {
    LogCapture log;
    auto note = loaded("note", 1.0);
    // SetUp gave the pool 10 sources. No frame runs inside this loop, so Pooled0 to Pooled9 are
    // all still busy with their 1-second clips when the eleventh call asks for one.
    for (int i = 0; i < 11; ++i) sfx.Play(note, -10, 1.0f, false);
    EXPECT_EQ(clipsOn("Pooled9").size(), 1u);
    EXPECT_EQ(device.started().size(), 10u);
    EXPECT_EQ(log.count("no sources."), 1);
    run(1.1f);  // they finish: the pool is free again
    sfx.Play(note, -10, 1.0f, false);
    // The count is 2 because the log still holds the start from the loop; the freed pool hands out
    // Pooled0 first again.
    EXPECT_EQ(clipsOn("Pooled0").size(), 2u);
}

TEST_F(Players, ANewVoiceLineCutsTheCurrentOneAndOnlyTheNewestIsHeard) {
    vo.Play(loaded("first", 2.0), -3, 1.0f);
    run(0.5f);
    vo.Play(loaded("second", 1.0), -3, 1.0f);
    vo.Play(loaded("third", 1.0), -8, 1.0f);
    // Play does not start a line while another is sounding. It only queues it, and "third" has
    // already taken the place of "second", which never reaches the device.
    EXPECT_EQ(clipsOn("Vo"), (std::vector<std::string>{"first"}));
    frame(0.02f);
    // A drop of 0.4 in 0.02 s is a linear fade that reaches zero after 0.05 s, so two frames (0.04
    // s) are too few and the third ends it. The fade starts from 1, not from the line's own -3 dB,
    // which would give about 0.42 here.
    EXPECT_NEAR(pool.Vo()->volume(), 0.6f, 1e-4f);  // the cut fades from full gain
    frame(0.02f);
    EXPECT_EQ(clipsOn("Vo").size(), 1u);
    frame(0.02f);  // 0.06 s: the fade is done
    EXPECT_EQ(clipsOn("Vo"), (std::vector<std::string>{"first", "third"}));
    EXPECT_NEAR(pool.Vo()->volume(), Util::DecibelsToPercentage(-8), 1e-5f);
    EXPECT_FALSE(vo.Queued().has_value());
}

TEST_F(Players, MusicFadesInAndOutOverTheClipAndStopsAtTheEnd) {
    // The numbers after the clip are the level in dB, the fade-in and the fade-out in seconds; the
    // flag is playNow. With a 10-second clip the fade-out covers seconds 8 to 10.
    music.Play({loaded("song", 10.0), -12, 1, 2, false});
    frame(0.5f);  // starts this frame
    ASSERT_EQ(clipsOn("Music0"), (std::vector<std::string>{"song"}));
    frame(0.5f);  // fade-in half way
    const float full = Util::DecibelsToPercentage(-12);
    EXPECT_NEAR(pool.Music0()->volume(), full * 0.5f, 1e-3f);
    // The previous frame saw clock 0.5, and 14 frames of 0.5 s bring it to 7.5, still ahead of the
    // fade-out at 8.
    run(7.0f, 0.5f);  // clock 7.5: fully in
    EXPECT_NEAR(pool.Music0()->volume(), full, 1e-3f);
    frame(0.5f);
    frame(0.5f);
    frame(0.5f);  // clock 9: half way through the 2-second fade-out
    EXPECT_NEAR(pool.Music0()->volume(), full * 0.5f, 1e-3f);
    run(1.0f, 0.5f);
    EXPECT_FALSE(pool.Music0()->isPlaying());
}

TEST_F(Players, ARequestWaitsForTheNaturalFadeOutUnlessPlayNow) {
    int fadeOuts = 0, finished = 0;
    music.onCurrentFadeOut.Add([&] { ++fadeOuts; });
    music.onCurrentFinished.Add([&] { ++finished; });
    music.Play({loaded("a", 10.0), -12, 1, 1, false});
    frame();
    run(3.0f);
    music.Play({loaded("b", 10.0), -12, 1, 1, false});
    run(5.8f);  // clock about 8.9: "a" has not begun its fade-out at 9
    EXPECT_EQ(clipsOn("Music1"), std::vector<std::string>{});
    EXPECT_TRUE(music.HasPending());
    run(0.3f);
    // "b" starts on the other deck as soon as "a" begins to fade at 9 s, so both sound for a
    // second. Music1 becomes the current deck only when "a" has ended, which is also when
    // onCurrentFinished fires.
    EXPECT_EQ(clipsOn("Music1"), (std::vector<std::string>{"b"}));
    EXPECT_EQ(fadeOuts, 1);
    run(1.0f);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(music.Current()->source, pool.Music1());

    music.Play({loaded("c", 10.0), -12, 1, 1, true});  // playNow: cuts in with a cross-fade
    frame();
    // Music0 is free again since "a" ended, so "c" goes there. Until the cross-fade is over,
    // Current is still the fading deck and Next the new one.
    EXPECT_EQ(clipsOn("Music0"), (std::vector<std::string>{"a", "c"}));
    frame();
    EXPECT_TRUE(music.Current()->IsFadingOut());
    EXPECT_EQ(music.Next()->source, pool.Music0());
}

TEST_F(Players, PlaylistResetWithTheSameListStillRestartsWithAOneSecondFade) {
    playlist.Requests->push_back({loaded("m1", 20.0), -12, 1, 1, false});
    playlist.Reset();
    frame();
    ASSERT_EQ(clipsOn("Music0"), (std::vector<std::string>{"m1"}));
    // At 5 s the 20-second clip is far from its natural fade-out at 19 s, so a second start can
    // only come from the Reset below.
    run(5.0f);
    auto same = playlist.Requests;
    playlist.Requests = same;
    playlist.Reset();
    frame();
    EXPECT_EQ(clipsOn("Music1"), (std::vector<std::string>{"m1"}));
    EXPECT_TRUE(music.Current()->IsFadingOut());
    run(1.0f);
    EXPECT_FALSE(pool.Music0()->isPlaying());  // the old deck faded out in 1 s
    EXPECT_EQ(music.Current()->source, pool.Music1());
}

TEST_F(Players, PlaylistKeepsTheMusicGoingAndWaitsForAssetsToLoad) {
    auto slow = std::make_shared<engine::ClipRequest>("slow");
    playlist.Requests->push_back({slow, -12, 1, 1, false});
    playlist.Reset();
    run(1.0f);
    EXPECT_TRUE(clipsOn("Music0").empty());
    slow->complete(engine::AudioClip::silence("slow", 5.0, 1000));
    // playlist.Update runs after music.Update, so a request it makes in one frame is first seen by
    // the music player in the next. That is why two frames are needed.
    frame();
    frame();
    EXPECT_EQ(clipsOn("Music0"), (std::vector<std::string>{"slow"}));
    run(20.0f);  // each natural fade-out cues the next, alternating decks
    // A 5-second clip with a 1-second fade-out cues the next one after about 4 s, so the starts
    // fall near 0, 4, 8, 12 and 16 s.
    EXPECT_EQ(clipsOn("Music0").size() + clipsOn("Music1").size(), 5u);
    EXPECT_GE(clipsOn("Music1").size(), 2u);
}
