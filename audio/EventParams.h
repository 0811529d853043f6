#pragma once
// Parameters of one firing of an audio event: a document of small values.
// The engine reads "hold" and "wait" (floats, seconds); the game's events read
// "count", "star", "combo" (ints), "price" (float) and "asset" (string).
// Reading a key that holds another kind of value raises Pellix::TypeError.
//
//   Audio::Events::Play(Audio::Event::RESET_LETTER, Audio::Params{}.Set("count", 3));

#include "core/Dict.h"
#include "core/Errors.h"

#include <optional>
#include <string>
#include <string_view>

namespace Pellix::Audio {

class EventParams : public Pellix::Dict {
public:
    EventParams() = default;
    explicit EventParams(Pellix::Document doc) : Dict(std::move(doc)) {}

    // Stores a value (ints, floats, strings, bools) and returns the parameters for chaining.
    EventParams& Set(std::string_view key, Pellix::Value v) {
        set(key, std::move(v));
        return *this;
    }
    bool Has(std::string_view key) const { return doc().contains(key); }

    // nullopt when the key is absent or null; TypeError when it holds another kind.
    std::optional<int> GetInt(std::string_view key) const;
    std::optional<float> GetFloat(std::string_view key) const;
    std::optional<bool> GetBool(std::string_view key) const;
    std::optional<std::string> GetString(std::string_view key) const;

    // A copy with its own document (a Dict copy shares its document).
    EventParams Clone() const { return EventParams(Pellix::Document(doc())); }
};

// The per-event scratch document. Nothing of the game uses it.
class EventState : public Pellix::Dict {};

} // namespace Pellix::Audio
