#pragma once
// Where the audio layer's warnings go ("no sources.", a missing mixer...).
// Defaults to standard error; the application points it at its debug log and
// tests capture it.

#include <functional>
#include <string_view>

namespace engine {

using AudioLogSink = std::function<void(std::string_view)>;

// Installs a sink (an empty function restores the default). Returns the one it replaced.
AudioLogSink setAudioLogSink(AudioLogSink sink);
void audioLog(std::string_view message);

} // namespace engine
