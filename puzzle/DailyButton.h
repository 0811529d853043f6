#pragma once
// DailyButton — the title screen's way into the daily puzzle: starts the day's
// puzzle while it can be played, otherwise shows its results. Its child
// "Badge" shows while today's puzzle waits. Needs an engine::Button.

#include "engine/scene/Component.h"

class DailyButton : public engine::Component {
public:
    void onClicked();
    void RefreshBadge();
    const char* typeName() const override { return "DailyButton"; }

protected:
    void awake() override;
    void onEnable() override { RefreshBadge(); }
    void onDestroy() override;

private:
    bool _subscribed = false;
};
