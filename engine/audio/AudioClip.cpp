/*
 * Builds audio clips of interleaved 16-bit samples, either decoded from a sound file or filled
 * with silence. Both routes end in the constructor, which rejects a format it cannot hold and
 * trims the data to whole frames. A file that cannot be opened or read gives a null clip.
 */
#include "engine/audio/AudioClip.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace engine {

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<int16_t> samples)
    : _name(std::move(name)), _rate(sampleRate), _channels(channels), _samples(std::move(samples)) {
    if (_rate <= 0 || (_channels != 1 && _channels != 2))
        throw std::invalid_argument("AudioClip: bad format for " + _name);
    // Drops an incomplete last frame: 5 stereo samples become 4. The check above must come first,
    // as zero channels would divide by zero here.
    _samples.resize(_samples.size() - _samples.size() % static_cast<size_t>(_channels));
}

std::shared_ptr<AudioClip> AudioClip::decode(const std::filesystem::path& path, std::string name,
                                             std::string* error) {
    // libsndfile expects a zeroed format field when opening for reading.
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) {
        if (error) *error = path.string() + ": " + sf_strerror(nullptr);
        return nullptr;
    }
    if (info.channels <= 0 || info.samplerate <= 0 || info.frames < 0) {
        sf_close(f);
        if (error) *error = path.string() + ": no audio";
        return nullptr;
    }
    // Read floats and convert here, clamping overs (a lossy decode can
    // overshoot full scale) instead of letting them wrap around.
    const int inCh = info.channels;
    const int outCh = inCh == 1 ? 1 : 2;
    std::vector<float> in(static_cast<size_t>(4096) * static_cast<size_t>(inCh));
    std::vector<int16_t> out;
    out.reserve(static_cast<size_t>(info.frames) * static_cast<size_t>(outCh));
    // 1.0 becomes 32767, and an over of 1.2 gives about 39320, which is clamped to 32767.
    auto toPcm = [](float v) { return static_cast<int16_t>(std::lrint(std::clamp(v * 32767.0f, -32768.0f, 32767.0f))); };
    for (;;) {
        sf_count_t n = sf_readf_float(f, in.data(), 4096);
        if (n <= 0) break;
        for (sf_count_t i = 0; i < n; ++i) {
            const float* fr = &in[static_cast<size_t>(i * inCh)];
            if (inCh <= 2) {
                for (int c = 0; c < inCh; ++c) out.push_back(toPcm(fr[c]));
                continue;
            }
            // More than two channels: the first two carry left and right, the rest are spread evenly.
            float l = fr[0], r = fr[1];
            for (int c = 2; c < inCh; ++c) {
                l += fr[c] * 0.5f;
                r += fr[c] * 0.5f;
            }
            // Brings the sum back within full scale: with 6 channels each side can reach 1 + 4 *
            // 0.5 = 3, so the scale is 1/3.
            const float scale = 1.0f / (1.0f + 0.5f * static_cast<float>(inCh - 2));
            out.push_back(toPcm(l * scale));
            out.push_back(toPcm(r * scale));
        }
    }
    // The error must be read before sf_close frees the handle. Samples decoded before an error are
    // thrown away.
    int err = sf_error(f);
    sf_close(f);
    if (err != SF_ERR_NO_ERROR || out.empty()) {
        if (error) *error = path.string() + (out.empty() ? ": no samples" : ": decode error");
        return nullptr;
    }
    return std::make_shared<AudioClip>(std::move(name), info.samplerate, outCh, std::move(out));
}

std::shared_ptr<AudioClip> AudioClip::silence(std::string name, double seconds, int sampleRate) {
    // At least one frame, so 0 seconds still gives a clip that is not empty; 0.5 seconds at 22050
    // gives 11025.
    auto n = static_cast<size_t>(std::max(1.0, std::round(seconds * sampleRate)));
    return std::make_shared<AudioClip>(std::move(name), sampleRate, 1, std::vector<int16_t>(n, 0));
}

} // namespace engine
