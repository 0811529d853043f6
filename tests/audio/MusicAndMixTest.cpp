// Music switching and the mix: settings, ads, developer switches.
#include "AudioRig.h"

#include "audio/Util.h"

#include <gtest/gtest.h>

using Audio::Channel;
using Audio::Event;
using Audio::MixCat;
using Audio::Params;
using Pellix::Audio::Util;
using testing_audio::Rig;

namespace {

// Picks out music by the source it plays on. The bus would not do, since the level intro also goes
// to the music bus, from the source SfxAsMusic, and would be counted as a track.
std::vector<engine::PlayRecord> musicStarts(const Rig& rig, size_t from = 0) {
    std::vector<engine::PlayRecord> out;
    for (auto& r : rig.recordsSince(from))
        if (r.source == "AudioSourcePool/Music0" || r.source == "AudioSourcePool/Music1") out.push_back(r);
    return out;
}

// The playlist may open with either track, so the tests accept both and do not depend on the
// order.
bool isMainTrack(const std::string& clip) { return clip == "music_main_01" || clip == "music_main_02"; }

} // namespace

TEST(Music, StartsWithTheMainPlaylistOnceItsAssetsHaveLoaded) {
    Rig rig(false);
    rig.run(0.5f);
    EXPECT_TRUE(musicStarts(rig).empty());
    rig.finishLoading("music_main_01");
    rig.finishLoading("music_main_02");
    rig.frame();
    rig.frame();
    auto m = musicStarts(rig);
    // Exactly one start is wanted: the request waits for its clips and then plays once, however
    // many frames have gone by.
    ASSERT_EQ(m.size(), 1u);
    EXPECT_TRUE(isMainTrack(m[0].clip)) << m[0].clip;
    EXPECT_EQ(m[0].bus, "MusicBus");
    EXPECT_EQ(rig.main->Events.CurrentMusic(), Event::MAIN_MUSIC);
    // The track fades in, so its level is read only after a second, when it has reached -12 dB.
    rig.run(1.0f);
    EXPECT_NEAR(rig.main->MusicPlayer.Current()->source->volume(), Util::DecibelsToPercentage(-12), 1e-3f);
}

TEST(Music, FiringTheMusicThatPlaysRestartsNothing) {
    Rig rig;
    rig.run(2.0f);
    size_t m = rig.mark();
    for (int i = 0; i < 3; ++i) {
        rig.play(Event::MAIN_MUSIC);
        rig.run(0.5f);
    }
    // Firing the same music again must neither start a second copy nor begin fading out the one
    // that plays. Both are checked, since either would be heard as a break.
    EXPECT_TRUE(musicStarts(rig, m).empty());
    EXPECT_FALSE(rig.main->MusicPlayer.Current()->IsFadingOut());
}

TEST(Music, LevelCompleteSwitchesTracksWithAOneSecondCrossFadeAndBack) {
    Rig rig;
    rig.run(3.0f);
    // The pointer is kept because Current() moves on to the new track, and the old one must still
    // be watched until it stops.
    auto* mainTrack = rig.main->MusicPlayer.Current();
    size_t m = rig.mark();
    rig.play(Event::LEVEL_OUTRO);  // the jingle, then the level-complete music
    rig.frame();
    auto starts = rig.startedSince(m);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0], "level_outro");
    EXPECT_EQ(starts[1], "music_complete_level");
    EXPECT_EQ(rig.main->Events.CurrentMusic(), Event::COMPLETE_LEVEL_MUSIC);
    rig.run(1.1f);
    EXPECT_FALSE(mainTrack->source->isPlaying());  // faded out within a second
    auto* done = rig.main->MusicPlayer.Current();
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->source->clip()->name(), "music_complete_level");
    EXPECT_NEAR(done->source->volume(), Util::DecibelsToPercentage(-16), 1e-3f);

    rig.play(Event::COMPLETE_LEVEL_MUSIC);  // already playing: nothing
    rig.frame();
    // The mark is still the one set before the outro, so the single start is the earlier switch
    // and the repeated event has added none.
    EXPECT_EQ(musicStarts(rig, m).size(), 1u);

    m = rig.mark();
    rig.play(Event::MAIN_MUSIC);
    rig.frame();
    auto back = musicStarts(rig, m);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_TRUE(isMainTrack(back[0].clip));
    rig.run(1.1f);
    EXPECT_FALSE(done->source->isPlaying());
}

TEST(Music, ThePlaylistRunsOnWithoutEnd) {
    Rig rig;  // main tracks are 20 s long in the rig
    // At 20 s a track, 65 s needs several changes of track. Asking for at least three starts
    // leaves room for how far the tracks overlap.
    rig.run(65.0f, 0.05f);
    auto m = musicStarts(rig);
    ASSERT_GE(m.size(), 3u);
    for (auto& r : m) EXPECT_TRUE(isMainTrack(r.clip)) << r.clip;
    EXPECT_NE(rig.main->MusicPlayer.Current(), nullptr);
    EXPECT_TRUE(rig.main->MusicPlayer.Current()->source->isPlaying());
}

// --- the mix ----------------------------------------------------------------

struct Gains {
    float master, sfx, music;
};

// The master is reached as the parent of the effects bus, so both buses must have been found.
// Effective gains include the parents, which is why a closed master shows as zero in all three
// values.
static Gains busGains(const Rig& rig) {
    auto& mx = rig.main->Mixer;
    auto* master = mx.SfxGroup->parent();
    return {master->effectiveGain(), mx.SfxGroup->effectiveGain(), mx.MusicGroup->effectiveGain()};
}

// An account without an entry counts as switched on, and so does any non-zero value. A single
// frame has to be enough: the starting values are applied at once and not faded in, or the player
// would hear a moment of sound that was turned off.
TEST(Mix, FirstFrameAppliesTheAccountAndTheDeveloperSwitches) {
    struct Case {
        const char* what;
        std::map<std::string, long long> account;
        std::map<std::string, bool> user;
        Gains want;  // effective gains of master, effects bus, music bus
    } cases[] = {
        {"defaults", {}, {}, {1, 1, 1}},
        {"music off in the account", {{"settings.music", 0}}, {}, {1, 1, 0}},
        {"sound off in the account", {{"settings.sound", 0}}, {}, {1, 0, 1}},
        {"any non-zero is on", {{"settings.music", 2}, {"settings.sound", 1}}, {}, {1, 1, 1}},
        {"musicOff", {}, {{"musicOff", true}}, {1, 1, 0}},
        {"sfxOff", {}, {{"sfxOff", true}}, {1, 0, 1}},
        {"audioOff silences everything", {}, {{"audioOff", true}}, {0, 0, 0}},
        {"switches set false", {}, {{"audioOff", false}, {"musicOff", false}}, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(true, c.account, c.user);
        rig.frame();
        Gains g = busGains(rig);
        EXPECT_NEAR(g.master, c.want.master, 1e-5f);
        EXPECT_NEAR(g.sfx, c.want.sfx, 1e-5f);
        EXPECT_NEAR(g.music, c.want.music, 1e-5f);
    }
}

TEST(Mix, AudioOffLeavesEverySoundAtZeroGain) {
    Rig rig(true, {}, {{"audioOff", true}});
    rig.frame();
    size_t m = rig.mark();
    rig.play(Event::BUTTON_DOWN);
    rig.play(Event::INCREMENT_LETTER);
    rig.play(Event::TUTORIAL_VO, Params{}.Set("asset", "VO_TUTORIAL_TILE"));
    rig.play(Event::LEVEL_INTRO);
    auto r = rig.recordsSince(m);
    // The count matters as much as the gain: a switch that skipped the plays would also be silent,
    // but would fail here.
    ASSERT_EQ(r.size(), 4u);  // the game still plays them, so timing is unchanged...
    for (auto& x : r) EXPECT_EQ(x.busGain, 0.0f) << x.clip;  // ...but nothing is heard
    // The music track and the voice source are checked directly because the music started before
    // the mark and has no record in the list.
    EXPECT_EQ(rig.main->MusicPlayer.Current()->source->effectiveGain(), 0.0f);
    EXPECT_EQ(rig.main->SourcePool.Vo()->effectiveGain(), 0.0f);
}

TEST(Mix, AdvertisementsDuckEverythingAndBringItBack) {
    Rig rig;
    rig.frame();
    rig.main->GameEvents.OnRewardedVideoOpened();
    // The fade has to be under way after 0.1 s and complete after 0.3 s. The strict bounds on the
    // middle value rule out a hard cut.
    rig.run(0.1f, 0.05f);
    float mid = busGains(rig).master;
    EXPECT_GT(mid, 0.0f);
    EXPECT_LT(mid, 1.0f);
    rig.run(0.2f, 0.05f);
    EXPECT_EQ(busGains(rig).master, 0.0f);
    // The ad works through its own category on the master channel, apart from the other reasons
    // for lowering it.
    EXPECT_FLOAT_EQ(rig.main->Mix.GetValue(Channel::MASTER, MixCat::VIDEO), 0.0f);
    rig.main->GameEvents.OnRewardedVideoClosed();
    rig.run(0.3f, 0.05f);
    EXPECT_NEAR(busGains(rig).master, 1.0f, 1e-5f);

    using H = void (Audio::GameEvents::*)();
    // Banners and interstitials must behave like rewarded videos, so their handlers go through the
    // same check by member pointer. Each pair has to bring the master back to 1 before the next
    // one starts.
    const std::pair<H, H> pairs[] = {{&Audio::GameEvents::OnBannerScreenPresented, &Audio::GameEvents::OnBannerScreenDismissed},
                                     {&Audio::GameEvents::OnInterstitialOpened, &Audio::GameEvents::OnInterstitialClosed}};
    for (auto [open, close] : pairs) {
        (rig.main->GameEvents.*open)();
        rig.run(0.3f, 0.05f);
        EXPECT_EQ(busGains(rig).master, 0.0f);
        (rig.main->GameEvents.*close)();
        rig.run(0.3f, 0.05f);
        EXPECT_NEAR(busGains(rig).master, 1.0f, 1e-5f);
    }
}

TEST(Mix, AnAdDoesNotUndoTheDeveloperSwitch) {
    Rig rig(true, {}, {{"audioOff", true}});
    rig.frame();
    rig.main->GameEvents.OnInterstitialOpened();
    rig.run(0.3f, 0.05f);
    rig.main->GameEvents.OnInterstitialClosed();
    rig.run(0.3f, 0.05f);
    // Closing the ad gives back only what the ad took away; the switch keeps holding the master at
    // zero.
    EXPECT_EQ(busGains(rig).master, 0.0f);
}

TEST(Mix, SettingsTogglesClickFadeAndSave) {
    Rig rig;
    rig.frame();
    size_t m = rig.mark();
    rig.main->SetMusicOn(false);
    // The click and the saved setting are checked before any time passes: both happen within the
    // call, and only the gain change is spread over frames.
    EXPECT_EQ(rig.startedSince(m), (std::vector<std::string>{"button_down"}));
    EXPECT_EQ(rig.account.at("settings.music"), 0);
    rig.run(0.2f, 0.05f);
    float music = busGains(rig).music;
    EXPECT_GT(music, 0.0f);
    EXPECT_LT(music, 1.0f);
    rig.run(0.2f, 0.05f);
    EXPECT_EQ(busGains(rig).music, 0.0f);
    // The fade is confined to its own channel, so the effects bus must still be fully open.
    EXPECT_NEAR(busGains(rig).sfx, 1.0f, 1e-5f);

    rig.run(0.1f);  // past the click's hold
    rig.main->SetSoundOn(false);
    rig.run(0.4f, 0.05f);
    EXPECT_EQ(busGains(rig).sfx, 0.0f);
    EXPECT_EQ(rig.account.at("settings.sound"), 0);

    rig.main->SetMusicOn(true);
    rig.run(0.4f, 0.05f);
    EXPECT_NEAR(busGains(rig).music, 1.0f, 1e-5f);
    EXPECT_EQ(rig.account.at("settings.music"), 1);
}

// The fade works out its value from its own clock and not from the current value. After 0.5 s of a
// 1 s fade from 1 to 0 it stands at 0.5; the 1.0 set by hand is replaced on the next update, and
// at 0.75 s the value is 0.25, as if nothing had been set.
TEST(Mix, ASetValueDuringAFadeIsOverriddenByTheFade) {
    Rig rig;
    rig.frame();
    auto& mix = rig.main->Mix;
    mix.FadeTo(Channel::MUSIC, MixCat::DEBUG, 1.0f, 0.0f);
    rig.frame(0.5f);
    EXPECT_NEAR(mix.GetValue(Channel::MUSIC, MixCat::DEBUG), 0.5f, 1e-5f);
    mix.SetValue(Channel::MUSIC, MixCat::DEBUG, 1.0f);
    rig.frame(0.25f);
    EXPECT_NEAR(mix.GetValue(Channel::MUSIC, MixCat::DEBUG), 0.25f, 1e-5f);
    // Not every category exists on every channel: the master has no settings entry, and asking for
    // one throws instead of creating it.
    EXPECT_THROW(mix.SetValue(Channel::MASTER, MixCat::SETTINGS, 1), std::out_of_range);
}
