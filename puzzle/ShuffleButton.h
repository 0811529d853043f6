#pragma once
// ShuffleButton — rearranges the letters on the wheel at no cost. Each
// letter that changes slot moves to its new slot's anchor along a curve in
// 0.33 seconds; at least one letter always moves.

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Math.h"

class InterfaceMgr;

class ShuffleButton : public engine::Component {
public:
    static constexpr float SHUFFLE_SECONDS = 0.33f;

    void onClicked();
    // Returns how many letters moved (at least one when there are two or more).
    int ShuffleLetterCircle();

    const char* typeName() const override { return "ShuffleButton"; }

protected:
    void awake() override;

private:
    InterfaceMgr* interfaceMgr() const;
    engine::GameObject* letterCircle() const;
};
