#pragma once
// Loads layout files (assets/layouts/<name>.json), keeps their templates and
// animator controllers by name, and builds object trees from them. The file
// format is described in engine/scene/LAYOUTS.md. Every failure is a
// LayoutError naming the file and the object.

#include "engine/scene/layout/Template.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AnimatorController;
class BuildContext;
class GameObject;
class World;

class LayoutLibrary {
public:
    explicit LayoutLibrary(World& world) : _world(world) {}

    // A layout name ("title") → assets/layouts/title.json; a name ending in
    // ".json" is a path (relative to the working folder, or absolute).
    static std::filesystem::path resolve(std::string_view name);

    // Parses a file and registers its animators and templates (and those of
    // the files it includes, which are named like layouts but looked up in
    // the including file's folder). Loading a file again replaces what it
    // defined; loading it again with the same text keeps it, as it is
    // registered and checked already (the files it includes are looked at
    // again all the same).
    void loadFile(std::string_view name);
    // loadFile, then builds the file's objects under `parent` (or as scene
    // roots); returns the new roots.
    std::vector<GameObject*> build(std::string_view name, GameObject* parent);

    const Template& getTemplate(std::string_view name) const;
    bool hasTemplate(std::string_view name) const;
    GameObject* instantiate(const Template& tpl, GameObject* parent);

    std::shared_ptr<const AnimatorController> controller(std::string_view name) const;
    // Adds a controller made in code (or replaces one).
    void addController(std::string name, std::shared_ptr<const AnimatorController> c);

    // Builds one object description (used by the builder and the template
    // check). Public for widgets that build nested descriptions.
    std::unique_ptr<GameObject> buildObject(const nlohmann::ordered_json& node, BuildContext& ctx, int depth);

private:
    void loadFileInto(std::string_view name, std::vector<std::string>& stack);
    void loadIncludes(const nlohmann::ordered_json& doc, const std::filesystem::path& path, std::vector<std::string>& stack);
    nlohmann::ordered_json expand(const nlohmann::ordered_json& node, BuildContext& ctx, int depth) const;
    void applyObjectProperty(GameObject& o, const std::string& key, const nlohmann::ordered_json& v, BuildContext& ctx);

    World& _world;
    struct Owned {
        std::string file;
    };
    std::map<std::string, std::unique_ptr<Template>, std::less<>> _templates;
    std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> _controllers;
    std::map<std::string, std::string, std::less<>> _controllerFile;
    // The files loaded, by path: the text each was loaded from and its parse.
    struct Loaded {
        std::string text;
        std::shared_ptr<const nlohmann::ordered_json> doc;
    };
    std::map<std::string, Loaded, std::less<>> _files;
};

} // namespace engine
