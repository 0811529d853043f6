#pragma once
// The widget types a layout can name, by the key that introduces their block
// ("Image": {...}). The engine registers its own widgets; the game may
// register its components too, so a layout or template can attach them:
//
//   engine::ComponentRegistry::add("Tile", [](engine::GameObject& o, engine::Props& p, engine::BuildContext&) {
//       auto& tile = o.addComponent<Tile>();
//       tile.bonus = p.boolean("bonus", false);
//   });
//
// A factory adds its component to the object and reads its properties from
// the Props; properties it does not read are reported as errors.

#include "engine/scene/layout/LayoutError.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;
class LayoutLibrary;
class Props;
class World;

// What a factory may need while a layout is being built.
class BuildContext {
public:
    BuildContext(LayoutLibrary& lib, World& w, std::string fileName) : library(lib), world(w), file(std::move(fileName)) {}
    LayoutLibrary& library;
    World& world;
    std::string file;   // for messages
    std::string path;   // the object being built, as a layout path
    [[noreturn]] void fail(const std::string& message) const { throw LayoutError(file, path, message); }
    // Resolves a path relative to `from` once the whole tree is built, and
    // hands the object to `set`; a path that names nothing is an error
    // reported against `what` ("ScrollRect.content").
    void resolveLater(GameObject& from, std::string relativePath, std::string what, std::function<void(GameObject&)> set);
    // Runs the deferred resolutions (the builder does this).
    void runDeferred();

private:
    struct Deferred {
        GameObject* from;
        std::string rel, what, path;
        std::function<void(GameObject&)> set;
    };
    std::vector<Deferred> _deferred;
};

class ComponentRegistry {
public:
    using Factory = std::function<void(GameObject&, Props&, BuildContext&)>;
    // Replaces an earlier factory of the same name.
    static void add(std::string name, Factory f);
    static const Factory* find(std::string_view name);
    static std::vector<std::string> names();
};

// Registers the engine's widgets (called once, before the first layout).
void registerEngineWidgets();

} // namespace engine
