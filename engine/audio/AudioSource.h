#pragma once
// A sound source: a clip it plays (once or looped) at a volume and pitch,
// routed to a mixer group, plus any number of overlapping one-shots. Made by an
// AudioDevice, and destroyed before it.

#include "engine/audio/AudioClip.h"

#include <memory>
#include <string>

namespace engine {

class AudioDevice;
class AudioMixerGroup;

class AudioSource {
public:
    ~AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    const std::string& name() const { return _name; }

    void setClip(std::shared_ptr<const AudioClip> clip) { _clip = std::move(clip); }
    const std::shared_ptr<const AudioClip>& clip() const { return _clip; }

    // Linear gain, 1 = unchanged; applies to the clip and to one-shots.
    void setVolume(float v);
    float volume() const { return _volume; }
    // Playback rate, 1 = unchanged (2 = an octave up and twice as fast).
    void setPitch(float p);
    float pitch() const { return _pitch; }
    void setLoop(bool loop);
    bool loop() const { return _loop; }
    void setOutput(AudioMixerGroup* group) { _output = group; }
    AudioMixerGroup* output() const { return _output; }

    // Plays the clip from the start (restarting it if it plays). Nothing without a clip.
    void play();
    // Stops the clip and every one-shot of this source.
    void stop();
    // Plays another clip once, over whatever this source plays, at volume × volumeScale.
    void playOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale = 1.0f);

    // The clip (not the one-shots) is playing.
    bool isPlaying() const;
    // Playing but made inaudible by a voice limit. Our devices never do that.
    bool isVirtual() const { return false; }
    // Seconds into the clip.
    double time() const;
    int oneShotsPlaying() const;
    // What the listener gets from the clip: volume × the output group's gain.
    float effectiveGain() const;

private:
    friend class AudioDevice;
    AudioSource(AudioDevice& device, std::string name) : _device(&device), _name(std::move(name)) {}

    AudioDevice* _device;
    std::string _name;
    std::shared_ptr<const AudioClip> _clip;
    float _volume = 1.0f;
    float _pitch = 1.0f;
    bool _loop = false;
    AudioMixerGroup* _output = nullptr;
};

} // namespace engine
