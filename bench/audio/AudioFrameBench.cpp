// The per-frame cost of audio: the game's step (players, 39 events, the mix)
// and the device's step, with the music playing and all ten pooled sources
// busy. Budget: 1% of a 16.7 ms frame, 167 µs.
#include "audio/content/Main.h"
#include "engine/audio/OpenAlAudioDevice.h"
#include "engine/audio/SilentAudioDevice.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Clips long enough that nothing finishes while measuring; effects share
// one clip. The silent device's time runs at 1/60 s per iteration, millions of
// them, so its clips are a million seconds long (at a tiny sample rate: they
// are silent anyway); OpenAL plays in real time, so minutes do.
Audio::Services longClips(double seconds, int rate) {
    auto music = engine::AudioClip::silence("music", seconds, rate);
    auto effect = engine::AudioClip::silence("effect", seconds, rate);
    Audio::Services s;
    s.loadClip = [music, effect](const std::string& name) {
        return engine::ClipRequest::ready(name.rfind("music_", 0) == 0 ? music : effect);
    };
    return s;
}

void busyFrames(benchmark::State& state, engine::AudioDevice& device, Audio::Services clips) {
    Audio::Main audio(device, std::move(clips));
    audio.Initialize();
    const float dt = 1.0f / 60;
    for (int i = 0; i < 90; ++i) {  // music fully faded in
        audio.Update(dt);
        device.update(dt);
    }
    for (int i = 0; i < 10; ++i) audio.Events.PlayEvent(Audio::Event::INCREMENT_LETTER, nullptr);
    int busy = 0;
    for (auto& s : audio.SourcePool.Pooled()) busy += s->isPlaying();
    if (busy != 10 || !audio.MusicPlayer.Current() || !audio.MusicPlayer.Current()->source->isPlaying()) {
        state.SkipWithError("set-up did not get the music and ten sources playing");
        return;
    }
    for (auto _ : state) {
        audio.Update(dt);
        device.update(dt);
    }
    busy = 0;
    for (auto& s : audio.SourcePool.Pooled()) busy += s->isPlaying();
    state.counters["busy_sources"] = busy;
    state.counters["voices"] = static_cast<double>(device.voiceCount());
}

void BM_AudioFrame_SilentDevice(benchmark::State& state) {
    engine::SilentAudioDevice device;
    device.setRecording(false);
    busyFrames(state, device, longClips(1.0e6, 8));
}
BENCHMARK(BM_AudioFrame_SilentDevice)->Unit(benchmark::kMicrosecond);

// The same through OpenAL Soft, its output going nowhere (the null driver).
void BM_AudioFrame_OpenAL(benchmark::State& state) {
    static const std::string conf = [] {
        char tmpl[] = "/tmp/tesra-bench-XXXXXX";
        std::filesystem::path dir = ::mkdtemp(tmpl);
        std::ofstream(dir / "alsoft.conf") << "[general]\ndrivers = null\n";
        return (dir / "alsoft.conf").string();
    }();
    ::setenv("ALSOFT_CONF", conf.c_str(), 1);
    std::string error;
    auto device = engine::OpenAlAudioDevice::open(&error);
    if (!device) {
        state.SkipWithError(("no OpenAL device: " + error).c_str());
        return;
    }
    busyFrames(state, *device, longClips(120.0, 22050));
}
BENCHMARK(BM_AudioFrame_OpenAL)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
