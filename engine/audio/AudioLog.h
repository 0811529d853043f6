#pragma once
// Where the audio layer's messages go. Notices are for the player ("no sound
// output ...; playing silently", "out of voices ..."); details are the sound
// libraries' own chatter (ALSA's configuration errors while OpenAL looks for
// a device). Defaults to standard error; the application points it at its
// log and tests capture it.

#include <functional>
#include <string_view>

namespace engine {

enum class AudioLogLevel { Notice, Detail };
using AudioLogSink = std::function<void(AudioLogLevel, std::string_view)>;

// Installs a sink (an empty function restores the default). Returns the one it replaced.
AudioLogSink setAudioLogSink(AudioLogSink sink);
void audioLog(std::string_view message, AudioLogLevel level = AudioLogLevel::Notice);

// Sends the ALSA library's error messages to audioLog as details instead of
// standard error (once; before the first device is opened).
void routeAlsaErrors();

} // namespace engine
