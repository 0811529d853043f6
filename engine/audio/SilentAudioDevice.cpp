/*
 * Simulates playback by moving a position through each clip's length, with no samples read.
 * Opening fills a slot, playing starts it from zero, and backendAdvance alone moves it on and ends
 * it. Slots are reused but never removed, so a voice number remains a valid index.
 */
#include "engine/audio/SilentAudioDevice.h"

#include <cmath>

namespace engine {

int SilentAudioDevice::backendOpen(const std::shared_ptr<const AudioClip>& clip) {
    for (size_t i = 0; i < _slots.size(); ++i) {
        if (!_slots[i].used) {
            _slots[i] = Slot{true, false, clip->length(), 0, 0, 1, false};
            return static_cast<int>(i);
        }
    }
    // The list grows when every slot is taken, so opening never fails for lack of voices.
    _slots.push_back(Slot{true, false, clip->length(), 0, 0, 1, false});
    return static_cast<int>(_slots.size() - 1);
}

void SilentAudioDevice::backendSet(int voice, float gain, float pitch, bool loop) {
    auto& s = _slots[static_cast<size_t>(voice)];
    s.gain = gain;
    s.pitch = pitch;
    s.loop = loop;
}

void SilentAudioDevice::backendPlay(int voice) {
    auto& s = _slots[static_cast<size_t>(voice)];
    s.pos = 0;
    s.playing = true;
}

void SilentAudioDevice::backendClose(int voice) {
    _slots[static_cast<size_t>(voice)] = Slot{};
}

bool SilentAudioDevice::backendPlaying(int voice) const {
    return _slots[static_cast<size_t>(voice)].playing;
}

double SilentAudioDevice::backendTime(int voice) const {
    return _slots[static_cast<size_t>(voice)].pos;
}

void SilentAudioDevice::backendAdvance(double dt) {
    for (auto& s : _slots) {
        if (!s.playing) continue;
        // A zero, negative or NaN pitch holds the position still instead of running backwards.
        s.pos += dt * (s.pitch > 0 ? s.pitch : 0.0f);
        if (s.pos < s.length) continue;
        // A looped 2-second clip at 1.9 that advances 0.15 s at pitch 2 reaches 2.2 and wraps to
        // 0.2, keeping the overshoot. A zero-length clip ends even when looped, since fmod by zero
        // gives NaN.
        if (s.loop && s.length > 0)
            s.pos = std::fmod(s.pos, s.length);
        else
            s.playing = false;
    }
}

} // namespace engine
