#pragma once
// Plays one voice line at a time: a new line cuts the one that plays with a
// 0.05-second fade, and only the newest of several quick requests is heard.

#include "audio/Fade.h"
#include "audio/Res.h"

#include <optional>

namespace Pellix::Audio {

class SourcePool;

class VoPlayer {
public:
    void Initialize(SourcePool& pool) { _pool = &pool; }
    void Play(const Res& res, int volume, float pitch);
    void Update(float dt);

    struct Line {
        Res res;
        int volume = -12;  // dB
        float pitch = 1;
    };
    const std::optional<Line>& Queued() const { return _playNext; }

private:
    void playLine(const Line& line);

    SourcePool* _pool = nullptr;
    Fade _fadeOut;
    std::optional<Line> _playNext;
};

} // namespace Pellix::Audio
