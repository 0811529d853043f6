#pragma once
// Frames of the /stream WebSocket: one compact JSON object per text message,
// {"_cha": channel id, "_pay": payload}. "_pay" is left out when a channel
// sends nothing but its intent-less frame.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tesra::server {

struct StreamFrame {
    std::string channel;
    nlohmann::json payload;  // null when the frame had no "_pay"
};

// Nesting deeper than this is refused before parsing (arrays and objects).
inline constexpr int kStreamFrameMaxDepth = 32;

// The frame in `text`, or nullopt with `whyNot` set: not JSON, not an object,
// nested too deeply, or "_cha" missing or not a string.
std::optional<StreamFrame> parseStreamFrame(std::string_view text, std::string& whyNot);

// The compact text of {"_cha": channel, "_pay": payload} ("_pay" left out when
// null). Invalid UTF-8 in strings is replaced, never thrown on.
std::string packStreamFrame(std::string_view channel, const nlohmann::json& payload);

// `value` as compact JSON text, invalid UTF-8 replaced.
std::string compactJson(const nlohmann::json& value);

// The string member `key` of an object, or "" when absent or not a string.
std::string stringMember(const nlohmann::json& object, std::string_view key);
// The integer member `key` (an integral number, or a double with no
// fraction within range), or nullopt.
std::optional<int64_t> intMember(const nlohmann::json& object, std::string_view key);

} // namespace tesra::server
