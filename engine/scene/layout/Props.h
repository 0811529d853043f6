#pragma once
// Reads one widget's block of a layout (or the object's own properties) with
// error messages that name the file, the object and the property, and
// rejects properties nobody read (a misspelt "colour" is an error, not a
// silent default).

#include "engine/scene/Math.h"
#include "engine/scene/ui/Alignment.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class BuildContext;

class Props {
public:
    using json = nlohmann::ordered_json;
    // `what` prefixes messages ("Image", "Text"); `obj` must be an object.
    Props(const json& obj, BuildContext& ctx, std::string what);

    bool has(std::string_view key) const;
    // The raw value (marks it read); nullptr when absent.
    const json* raw(std::string_view key);

    float number(std::string_view key, float def);
    int integer(std::string_view key, int def);
    bool boolean(std::string_view key, bool def);
    std::string string(std::string_view key, const std::string& def);
    Vec2 vec2(std::string_view key, Vec2 def);  // [x, y]; a number n gives (n, n)
    Color color(std::string_view key, Color def);
    Alignment alignment(std::string_view key, Alignment def);
    // [l, t, r, b], or one number for all four.
    void edges(std::string_view key, float out[4]);
    // One of the given names; returns its index.
    int choice(std::string_view key, std::initializer_list<const char*> names, int def);

    // Throws for any property that was not read.
    void finish();
    [[noreturn]] void fail(std::string_view key, const std::string& message) const;
    BuildContext& context() { return _ctx; }

private:
    const json& _j;
    BuildContext& _ctx;
    std::string _what;
    std::vector<std::string> _read;
};

} // namespace engine
