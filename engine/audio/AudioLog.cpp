/*
 * Formats audio messages and hands them to one process-wide sink, or to standard error while that
 * sink is empty.
 */
#include "engine/audio/AudioLog.h"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace engine {

namespace {
// Built on first use, so a message logged during static initialisation still finds a constructed
// sink.
AudioLogSink& sink() {
    static AudioLogSink s;
    return s;
}

// vsnprintf cuts the formatted text at 511 characters. An err of 0 carries no error code, so no
// reason is appended.
void alsaError(const char* file, int line, const char* function, int err, const char* fmt, ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    std::string m = std::string("ALSA ") + (file ? file : "") + ":" + std::to_string(line) + " (" +
                    (function ? function : "") + ") " + text;
    if (err) m += std::string(": ") + snd_strerror(err);
    audioLog(m, AudioLogLevel::Detail);
}
} // namespace

AudioLogSink setAudioLogSink(AudioLogSink s) {
    AudioLogSink old = std::move(sink());
    sink() = std::move(s);
    return old;
}

void audioLog(std::string_view message, AudioLogLevel level) {
    if (sink()) {
        sink()(level, message);
        return;
    }
    std::fprintf(stderr, "[audio] %.*s\n", static_cast<int>(message.size()), message.data());
}

void routeAlsaErrors() {
    // The static's initialiser runs the lambda once, even if several threads arrive together.
    static const bool done = [] {
        snd_lib_error_set_handler(&alsaError);
        return true;
    }();
    (void)done;
}

} // namespace engine
