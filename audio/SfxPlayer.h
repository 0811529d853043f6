#pragma once
// Plays one-shot sound effects at a level in decibels: pitched ones on the
// source pool, the rest overlapping on the effects (or music-bus) one-shot source.

#include "audio/Res.h"

#include <optional>

namespace Pellix::Audio {

class SourcePool;

class SfxPlayer {
public:
    void Initialize(SourcePool& pool) { _pool = &pool; }
    void Play(const Res& res, int volume, std::optional<float> pitch, bool playAsMusic);

private:
    SourcePool* _pool = nullptr;
};

} // namespace Pellix::Audio
