/*
 * Turns a source's play, stop and setting calls into voice operations on its device, which owns
 * the voices. The source keeps only settings and its clip; playback state is asked of the device
 * each time. Without a device, playback calls do nothing and playback queries give false or zero.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioMixer.h"

namespace engine {

AudioSource::~AudioSource() {
    if (_device) _device->forget(*this);
}

void AudioSource::setVolume(float v) {
    _volume = v;
    // Refreshing comes after the new value is stored, because the device is handed the source
    // rather than the value.
    if (_device) _device->refresh(*this);
}

void AudioSource::setPitch(float p) {
    _pitch = p;
    if (_device) _device->refresh(*this);
}

void AudioSource::setLoop(bool loop) {
    _loop = loop;
    if (_device) _device->refresh(*this);
}

void AudioSource::play() {
    if (!_device || !_clip) return;
    _device->stopVoices(*this, true);
    _device->startVoice(*this, _clip, 1.0f, true);
}

void AudioSource::stop() {
    if (_device) _device->stopVoices(*this, false);
}

void AudioSource::playOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale) {
    if (!_device || !clip) return;
    _device->startVoice(*this, std::move(clip), volumeScale, false);
}

bool AudioSource::isPlaying() const {
    if (!_device) return false;
    auto* v = _device->mainVoice(*this);
    // Having a main voice is not enough: the backend must also report it as still sounding.
    return v && _device->backendPlaying(v->handle);
}

double AudioSource::time() const {
    if (!_device) return 0.0;
    auto* v = _device->mainVoice(*this);
    return v ? _device->backendTime(v->handle) : 0.0;
}

int AudioSource::oneShotsPlaying() const {
    if (!_device) return 0;
    int n = 0;
    for (const auto& v : _device->_voices)
        if (v.src == this && !v.main && _device->backendPlaying(v.handle)) ++n;
    return n;
}

float AudioSource::effectiveGain() const {
    // With volume 0.5 and a group at -20 dB this gives 0.5 × 0.1 = 0.05. A one-shot's own
    // volumeScale is not part of it.
    return _volume * (_output ? _output->effectiveGain() : 1.0f);
}

} // namespace engine
