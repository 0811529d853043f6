/*
 * Hands out typed values from one JSON object and keeps count of which keys were asked for. The
 * typed getters go through raw(), which finds the key and notes it in _read. An absent key yields
 * the caller's default, and a value of the wrong type ends in fail(), which does not return. Call
 * finish() after the last getter, since it refuses whatever is not yet in _read. The object is
 * held by reference and must outlive the Props.
 */
#include "engine/scene/layout/Props.h"

#include "engine/scene/layout/ComponentRegistry.h"

#include <algorithm>

namespace engine {

Props::Props(const json& obj, BuildContext& ctx, std::string what) : _j(obj), _ctx(ctx), _what(std::move(what)) {
    if (!obj.is_object()) ctx.fail(_what + ": expected an object of properties, got " + obj.dump());
}

// With _what "Image" and key "slice" the message starts "Image.slice: "; an empty key drops the
// dot and names the block alone.
void Props::fail(std::string_view key, const std::string& message) const {
    _ctx.fail(_what + (key.empty() ? "" : "." + std::string(key)) + ": " + message);
}

// Does not mark the key as read, so a property that is only tested here still fails in finish().
bool Props::has(std::string_view key) const { return _j.contains(key); }

// The pointer leads into the caller's JSON. A JSON null counts as present, so the typed getters
// refuse it instead of using the default.
const Props::json* Props::raw(std::string_view key) {
    auto it = _j.find(key);
    if (it == _j.end()) return nullptr;
    _read.emplace_back(key);
    return &*it;
}

float Props::number(std::string_view key, float def) {
    const json* v = raw(key);
    if (!v) return def;
    if (!v->is_number()) fail(key, "expected a number, got " + v->dump());
    return v->get<float>();
}

int Props::integer(std::string_view key, int def) {
    const json* v = raw(key);
    if (!v) return def;
    // 3 passes but 3.0 does not, because the parser stores it as a float.
    if (!v->is_number_integer()) fail(key, "expected a whole number, got " + v->dump());
    return v->get<int>();
}

bool Props::boolean(std::string_view key, bool def) {
    const json* v = raw(key);
    if (!v) return def;
    if (!v->is_boolean()) fail(key, "expected true or false, got " + v->dump());
    return v->get<bool>();
}

std::string Props::string(std::string_view key, const std::string& def) {
    const json* v = raw(key);
    if (!v) return def;
    if (!v->is_string()) fail(key, "expected a string, got " + v->dump());
    return v->get<std::string>();
}

Vec2 Props::vec2(std::string_view key, Vec2 def) {
    const json* v = raw(key);
    if (!v) return def;
    if (v->is_number()) return {v->get<float>(), v->get<float>()};
    if (!v->is_array() || v->size() != 2 || !(*v)[0].is_number() || !(*v)[1].is_number())
        fail(key, "expected [x, y], got " + v->dump());
    return {(*v)[0].get<float>(), (*v)[1].get<float>()};
}

Color Props::color(std::string_view key, Color def) {
    const json* v = raw(key);
    if (!v) return def;
    // A value that is not a string and a string that does not parse both fall through to the same
    // failure.
    if (v->is_string())
        if (auto c = Color::parse(v->get<std::string>())) return *c;
    fail(key, "expected a colour like \"#rrggbb\" or \"#rrggbbaa\", got " + v->dump());
}

Alignment Props::alignment(std::string_view key, Alignment def) {
    const json* v = raw(key);
    if (!v) return def;
    Alignment a;
    if (!v->is_string() || !Alignment::parse(v->get<std::string>(), a))
        fail(key, "expected an alignment (center, topLeft, bottomRight, left, top...), got " + v->dump());
    return a;
}

// Leaves out untouched when the key is absent, so the caller must fill in its defaults first.
void Props::edges(std::string_view key, float out[4]) {
    const json* v = raw(key);
    if (!v) return;
    if (v->is_number()) {
        std::fill(out, out + 4, v->get<float>());
        return;
    }
    if (!v->is_array() || v->size() != 4 || !std::all_of(v->begin(), v->end(), [](auto& x) { return x.is_number(); }))
        fail(key, "expected [left, top, right, bottom] or one number, got " + v->dump());
    for (size_t i = 0; i < 4; ++i) out[i] = (*v)[i].get<float>();
}

// With names {"left", "right"}, "right" gives 1. Callers cast or compare this index, so the order
// of the names matters.
int Props::choice(std::string_view key, std::initializer_list<const char*> names, int def) {
    const json* v = raw(key);
    if (!v) return def;
    if (v->is_string()) {
        int i = 0;
        for (const char* n : names) {
            if (v->get<std::string>() == n) return i;
            ++i;
        }
    }
    std::string list;
    for (const char* n : names) list += (list.empty() ? "" : ", ") + std::string(n);
    fail(key, "expected one of " + list + ", got " + v->dump());
}

void Props::finish() {
    for (auto it = _j.begin(); it != _j.end(); ++it)
        if (std::find(_read.begin(), _read.end(), it.key()) == _read.end())
            fail("", "unknown property '" + it.key() + "'");
}

} // namespace engine
