/*
 * Passes scene warnings to a replaceable callback, or to standard error when none is installed.
 */
#include "engine/scene/SceneWarnings.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

namespace engine {

namespace {
std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}
SceneWarningSink& sink() {
    static SceneWarningSink s;
    return s;
}
} // namespace

SceneWarningSink setSceneWarningSink(SceneWarningSink s) {
    std::lock_guard lock(sinkMutex());
    return std::exchange(sink(), std::move(s));
}

void sceneWarning(std::string_view message) {
    SceneWarningSink s;
    {
        // Copied under the lock but called outside it, so a sink can itself warn or install
        // another sink without deadlock.
        std::lock_guard lock(sinkMutex());
        s = sink();
    }
    if (s) s(message);
    else std::fprintf(stderr, "[scene] %.*s\n", static_cast<int>(message.size()), message.data());
}

} // namespace engine
