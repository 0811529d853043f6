#pragma once
// A small deterministic random source (splitmix64). The generator's output
// depends only on its seed, whatever the standard library: no std::
// distributions, whose results differ between implementations.

#include <cstdint>
#include <string_view>

namespace levelgen {

class Rng {
public:
    explicit Rng(uint64_t seed) : _state(seed) {}

    uint64_t next() {
        uint64_t z = (_state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, n), n > 0.
    uint32_t below(uint32_t n) {
        const uint64_t limit = UINT64_MAX - UINT64_MAX % n;
        uint64_t v;
        do v = next();
        while (v >= limit);
        return static_cast<uint32_t>(v % n);
    }
    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

    template <class Vec>
    void shuffle(Vec& v) {
        for (size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[below(static_cast<uint32_t>(i))]);
    }

    // A seed for an independent stream, from this seed and a name and index.
    static uint64_t derive(uint64_t seed, std::string_view name, uint64_t index) {
        uint64_t h = 1469598103934665603ull ^ seed;
        for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        Rng r(h ^ (index * 0x9e3779b97f4a7c15ull));
        r.next();
        return r.next();
    }

private:
    uint64_t _state;
};

} // namespace levelgen
