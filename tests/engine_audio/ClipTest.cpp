/*
 * Checks how sound files become clips, both decoded directly and loaded in the background. The
 * tests write their own short tones into a temporary folder, so no sound assets are needed. Direct
 * decoding returns a clip or null with a reason, while ClipLoader hands out shared requests that
 * are filled in later. A request must be done before its result means anything, either through
 * waitAll or because the loader has been destroyed.
 */
#include "engine/audio/AudioClip.h"
#include "engine/audio/ClipRequest.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using engine::AudioClip;
using engine::ClipLoader;

namespace {

using engine::testing::TempDir;

// Writes a sine of the given frequency through libsndfile.
void writeTone(const fs::path& p, int format, int channels, int rate, double seconds, double freq) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
    // A fatal assertion leaves only this helper, so the calling test carries on and then fails on
    // the file that was not written.
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    const auto frames = static_cast<sf_count_t>(seconds * rate);
    std::vector<float> buf(static_cast<size_t>(frames * channels));
    for (sf_count_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            buf[static_cast<size_t>(i * channels + c)] =
                static_cast<float>(0.5 * std::sin(2 * M_PI * freq * static_cast<double>(i) / rate));
    // The length is given in frames, not single samples: half a second at 22050 Hz is 11025
    // frames, or 44100 floats for four channels.
    sf_writef_float(f, buf.data(), frames);
    sf_close(f);
}

} // namespace

TEST(AudioClip, DecodesWavAndOggAndMixesDownSurround) {
    TempDir dir("clip");
    struct Case {
        const char* file;
        int format;
        int channels;
        int expectChannels;
    } cases[] = {
        {"mono.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 1},
        {"stereo.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 2},
        {"quad.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 4, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        writeTone(dir.path() / c.file, c.format, c.channels, 22050, 0.5, 440);
        std::string err;
        auto clip = AudioClip::decode(dir.path() / c.file, "tone", &err);
        ASSERT_NE(clip, nullptr) << err;
        EXPECT_EQ(clip->channels(), c.expectChannels);
        EXPECT_EQ(clip->sampleRate(), 22050);
        EXPECT_NEAR(clip->length(), 0.5, 0.01);
        int peak = 0;
        // Compared as int, where even -32768 has a positive counterpart. A peak of 0.5 comes to
        // about 16384, well inside both limits below.
        for (int16_t s : clip->samples()) peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_GT(peak, 10000);  // about half of full scale survived
        EXPECT_LT(peak, 32767);
    }
}

TEST(AudioClip, MissingOrGarbageFileGivesNullWithReason) {
    TempDir dir("clip");
    std::string err;
    EXPECT_EQ(AudioClip::decode(dir.path() / "absent.ogg", "x", &err), nullptr);
    EXPECT_NE(err.find("absent.ogg"), std::string::npos);
    std::ofstream(dir.path() / "junk.ogg") << "not a sound at all";
    EXPECT_EQ(AudioClip::decode(dir.path() / "junk.ogg", "x", &err), nullptr);
}

TEST(ClipLoader, LoadsInTheBackgroundAndReportsFailures) {
    TempDir dir("clip");
    writeTone(dir.path() / "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 0.25, 300);
    ClipLoader loader;
    auto good = loader.load(dir.path() / "a.wav", "a");
    auto bad = loader.load(dir.path() / "missing.wav", "missing");
    // Loads finish in the background, so the requests are looked at only after this. A failed load
    // counts as done too.
    loader.waitAll();
    ASSERT_TRUE(good->isDone());
    EXPECT_TRUE(good->isLoaded());
    ASSERT_NE(good->clip(), nullptr);
    EXPECT_EQ(good->clip()->name(), "a");
    EXPECT_TRUE(bad->isDone());
    EXPECT_TRUE(bad->failed());
    EXPECT_EQ(bad->clip(), nullptr);
}

TEST(ClipLoader, ClosingAbandonsQueuedLoadsAsFailed) {
    TempDir dir("clip");
    writeTone(dir.path() / "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 0.25, 300);
    // Declared outside the block so that the requests outlive their loader.
    std::vector<std::shared_ptr<engine::ClipRequest>> reqs;
    {
        ClipLoader loader;
        // Fifty loads in a row make it likely that some are still queued when the loader is
        // destroyed.
        for (int i = 0; i < 50; ++i) reqs.push_back(loader.load(dir.path() / "a.wav", "a"));
    }
    for (auto& r : reqs) EXPECT_TRUE(r->isDone());  // none is left loading forever
}
