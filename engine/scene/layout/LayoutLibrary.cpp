/*
 * Loads layout JSON and turns object descriptions into GameObject trees. Loading follows includes
 * first, then registers a file's animators and templates, and trial-builds each template so that
 * errors surface at load time. Building expands "use" into one merged description, sets the
 * transform, attaches widgets through the ComponentRegistry and recurses into children. Finished
 * trees stay owned by local pointers until their deferred references are resolved, and only then
 * does the world adopt them. The registered templates, controllers and file texts are shared by
 * all later loads and builds.
 */
#include "engine/scene/layout/LayoutLibrary.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/anim/AnimatorController.h"
#include "engine/scene/layout/ComponentRegistry.h"
#include "engine/scene/layout/Props.h"
#include "engine/storage/Storage.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace engine {

using json = nlohmann::ordered_json;

namespace {

// An ASCII capital as first letter is the only thing that separates a widget block from an object
// property, both here and when templates are merged.
bool isComponentKey(const std::string& k) { return !k.empty() && k[0] >= 'A' && k[0] <= 'Z'; }

// Each row holds min x, min y, max x, max y, with y growing downwards: "top" is y 0 and "bottom"
// is y 1. "stretchTop" (0, 0, 1, 0) therefore spans the full width along the top edge. An unknown
// name returns false and leaves both outputs untouched.
bool anchorPreset(std::string_view s, Vec2& mn, Vec2& mx) {
    struct P {
        const char* n;
        float a, b, c, d;
    };
    static const P table[] = {
        {"center", .5f, .5f, .5f, .5f},     {"top", .5f, 0, .5f, 0},          {"bottom", .5f, 1, .5f, 1},
        {"left", 0, .5f, 0, .5f},           {"right", 1, .5f, 1, .5f},        {"topLeft", 0, 0, 0, 0},
        {"topRight", 1, 0, 1, 0},           {"bottomLeft", 0, 1, 0, 1},       {"bottomRight", 1, 1, 1, 1},
        {"stretch", 0, 0, 1, 1},            {"stretchTop", 0, 0, 1, 0},       {"stretchMiddle", 0, .5f, 1, .5f},
        {"stretchBottom", 0, 1, 1, 1},      {"stretchLeft", 0, 0, 0, 1},      {"stretchCenter", .5f, 0, .5f, 1},
        {"stretchRight", 1, 0, 1, 1},
    };
    for (auto& p : table)
        if (s == p.n) {
            mn = {p.a, p.b};
            mx = {p.c, p.d};
            return true;
        }
    return false;
}

std::string knownWidgets() {
    std::string s;
    for (auto& n : ComponentRegistry::names()) s += (s.empty() ? "" : ", ") + n;
    return s;
}

} // namespace

// A name ending in ".json" is taken as a path as it stands, while "title" becomes
// layouts/title.json under the assets directory. The resulting string is also the key under which
// the file is remembered, so load and build must both go through here.
std::filesystem::path LayoutLibrary::resolve(std::string_view name) {
    std::string n(name);
    if (n.size() > 5 && n.substr(n.size() - 5) == ".json") return std::filesystem::path(n);
    return Storage::assetsDir() / "layouts" / (n + ".json");
}

void LayoutLibrary::loadFile(std::string_view name) {
    std::vector<std::string> stack;
    loadFileInto(name, stack);
}

void LayoutLibrary::loadFileInto(std::string_view name, std::vector<std::string>& stack) {
    std::filesystem::path path = resolve(name);
    std::string file = path.string();
    // The stack holds only the files whose includes are being loaded right now. If a includes b
    // and b includes a, the message reads "a -> b -> a"; two files including the same third one is
    // no cycle, since each entry is popped when its includes are done.
    if (std::find(stack.begin(), stack.end(), file) != stack.end()) {
        std::string chain;
        for (auto& s : stack) chain += s + " -> ";
        throw LayoutError(file, "", "include cycle: " + chain + file);
    }
    auto text = Storage::readFile(path);
    if (!text) throw LayoutError(file, "", "cannot read the layout file");
    if (auto seen = _files.find(file); seen != _files.end() && seen->second.text == *text) {
        // Loaded before with this very text: what it defines is registered
        // and checked already. Only the files it includes may have changed.
        stack.push_back(file);
        loadIncludes(*seen->second.doc, path, stack);
        stack.pop_back();
        return;
    }
    auto doc = std::make_shared<json>();
    try {
        *doc = json::parse(*text);
    } catch (const json::parse_error& e) {
        throw LayoutError(file, "", std::string("not valid JSON: ") + e.what());
    }
    if (!doc->is_object()) throw LayoutError(file, "", "a layout file holds one JSON object");
    // Rejecting other keys makes a misspelt "template" fail here instead of being silently
    // ignored.
    for (auto it = doc->begin(); it != doc->end(); ++it)
        if (it.key() != "include" && it.key() != "animators" && it.key() != "templates" && it.key() != "objects")
            throw LayoutError(file, "", "unknown top-level key '" + it.key() +
                                            "' (expected include, animators, templates, objects)");
    // Includes go first because the trial builds below may use templates and animators that the
    // included files define.
    stack.push_back(file);
    loadIncludes(*doc, path, stack);
    stack.pop_back();

    if (doc->contains("animators")) {
        const json& an = (*doc)["animators"];
        if (!an.is_object()) throw LayoutError(file, "", "'animators' must map names to animator controllers");
        for (auto it = an.begin(); it != an.end(); ++it) {
            // The same file may redefine its own animator when it is reloaded with new text;
            // another file, or a controller added from code, keeps its claim on the name.
            auto owner = _controllerFile.find(it.key());
            if (owner != _controllerFile.end() && owner->second != file)
                throw LayoutError(file, "", "animator '" + it.key() + "' is already defined in " + owner->second);
            std::shared_ptr<const AnimatorController> c;
            try {
                c = AnimatorController::parse(it.value(), it.key());
            } catch (const std::runtime_error& e) {
                throw LayoutError(file, "", "animator '" + it.key() + "': " + e.what());
            }
            _controllers[it.key()] = c;
            _controllerFile[it.key()] = file;
        }
    }
    if (doc->contains("templates")) {
        const json& tp = (*doc)["templates"];
        if (!tp.is_object()) throw LayoutError(file, "", "'templates' must map names to object descriptions");
        // All templates are registered before any is built, so one may use another that stands
        // later in the same file.
        for (auto it = tp.begin(); it != tp.end(); ++it) {
            auto node = std::make_shared<const json>(it.value());
            auto found = _templates.find(it.key());
            if (found != _templates.end()) {
                if (found->second->file() != file)
                    throw LayoutError(file, "", "template '" + it.key() + "' is already defined in " + found->second->file());
                found->second->_node = node;  // keep the object: callers hold references
            } else {
                _templates.emplace(it.key(), std::make_unique<Template>(it.key(), file, node));
            }
        }
        // Build every template once, so that a bad one fails now.
        for (auto it = tp.begin(); it != tp.end(); ++it) {
            // The trial object is never handed to the world and is freed at the end of each round.
            // Running the deferred lookups as well catches paths that name nothing.
            BuildContext ctx(*this, _world, file);
            try {
                auto obj = buildObject(it.value(), ctx, 0);
                ctx.runDeferred();
            } catch (const LayoutError& e) {
                // Rebuilt from detail() rather than what(), which already contains the file and
                // object and would repeat them in the message.
                throw LayoutError(file, e.objectPath(), "in template '" + it.key() + "': " + e.detail());
            }
        }
    }
    // Recorded last: a load that throws above does not mark its text as seen, so the next attempt
    // does not take the shortcut on it.
    _files[file] = Loaded{std::move(*text), doc};
}

void LayoutLibrary::loadIncludes(const json& doc, const std::filesystem::path& path, std::vector<std::string>& stack) {
    if (!doc.contains("include")) return;
    const std::string file = path.string();
    const json& inc = doc["include"];
    if (!inc.is_array()) throw LayoutError(file, "", "'include' must be an array of layout names");
    for (auto& i : inc) {
        if (!i.is_string()) throw LayoutError(file, "", "'include' must be an array of layout names");
        // Named like any layout, but found next to the including file.
        std::string n = i.get<std::string>();
        std::filesystem::path p(n);
        if (p.extension() != ".json") p += ".json";
        if (p.is_relative()) p = path.parent_path() / p;
        loadFileInto(p.string(), stack);
    }
}

// Reads the file again on each call, so edits to it or its includes take effect at the next build.
// A file without "objects" gives an empty list.
std::vector<GameObject*> LayoutLibrary::build(std::string_view name, GameObject* parent) {
    loadFile(name);
    std::string file = resolve(name).string();
    const json& doc = *_files[file].doc;
    // Owns the roots until everything has succeeded; an exception before adoption frees them all
    // and none reaches the world's tree.
    std::vector<std::unique_ptr<GameObject>> built;
    BuildContext ctx(*this, _world, file);
    if (doc.contains("objects")) {
        const json& objs = doc["objects"];
        if (!objs.is_array()) throw LayoutError(file, "", "'objects' must be an array of object descriptions");
        for (auto& o : objs) built.push_back(buildObject(o, ctx, 0));
    }
    // One context serves all roots, so their lookups run together, after the last root is built
    // and before any is attached to the parent.
    ctx.runDeferred();
    std::vector<GameObject*> roots;
    for (auto& b : built) {
        roots.push_back(b.get());
        _world.adoptRoot(std::move(b), parent);
    }
    return roots;
}

// An unknown name throws here, whereas controller() returns null. The reference survives a reload,
// which swaps the node inside the Template, so a caller holding it instantiates the new
// description from then on.
const Template& LayoutLibrary::getTemplate(std::string_view name) const {
    auto it = _templates.find(name);
    if (it == _templates.end()) throw std::out_of_range("no template named '" + std::string(name) + "'");
    return *it->second;
}

bool LayoutLibrary::hasTemplate(std::string_view name) const { return _templates.count(name) != 0; }

// The context carries the template's own file, so errors point to where it was defined rather than
// to the caller.
GameObject* LayoutLibrary::instantiate(const Template& tpl, GameObject* parent) {
    BuildContext ctx(*this, _world, tpl.file());
    auto obj = buildObject(tpl.node(), ctx, 0);
    ctx.runDeferred();
    GameObject* raw = obj.get();
    _world.adoptRoot(std::move(obj), parent);
    return raw;
}

std::shared_ptr<const AnimatorController> LayoutLibrary::controller(std::string_view name) const {
    auto it = _controllers.find(name);
    return it == _controllers.end() ? nullptr : it->second;
}

void LayoutLibrary::addController(std::string name, std::shared_ptr<const AnimatorController> c) {
    // The marker makes a layout file that later defines the same name fail with "already defined
    // in (code)". In the other direction there is no check: this call replaces a file's
    // controller. The name is used here before the next line moves from it.
    _controllerFile[name] = "(code)";
    _controllers[std::move(name)] = std::move(c);
}

// Returns the description with its template merged in and "use" removed. The innermost template is
// expanded first, so the outermost description wins. Only this node is expanded; a child with its
// own "use" waits until buildObject reaches it. A template that uses itself directly stops at
// depth 17.
json LayoutLibrary::expand(const json& node, BuildContext& ctx, int depth) const {
    if (!node.contains("use")) return node;
    if (depth > 16) ctx.fail("templates nest too deeply (does a template use itself?)");
    const json& use = node["use"];
    if (!use.is_string()) ctx.fail("'use' must name a template, got " + use.dump());
    auto it = _templates.find(use.get<std::string>());
    if (it == _templates.end()) ctx.fail("no template named '" + use.get<std::string>() + "'");
    json merged = expand(it->second->node(), ctx, depth + 1);
    if (!merged.is_object()) ctx.fail("template '" + use.get<std::string>() + "' is not an object description");
    for (auto kv = node.begin(); kv != node.end(); ++kv) {
        const std::string& k = kv.key();
        if (k == "use") continue;
        if (k == "children" && merged.contains("children") && merged["children"].is_array() && kv.value().is_array()) {
            // Children are added, not replaced: two in the template and one here make three, the
            // template's first.
            for (auto& c : kv.value()) merged["children"].push_back(c);
        } else if (isComponentKey(k) && merged.contains(k) && merged[k].is_object() && kv.value().is_object()) {
            // Widget blocks merge one level deep: a template's Image with "sprite" and "color",
            // used with only a new "color", keeps its sprite. A nested object inside the block is
            // replaced whole.
            for (auto p = kv.value().begin(); p != kv.value().end(); ++p) merged[k][p.key()] = p.value();
        } else {
            // Replaced keys keep the template's position and new ones go to the end, which decides
            // the order in which widgets are attached.
            merged[k] = kv.value();
        }
    }
    return merged;
}

void LayoutLibrary::applyObjectProperty(GameObject& o, const std::string& key, const json& v, BuildContext& ctx) {
    auto& rt = o.rect();
    auto vec = [&](const json& j) -> Vec2 {
        // One number stands for both axes, so "scale": 2 means (2, 2).
        if (j.is_number()) return {j.get<float>(), j.get<float>()};
        if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
            ctx.fail("'" + key + "': expected [x, y], got " + j.dump());
        return {j[0].get<float>(), j[1].get<float>()};
    };
    if (key == "active") {
        if (!v.is_boolean()) ctx.fail("'active': expected true or false, got " + v.dump());
        o._activeSelf = v.get<bool>();
    } else if (key == "anchor") {
        if (v.is_string()) {
            if (!anchorPreset(v.get<std::string>(), rt.anchorMin, rt.anchorMax))
                ctx.fail("'anchor': unknown preset " + v.dump() +
                         " (center, top, bottom, left, right, topLeft, topRight, bottomLeft, bottomRight, stretch, "
                         "stretchTop, stretchMiddle, stretchBottom, stretchLeft, stretchCenter, stretchRight)");
        } else if (v.is_array() && v.size() == 4 && std::all_of(v.begin(), v.end(), [](auto& x) { return x.is_number(); })) {
            rt.anchorMin = {v[0].get<float>(), v[1].get<float>()};
            rt.anchorMax = {v[2].get<float>(), v[3].get<float>()};
        } else if (v.is_array() && v.size() == 2) {
            // Two numbers put both anchors on one point, so neither axis stretches.
            rt.anchorMin = rt.anchorMax = vec(v);
        } else {
            ctx.fail("'anchor': expected a preset name, [x, y] or [minX, minY, maxX, maxY], got " + v.dump());
        }
    } else if (key == "anchorMin") {
        rt.anchorMin = vec(v);
    } else if (key == "anchorMax") {
        rt.anchorMax = vec(v);
    } else if (key == "pivot") {
        rt.pivot = vec(v);
    } else if (key == "pos") {
        rt.anchoredPosition = vec(v);
    } else if (key == "size") {
        rt.sizeDelta = vec(v);
    } else if (key == "scale") {
        rt.scale = vec(v);
    } else if (key == "rotation") {
        if (!v.is_number()) ctx.fail("'rotation': expected degrees, got " + v.dump());
        rt.rotation = v.get<float>();
    } else if (key == "insets") {
        float e[4];
        // A single number applies to all four edges.
        if (v.is_number()) std::fill(e, e + 4, v.get<float>());
        else if (v.is_array() && v.size() == 4 && std::all_of(v.begin(), v.end(), [](auto& x) { return x.is_number(); }))
            for (size_t i = 0; i < 4; ++i) e[i] = v[i].get<float>();
        else
            ctx.fail("'insets': expected [left, top, right, bottom] or one number, got " + v.dump());
        rt.setInsets(e[0], e[1], e[2], e[3]);
    } else {
        ctx.fail("unknown property '" + key +
                 "' (object properties: name, use, active, anchor, anchorMin, anchorMax, pivot, pos, size, insets, "
                 "scale, rotation, children; widgets start with a capital letter)");
    }
}

// Returns a detached tree owned by the caller, so a failure at any depth frees what was built so
// far. The expanded copy n dies on return, before deferred lookups run, so their callbacks must
// not keep references into it.
std::unique_ptr<GameObject> LayoutLibrary::buildObject(const json& node, BuildContext& ctx, int depth) {
    // Also stops a template that contains itself as a child: expand() starts from depth 0 for each
    // object and cannot notice that case.
    if (depth > 64) ctx.fail("objects nest too deeply");
    if (!node.is_object()) ctx.fail("an object description must be a JSON object, got " + node.dump());
    json n = expand(node, ctx, 0);
    // Checked after expansion, so the name may come from the template. Up to the path change
    // below, errors are reported against the parent.
    if (!n.contains("name") || !n["name"].is_string() || n["name"].get<std::string>().empty())
        ctx.fail("every object needs a \"name\" (a non-empty string)" +
                 (n.contains("name") ? std::string(", got ") + n["name"].dump() : std::string()));
    std::string name = n["name"].get<std::string>();
    // The slash separates names in object paths.
    if (name.find('/') != std::string::npos) ctx.fail("object names cannot contain '/': \"" + name + "\"");
    std::string saved = ctx.path;
    ctx.path = saved.empty() ? name : saved + "/" + name;
    auto obj = _world.makeObject(name);

    // Transform keys in a fixed order: what insets and the default size
    // depend on comes first.
    static const char* order[] = {"anchor", "anchorMin", "anchorMax", "pivot", "size", "pos", "insets", "scale", "rotation", "active"};
    // The key order in the file has no influence here. "anchor" precedes "anchorMin", so a preset
    // can be adjusted: "stretch" with "anchorMin": [0, 0.5] covers the lower half.
    for (const char* k : order)
        if (n.contains(k)) applyObjectProperty(*obj, k, n[k], ctx);
    if (!n.contains("size") && !n.contains("insets")) {
        // Stretched axes default to the parent's size, fixed ones to 100.
        auto& rt = obj->rect();
        // With "stretchTop", x runs from 0 to 1 and the width offset becomes 0, while y is 0 at
        // both ends and the height keeps its default.
        if (rt.anchorMin.x != rt.anchorMax.x) rt.sizeDelta.x = 0;
        if (rt.anchorMin.y != rt.anchorMax.y) rt.sizeDelta.y = 0;
    }
    // Widgets are attached in key order and before the children exist, so a factory that refers to
    // a child must use resolveLater().
    for (auto it = n.begin(); it != n.end(); ++it) {
        const std::string& k = it.key();
        if (k == "name" || k == "children" || std::find(std::begin(order), std::end(order), k) != std::end(order)) continue;
        if (!isComponentKey(k)) {
            applyObjectProperty(*obj, k, it.value(), ctx);  // reports the unknown key
            continue;
        }
        const ComponentRegistry::Factory* f = ComponentRegistry::find(k);
        if (!f) ctx.fail("unknown widget type '" + k + "' (known: " + knownWidgets() + ")");
        const json& block = it.value();
        Props props(block, ctx, k);
        // A LayoutError already names its place and passes unchanged. It is itself a
        // std::exception, so its handler has to come first; other exceptions gain the file, object
        // path and widget key.
        try {
            (*f)(*obj, props, ctx);
        } catch (const LayoutError&) {
            throw;
        } catch (const std::exception& e) {
            ctx.fail(k + ": " + e.what());
        }
        // Must follow the factory, since only then is it known which properties were read.
        props.finish();
    }
    if (n.contains("children")) {
        const json& ch = n["children"];
        if (!ch.is_array()) ctx.fail("'children' must be an array of object descriptions");
        // The current child count as index appends each child, keeping the order of the array.
        for (auto& c : ch) obj->adopt(buildObject(c, ctx, depth + 1), obj->childCount());
    }
    // Restores the parent's path, so the next sibling of "Menu/Play" becomes "Menu/Quit" and not
    // "Menu/Play/Quit".
    ctx.path = saved;
    return obj;
}

} // namespace engine
