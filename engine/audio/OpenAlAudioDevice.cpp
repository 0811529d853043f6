/*
 * Implements the voice operations on a fixed pool of OpenAL sources, where a voice number is an
 * index into both _sources and _inUse. Opening a voice claims a free source and attaches the
 * clip's cached buffer; settings and playback then act on that source until closing frees it.
 * Every call after open() relies on the context made current there.
 */
#include "engine/audio/OpenAlAudioDevice.h"

#include "engine/audio/AudioLog.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>

namespace engine {

namespace {
ALCdevice* dev(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* ctx(void* p) { return static_cast<ALCcontext*>(p); }

// Our clips are 22050 Hz and pitched up to an octave: a sinc resampler keeps
// the images above the clip's band out of the output (the default linear one
// lets them through). -1 when the library offers no choice.
int bestResampler() {
    if (!alIsExtensionPresent("AL_SOFT_source_resampler")) return -1;
    // Extension functions are not guaranteed to be exported by the library, so this one is looked
    // up at run time.
    auto getName = reinterpret_cast<const ALchar*(AL_APIENTRY*)(ALenum, ALsizei)>(alGetProcAddress("alGetStringiSOFT"));
    if (!getName) return -1;
    const ALint n = alGetInteger(AL_NUM_RESAMPLERS_SOFT);
    int pick = -1;
    for (ALint i = 0; i < n; ++i) {
        const char* name = getName(AL_RESAMPLER_NAME_SOFT, i);
        std::string s = name ? name : "";
        // The first sinc of many points; the shortest ones come first.
        if (s.find("Sinc") != std::string::npos && s.find("4-point") == std::string::npos &&
            s.find("4-Point") == std::string::npos) {
            pick = i;
            break;
        }
    }
    return pick;
}
} // namespace

// The device object owns each handle as soon as it is made, so any early return cleans up through
// the destructor, which copes with a half-built object.
std::unique_ptr<OpenAlAudioDevice> OpenAlAudioDevice::open(std::string* error) {
    std::unique_ptr<OpenAlAudioDevice> d(new OpenAlAudioDevice());
    // OpenAL's ALSA back end probes devices through the same libasound.
    routeAlsaErrors();
    d->_device = alcOpenDevice(nullptr);
    if (!d->_device) {
        if (error) *error = "alcOpenDevice failed";
        return nullptr;
    }
    d->_context = alcCreateContext(dev(d->_device), nullptr);
    if (!d->_context || !alcMakeContextCurrent(ctx(d->_context))) {
        if (error) *error = "alcCreateContext failed";
        return nullptr;  // the destructor closes the device
    }
    alDistanceModel(AL_NONE);
    alListenerf(AL_GAIN, 1.0f);
    d->_sources.resize(kVoices);
    // Clears any earlier error, so the check after alGenSources reports on that call alone.
    alGetError();
    alGenSources(kVoices, d->_sources.data());
    if (alGetError() != AL_NO_ERROR) {
        // The names were never generated, so they are dropped before the destructor would try to
        // delete them.
        d->_sources.clear();
        if (error) *error = "alGenSources failed";
        return nullptr;
    }
    d->_inUse.assign(kVoices, false);
    const int resampler = bestResampler();
    for (ALuint s : d->_sources) {
        if (resampler >= 0) alSourcei(s, AL_SOURCE_RESAMPLER_SOFT, resampler);
        alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(s, AL_POSITION, 0.f, 0.f, 0.f);
        // A source's default gain ceiling is 1; raising it lets volumes above 1 amplify.
        alSourcef(s, AL_MAX_GAIN, 4.0f);
    }
    return d;
}

OpenAlAudioDevice::~OpenAlAudioDevice() {
    // Closing happens here and not in the base destructor, because by then this class's virtual
    // overrides can no longer be reached. It also needs the context, which is destroyed below.
    closeAllVoices();
    if (_context) {
        alcMakeContextCurrent(ctx(_context));
        // Sources go before buffers: OpenAL refuses to delete a buffer that is still attached to a
        // source.
        if (!_sources.empty()) alDeleteSources(static_cast<ALsizei>(_sources.size()), _sources.data());
        for (auto& [_, b] : _buffers) alDeleteBuffers(1, &b.id);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(ctx(_context));
    }
    if (_device) alcCloseDevice(dev(_device));
}

// Returns 0 when the upload fails, a name OpenAL never gives to a real buffer. A failure is not
// cached, so the next play of the clip tries again.
unsigned OpenAlAudioDevice::bufferFor(const std::shared_ptr<const AudioClip>& clip) {
    auto it = _buffers.find(clip.get());
    if (it != _buffers.end()) return it->second.id;
    ALuint id = 0;
    alGetError();
    alGenBuffers(1, &id);
    const auto& pcm = clip->samples();
    // The size is in bytes: one second of stereo at 22050 Hz is 44100 samples, or 88200 bytes.
    alBufferData(id, clip->channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm.data(),
                 static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), clip->sampleRate());
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &id);
        audioLog("could not upload clip " + clip->name());
        return 0;
    }
    // The map is keyed by address, so the entry also holds the clip alive; otherwise a new clip
    // could reuse a freed address and get the old sound.
    _buffers.emplace(clip.get(), Buffer{clip, id});
    return id;
}

int OpenAlAudioDevice::backendOpen(const std::shared_ptr<const AudioClip>& clip) {
    auto free = std::find(_inUse.begin(), _inUse.end(), false);
    if (free == _inUse.end()) return -1;
    ALuint buf = bufferFor(clip);
    // The slot is not yet marked as used, so a failed upload does not cost a voice. The caller
    // sees -1, just as when all voices are taken.
    if (!buf) return -1;
    int i = static_cast<int>(free - _inUse.begin());
    _inUse[static_cast<size_t>(i)] = true;
    ALuint s = _sources[static_cast<size_t>(i)];
    // OpenAL does not allow the buffer of a playing source to be changed.
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, static_cast<ALint>(buf));
    return i;
}

void OpenAlAudioDevice::backendSet(int voice, float gain, float pitch, bool loop) {
    ALuint s = _sources[static_cast<size_t>(voice)];
    // OpenAL rejects negative gains and pitches that are not positive, so both are brought into
    // range. A pitch of 0 becomes 1/64, at which a one-second clip lasts 64 seconds.
    alSourcef(s, AL_GAIN, std::max(0.0f, gain));
    alSourcef(s, AL_PITCH, std::clamp(pitch, 1.0f / 64, 64.0f));
    alSourcei(s, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

void OpenAlAudioDevice::backendPlay(int voice) {
    alSourcePlay(_sources[static_cast<size_t>(voice)]);
}

void OpenAlAudioDevice::backendClose(int voice) {
    ALuint s = _sources[static_cast<size_t>(voice)];
    alSourceStop(s);
    // Detaches the buffer, so an idle source does not keep it from being deleted.
    alSourcei(s, AL_BUFFER, 0);
    _inUse[static_cast<size_t>(voice)] = false;
}

bool OpenAlAudioDevice::backendPlaying(int voice) const {
    ALint state = AL_STOPPED;
    alGetSourcei(_sources[static_cast<size_t>(voice)], AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

double OpenAlAudioDevice::backendTime(int voice) const {
    ALfloat t = 0;
    alGetSourcef(_sources[static_cast<size_t>(voice)], AL_SEC_OFFSET, &t);
    return t;
}

} // namespace engine
