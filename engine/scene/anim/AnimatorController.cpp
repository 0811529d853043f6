/*
 * Builds a controller from JSON and checks it on the way, so that the animator can work with plain
 * indexes and no names at run time. Parameters are read first, because conditions are resolved to
 * parameter indexes; each layer then reads its states before anything that refers to them. The
 * small parsers for values, tracks and conditions take a `where` prefix that grows with the
 * nesting and ends up in the error text. The first mistake throws std::runtime_error, and no
 * partly built controller is returned.
 */
#include "engine/scene/anim/AnimatorController.h"

#include "engine/scene/Math.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

namespace engine {

using json = nlohmann::ordered_json;

namespace {

// Marked noreturn, so the parsers can go on after a failed check as if the value were good.
[[noreturn]] void fail(const std::string& msg) { throw std::runtime_error(msg); }

// Rejects keys outside the list, so a misspelt optional setting is reported and not quietly
// ignored. Callers check that `j` is an object first, since it.key() needs one.
void allowOnly(const json& j, std::initializer_list<const char*> keys, const std::string& where) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool ok = std::any_of(keys.begin(), keys.end(), [&](const char* k) { return it.key() == k; });
        if (!ok) fail(where + "unknown property '" + it.key() + "'");
    }
}

float num(const json& j, const std::string& where) {
    if (!j.is_number()) fail(where + "expected a number, got " + j.dump());
    return j.get<float>();
}

// Leaves `p` untouched and returns false for an unknown name. Both "pos" and "position" give the
// same property.
bool propertyByName(std::string_view s, AnimatorController::Property& p) {
    using P = AnimatorController::Property;
    struct Named {
        const char* n;
        P p;
    };
    static const Named table[] = {{"pos", P::Position},    {"position", P::Position}, {"scale", P::Scale},
                                  {"rotation", P::Rotation}, {"size", P::Size},       {"alpha", P::Alpha},
                                  {"color", P::Color},     {"active", P::Active},     {"fill", P::Fill}};
    for (auto& x : table)
        if (s == x.n) {
            p = x.p;
            return true;
        }
    return false;
}

// Fills only the slots the property uses, in the layout that capture and applyValue share: x, y
// for vectors, r, g, b, a for colours and slot 0 for the rest.
void parseValue(const json& j, AnimatorController::Property p, float out[4], const std::string& where) {
    using P = AnimatorController::Property;
    switch (p) {
    case P::Position:
    case P::Size:
    case P::Scale:
        // A single number scales both axes alike, so 1.5 means [1.5, 1.5]. Position and size must
        // be given as pairs.
        if (p == P::Scale && j.is_number()) {
            out[0] = out[1] = j.get<float>();
            return;
        }
        if (!j.is_array() || j.size() != 2) fail(where + "expected [x, y], got " + j.dump());
        out[0] = num(j[0], where);
        out[1] = num(j[1], where);
        return;
    case P::Rotation:
    case P::Alpha:
    case P::Fill: out[0] = num(j, where); return;
    case P::Active:
        if (!j.is_boolean()) fail(where + "expected true or false, got " + j.dump());
        out[0] = j.get<bool>() ? 1.f : 0.f;
        return;
    case P::Color: {
        if (j.is_string()) {
            auto c = Color::parse(j.get<std::string>());
            if (!c) fail(where + "expected a colour like \"#rrggbb\", got " + j.dump());
            out[0] = c->r, out[1] = c->g, out[2] = c->b, out[3] = c->a;
            return;
        }
        if (!j.is_array() || (j.size() != 3 && j.size() != 4)) fail(where + "expected a colour, got " + j.dump());
        // A colour of three numbers is opaque: [1, 0.5, 0] becomes 1, 0.5, 0, 1.
        for (size_t i = 0; i < 4; ++i) out[i] = i < j.size() ? num(j[i], where) : 1.f;
        return;
    }
    }
}

Ease easeOf(const json& j, const std::string& where) {
    if (!j.is_string()) fail(where + "expected an easing name, got " + j.dump());
    Ease e;
    if (!parseEase(j.get<std::string>(), e)) fail(where + "unknown easing '" + j.get<std::string>() + "'");
    return e;
}

// Reads either a list of keys or the short from/to form, and turns both into keys. The result has
// at least one key, which parseLayer and Animator::applyTracks rely on when they take the first or
// last one.
AnimatorController::Track parseTrack(const json& j, const std::string& where) {
    if (!j.is_object()) fail(where + "expected an object");
    allowOnly(j, {"target", "prop", "keys", "from", "to", "time", "delay", "ease"}, where);
    AnimatorController::Track t;
    if (j.contains("target")) {
        if (!j["target"].is_string()) fail(where + "'target' must be a path string");
        t.target = j["target"].get<std::string>();
    }
    if (!j.contains("prop")) fail(where + "missing 'prop'");
    // The property has to be known before any value is read, because it decides which shape
    // parseValue accepts.
    if (!j["prop"].is_string() || !propertyByName(j["prop"].get<std::string>(), t.property))
        fail(where + "unknown property to animate " + j["prop"].dump() +
             " (pos, scale, rotation, size, alpha, color, active, fill)");
    if (j.contains("keys")) {
        if (j.contains("to") || j.contains("from") || j.contains("time"))
            fail(where + "give either 'keys' or 'from'/'to'/'time', not both");
        const json& keys = j["keys"];
        if (!keys.is_array() || keys.empty()) fail(where + "'keys' must be a non-empty array");
        for (size_t i = 0; i < keys.size(); ++i) {
            std::string kw = where + "key " + std::to_string(i) + ": ";
            const json& k = keys[i];
            if (!k.is_array() || k.size() < 2 || k.size() > 3) fail(kw + "expected [time, value] or [time, value, \"ease\"]");
            AnimatorController::Key key;
            key.time = num(k[0], kw);
            // Null means the value the object has when the state is entered. Only the first key
            // can take it, as the animator captures a single start value for each track.
            if (k[1].is_null()) {
                if (i != 0) fail(kw + "only the first key may take the current value (null)");
                t.fromCurrent = true;
            } else {
                parseValue(k[1], t.property, key.value, kw);
            }
            if (k.size() == 3) key.ease = easeOf(k[2], kw);
            // Times may repeat but not go back: applyTracks searches the keys in order. Two keys
            // at the same time make the value jump there.
            if (!t.keys.empty() && key.time < t.keys.back().time) fail(kw + "keys must be in time order");
            t.keys.push_back(key);
        }
    } else {
        if (!j.contains("to")) fail(where + "needs 'keys' or 'to'");
        // The short form becomes two keys. A delay of 0.5 and a time of 0.3 put them at 0.5 and
        // 0.8, so the start value is held for the first half second.
        float delay = j.contains("delay") ? num(j["delay"], where) : 0;
        float time = j.contains("time") ? num(j["time"], where) : 0;
        AnimatorController::Key a, b;
        a.time = delay;
        b.time = delay + time;
        // Without 'from', the track starts at whatever value the object has on entering the state.
        if (j.contains("from")) parseValue(j["from"], t.property, a.value, where);
        else t.fromCurrent = true;
        parseValue(j["to"], t.property, b.value, where);
        // The ease goes on the second key, since a segment is shaped by the key it ends on.
        if (j.contains("ease")) b.ease = easeOf(j["ease"], where);
        t.keys = {a, b};
    }
    // Overrides any ease given in the file. Active is on or off, and a blended value would cross
    // the 0.5 threshold in applyValue somewhere between the keys.
    if (t.property == AnimatorController::Property::Active)
        for (auto& k : t.keys) k.ease = Ease::Step;
    return t;
}

// Accepts a bare name, a name after "!", or a name, an operator and a value. The parameter's type
// decides which of these are allowed, so c.params must be complete before this is called.
AnimatorController::Condition parseCondition(const AnimatorController& c, std::string s, const std::string& where) {
    using C = AnimatorController::Condition;
    using PT = AnimatorController::ParamType;
    auto trim = [](std::string x) {
        // Strips spaces and tabs from both ends; text made only of them becomes empty.
        size_t a = x.find_first_not_of(" \t"), b = x.find_last_not_of(" \t");
        return a == std::string::npos ? std::string() : x.substr(a, b - a + 1);
    };
    s = trim(s);
    C cond;
    std::string name = s, rhs;
    // The tokens are tried in this order, and the two-character ones must come first. In "Count >=
    // 2", trying ">" first would leave "= 2" as the value, which is not a number.
    static const std::pair<const char*, C::Op> ops[] = {{"==", C::Op::Eq}, {"!=", C::Op::Ne}, {">=", C::Op::Ge},
                                                         {"<=", C::Op::Le}, {">", C::Op::Gt},  {"<", C::Op::Lt}};
    bool hasOp = false;
    for (auto& [tok, op] : ops) {
        size_t at = s.find(tok);
        if (at != std::string::npos) {
            name = trim(s.substr(0, at));
            rhs = trim(s.substr(at + std::string(tok).size()));
            cond.op = op;
            hasOp = true;
            break;
        }
    }
    // Looked at only when no operator was found, so "!" before a comparison stays part of the name
    // and fails the lookup below.
    if (!hasOp && !name.empty() && name[0] == '!') {
        cond.op = C::Op::False;
        name = trim(name.substr(1));
    }
    cond.param = c.paramIndex(name);
    if (cond.param < 0) fail(where + "condition \"" + s + "\" names no parameter '" + name + "'");
    PT type = c.params[static_cast<size_t>(cond.param)].type;
    // A bare name works for bools and triggers. Numbers have to be compared with something
    // explicitly.
    if (!hasOp) {
        if (type != PT::Bool && type != PT::Trigger)
            fail(where + "condition \"" + s + "\": '" + name + "' is a number; compare it (" + name + " > 0)");
        return cond;
    }
    if (type == PT::Trigger) fail(where + "condition \"" + s + "\": a trigger cannot be compared");
    // Compared as 1 or 0, the way the animator stores bools: "Flag != true" becomes Ne with 1.
    if (rhs == "true" || rhs == "false") {
        if (type != PT::Bool || (cond.op != C::Op::Eq && cond.op != C::Op::Ne))
            fail(where + "condition \"" + s + "\": true/false only with == or != on a bool");
        cond.value = rhs == "true" ? 1.f : 0.f;
        return cond;
    }
    // Counts the characters stof consumed. For "2x" it is 1 out of 2, so the text is refused and
    // not read as 2.
    size_t used = 0;
    try {
        cond.value = std::stof(rhs, &used);
    } catch (...) {
        // stof throws when there is no number or it is out of range; clearing the count sends both
        // cases to the error below, which names the condition.
        used = 0;
    }
    if (used == 0 || used != rhs.size()) fail(where + "condition \"" + s + "\": '" + rhs + "' is not a number");
    // A bool against a number, as in "Flag == 1", is refused even though it is stored as a float.
    if (type == PT::Bool) fail(where + "condition \"" + s + "\": compare a bool with true or false");
    return cond;
}

// Works in passes: all states, then their 'next' links, then 'start', then the transitions. Names
// become indexes into layer.states, so a state may refer to one written further down.
void parseLayer(AnimatorController& c, AnimatorController::Layer& layer, const json& j, const std::string& where) {
    using T = AnimatorController::Transition;
    if (j.contains("states")) {
        const json& st = j["states"];
        if (!st.is_object()) fail(where + "'states' must be an object of named states");
        for (auto it = st.begin(); it != st.end(); ++it) {
            std::string sw = where + "state '" + it.key() + "': ";
            const json& sj = it.value();
            if (!sj.is_object()) fail(sw + "expected an object");
            allowOnly(sj, {"tracks", "markers", "duration", "loop", "speed", "next"}, sw);
            AnimatorController::State s;
            s.name = it.key();
            if (sj.contains("tracks")) {
                if (!sj["tracks"].is_array()) fail(sw + "'tracks' must be an array");
                for (size_t i = 0; i < sj["tracks"].size(); ++i)
                    s.tracks.push_back(parseTrack(sj["tracks"][i], sw + "track " + std::to_string(i) + ": "));
            }
            float end = 0;
            // Without an explicit duration the state lasts until the latest final key of its
            // tracks: tracks ending at 0.3 and 0.8 give 0.8. A shorter explicit duration cuts the
            // tracks off, because applyTracks does not sample past it.
            for (auto& t : s.tracks) end = std::max(end, t.keys.back().time);
            s.duration = sj.contains("duration") ? num(sj["duration"], sw) : end;
            if (sj.contains("markers")) {
                const json& m = sj["markers"];
                if (!m.is_object()) fail(sw + "'markers' must map names to times");
                // Markers keep the order of the file, and the animator walks them in that order.
                // Two markers passed in the same step therefore fire as written, not by time.
                for (auto mi = m.begin(); mi != m.end(); ++mi)
                    s.markers.push_back({mi.key(), num(mi.value(), sw + "marker '" + mi.key() + "': ")});
            }
            if (sj.contains("loop")) {
                if (!sj["loop"].is_boolean()) fail(sw + "'loop' must be true or false");
                s.loop = sj["loop"].get<bool>();
            }
            if (sj.contains("speed")) s.speed = num(sj["speed"], sw);
            layer.states.push_back(std::move(s));
        }
    }
    if (layer.states.empty()) fail(where + "an animator layer needs at least one state");
    // "next" shorthands, now that every state is known.
    if (j.contains("states")) {
        const json& st = j["states"];
        for (auto it = st.begin(); it != st.end(); ++it)
            if (it.value().contains("next")) {
                const json& n = it.value()["next"];
                int to = n.is_string() ? layer.stateIndex(n.get<std::string>()) : -1;
                if (to < 0) fail(where + "state '" + it.key() + "': 'next' names no state: " + n.dump());
                // An atEnd transition without conditions. These are added before the listed
                // transitions, so once a state has finished, its 'next' is tried ahead of the
                // others that leave that state, though still after those from any state.
                T t;
                t.from = layer.stateIndex(it.key());
                t.to = to;
                t.atEnd = true;
                layer.transitions.push_back(t);
            }
    }
    if (j.contains("start")) {
        const json& s = j["start"];
        layer.start = s.is_string() ? layer.stateIndex(s.get<std::string>()) : -1;
        if (layer.start < 0) fail(where + "'start' names no state: " + s.dump());
    }
    if (j.contains("transitions")) {
        const json& tr = j["transitions"];
        if (!tr.is_array()) fail(where + "'transitions' must be an array");
        for (size_t i = 0; i < tr.size(); ++i) {
            std::string tw = where + "transition " + std::to_string(i) + ": ";
            const json& tj = tr[i];
            if (!tj.is_object()) fail(tw + "expected an object");
            allowOnly(tj, {"from", "to", "when", "atEnd"}, tw);
            if (!tj.contains("to") || !tj["to"].is_string()) fail(tw + "'to' must name a state");
            int to = layer.stateIndex(tj["to"].get<std::string>());
            if (to < 0) fail(tw + "'to' names no state: " + tj["to"].dump());
            std::vector<int> froms;
            // Leaving out 'from' means any state.
            const json fromJ = tj.contains("from") ? tj["from"] : json("any");
            auto addFrom = [&](const json& f) {
                if (!f.is_string()) fail(tw + "'from' must name states or be \"any\"");
                // Tested before the state names, and stored as -1, the value that tryTransitions
                // looks for in its first pass.
                if (f.get<std::string>() == "any") {
                    froms.push_back(-1);
                    return;
                }
                int idx = layer.stateIndex(f.get<std::string>());
                if (idx < 0) fail(tw + "'from' names no state: " + f.dump());
                froms.push_back(idx);
            };
            if (fromJ.is_array())
                for (auto& f : fromJ) addFrom(f);
            else
                addFrom(fromJ);
            T t;
            t.to = to;
            if (tj.contains("atEnd")) {
                if (!tj["atEnd"].is_boolean()) fail(tw + "'atEnd' must be true or false");
                t.atEnd = tj["atEnd"].get<bool>();
            }
            if (tj.contains("when")) {
                const json& w = tj["when"];
                // 'when' may be one string or a list. A list means that all its conditions must
                // hold; alternatives need separate transitions.
                auto add = [&](const json& cj) {
                    if (!cj.is_string()) fail(tw + "conditions are strings like \"Flag\", \"!Flag\", \"Count > 2\"");
                    t.conditions.push_back(parseCondition(c, cj.get<std::string>(), tw));
                };
                if (w.is_array())
                    for (auto& cj : w) add(cj);
                else
                    add(w);
            }
            // Noted once here so the animator need not search the conditions. It is what allows a
            // transition from any state to re-enter the state already playing.
            for (auto& cond : t.conditions)
                if (c.params[static_cast<size_t>(cond.param)].type == AnimatorController::ParamType::Trigger)
                    t.consumesTrigger = true;
            // Makes one transition for each source, next to each other in the list, so their
            // priority follows the order of the file. A 'from' of ["Idle", "Run"] gives two with
            // the same target and conditions.
            for (int f : froms) {
                T copy = t;
                copy.from = f;
                layer.transitions.push_back(copy);
            }
        }
    }
}

} // namespace

// The number of slots in a four-float value that the property really uses.
int AnimatorController::dimensions(Property p) {
    switch (p) {
    case Property::Position:
    case Property::Scale:
    case Property::Size: return 2;
    case Property::Color: return 4;
    default: return 1;
    }
}

// A linear search that returns the first match, or -1. Callers here turn -1 into an error, and
// Animator::play does the same.
int AnimatorController::Layer::stateIndex(std::string_view n) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return static_cast<int>(i);
    return -1;
}

// The index is also the parameter's place in the animator's value array, so the order of params
// must not change once a controller is in use.
int AnimatorController::paramIndex(std::string_view n) const {
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].name == n) return static_cast<int>(i);
    return -1;
}

// Reads parameters, then the top-level states as one layer, then the entries of 'layers'. The
// controller is filled in while still mutable and handed out as const, so several animators can
// share it.
std::shared_ptr<const AnimatorController> AnimatorController::parse(const json& j, std::string name) {
    if (!j.is_object()) fail("an animator controller must be an object");
    allowOnly(j, {"parameters", "start", "states", "transitions", "layers"}, "");
    auto c = std::make_shared<AnimatorController>();
    c->name = std::move(name);
    if (j.contains("parameters")) {
        const json& ps = j["parameters"];
        if (!ps.is_object()) fail("'parameters' must map names to default values or types");
        for (auto it = ps.begin(); it != ps.end(); ++it) {
            Param p;
            p.name = it.key();
            const json& v = it.value();
            // The type follows from the JSON value. Integers are tested before numbers in general,
            // because is_number is true for them as well: 3 declares an Int and 3.0 a Float.
            if (v.is_boolean()) {
                p.type = ParamType::Bool;
                p.defaultValue = v.get<bool>() ? 1.f : 0.f;
            } else if (v.is_number_integer()) {
                p.type = ParamType::Int;
                p.defaultValue = v.get<float>();
            } else if (v.is_number()) {
                p.type = ParamType::Float;
                p.defaultValue = v.get<float>();
            } else if (v == "trigger") {
                p.type = ParamType::Trigger;
            } else if (v == "bool") {
                p.type = ParamType::Bool;
            } else if (v == "int") {
                p.type = ParamType::Int;
            } else if (v == "float") {
                p.type = ParamType::Float;
            } else {
                fail("parameter '" + p.name + "': expected a default value (true, 3, 0.5) or \"trigger\", got " +
                     v.dump());
            }
            c->params.push_back(p);
        }
    }
    Layer base;
    base.name = "Base";
    // With neither 'states' nor 'layers', parseLayer is still called so that it reports the
    // missing state.
    if (j.contains("states") || !j.contains("layers")) parseLayer(*c, base, j, "");
    else if (j.contains("transitions") || j.contains("start")) fail("'start' and 'transitions' need 'states'");
    // The top-level layer comes first, so it has index 0, the default layer of the animator's
    // methods, and entries of 'layers' follow from 1. Without top-level states, the first entry of
    // 'layers' is number 0.
    if (!base.states.empty()) c->layers.push_back(std::move(base));
    if (j.contains("layers")) {
        const json& ls = j["layers"];
        if (!ls.is_array()) fail("'layers' must be an array");
        for (size_t i = 0; i < ls.size(); ++i) {
            const json& lj = ls[i];
            std::string lw = "layer " + std::to_string(i) + ": ";
            if (!lj.is_object()) fail(lw + "expected an object");
            // Parameters are not accepted here: all layers share the ones declared at the top.
            allowOnly(lj, {"name", "start", "states", "transitions"}, lw);
            Layer l;
            // Unnamed layers are numbered from 1, so the first entry is called "Layer1" although
            // its index in the list is 0.
            l.name = lj.contains("name") && lj["name"].is_string() ? lj["name"].get<std::string>() : "Layer" + std::to_string(i + 1);
            parseLayer(*c, l, lj, "layer '" + l.name + "': ");
            c->layers.push_back(std::move(l));
        }
    }
    return c;
}

} // namespace engine
