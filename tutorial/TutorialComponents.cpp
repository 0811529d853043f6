/*
 * Registers one builder for each tutorial component under its class name. A builder adds the
 * component to the object being built, and the arrow manager's also reads its sprite list.
 */
#include "tutorial/TutorialComponents.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/layout/ComponentRegistry.h"
#include "engine/scene/layout/Props.h"
#include "tutorial/DismissTutorialButton.h"
#include "tutorial/TutorialArrowMgr.h"
#include "tutorial/TutorialHand.h"

void RegisterTutorialComponents() {
    // Later calls return at once, so each name is registered a single time.
    static bool done = false;
    if (done) return;
    done = true;
    using engine::BuildContext;
    using engine::GameObject;
    using engine::Props;
    engine::ComponentRegistry::add("TutorialArrowMgr", [](GameObject& o, Props& p, BuildContext&) {
        auto& m = o.addComponent<TutorialArrowMgr>();
        if (const auto* sprites = p.raw("sprites")) {
            if (!sprites->is_array()) p.fail("sprites", "expected a list of sprite paths");
            // The order in the layout matters: Create picks sprites by position, 0 for left, 1 for
            // right, 2 for up and 3 for down.
            for (const auto& s : *sprites) {
                if (!s.is_string()) p.fail("sprites", "expected a list of sprite paths");
                m.Sprites.push_back(s.get<std::string>());
            }
        }
    });
    engine::ComponentRegistry::add("TutorialHand", [](GameObject& o, Props&, BuildContext&) { o.addComponent<TutorialHand>(); });
    engine::ComponentRegistry::add("DismissTutorialButton",
                                   [](GameObject& o, Props&, BuildContext&) { o.addComponent<DismissTutorialButton>(); });
}
