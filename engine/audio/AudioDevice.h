#pragma once
// The sound output. Sources made here play clips on voices of a backend:
// OpenAL Soft (OpenAlAudioDevice) or nothing at all (SilentAudioDevice, for
// headless runs, which still advances playback with the frame time).
//
// update(dt) runs once per frame on the main thread: it advances the silent
// backend, frees voices that have ended and pushes the mixer's current group
// gains to the voices. Every voice start can be recorded (clip, source, bus,
// level, pitch, loop) so tests can see what played.

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct PlayRecord {
    std::string clip;    // clip name
    std::string source;  // source name
    std::string bus;     // output group name, "" when none
    float volume;        // the source's linear level for this sound (× one-shot scale)
    float busGain;       // the bus's effective linear gain when it started
    float pitch;
    bool loop;
    bool oneShot;
    double time;         // device time when it started
};

class AudioDevice {
public:
    virtual ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // The OpenAL device on the default output; the silent device when headless
    // or when no output can be opened (with a warning).
    static std::unique_ptr<AudioDevice> create(bool headless);

    std::unique_ptr<AudioSource> createSource(std::string name);

    void update(double dt);
    // Registers update(Time::unscaledDeltaTime) with FrameServices; undone
    // when the device is destroyed. Returns the service id.
    int attachToFrameServices();

    double time() const { return _time; }
    size_t voiceCount() const { return _voices.size(); }
    virtual const char* backendName() const = 0;

    void setRecording(bool on) { _recording = on; }
    bool recording() const { return _recording; }
    // The latest starts, oldest first (at most kMaxRecords are kept).
    const std::deque<PlayRecord>& started() const { return _started; }
    void clearStarted() { _started.clear(); }
    static constexpr size_t kMaxRecords = 4096;

protected:
    AudioDevice() = default;

    // A voice plays one clip; the backend returns a handle, or -1 when it has none free.
    virtual int backendOpen(const std::shared_ptr<const AudioClip>& clip) = 0;
    virtual void backendSet(int voice, float gain, float pitch, bool loop) = 0;
    virtual void backendPlay(int voice) = 0;
    virtual void backendClose(int voice) = 0;  // stops and releases the voice
    virtual bool backendPlaying(int voice) const = 0;
    virtual double backendTime(int voice) const = 0;
    virtual void backendAdvance(double dt) { (void)dt; }
    // Backends call this from their destructor, while their voices still exist.
    void closeAllVoices();

private:
    friend class AudioSource;
    struct Voice {
        AudioSource* src;
        int handle;
        std::shared_ptr<const AudioClip> clip;
        float scale;
        bool main;
        float gain;
        float pitch;
        bool loop;
    };
    void startVoice(AudioSource& src, std::shared_ptr<const AudioClip> clip, float scale, bool main);
    void stopVoices(const AudioSource& src, bool mainOnly);
    void refresh(const AudioSource& src);
    void forget(AudioSource& src);
    float gainOf(const Voice& v) const;
    const Voice* mainVoice(const AudioSource& src) const;

    std::vector<Voice> _voices;
    std::vector<AudioSource*> _sources;
    std::deque<PlayRecord> _started;
    bool _recording = false;
    double _time = 0.0;
    int _frameService = 0;
};

} // namespace engine
