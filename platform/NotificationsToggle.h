#pragma once
// NotificationsToggle — the settings popup's notifications switch. Needs an
// engine::Toggle on its object. It shows NotificationsEnabled() when it
// starts; flipping it switches notifications in the app. Turning it on while
// the desktop has no notification service shows "Notifications Disabled"
// and turns it back off.

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class Toggle;
}

class NotificationsToggle : public engine::Component {
public:
    engine::Ref<engine::Toggle> toggle;

    void OnToggled(bool on);
    const char* typeName() const override { return "NotificationsToggle"; }

protected:
    void start() override;
    void onDestroy() override;

private:
    int _listener = 0;
};
