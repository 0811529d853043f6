/*
 * Checks playback on a device that makes no sound but keeps time. Sources are created by the
 * device, and their clips move on only when update is called, so the tests decide exactly how much
 * time passes. The device also logs each start, which lets a test see what would have been heard.
 */
#include "engine/audio/AudioMixer.h"
#include "engine/audio/SilentAudioDevice.h"
#include "engine/time/FrameServices.h"
#include "engine/time/Time.h"

#include <gtest/gtest.h>

using engine::AudioClip;
using engine::SilentAudioDevice;

namespace {
std::shared_ptr<AudioClip> clip(const char* name, double seconds) {
    return AudioClip::silence(name, seconds, 1000);
}
} // namespace

TEST(SilentAudioDevice, PlaybackAdvancesWithFrameTimeAndPitch) {
    SilentAudioDevice dev;
    auto src = dev.createSource("a");
    src->setClip(clip("one", 1.0));
    src->setPitch(2.0f);
    src->play();
    EXPECT_TRUE(src->isPlaying());
    dev.update(0.25);
    EXPECT_NEAR(src->time(), 0.5, 1e-9);
    // 0.49 s at pitch 2 is 0.98 s of clip, just short of the end.
    dev.update(0.24);
    EXPECT_TRUE(src->isPlaying());
    dev.update(0.02);  // 1.02 s of clip at pitch 2
    EXPECT_FALSE(src->isPlaying());
    EXPECT_EQ(dev.voiceCount(), 0u);
}

TEST(SilentAudioDevice, LoopWrapsAndPlayRestartsFromTheTop) {
    SilentAudioDevice dev;
    auto src = dev.createSource("a");
    src->setClip(clip("loop", 1.0));
    src->setLoop(true);
    src->play();
    for (int i = 0; i < 5; ++i) dev.update(0.3);
    EXPECT_TRUE(src->isPlaying());
    // Five steps of 0.3 s make 1.5 s, which wraps once in a clip of 1 s and leaves 0.5.
    EXPECT_NEAR(src->time(), 0.5, 1e-9);
    src->play();
    EXPECT_EQ(src->time(), 0.0);
    // Playing again restarts the same voice and does not add a second one.
    EXPECT_EQ(dev.voiceCount(), 1u);
    src->stop();
    EXPECT_FALSE(src->isPlaying());
}

TEST(SilentAudioDevice, OneShotsOverlapAndStopEndsThemAll) {
    SilentAudioDevice dev;
    auto src = dev.createSource("Sfx");
    src->playOneShot(clip("pop", 0.5), 0.5f);
    dev.update(0.2);
    src->playOneShot(clip("pop", 0.5), 0.25f);
    EXPECT_EQ(src->oneShotsPlaying(), 2);
    EXPECT_FALSE(src->isPlaying());  // one-shots are not the source's clip
    // The first pop is now 0.55 s old and over, while the second is at 0.35 s of its 0.5.
    dev.update(0.35);
    EXPECT_EQ(src->oneShotsPlaying(), 1);
    src->stop();
    EXPECT_EQ(src->oneShotsPlaying(), 0);
}

TEST(SilentAudioDevice, RecordsEveryStartWithBusLevelPitchAndLoop) {
    auto mixer = engine::AudioMixer::parse(
        R"({"groups": [{"name": "Master"}, {"name": "SfxBus", "parent": "Master"}],
            "exposed": {"SfxVolume": "SfxBus"}})", "m");
    SilentAudioDevice dev;
    auto src = dev.createSource("Pooled0");
    src->setOutput(mixer->group("SfxBus"));
    mixer->setFloat("SfxVolume", -6.0206f);
    src->setClip(clip("select_letter", 0.3));
    src->setVolume(0.3f);
    src->setPitch(1.5f);
    // Moves the clock off zero, so that the start time in the record can be told from a default.
    dev.update(0.5);
    src->play();
    src->playOneShot(clip("pop", 0.1), 0.5f);
    ASSERT_EQ(dev.started().size(), 2u);
    const auto& r = dev.started()[0];
    EXPECT_EQ(r.clip, "select_letter");
    EXPECT_EQ(r.source, "Pooled0");
    EXPECT_EQ(r.bus, "SfxBus");
    EXPECT_FLOAT_EQ(r.volume, 0.3f);
    EXPECT_NEAR(r.busGain, 0.5f, 1e-4);
    EXPECT_FLOAT_EQ(r.pitch, 1.5f);
    EXPECT_FALSE(r.loop);
    EXPECT_FALSE(r.oneShot);
    EXPECT_DOUBLE_EQ(r.time, 0.5);
    EXPECT_TRUE(dev.started()[1].oneShot);
    // A one-shot's own volume is scaled by the source's: 0.5 * 0.3 = 0.15. The bus gain is kept
    // apart in busGain.
    EXPECT_FLOAT_EQ(dev.started()[1].volume, 0.15f);
    // The same figure from other factors: source volume 0.3 times bus gain 0.5.
    EXPECT_NEAR(src->effectiveGain(), 0.15f, 1e-4);
}

TEST(SilentAudioDevice, SourcesOutlivingTheDeviceAreInert) {
    // Held outside the block so that it outlives the device that made it.
    std::unique_ptr<engine::AudioSource> src;
    {
        SilentAudioDevice dev;
        src = dev.createSource("a");
        src->setClip(clip("x", 1));
        src->play();
    }
    src->play();
    EXPECT_FALSE(src->isPlaying());
}

TEST(SilentAudioDevice, FrameServicesStepItWithTheUnscaledFrameTime) {
    SilentAudioDevice dev;
    dev.attachToFrameServices();
    engine::Time::reset();
    // The frame time has to be set before the pump, which passes it on to the attached device.
    engine::Time::beginFrame(0.125);
    engine::FrameServices::pumpAll();
    EXPECT_DOUBLE_EQ(dev.time(), 0.125);
}
