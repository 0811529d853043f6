#pragma once
// The 32-character hash of a static asset's content: the first 128 bits of
// its SHA-256, in lower-case hex.

#include <string>
#include <string_view>

namespace tesra::server {

std::string contentHash(std::string_view content);

// Asset names: 1 to 128 of A-Z a-z 0-9 '.' '_' '-'.
bool isAssetName(std::string_view name);

} // namespace tesra::server
