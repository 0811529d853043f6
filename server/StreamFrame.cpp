/*
 * Converts between message text and frames, and reads single members out of untyped JSON. Incoming
 * text passes a bracket count, the parser and the shape checks in that order, and the first
 * failure sets the reason. The member readers report a wrong type as absent, so callers need one
 * check instead of two.
 */
#include "server/StreamFrame.h"

#include <cstdint>
#include <cmath>

namespace tesra::server {

namespace {

// Deepest array/object nesting of a JSON text, counting brackets outside
// strings; stops counting once past `limit`.
bool nestsDeeperThan(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so that the \" in "a\"[" does not end the string and
            // expose the bracket.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') --depth;
    }
    return false;
}

} // namespace

std::optional<StreamFrame> parseStreamFrame(std::string_view text, std::string& whyNot) {
    // Runs before the parser, so no deeply nested value is built that dump() would later have to
    // recurse through.
    if (nestsDeeperThan(text, kStreamFrameMaxDepth)) {
        whyNot = "nested too deeply";
        return std::nullopt;
    }
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        whyNot = "not JSON";
        return std::nullopt;
    }
    if (!doc.is_object()) {
        whyNot = "not a JSON object";
        return std::nullopt;
    }
    auto cha = doc.find("_cha");
    if (cha == doc.end() || !cha->is_string()) {
        whyNot = "no \"_cha\" string";
        return std::nullopt;
    }
    StreamFrame frame;
    frame.channel = cha->get<std::string>();
    // An explicit null and a missing "_pay" both leave the payload null.
    if (auto pay = doc.find("_pay"); pay != doc.end()) frame.payload = std::move(*pay);
    return frame;
}

std::string compactJson(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string packStreamFrame(std::string_view channel, const nlohmann::json& payload) {
    nlohmann::json frame = nlohmann::json::object();
    frame["_cha"] = channel;  // keys are written sorted: "_cha" comes first
    if (!payload.is_null()) frame["_pay"] = payload;
    return compactJson(frame);
}

std::string stringMember(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) return {};
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<int64_t> intMember(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    if (it->is_number_integer()) {
        // The parser stores non-negative integers as unsigned. Without this limit of 2^53,
        // 18446744073709551615 would come out of the signed read below as -1.
        if (it->is_number_unsigned() && it->get<uint64_t>() > 9007199254740992ULL) return std::nullopt;
        return it->get<int64_t>();
    }
    if (it->is_number_float()) {
        const double d = it->get<double>();
        // 3.0 passes and 3.5 does not. The range test must come before the cast, which is
        // undefined for a double that int64_t cannot hold.
        if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > 9007199254740992.0) return std::nullopt;
        return static_cast<int64_t>(d);
    }
    return std::nullopt;
}

} // namespace tesra::server
