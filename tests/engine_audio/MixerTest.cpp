/*
 * Checks the mixer's tree of groups, built from a JSON description. A group's effective gain is
 * its own gain multiplied by those of its parents, and exposed parameters set a group's level in
 * decibels by name. Groups are looked up by name or by a piece of their path.
 */
#include "engine/audio/AudioMixer.h"

#include <gtest/gtest.h>

using engine::AudioMixer;
using engine::AudioMixerGroup;

namespace {
// Voice sits two levels below Master, and only Master and SfxBus have a parameter.
const char* kMixer = R"({
  "groups": [{"name": "Master"}, {"name": "SfxBus", "parent": "Master"},
             {"name": "MusicBus", "parent": "Master"}, {"name": "Voice", "parent": "SfxBus"}],
  "exposed": {"MasterVolume": "Master", "SfxVolume": "SfxBus"}
})";
}

TEST(AudioMixer, GroupsChainTheirGainsAndParametersDriveThem) {
    auto m = AudioMixer::parse(kMixer, "_Mixer");
    auto* voice = m->group("Voice");
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->path(), "Master/SfxBus/Voice");
    EXPECT_FLOAT_EQ(voice->effectiveGain(), 1.0f);

    EXPECT_TRUE(m->setFloat("SfxVolume", -6.0206f));
    EXPECT_TRUE(m->setFloat("MasterVolume", -6.0206f));
    // -6.0206 dB is a gain of 10^(-6.0206/20) = 0.5. Voice passes through both lowered groups, 0.5
    // * 0.5 = 0.25, and MusicBus only through Master.
    EXPECT_NEAR(voice->effectiveGain(), 0.25f, 1e-4);
    EXPECT_NEAR(m->group("MusicBus")->effectiveGain(), 0.5f, 1e-4);
    float db = 0;
    EXPECT_TRUE(m->getFloat("SfxVolume", db));
    EXPECT_FLOAT_EQ(db, -6.0206f);
    EXPECT_FALSE(m->setFloat("MusicVolume", 0));  // not exposed
    EXPECT_FALSE(m->getFloat("MusicVolume", db));

    // A fader at the bottom is closed, not merely quiet.
    m->setFloat("MasterVolume", -80.0f);
    EXPECT_EQ(m->group("MusicBus")->effectiveGain(), 0.0f);
    // The plain formula would still give 0.0001 at -80 dB, so the cut to zero belongs to that end
    // point and not to the values just above it.
    EXPECT_GT(AudioMixerGroup::dbToGain(-79.9f), 0.0f);
}

TEST(AudioMixer, FindsGroupsByPathFragment) {
    auto m = AudioMixer::parse(kMixer, "_Mixer");
    EXPECT_EQ(m->findMatchingGroups("MusicBus").size(), 1u);
    EXPECT_EQ(m->findMatchingGroups("SfxBus").size(), 2u);  // SfxBus and SfxBus/Voice
    EXPECT_EQ(m->findMatchingGroups("Master").size(), 4u);
    EXPECT_TRUE(m->findMatchingGroups("Ambience").empty());
}

TEST(AudioMixer, RejectsMalformedDescriptionsAndMissingFiles) {
    // In turn: a root that is no object, groups that are no list, an unknown parent, a group
    // without a name, a parameter for an unknown group, and cut-off JSON.
    for (const char* bad : {"[]", "{\"groups\": 3}", "{\"groups\": [{\"name\": \"A\", \"parent\": \"B\"}]}",
                            "{\"groups\": [{}]}", "{\"groups\": [], \"exposed\": {\"X\": \"Nope\"}}", "{"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(AudioMixer::parse(bad, "m"), std::runtime_error);
    }
    // A missing file gives null, where a bad description throws.
    EXPECT_EQ(AudioMixer::load("/nonexistent/_Mixer.json"), nullptr);
}
