#pragma once
// Faults in how the game code and its scene data fit together that the game
// survives: a path that finds no object, an animator parameter or trigger
// that its controller does not have, a tween whose target is missing. The
// shipped layouts must have none of them; the test driver turns every one
// into a test failure. By default they go to standard error.

#include <functional>
#include <string_view>

namespace engine {

using SceneWarningSink = std::function<void(std::string_view)>;

// Installs a sink (an empty function restores standard error). Returns the
// one it replaced.
SceneWarningSink setSceneWarningSink(SceneWarningSink sink);
void sceneWarning(std::string_view message);

} // namespace engine
