/*
 * Rebuilds the countdown text on every update, but sets it on the Text component only when the
 * string has changed.
 */
#include "events/EventCountdown.h"

#include <cstdio>

#include "engine/scene/GameObject.h"
#include "engine/scene/ui/Text.h"
#include "events/EventsServices.h"

std::string EventCountdown::Format(int64_t left) {
    if (left <= 0) return "Finished";
    // Rounds up to whole seconds so that "Finished" appears only at zero: 1 ms and 1000 ms both
    // show 0:00:01, 1001 ms shows 0:00:02.
    const int64_t s = (left + 999) / 1000;
    char buf[48];
    if (s >= 86400) std::snprintf(buf, sizeof buf, "%lldd %lldh", static_cast<long long>(s / 86400), static_cast<long long>(s % 86400 / 3600));
    else std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600), static_cast<long long>(s % 3600 / 60), static_cast<long long>(s % 60));
    return buf;
}

void EventCountdown::SetEndTime(int64_t unixMillis) {
    _end = unixMillis;
    update();
}

void EventCountdown::update() {
    const std::string text = Format(_end - EventsServices::Now());
    if (text == _shown) return;
    _shown = text;
    engine::Text* t = gameObject().getComponent<engine::Text>();
    // Falls back to a child named "Text" when this object has no Text of its own.
    if (!t)
        if (engine::GameObject* c = gameObject().find("Text")) t = c->getComponent<engine::Text>();
    if (t) t->setText(text);
}
