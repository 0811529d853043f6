#pragma once
// A decoded sound: 16-bit PCM, interleaved, mono or stereo.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
public:
    AudioClip(std::string name, int sampleRate, int channels, std::vector<int16_t> samples);

    // Decodes a file libsndfile reads (OGG Vorbis, WAV, FLAC...). Channels
    // beyond two are mixed down to stereo. Returns nullptr, with the reason in
    // *error when given, if the file is missing or cannot be decoded.
    static std::shared_ptr<AudioClip> decode(const std::filesystem::path& path, std::string name,
                                             std::string* error = nullptr);
    // A silent clip of the given length (tests, benchmarks, placeholders).
    static std::shared_ptr<AudioClip> silence(std::string name, double seconds, int sampleRate = 22050);

    const std::string& name() const { return _name; }
    int sampleRate() const { return _rate; }
    int channels() const { return _channels; }
    size_t frames() const { return _samples.size() / static_cast<size_t>(_channels); }
    // Seconds at pitch 1.
    double length() const { return static_cast<double>(frames()) / _rate; }
    const std::vector<int16_t>& samples() const { return _samples; }

private:
    std::string _name;
    int _rate;
    int _channels;
    std::vector<int16_t> _samples;
};

} // namespace engine
