#pragma once
// PlayButton — plays the campaign's current level (title screen and results
// screen). Needs an engine::Button on the same object.

#include "engine/scene/Component.h"

class PlayButton : public engine::Component {
public:
    bool onResultsScreen = true;  // set per button object

    void onClicked();
    const char* typeName() const override { return "PlayButton"; }

protected:
    void awake() override;
};
