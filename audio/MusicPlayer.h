#pragma once
// Two music decks that cross-fade: a new request starts on the free deck as
// the current track fades out, and becomes current once the old one has
// finished.

#include "audio/PlayRequest.h"
#include "audio/Track.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace Pellix::Audio {

class SourcePool;

// A notification without arguments.
class MusicPlayerDelegate {
public:
    void Add(std::function<void()> f) { _handlers.push_back(std::move(f)); }
    void Fire() const {
        auto copy = _handlers;
        for (auto& h : copy) h();
    }

private:
    std::vector<std::function<void()>> _handlers;
};

class MusicPlayer {
public:
    void Initialize(SourcePool& pool);
    // Becomes the pending request (replacing an earlier one); starts at the next Update.
    void Play(const PlayRequest& req) { _playReq = req; }
    // Fades out the current and next tracks that are not fading out already.
    void Stop(std::optional<float> time = std::nullopt);
    void Update(float dt);

    MusicPlayerDelegate onCurrentFinished;
    MusicPlayerDelegate onCurrentFadeOut;

    Track* Current() const { return _current; }
    Track* Next() const { return _next; }
    bool HasPending() const { return _playReq.has_value(); }

private:
    Track* freeTrack() const;

    std::map<int, std::unique_ptr<Track>> _tracks;
    Track* _current = nullptr;
    Track* _next = nullptr;
    std::optional<PlayRequest> _playReq;
};

} // namespace Pellix::Audio
