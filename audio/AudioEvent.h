#pragma once
// An audio event: a small program of components that decides what to play
// when the event is fired, with two timing controls, a wait (delays the
// sounding) and a hold (drops a sounding that comes too soon after the last).

#include "audio/EventParams.h"

#include <functional>
#include <memory>
#include <vector>

namespace Pellix::Audio {

class AudioEvent;
class SfxPlayer;
class PlaylistMgr;
class MusicPlayer;

// The players components drive; one instance handed to every firing.
struct MgrState {
    Pellix::Audio::SfxPlayer* SfxPlayer = nullptr;
    Pellix::Audio::PlaylistMgr* PlaylistMgr = nullptr;
    Pellix::Audio::MusicPlayer* MusicPlayer = nullptr;
};

class IEventComponent {
public:
    virtual ~IEventComponent() = default;
    virtual void Call(EventParams& ep, AudioEvent& ae, MgrState& ms) = 0;
};
// Runs at once on every firing, before the wait and the hold.
class IEventComponentPre : public virtual IEventComponent {};
// Runs when the event sounds: after the wait, if the hold lets it through.
class IEventComponentPost : public virtual IEventComponent {};

using EventComponents = std::vector<std::shared_ptr<IEventComponent>>;

class Hold {
public:
    float Time = 0.05f;
    // True while the hold runs; otherwise restarts it and returns false.
    bool Check();
    void Update(float dt) { _timeLeft -= dt; }
    float TimeLeft() const { return _timeLeft; }

private:
    friend class AudioEvent;
    float _timeLeft = 0;
};

class Wait {
public:
    using Delegate = std::function<void(EventParams&, MgrState&)>;
    struct WaitEvent {
        Delegate del;
        EventParams ep;
        MgrState* ms;
        float timeLeft;
    };

    float Time = 0;
    // Queues the call when the wait is on (Time > 0) and returns true; false otherwise.
    bool Check(Delegate del, const EventParams& ep, MgrState& ms);
    // Counts every queued call down; runs those whose delay has run out, in queue order.
    void Update(float dt);
    size_t Waiting() const { return _waits.size(); }

private:
    std::vector<WaitEvent> _waits;
};

class AudioEvent {
public:
    explicit AudioEvent(EventComponents components);

    EventState State;
    Pellix::Audio::Hold Hold;
    Pellix::Audio::Wait Wait;

    // Fires the event. A "hold" or "wait" parameter (float seconds) changes
    // the event's setting for this and all later firings.
    void PlayEvent(EventParams& e, MgrState& s);
    void PlayEvent(const EventParams& e, MgrState& s) {
        EventParams copy = e;
        PlayEvent(copy, s);
    }
    void Update(float dt);

private:
    void _CallPostComponents(EventParams& e, MgrState& s);

    struct Entry {
        std::shared_ptr<IEventComponent> component;
        bool pre;
        bool post;
    };
    std::vector<Entry> _components;
};

} // namespace Pellix::Audio
