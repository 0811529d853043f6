#pragma once
// The building blocks of audio events.

#include "audio/AudioEvent.h"
#include "audio/PlayRequest.h"
#include "audio/Res.h"

#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace Pellix::Audio {

// Sets the event's hold time.
class SetHold : public IEventComponentPre {
public:
    explicit SetHold(float val) : _val(val) {}
    void Call(EventParams& ep, AudioEvent& ae, MgrState& ms) override;

private:
    float _val;
};

// Sets the event's wait time.
class SetWait : public IEventComponentPre {
public:
    explicit SetWait(float val) : _val(val) {}
    void Call(EventParams& ep, AudioEvent& ae, MgrState& ms) override;

private:
    float _val;
};

// Plays one sound at a level in decibels.
class Play : public IEventComponentPost {
public:
    explicit Play(Res r, int vol = -12, std::optional<float> p = std::nullopt, bool asMusic = false)
        : res(std::move(r)), volume(vol), pitch(p), playAsMusic(asMusic) {}
    void Call(EventParams& ep, AudioEvent& ae, MgrState& ms) override;

    Res res;
    int volume;
    std::optional<float> pitch;
    bool playAsMusic;
};

// Plays one of several sounds, picked uniformly (repeats allowed).
class PlayRandom : public IEventComponentPost {
public:
    explicit PlayRandom(std::vector<Res> r, int vol = -12, std::optional<float> p = std::nullopt);
    void Call(EventParams& ep, AudioEvent& ae, MgrState& ms) override;

    std::vector<Res> res;
    int volume;
    std::optional<float> pitch;

private:
    std::mt19937 _rand;
};

// Makes a list of tracks the playlist and restarts it.
class Playlist : public IEventComponentPost {
public:
    explicit Playlist(std::shared_ptr<RequestList> requests) : _requests(std::move(requests)) {}
    void Call(EventParams& ep, AudioEvent& ae, MgrState& ms) override;

private:
    std::shared_ptr<RequestList> _requests;
};

// A list of events, looked up whenever it is read.
class IEventList {
public:
    virtual ~IEventList() = default;
    virtual std::vector<AudioEvent*> Get() const = 0;
};

// Fires other events with the same parameters.
class AudioEvents : public IEventComponentPost {
public:
    explicit AudioEvents(std::shared_ptr<IEventList> list) : _list(std::move(list)) {}
    void Call(EventParams& ep, AudioEvent& ae, MgrState& ms) override;

private:
    std::shared_ptr<IEventList> _list;
};

// Any behaviour of the game's own.
class Func : public IEventComponentPost {
public:
    using Delegate = std::function<void(EventParams&, AudioEvent&, MgrState&)>;
    explicit Func(Delegate del) : _del(std::move(del)) {}
    void Call(EventParams& ep, AudioEvent& ae, MgrState& ms) override;

private:
    Delegate _del;
};

} // namespace Pellix::Audio
