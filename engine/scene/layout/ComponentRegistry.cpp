/*
 * Keeps one process-wide map from widget key to factory and lets a layout build postpone path
 * lookups. Factories queue lookups while the tree is half built, and the builder runs them, in
 * queue order, once every object exists.
 */
#include "engine/scene/layout/ComponentRegistry.h"

#include "engine/scene/GameObject.h"

#include <map>

namespace engine {

namespace {
// Built on first call, so add() works even from another file's static initialiser.
std::map<std::string, ComponentRegistry::Factory, std::less<>>& table() {
    static std::map<std::string, ComponentRegistry::Factory, std::less<>> t;
    return t;
}
} // namespace

void ComponentRegistry::add(std::string name, Factory f) { table()[std::move(name)] = std::move(f); }

const ComponentRegistry::Factory* ComponentRegistry::find(std::string_view name) {
    registerEngineWidgets();
    auto& t = table();
    auto it = t.find(name);
    return it == t.end() ? nullptr : &it->second;
}

std::vector<std::string> ComponentRegistry::names() {
    registerEngineWidgets();
    std::vector<std::string> out;
    for (auto& [k, v] : table()) out.push_back(k);
    return out;
}

void BuildContext::resolveLater(GameObject& from, std::string rel, std::string what, std::function<void(GameObject&)> set) {
    // The current path is copied because it will have moved on when an error is reported.
    _deferred.push_back({&from, std::move(rel), std::move(what), path, std::move(set)});
}

void BuildContext::runDeferred() {
    for (auto& d : _deferred) {
        GameObject* target = d.rel.empty() ? d.from : d.from->find(d.rel);
        if (!target) throw LayoutError(file, d.path, d.what + ": no object at '" + d.rel + "' below this one");
        d.set(*target);
    }
    _deferred.clear();
}

} // namespace engine
