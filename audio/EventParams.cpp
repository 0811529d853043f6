/*
 * Typed reads of a firing's parameters. Each getter looks up its key, returns nullopt for null,
 * throws through wrongKind when the kind differs, and only then converts. AudioEvent::PlayEvent
 * reads its timing this way, so a wrong kind there throws before any post component runs.
 */
#include "audio/EventParams.h"

#include <limits>

namespace Pellix::Audio {

namespace {
// Being noreturn, it lets the getters carry straight on to the conversion after the check.
[[noreturn]] void wrongKind(std::string_view key, const char* want, const Pellix::Value& v) {
    throw Pellix::TypeError("audio event parameter \"" + std::string(key) + "\" is " +
                            Pellix::Value::kindName(v.kind()) + ", not " + want);
}
} // namespace

std::optional<int> EventParams::GetInt(std::string_view key) const {
    const Pellix::Value& v = (*this)[key];
    if (v.isNull()) return std::nullopt;
    if (!v.isInt()) wrongKind(key, "an int", v);
    const auto i = v.asInt();
    // The range is tested before the cast: with a 32-bit int, 3000000000 throws instead of turning
    // into another number.
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
        throw Pellix::OverflowError("audio event parameter \"" + std::string(key) + "\" does not fit an int");
    return static_cast<int>(i);
}

std::optional<float> EventParams::GetFloat(std::string_view key) const {
    const Pellix::Value& v = (*this)[key];
    if (v.isNull()) return std::nullopt;
    if (!v.isDouble()) wrongKind(key, "a float", v);
    // The double is rounded to float precision, so 0.1 read back no longer equals the double 0.1.
    return static_cast<float>(v.asDouble());
}

std::optional<bool> EventParams::GetBool(std::string_view key) const {
    const Pellix::Value& v = (*this)[key];
    if (v.isNull()) return std::nullopt;
    if (!v.isBool()) wrongKind(key, "a bool", v);
    return v.asBool();
}

std::optional<std::string> EventParams::GetString(std::string_view key) const {
    const Pellix::Value& v = (*this)[key];
    if (v.isNull()) return std::nullopt;
    if (!v.isString()) wrongKind(key, "a string", v);
    return v.asString();
}

} // namespace Pellix::Audio
