#pragma once
// DailyButton — the title screen's way into the daily puzzle: starts the day's
// puzzle while it can be played, otherwise shows its results. Its child
// "Badge" shows while today's puzzle waits (looked at every frame, so it
// appears at midnight). Needs an engine::Button.

#include "account/AccountWatcher.h"
#include "engine/scene/Component.h"

class DailyButton : public engine::Component {
public:
    void onClicked();
    void RefreshBadge();
    // "progression.dailyTimestamp": the start of the last daily solved.
    long long dailyTS = 0;
    const char* typeName() const override { return "DailyButton"; }

protected:
    void awake() override;
    void onEnable() override { RefreshBadge(); }
    void update() override { RefreshBadge(); }
    void onDestroy() override;

private:
    bool _subscribed = false;
    Pellix::AccountWatcher _watcher;
    bool _watching = false;
};
