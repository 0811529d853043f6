#include "audio/AudioEvent.h"

namespace Pellix::Audio {

bool Hold::Check() {
    if (_timeLeft > 0) return true;
    _timeLeft = Time;
    return false;
}

bool Wait::Check(Delegate del, const EventParams& ep, MgrState& ms) {
    if (!(Time > 0)) return false;
    _waits.push_back({std::move(del), ep.Clone(), &ms, Time});  // its own copy: the caller may reuse ep
    return true;
}

void Wait::Update(float dt) {
    // A call that runs may queue further calls (another firing of this
    // event): those join the queue, start their own delay and wait for a
    // later frame. Index the queue afresh after every call.
    const size_t n = _waits.size();
    for (size_t i = 0; i < n; ++i) {
        _waits[i].timeLeft -= dt;
        if (_waits[i].timeLeft <= 0) {
            Delegate del = _waits[i].del;
            EventParams ep = _waits[i].ep;  // shares the queued document
            MgrState* ms = _waits[i].ms;
            del(ep, *ms);
        }
    }
    std::vector<WaitEvent> kept;
    kept.reserve(_waits.size());
    for (size_t i = 0; i < _waits.size(); ++i)
        if (i >= n || _waits[i].timeLeft > 0) kept.push_back(std::move(_waits[i]));
    _waits.swap(kept);
}

AudioEvent::AudioEvent(EventComponents components) {
    for (auto& c : components) {
        if (!c) continue;
        bool pre = dynamic_cast<IEventComponentPre*>(c.get()) != nullptr;
        bool post = dynamic_cast<IEventComponentPost*>(c.get()) != nullptr;
        _components.push_back({std::move(c), pre, post});
    }
}

void AudioEvent::PlayEvent(EventParams& e, MgrState& s) {
    for (auto& c : _components)
        if (c.pre) c.component->Call(e, *this, s);
    if (auto h = e.GetFloat("hold")) Hold.Time = *h;
    if (auto w = e.GetFloat("wait")) Wait.Time = *w;
    if (Wait.Check([this](EventParams& ep, MgrState& ms) { _CallPostComponents(ep, ms); }, e, s)) return;
    _CallPostComponents(e, s);
}

void AudioEvent::_CallPostComponents(EventParams& e, MgrState& s) {
    if (Hold._timeLeft > 0) return;
    Hold._timeLeft = Hold.Time;
    for (auto& c : _components)
        if (c.post) c.component->Call(e, *this, s);
}

void AudioEvent::Update(float dt) {
    Hold.Update(dt);
    Wait.Update(dt);
}

} // namespace Pellix::Audio
