#pragma once
// Links a game component's field to another object of the same layout: the
// path under `key` (relative to the object) is resolved once the tree is
// built, and the object's component T (or the object itself for
// GameObject) is handed to `set`. An absent key is allowed unless `required`.
//
//   ui::link<engine::Text>(p, ctx, o, "Toast", "title", true, [&t](engine::Text& x) { t._title = &x; });

#include <string>
#include <type_traits>

#include "engine/scene/GameObject.h"
#include "engine/scene/layout/ComponentRegistry.h"
#include "engine/scene/layout/Props.h"

namespace ui {

template <class T, class Set>
inline void link(engine::Props& p, engine::BuildContext& ctx, engine::GameObject& o, const char* what, const char* key, bool required, Set set) {
    std::string path = p.string(key, "");
    if (path.empty()) {
        if (required) p.fail(key, std::string("the path of the ") + key + " object is needed");
        return;
    }
    std::string name = std::string(what) + "." + key;
    ctx.resolveLater(o, path, name, [set, &ctx, name](engine::GameObject& target) {
        if constexpr (std::is_same_v<T, engine::GameObject>) {
            set(target);
        } else {
            T* c = target.getComponent<T>();
            if (!c) ctx.fail(name + ": '" + target.name() + "' does not have the component needed");
            set(*c);
        }
    });
}

} // namespace ui
