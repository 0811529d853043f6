/*
 * Registers a factory that puts the notification switch on a layout object and connects it to the
 * Toggle found on that same object.
 */
#include "platform/PlatformComponents.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/layout/ComponentRegistry.h"
#include "engine/scene/ui/Toggle.h"
#include "platform/NotificationsToggle.h"

void RegisterPlatformComponents() {
    static bool done = false;
    // The flag makes repeated calls harmless to the registry: the factory is added once per
    // process.
    if (done) return;
    done = true;
    using engine::ComponentRegistry;
    ComponentRegistry::add("NotificationsToggle", [](engine::GameObject& o, engine::Props&, engine::BuildContext&) {
        o.addComponent<NotificationsToggle>().toggle = o.getComponent<engine::Toggle>();
    });
}
