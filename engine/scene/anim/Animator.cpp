/*
 * Plays tweened states by turning elapsed time into property values written onto scene objects.
 * setController makes one float per parameter and one run record per layer; advance then takes
 * each layer through a possible transition, a time step, its track values and the listener calls.
 * The controller is shared and const, so what changes during play lives in _values and _layers,
 * indexed in parallel with the controller's params and layers. Listeners run in the middle of a
 * step and may switch states, so advance compares the layer's state again after firing.
 */
#include "engine/scene/anim/Animator.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/SceneWarnings.h"
#include "engine/scene/ui/CanvasGroup.h"
#include "engine/scene/ui/Graphic.h"
#include "engine/scene/ui/Image.h"
#include "engine/time/Time.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace engine {

using AC = AnimatorController;

namespace {
// Lives as long as the program, so currentState can return a reference to it when there is no
// state to name.
const std::string kNoState;

// An empty path means the animator's own object. The result can be null, and enter then warns and
// skips the track.
GameObject* resolveTarget(GameObject& self, const std::string& path) {
    return path.empty() ? &self : self.find(path);
}

// Reads the live value as the start of a track that begins from the current one. Only the
// components the property uses are written, and nothing is written when the object lacks the role
// that Alpha, Color or Fill needs.
void capture(GameObject& o, AC::Property p, float out[4]) {
    auto& rt = o.rect();
    switch (p) {
    case AC::Property::Position: out[0] = rt.anchoredPosition.x, out[1] = rt.anchoredPosition.y; break;
    case AC::Property::Scale: out[0] = rt.scale.x, out[1] = rt.scale.y; break;
    case AC::Property::Rotation: out[0] = rt.rotation; break;
    case AC::Property::Size: out[0] = rt.sizeDelta.x, out[1] = rt.sizeDelta.y; break;
    case AC::Property::Alpha:
        // The group wins over the graphic, in the same order as in applyValue. If the two
        // differed, a fade would start from the alpha of one component and write to the other.
        if (auto* g = o.roles().group) out[0] = g->alpha();
        else if (auto* gr = o.roles().graphic) out[0] = gr->alpha();
        break;
    case AC::Property::Color:
        if (auto* gr = o.roles().graphic) {
            Color c = gr->color();
            out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
        }
        break;
    case AC::Property::Active: out[0] = o.activeSelf() ? 1.f : 0.f; break;
    case AC::Property::Fill:
        if (auto* im = o.roles().image) out[0] = im->fillAmount();
        break;
    }
}

// The writing counterpart of capture: both must map a property to the same fields and the same
// slots of the array, or a track starting from the current value would jump on its first frame.
void applyValue(GameObject& o, AC::Property p, const float v[4]) {
    auto& rt = o.rect();
    switch (p) {
    case AC::Property::Position: rt.anchoredPosition = {v[0], v[1]}; break;
    case AC::Property::Scale: rt.scale = {v[0], v[1]}; break;
    case AC::Property::Rotation: rt.rotation = v[0]; break;
    case AC::Property::Size: rt.sizeDelta = {v[0], v[1]}; break;
    case AC::Property::Alpha:
        if (auto* g = o.roles().group) g->setAlpha(v[0]);
        else if (auto* gr = o.roles().graphic) gr->setAlpha(v[0]);
        break;
    case AC::Property::Color:
        if (auto* gr = o.roles().graphic) gr->setColor({v[0], v[1], v[2], v[3]});
        break;
    // Active travels through the tracks as a float, 0 for hidden and 1 for shown, so it is turned
    // back into a bool at the midpoint.
    case AC::Property::Active: o.setActive(v[0] >= 0.5f); break;
    case AC::Property::Fill:
        if (auto* im = o.roles().image) im->setFillAmount(v[0]);
        break;
    }
}
} // namespace

// Layers restart with state -1, so the start state is entered by the next advance and no exit
// listener runs for the state that was playing. Registered listeners stay. With a null controller
// both arrays stay empty, and the typed setters and getters throw for whatever name they are
// given.
void Animator::setController(std::shared_ptr<const AnimatorController> c) {
    _controller = std::move(c);
    _values.clear();
    _layers.clear();
    if (!_controller) return;
    // Pushed in the order of params, because param() returns an index into that list which is then
    // used directly on _values.
    for (auto& p : _controller->params) _values.push_back(p.defaultValue);
    _layers.resize(_controller->layers.size());
    for (size_t l = 0; l < _layers.size(); ++l) {
        // Reserves room for the state with the most tracks, so the resize in enter does not
        // allocate while the game runs. States with 2, 5 and 3 tracks reserve 5.
        size_t most = 0;
        for (auto& s : _controller->layers[l].states) most = std::max(most, s.tracks.size());
        _layers[l].tracks.reserve(most);
    }
}

[[noreturn]] void Animator::paramError(std::string_view name, const char* what) const {
    throw std::invalid_argument("animator of '" + gameObject().path() + "' " + what + " '" + std::string(name) + "'");
}

// Turns a name into an index that callers use on _values without a check, so it has to throw and
// not return -1. Having no controller is reported in the same way as an unknown name.
int Animator::param(std::string_view name, AC::ParamType want, bool anyNumber) const {
    int i = _controller ? _controller->paramIndex(name) : -1;
    if (i < 0) paramError(name, "has no parameter");
    AC::ParamType t = _controller->params[static_cast<size_t>(i)].type;
    bool ok = t == want || (anyNumber && (t == AC::ParamType::Int || t == AC::ParamType::Float));
    if (!ok) paramError(name, "has a parameter of another type:");
    return i;
}

// Parameters of all four types share one float array: bools and triggers are stored as 0 or 1, and
// conditionsHold can compare them without knowing the type.
void Animator::setBool(std::string_view n, bool v) { _values[static_cast<size_t>(param(n, AC::ParamType::Bool))] = v ? 1.f : 0.f; }
void Animator::setInt(std::string_view n, int v) { _values[static_cast<size_t>(param(n, AC::ParamType::Int))] = static_cast<float>(v); }
void Animator::setFloat(std::string_view n, float v) { _values[static_cast<size_t>(param(n, AC::ParamType::Float))] = v; }
void Animator::setTrigger(std::string_view n) { _values[static_cast<size_t>(param(n, AC::ParamType::Trigger))] = 1; }
void Animator::resetTrigger(std::string_view n) { _values[static_cast<size_t>(param(n, AC::ParamType::Trigger))] = 0; }
bool Animator::getBool(std::string_view n) const { return _values[static_cast<size_t>(param(n, AC::ParamType::Bool))] != 0; }
// Rounds to the nearest whole number, since the value is held as a float.
int Animator::getInt(std::string_view n) const {
    return static_cast<int>(std::lround(_values[static_cast<size_t>(param(n, AC::ParamType::Int))]));
}
float Animator::getFloat(std::string_view n) const { return _values[static_cast<size_t>(param(n, AC::ParamType::Float))]; }
bool Animator::isTriggerSet(std::string_view n) const { return _values[static_cast<size_t>(param(n, AC::ParamType::Trigger))] != 0; }
bool Animator::hasParameter(std::string_view n) const { return _controller && _controller->paramIndex(n) >= 0; }

// Covers a missing name only. When the parameter exists with another type, the OrWarn methods
// still throw through param().
bool Animator::hasOrWarn(std::string_view n) const {
    if (hasParameter(n)) return true;
    sceneWarning("animator of '" + gameObject().path() + "' has no parameter '" + std::string(n) + "'");
    return false;
}

bool Animator::setTriggerOrWarn(std::string_view n) {
    if (!hasOrWarn(n)) return false;
    setTrigger(n);
    return true;
}

bool Animator::setBoolOrWarn(std::string_view n, bool v) {
    if (!hasOrWarn(n)) return false;
    setBool(n, v);
    return true;
}

bool Animator::setIntOrWarn(std::string_view n, int v) {
    if (!hasOrWarn(n)) return false;
    setInt(n, v);
    return true;
}

bool Animator::getBoolOrWarn(std::string_view n, bool fallback) const { return hasOrWarn(n) ? getBool(n) : fallback; }

const std::string& Animator::currentState(int layer) const {
    if (layer < 0 || static_cast<size_t>(layer) >= _layers.size()) return kNoState;
    int s = _layers[static_cast<size_t>(layer)].state;
    if (s < 0) return kNoState;
    return _controller->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(s)].name;
}

double Animator::stateTime(int layer) const {
    if (layer < 0 || static_cast<size_t>(layer) >= _layers.size()) return 0;
    return _layers[static_cast<size_t>(layer)].time;
}

double Animator::normalizedTime(int layer) const {
    if (layer < 0 || static_cast<size_t>(layer) >= _layers.size()) return 0;
    const LayerRun& L = _layers[static_cast<size_t>(layer)];
    if (L.state < 0) return 0;
    float d = _controller->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(L.state)].duration;
    return d > 0 ? L.time / d : 1.0;
}

bool Animator::stateFinished(int layer) const {
    if (layer < 0 || static_cast<size_t>(layer) >= _layers.size()) return false;
    return _layers[static_cast<size_t>(layer)].finished;
}

// Works before the first advance too: the layer then has no old state, so only enter listeners
// run, and advance will not enter the start state afterwards. Playing the current state restarts
// it from time 0.
void Animator::play(std::string_view state, int layer) {
    if (!_controller || layer < 0 || static_cast<size_t>(layer) >= _layers.size())
        throw std::invalid_argument("animator of '" + gameObject().path() + "' has no layer " + std::to_string(layer));
    int s = _controller->layers[static_cast<size_t>(layer)].stateIndex(state);
    if (s < 0) paramError(state, "has no state");
    enter(layer, s);
}

// Ids start at 1, because 0 marks a listener that has been removed. Each listener is allocated on
// its own so that its address holds when the vector grows during a callback.
int Animator::addListener(Kind k, std::string_view name, std::function<void()> fn, std::function<void(double)> ft) {
    _listeners.push_back(std::make_unique<Listener>(Listener{++_nextId, k, std::string(name), std::move(fn), std::move(ft)}));
    return _nextId;
}
int Animator::onEnter(std::string_view s, std::function<void()> fn) { return addListener(Kind::Enter, s, std::move(fn), {}); }
int Animator::onExit(std::string_view s, std::function<void()> fn) { return addListener(Kind::Exit, s, std::move(fn), {}); }
int Animator::onFinished(std::string_view s, std::function<void()> fn) { return addListener(Kind::Finished, s, std::move(fn), {}); }
int Animator::onUpdate(std::string_view s, std::function<void(double)> fn) { return addListener(Kind::Update, s, {}, std::move(fn)); }
int Animator::onMarker(std::string_view m, std::function<void()> fn) { return addListener(Kind::Marker, m, std::move(fn), {}); }

// Marks first and erases later: while fire is looping, erasing would shift the entries under its
// index and destroy a function that may be running. The outermost fire does the erasing in that
// case.
void Animator::removeListener(int id) {
    for (auto& l : _listeners)
        if (l->id == id) l->id = 0;
    if (_firing == 0) std::erase_if(_listeners, [](auto& l) { return l->id == 0; });
}

// Matches on kind and name alone, so states of the same name in two layers reach the same
// listeners. Calls can nest, for example when a listener plays another state, and _firing counts
// the depth.
void Animator::fire(Kind kind, const std::string& name, double t) {
    ++_firing;
    // The count is taken once, so a listener added by a callback is first called by a later fire.
    size_t n = _listeners.size();
    for (size_t i = 0; i < n; ++i) {
        Listener* l = _listeners[i].get();
        if (l->id == 0 || l->kind != kind || l->name != name) continue;
        if (kind == Kind::Update) l->fnTime(t);
        else l->fn();
    }
    if (--_firing == 0) std::erase_if(_listeners, [](auto& l) { return l->id == 0; });
}

// All conditions must hold, and a transition without any holds at once.
bool Animator::conditionsHold(const AC::Transition& t, int) const {
    using Op = AC::Condition::Op;
    for (auto& c : t.conditions) {
        float v = _values[static_cast<size_t>(c.param)];
        bool ok = false;
        switch (c.op) {
        case Op::True: ok = v != 0; break;
        case Op::False: ok = v == 0; break;
        // Equality allows for float error with a margin of 1e-6, and Ne uses the same margin so
        // that exactly one of the two is true for ordinary numbers.
        case Op::Eq: ok = std::fabs(v - c.value) < 1e-6f; break;
        case Op::Ne: ok = std::fabs(v - c.value) >= 1e-6f; break;
        case Op::Gt: ok = v > c.value; break;
        case Op::Lt: ok = v < c.value; break;
        case Op::Ge: ok = v >= c.value; break;
        case Op::Le: ok = v <= c.value; break;
        }
        if (!ok) return false;
    }
    return true;
}

// Takes at most one transition, the first that fits in the controller's order, and returns whether
// it did. With `ended` false, the transitions marked atEnd are passed over.
bool Animator::tryTransitions(int layer, bool ended) {
    const AC::Layer& def = _controller->layers[static_cast<size_t>(layer)];
    int cur = _layers[static_cast<size_t>(layer)].state;
    // Any-state transitions first, then the current state's.
    for (int pass = 0; pass < 2; ++pass)
        for (auto& t : def.transitions) {
            if (pass == 0 ? t.from != -1 : t.from != cur) continue;
            if (t.atEnd && !ended) continue;
            // From any state back into the current one only by a trigger,
            // so a held condition cannot restart the state every frame.
            if (t.from == -1 && t.to == cur && !t.consumesTrigger) continue;
            if (!conditionsHold(t, layer)) continue;
            // Triggers are used up before enter runs, so a listener that sets the same trigger
            // again keeps it set for a later transition.
            for (auto& c : t.conditions)
                if (_controller->params[static_cast<size_t>(c.param)].type == AC::ParamType::Trigger)
                    _values[static_cast<size_t>(c.param)] = 0;
            enter(layer, t.to);
            return true;
        }
    return false;
}

// Switches the layer and puts the new state's first frame on the objects before any listener runs,
// so listeners see the scene already in the new state. Exit is fired before Enter, and restarting
// the current state fires both.
void Animator::enter(int layer, int state) {
    LayerRun& L = _layers[static_cast<size_t>(layer)];
    const AC::Layer& def = _controller->layers[static_cast<size_t>(layer)];
    const AC::State& s = def.states[static_cast<size_t>(state)];
    int old = L.state;
    L.state = state;
    L.time = 0;
    L.finished = false;
    L.tracks.resize(s.tracks.size());
    for (size_t i = 0; i < s.tracks.size(); ++i) {
        const AC::Track& tr = s.tracks[i];
        TrackRun& run = L.tracks[i];
        GameObject* target = resolveTarget(gameObject(), tr.target);
        run.target = target;
        run.resolved = target != nullptr;
        if (!target) {
            sceneWarning("animator of '" + gameObject().path() + "': state '" + s.name + "' animates '" + tr.target +
                         "', which does not exist");
            continue;
        }
        // Start values are captured for all tracks before applyTracks writes anything, so no track
        // of the new state starts from a value another one has just written.
        if (tr.fromCurrent) capture(*target, tr.property, run.start);
    }
    applyTracks(layer);
    if (old >= 0) fire(Kind::Exit, def.states[static_cast<size_t>(old)].name);
    if (_layers[static_cast<size_t>(layer)].state != state) return;  // an exit listener moved on
    fire(Kind::Enter, s.name);
}

void Animator::applyTracks(int layer) {
    LayerRun& L = _layers[static_cast<size_t>(layer)];
    const AC::State& s = _controller->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(L.state)];
    double t = L.time;
    if (s.loop && s.duration > 0) t = std::fmod(t, static_cast<double>(s.duration));
    else t = std::min(t, static_cast<double>(s.duration));
    float ts = static_cast<float>(t);
    for (size_t i = 0; i < s.tracks.size() && i < L.tracks.size(); ++i) {
        const AC::Track& tr = s.tracks[i];
        // Null when the path was not found on entry, or when the reference no longer leads to an
        // object. The other tracks carry on.
        GameObject* target = L.tracks[i].target.get();
        if (!target) continue;
        const float* first = tr.fromCurrent ? L.tracks[i].start : tr.keys[0].value;
        float v[4];
        // Until its first key a track holds its first value, which is what makes a delay work.
        if (ts <= tr.keys.front().time || tr.keys.size() == 1) {
            std::copy(first, first + 4, v);
            if (tr.keys.size() == 1 && ts > tr.keys.front().time) std::copy(tr.keys[0].value, tr.keys[0].value + 4, v);
        } else if (ts >= tr.keys.back().time) {
            std::copy(tr.keys.back().value, tr.keys.back().value + 4, v);
        } else {
            // Finds the first key later than ts, which exists because ts is before the last key.
            // Where two keys share a time the later one becomes the left end, so with times 0, 1,
            // 1, 2 and ts 1 the segment runs from the third key to the fourth.
            size_t k = 1;
            while (k < tr.keys.size() && tr.keys[k].time <= ts) ++k;
            const AC::Key& kb = tr.keys[k];
            const AC::Key& ka = tr.keys[k - 1];
            const float* a = k - 1 == 0 ? first : ka.value;
            float span = kb.time - ka.time;
            // A segment is shaped by the ease of the key it leads to. From 10 at time 0 to 30 at
            // time 2, ts 0.5 gives u 0.25, and a value of 15 if the ease leaves u as it is.
            float u = span > 0 ? (ts - ka.time) / span : 1.f;
            u = ease(kb.ease, u);
            for (int d = 0; d < 4; ++d) v[d] = a[d] + (kb.value[d] - a[d]) * u;
        }
        applyValue(*target, tr.property, v);
    }
}

void Animator::advance(double dt) {
    if (!_controller) return;
    for (size_t li = 0; li < _layers.size(); ++li) {
        int layer = static_cast<int>(li);
        const AC::Layer& def = _controller->layers[li];
        if (_layers[li].state < 0) enter(layer, def.start);
        else tryTransitions(layer, _layers[li].finished);
        if (!_controller) return;  // a listener removed the controller
        int state = _layers[li].state;
        const AC::State& s = def.states[static_cast<size_t>(state)];
        double prev = _layers[li].time;
        // The state's speed and the animator's multiply: a dt of 0.1 with speeds 2 and 0.5 moves
        // the time by 0.1.
        double now = prev + dt * s.speed * _speed;
        bool fresh = prev == 0;
        _layers[li].time = now;
        applyTracks(layer);
        // Markers passed this step (a marker at 0 fires on the first step).
        auto markersBetween = [&](double a, double b, bool inclusiveStart) {
            for (auto& m : s.markers) {
                bool after = inclusiveStart ? m.time >= a : m.time > a;
                if (after && m.time <= b) {
                    fire(Kind::Marker, m.name);
                    if (_layers[li].state != state) return false;
                }
            }
            return true;
        };
        double dur = s.duration;
        bool wraps = s.loop && dur > 0 && now >= dur;
        // On a wrap only the markers up to the end fire here; the rest wait until after Finished.
        // With length 1, going from 0.9 to 1.2 covers the markers after 0.9 up to 1, then those
        // from 0 to 0.2.
        if (!markersBetween(prev, wraps ? dur : now, fresh)) continue;
        // Listeners get the time before wrapping, so in a looping state it can reach or pass the
        // duration on the step that wraps.
        fire(Kind::Update, s.name, now);
        if (_layers[li].state != state) continue;
        if (wraps) {
            fire(Kind::Finished, s.name);
            if (_layers[li].state != state) continue;
            // Keeps the overshoot so the loop does not drift. It is stored after Finished, whose
            // listeners still read the full time from stateTime.
            _layers[li].time = std::fmod(now, dur);
            if (!markersBetween(0, _layers[li].time, true)) continue;
            tryTransitions(layer, true);
        } else if (!s.loop && !_layers[li].finished && now >= dur) {
            // Set before firing, so stateFinished is already true inside the listeners and
            // Finished is not fired again on later steps, although the time goes on growing.
            _layers[li].finished = true;
            fire(Kind::Finished, s.name);
            if (_layers[li].state != state) continue;
            tryTransitions(layer, true);
        }
    }
}

void Animator::update() { advance(_unscaled ? Time::unscaledDeltaTime : Time::deltaTime); }

} // namespace engine
