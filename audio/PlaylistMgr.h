#pragma once
// Keeps the music going: whenever the current track begins to fade out, a
// random track of the playlist is cued to cross-fade in.

#include "audio/PlayRequest.h"

#include <memory>
#include <optional>
#include <random>

namespace Pellix::Audio {

class MusicPlayer;

class PlaylistMgr {
public:
    PlaylistMgr();
    void Initialize(MusicPlayer& player);
    // Fades out what plays (1 s) and cues a random track of Requests.
    void Reset();
    void Update(float dt);

    std::shared_ptr<RequestList> Requests = std::make_shared<RequestList>();
    MusicPlayer* Player = nullptr;
    float Volume = 0;  // stored only

    const std::optional<PlayRequest>& Waiting() const { return _next; }

private:
    void _CueNext();
    void _TryPlayNext();

    std::optional<PlayRequest> _next;
    std::mt19937 _rand;
};

} // namespace Pellix::Audio
