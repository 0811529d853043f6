#pragma once
// Ids on the wire: compact GUIDs, 16 random bytes written as 22 characters of
// URL-safe Base64 (A-Z a-z 0-9 '-' '_', no padding). Device, account and link
// ids all have this form; anything else is refused before it reaches storage.

#include <string>
#include <string_view>

namespace tesra::server {

struct HttpRequest;

bool isCompactGuid(std::string_view text);

// The query field `name` when it is a compact GUID; BadRequest otherwise
// (missing, or any other text).
std::string requireGuidParam(const HttpRequest& request, std::string_view name);

// 1 to `maxLength` characters of A-Z a-z 0-9 '.' '_' '-': names and link ids
// that may appear in paths and logs without harm.
bool isSafeToken(std::string_view text, size_t maxLength);

// Device ids are the platform's identifier of the device, whatever its form:
// accepted as safe tokens of up to 128 characters.
bool isDeviceId(std::string_view text);
// The query field `name` when it is a device id; BadRequest otherwise.
std::string requireDeviceParam(const HttpRequest& request, std::string_view name);

// A fresh compact GUID from the system's random source.
std::string newCompactGuid();

} // namespace tesra::server
