/*
 * Runs the voices on which audio sources play, over whichever backend was opened. startVoice sets
 * up a backend voice and lists it in _voices; refresh pushes a source's changes to its voices, and
 * update frees ended voices and pushes changed gains. A listed handle is an open one, so a voice
 * leaves the list only together with backendClose. Sources and device point at each other, and
 * whichever ends first must clear the link.
 */
#include "engine/audio/AudioDevice.h"

#include "engine/audio/AudioLog.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/OpenAlAudioDevice.h"
#include "engine/audio/SilentAudioDevice.h"
#include "engine/time/FrameServices.h"
#include "engine/time/Time.h"

#include <algorithm>

namespace engine {

// The frame callback holds this, so it goes first. Sources may outlive the device and are left
// with a null pointer to it.
AudioDevice::~AudioDevice() {
    if (_frameService) FrameServices::remove(_frameService);
    for (AudioSource* s : _sources) s->_device = nullptr;
}

std::unique_ptr<AudioDevice> AudioDevice::create(bool headless) {
    if (!headless) {
        std::string error;
        if (auto dev = OpenAlAudioDevice::open(&error)) return dev;
        audioLog("no sound output (" + error + "); playing silently");
    }
    return std::make_unique<SilentAudioDevice>();
}

// The caller owns the source; the device keeps a bare pointer, which forget takes out.
std::unique_ptr<AudioSource> AudioDevice::createSource(std::string name) {
    std::unique_ptr<AudioSource> s(new AudioSource(*this, std::move(name)));
    _sources.push_back(s.get());
    return s;
}

int AudioDevice::attachToFrameServices() {
    if (!_frameService)
        _frameService = FrameServices::add("audio", [this] { update(Time::unscaledDeltaTime); });
    return _frameService;
}

float AudioDevice::gainOf(const Voice& v) const {
    return v.src->effectiveGain() * v.scale;
}

// The result points into _voices, so it holds only until that list changes.
const AudioDevice::Voice* AudioDevice::mainVoice(const AudioSource& src) const {
    for (const auto& v : _voices)
        if (v.src == &src && v.main) return &v;
    return nullptr;
}

void AudioDevice::startVoice(AudioSource& src, std::shared_ptr<const AudioClip> clip, float scale, bool main) {
    int h = backendOpen(clip);
    if (h < 0) {
        audioLog("out of voices: " + clip->name() + " dropped");
        return;
    }
    // Only a main voice can loop; a one-shot ends by itself even when its source loops.
    Voice v{&src, h, clip, scale, main, 0.0f, src.pitch(), main && src.loop()};
    v.gain = gainOf(v);
    // Level and pitch are set before play, so the sound does not begin with the wrong ones.
    backendSet(h, v.gain, v.pitch, v.loop);
    backendPlay(h);
    if (_recording) {
        auto* g = src.output();
        _started.push_back({clip->name(), src.name(), g ? g->name() : std::string(), src.volume() * scale,
                            g ? g->effectiveGain() : 1.0f, v.pitch, v.loop, !main, _time});
        if (_started.size() > kMaxRecords) _started.pop_front();
    }
    _voices.push_back(std::move(v));
}

void AudioDevice::stopVoices(const AudioSource& src, bool mainOnly) {
    // The predicate closes the handle as it selects the voice; remove_if tests each element once,
    // so no handle is closed twice.
    auto it = std::remove_if(_voices.begin(), _voices.end(), [&](const Voice& v) {
        if (v.src != &src || (mainOnly && !v.main)) return false;
        backendClose(v.handle);
        return true;
    });
    _voices.erase(it, _voices.end());
}

void AudioDevice::refresh(const AudioSource& src) {
    for (auto& v : _voices) {
        if (v.src != &src) continue;
        float g = gainOf(v);
        bool loop = v.main && src.loop();
        if (g != v.gain || src.pitch() != v.pitch || loop != v.loop) {
            v.gain = g;
            v.pitch = src.pitch();
            v.loop = loop;
            backendSet(v.handle, v.gain, v.pitch, v.loop);
        }
    }
}

void AudioDevice::forget(AudioSource& src) {
    stopVoices(src, false);
    _sources.erase(std::remove(_sources.begin(), _sources.end(), &src), _sources.end());
}

void AudioDevice::closeAllVoices() {
    for (auto& v : _voices) backendClose(v.handle);
    _voices.clear();
}

void AudioDevice::update(double dt) {
    // Device time never runs backwards: a negative step counts as 0.
    if (dt < 0) dt = 0;
    _time += dt;
    backendAdvance(dt);
    auto it = std::remove_if(_voices.begin(), _voices.end(), [&](const Voice& v) {
        if (backendPlaying(v.handle)) return false;
        backendClose(v.handle);
        return true;
    });
    _voices.erase(it, _voices.end());
    // Group gains move with the mixer's parameters: push the ones that changed.
    for (auto& v : _voices) {
        float g = gainOf(v);
        // Only the gain is compared here; pitch and loop changes go through refresh.
        if (g != v.gain) {
            v.gain = g;
            backendSet(v.handle, v.gain, v.pitch, v.loop);
        }
    }
}

} // namespace engine
