#pragma once
// TwoStateToggle — a switch whose "off" picture is its target picture: the
// picture is shown exactly while the switch is off. Needs an engine::Toggle on
// the same object.

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class GameObject;
class Toggle;
} // namespace engine

class TwoStateToggle : public engine::Component {
public:
    engine::Ref<engine::Toggle> m_Toggle;
    // The "off" picture.
    engine::Ref<engine::GameObject> offGraphic;

    void Refresh();

    const char* typeName() const override { return "TwoStateToggle"; }

protected:
    void awake() override;
    void start() override;
    // Follows the switch also when its state was set without notification.
    void update() override;
    void onDestroy() override;

private:
    void bind();
    int _listener = 0;
    engine::Ref<engine::Toggle> _bound;
    int _shown = -1;  // the state the picture shows (-1: not yet)
};
