#pragma once
// Small helpers between window pixels and the canvases' layout units, for
// things placed at screen points (flying coins), and lookups of objects that
// several screens have (each screen's "ButtonShop").

#include "engine/scene/Math.h"

#include <string_view>
#include <vector>

namespace engine {
class GameObject;
class World;
} // namespace engine

namespace ScreenSpace {

// Window pixels per layout unit below `o` (its root canvas's scale; the
// canvas's own formula when no layout pass has run yet).
float ScaleFor(const engine::GameObject& o);

// Anchors `o` at its parent's top-left corner and moves its pivot onto the
// window point. Works before the first layout pass when the parent is a root
// canvas.
void PlaceAtWindowPoint(engine::GameObject& o, engine::Vec2 windowPoint);

// Every object named `name` whose parent is named `parentName`, depth first
// (scene before persistent objects), leaving out objects being destroyed.
void FindAll(const engine::World& world, std::string_view parentName, std::string_view name,
             std::vector<engine::GameObject*>& out);

// Of those, the first that is active and not faded out, else the first one,
// else nullptr.
engine::GameObject* FindShown(const engine::World& world, std::string_view parentName, std::string_view name);

} // namespace ScreenSpace
