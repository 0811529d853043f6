// A short scripted play through a real OpenAL Soft device whose output goes
// to a WAV file (its "wave" driver), measured afterwards: there is sound, and
// it does not clip.
#include "audio/content/Main.h"
#include "engine/audio/OpenAlAudioDevice.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using Audio::Event;
using Audio::Params;

TEST(WaveOutput, ScriptedPlayIsAudibleAndUnclipped) {
    engine::testing::TempDir temp("wave");
    const fs::path& dir = temp.path();
    const fs::path wav = dir / "out.wav";
    {
        std::ofstream conf(dir / "alsoft.conf");
        conf << "[general]\ndrivers = wave\nchannels = stereo\nfrequency = 44100\n"
                "sample-type = float32\noutput-limiter = false\n"
             << "[wave]\nfile = " << wav.string() << "\n";
    }
    // Read by OpenAL Soft when its first device opens; nothing in this test
    // binary opens one before.
    ::setenv("ALSOFT_CONF", (dir / "alsoft.conf").c_str(), 1);

    {
        std::string error;
        auto device = engine::OpenAlAudioDevice::open(&error);
        ASSERT_NE(device, nullptr) << error;
        Audio::Main audio(*device);
        audio.Initialize();
        audio.Assets.WaitForLoads();

        // What a player's first seconds sound like: music, a three-letter
        // swipe that finds a word, coins, a bonus word.
        struct Cue {
            double at;
            Event e;
            Params p;
        } cues[] = {
            {0.20, Event::INCREMENT_LETTER, {}},
            {0.35, Event::INCREMENT_LETTER, {}},
            {0.50, Event::INCREMENT_LETTER, {}},
            {0.70, Event::RESET_LETTER, Params{}.Set("count", 3)},
            {0.70, Event::WORD_COMBO, Params{}.Set("combo", 1)},
            {1.00, Event::COIN_LAUNCH, {}},
            {1.20, Event::COIN_LAND, {}},
            {1.40, Event::BONUS_WORD, {}},
        };
        const auto start = std::chrono::steady_clock::now();
        auto last = start;
        size_t next = 0;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
            auto now = std::chrono::steady_clock::now();
            const double t = std::chrono::duration<double>(now - start).count();
            const float dt = std::chrono::duration<float>(now - last).count();
            last = now;
            while (next < std::size(cues) && cues[next].at <= t) {
                audio.Events.PlayEvent(cues[next].e, cues[next].p);
                ++next;
            }
            audio.Update(dt);
            device->update(dt);
            if (t > 2.2) break;
        }
        EXPECT_EQ(next, std::size(cues));
    }  // closing the device finishes the file

    SF_INFO info{};
    SNDFILE* f = sf_open(wav.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.channels, 2);
    std::vector<float> buf(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(f, buf.data(), info.frames);
    sf_close(f);
    // TESRA_WAVE_OUT=<file> keeps the recording, to listen to it.
    if (const char* keep = std::getenv("TESRA_WAVE_OUT")) fs::copy_file(wav, keep, fs::copy_options::overwrite_existing);

    double sum = 0;
    float peak = 0;
    for (float s : buf) {
        peak = std::max(peak, std::fabs(s));
        sum += static_cast<double>(s) * s;
    }
    const double seconds = static_cast<double>(info.frames) / info.samplerate;
    const double peakDb = 20 * std::log10(std::max(peak, 1e-9f));
    const double rmsDb = 20 * std::log10(std::sqrt(sum / static_cast<double>(std::max<size_t>(buf.size(), 1))) + 1e-12);
    RecordProperty("peak_dbfs", std::to_string(peakDb));
    RecordProperty("rms_dbfs", std::to_string(rmsDb));
    std::printf("wave output: %.2f s, peak %.1f dBFS, rms %.1f dBFS\n", seconds, peakDb, rmsDb);
    EXPECT_GT(seconds, 1.5);
    EXPECT_LT(peakDb, -1.0);  // headroom left: nothing near clipping
    EXPECT_GT(peakDb, -24.0);
    EXPECT_GT(rmsDb, -45.0);  // clearly audible
}
