#pragma once
// What the audio root takes from the rest of the game, as plain callbacks so
// audio does not depend on the account or the user settings directly. Any
// callback left empty reads as "absent" (defaults apply) or does nothing.

#include "audio/content/Assets.h"

#include <functional>
#include <optional>
#include <string>

namespace Audio {

struct Services {
    // An int value of the account document ("settings.music", "settings.sound"); nullopt when absent.
    std::function<std::optional<long long>(const std::string& key)> accountInt;
    // Writes an int value to the account document, with a null change context.
    std::function<void(const std::string& key, long long value)> setAccountInt;
    // A bool of the user settings document ("musicOff", "sfxOff", "audioOff"); nullopt when absent.
    std::function<std::optional<bool>(const std::string& key)> userSetting;
    // Starts loading a clip resource; empty: decode from the packaged sounds folder.
    Assets::Loader loadClip;
};

} // namespace Audio
