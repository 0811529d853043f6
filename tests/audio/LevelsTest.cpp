// Decibel conversions, the fade ramp and the mixer's linear controls.
#include "audio/Fade.h"
#include "audio/Mixer.h"
#include "audio/Util.h"
#include "engine/storage/Storage.h"

#include "AudioRig.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using Pellix::Audio::Fade;
using Pellix::Audio::Util;

// Gain and decibels are tied by dB = 20 * log10(gain), so doubling the gain adds 6.0206 dB. A
// millibel is a hundredth of a decibel: gain 0.1 is -20 dB or -2000. The smooth scale is linear in
// decibels from -80 to 0, so smooth 0.5 is -40 dB, which is gain 0.01.
TEST(Util, DecibelConversions) {
    struct Case {
        const char* what;
        float got;
        float want;
    } cases[] = {
        {"-12 dB", Util::DecibelsToPercentage(-12), 0.2512f},
        {"0 dB", Util::DecibelsToPercentage(0), 1.0f},
        {"+6 dB", Util::DecibelsToPercentage(6.0206f), 2.0f},
        {"gain 1", Util::PercentageToDecibels(1), 0.0f},
        {"gain 0.5", Util::PercentageToDecibels(0.5f), -6.0206f},
        {"gain 0 floors at -80", Util::PercentageToDecibels(0), -80.0f},
        {"negative gain floors too", Util::PercentageToDecibels(-3), -80.0f},
        {"gain 4 clamps at 2", Util::PercentageToDecibels(4), 6.0206f},
        {"millibels", Util::PercentageToMillibels(0.1f), -2000.0f},
        {"from millibels", Util::MillibelsToPercentage(-2000), 0.1f},
        {"smooth 0", Util::SmoothPercToDecibels(0), -80.0f},
        {"smooth 1", Util::SmoothPercToDecibels(1), 0.0f},
        {"-40 dB smooth", Util::DecibelsToSmoothPerc(-40), 0.5f},
        {"gain 1 smooth", Util::PercentageToSmooth(1), 1.0f},
        {"gain 0 smooth", Util::PercentageToSmooth(0), 0.0f},
        {"smooth 0.5 gain", Util::SmoothToPercentage(0.5f), 0.01f},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.got, c.want, 1e-3f) << c.what;
}

// Start and End are points on the fade's own clock, and Update takes the time passed, not the time
// of day. Updates of 0.5, 1.5 and 1.0 bring the clock to 0.5, 2 and 3. At 2, half of the window
// from 1 to 3 is gone, which leaves 0.8 * 0.5 = 0.4.
TEST(Fade, RampsInsideItsWindowAndHoldsOutside) {
    Fade f;
    EXPECT_TRUE(f.Done());  // a fresh fade has nothing to do
    f.Start = 1;
    f.End = 3;
    f.SetToFadeOut(0.8f);
    EXPECT_FALSE(f.Done());
    f.Update(0.5f);
    EXPECT_FLOAT_EQ(f.Value, 0.8f);  // before the window
    f.Update(1.5f);                  // clock 2: half way
    EXPECT_FLOAT_EQ(f.Value, 0.4f);
    f.Update(1.0f);
    EXPECT_FLOAT_EQ(f.Value, 0.0f);
    EXPECT_TRUE(f.Done());
    // The length counts from Start, so End becomes 1 + 4 = 5. The clock stands at 3, and the
    // finished fade is therefore running again.
    f.SetLength(4);
    EXPECT_FLOAT_EQ(f.End, 5);
    EXPECT_FALSE(f.Done());
    f.Reset();
    EXPECT_EQ(f.CurTime, 0);
}

TEST(Mixer, LinearControlsWriteDecibelsAndZeroClosesTheBus) {
    Pellix::Audio::Mixer m;
    m.Initialize("_Mixer", "SfxBus", "MusicBus");
    ASSERT_NE(m.SfxGroup, nullptr);
    ASSERT_NE(m.MusicGroup, nullptr);
    m.SetMusicVolume(0.5f);
    EXPECT_NEAR(m.MusicVolumeDb(), -6.0206f, 1e-3f);
    EXPECT_NEAR(m.MusicVolume(), 0.5f, 1e-4f);
    EXPECT_NEAR(m.MusicGroup->effectiveGain(), 0.5f, 1e-4f);
    // Zero is stored as the floor of -80 dB, yet the bus must be fully closed: converting -80 dB
    // plainly would leave a gain of 0.0001.
    m.SetSfxVolume(0);
    EXPECT_FLOAT_EQ(m.SfxVolumeDb(), -80);
    EXPECT_EQ(m.SfxGroup->effectiveGain(), 0.0f);
    // The music bus keeps its own level of 0.5 here; it falls silent because its effective gain
    // includes that of its parent.
    m.SetMasterVolumeDb(-80);
    EXPECT_EQ(m.MusicGroup->effectiveGain(), 0.0f);
}

TEST(Mixer, AMissingMixerOrBusWarnsAndLeavesItUnset) {
    engine::testing::TempDir temp("mixer");
    const std::filesystem::path& dir = temp.path();
    std::filesystem::create_directories(dir / "sounds");
    engine::Storage::setAssetsDir(dir);
    testing_audio::LogCapture log;

    Pellix::Audio::Mixer none;
    // The sounds folder exists but is still empty, so the mixer itself is missing and no bus is
    // looked up.
    none.Initialize("_Mixer", "SfxBus", "MusicBus");
    EXPECT_EQ(log.count("Could not find audio mixer (_Mixer)"), 1);
    EXPECT_EQ(none.SfxGroup, nullptr);
    none.SetMasterVolume(0.5f);  // nothing to drive: does nothing
    EXPECT_FLOAT_EQ(none.MasterVolumeDb(), 0.0f);

    // "SfxBus" matches two groups here, "MusicBus" none.
    std::ofstream(dir / "sounds" / "_Mixer.json")
        << R"({"groups": [{"name": "Master"}, {"name": "SfxBus", "parent": "Master"},
                          {"name": "SfxBusLoud", "parent": "Master"}],
               "exposed": {"MasterVolume": "Master"}})";
    // The stream above was a temporary, so the file is flushed and closed before Initialize reads
    // it. An ambiguous bus name is treated like a missing one: the bus stays null and a warning is
    // logged. The master control still works because it goes through the exposed parameter.
    Pellix::Audio::Mixer partial;
    partial.Initialize("_Mixer", "SfxBus", "MusicBus");
    EXPECT_EQ(log.count("Could not find sfx bus (SfxBus)"), 1);
    EXPECT_EQ(log.count("Could not find music bus (MusicBus)"), 1);
    EXPECT_EQ(partial.SfxGroup, nullptr);
    EXPECT_EQ(partial.MusicGroup, nullptr);
    partial.SetMasterVolume(0.5f);
    EXPECT_NEAR(partial.MasterVolumeDb(), -6.0206f, 1e-3f);

    // The assets directory is set through a static call and would outlast this test, leaving later
    // ones pointed at its temporary folder.
    engine::Storage::setAssetsDir({});
}
