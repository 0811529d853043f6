#include "engine/audio/AudioLog.h"

#include <cstdio>
#include <string>

namespace engine {

namespace {
AudioLogSink& sink() {
    static AudioLogSink s;
    return s;
}
} // namespace

AudioLogSink setAudioLogSink(AudioLogSink s) {
    AudioLogSink old = std::move(sink());
    sink() = std::move(s);
    return old;
}

void audioLog(std::string_view message) {
    if (sink()) {
        sink()(message);
        return;
    }
    std::fprintf(stderr, "[audio] %.*s\n", static_cast<int>(message.size()), message.data());
}

} // namespace engine
