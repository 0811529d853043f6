/*
 * Puts arrows on screen objects and animates them with tasks that run on the arrows themselves.
 * Create places an arrow, keeps a Ref to it in _arrows and starts Fade, which hands over to Pulse
 * once the arrow is full size. Clear replaces whichever task is running with a fade out, and that
 * fade takes the arrow off the list and destroys it.
 */
#include "tutorial/TutorialArrowMgr.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/ui/Image.h"
#include "engine/tasks/Task.h"
#include "engine/tasks/TaskRunner.h"
#include "engine/time/Time.h"

namespace {

// A corner of a rectangle in its local space (y grows down):
// 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right.
engine::Vec2 corner(const engine::Rect& r, int i) {
    switch (i) {
    case 0: return {r.x, r.y + r.h};
    case 1: return {r.x, r.y};
    case 2: return {r.x + r.w, r.y};
    default: return {r.x + r.w, r.y + r.h};
    }
}

// Accepts null because an arrow may vanish while its task waits for the next frame.
void setScale(engine::GameObject* o, float s) {
    if (o) o->rect().scale = {s, s};
}

} // namespace

TutorialArrowMgr::TutorialArrowMgr()
    : _diectionMap{{"left", {0, {0.0f, 0.5f}, {2, 3}}},
                   {"right", {1, {1.0f, 0.5f}, {0, 1}}},
                   {"up", {2, {0.5f, 0.0f}, {0, 3}}},
                   {"down", {3, {0.5f, 1.0f}, {1, 2}}}} {}

engine::GameObject* TutorialArrowMgr::Create(const std::string& direction, engine::GameObject& parent) {
    auto it = _diectionMap.find(direction);
    if (it == _diectionMap.end()) return nullptr;
    const DirectionInfo& info = it->second;
    engine::GameObject* arrow = parent.createChild("Arrow_" + parent.name());
    auto& image = arrow->addComponent<engine::Image>();
    // An index with no sprite leaves the picture unset; the arrow is made all the same.
    if (info.spriteIdx >= 0 && static_cast<size_t>(info.spriteIdx) < Sprites.size())
        image.setSpritePath(Sprites[static_cast<size_t>(info.spriteIdx)]);
    image.setPreserveAspect(true);
    // Lets presses through the arrow to what lies under it.
    image.setRaycastTarget(false);
    arrow->setActive(true);
    engine::RectTransform& rt = arrow->rect();
    // Anchors at one and three quarters with no extra size make the arrow half as wide and half as
    // high as its parent.
    rt.anchorMin = {0.25f, 0.25f};
    rt.anchorMax = {0.75f, 0.75f};
    rt.sizeDelta = {0, 0};
    rt.pivot = info.pivot;
    // The pivot on the middle of the edge, in the parent's local space.
    const engine::Rect& pr = parent.rect().rect();
    // For "left" on a parent at (-100, -50), 200 by 100, the edge's middle is (100, 0). The pivot
    // would rest at (-50, 0) by the anchors alone, so the arrow is moved by (150, 0).
    const engine::Vec2 target = (corner(pr, info.pos.first) + corner(pr, info.pos.second)) * 0.5f;
    const engine::Vec2 amin{pr.x + pr.w * 0.25f, pr.y + pr.h * 0.25f};
    const engine::Vec2 span{pr.w * 0.5f, pr.h * 0.5f};
    const engine::Vec2 ref{amin.x + span.x * info.pivot.x, amin.y + span.y * info.pivot.y};
    rt.anchoredPosition = target - ref;
    // Starts at nothing, so it cannot show at full size before the fade runs.
    rt.scale = {0, 0};
    engine::Ref<engine::GameObject> ref_(arrow);
    _arrows.push_back(ref_);
    arrow->tasks().start(Fade(ref_, true), "TutorialArrowMgr.Fade");
    return arrow;
}

void TutorialArrowMgr::Clear() {
    for (auto& a : _arrows)
        if (engine::GameObject* o = a.get()) {
            // Must come first, or the old fade or pulse would go on setting the scale against the
            // new one. Fade waits at least one frame before it changes _arrows, so this loop is
            // not disturbed.
            o->tasks().stopAll();
            o->tasks().start(Fade(a, false), "TutorialArrowMgr.Fade");
        }
}

std::vector<engine::GameObject*> TutorialArrowMgr::Arrows() const {
    std::vector<engine::GameObject*> out;
    for (auto& a : _arrows)
        if (engine::GameObject* o = a.get(); o && !o->destroyed()) out.push_back(o);
    return out;
}

engine::Task TutorialArrowMgr::Fade(engine::Ref<engine::GameObject> arrow, bool in) {
    double t = 0;
    for (;;) {
        // Capped at 1, so a long frame still ends exactly at full size or at zero.
        float f = static_cast<float>(t / FADE_TIME);
        if (f > 1) f = 1;
        setScale(arrow.get(), in ? f : 1 - f);
        if (f >= 1) break;
        co_await engine::nextFrame();
        t += engine::Time::deltaTime;
    }
    engine::GameObject* o = arrow.get();
    if (!o) co_return;
    if (in) {
        o->tasks().start(Pulse(arrow), "TutorialArrowMgr.Pulse");
        co_return;
    }
    // Drops the entry before the object is destroyed, along with entries whose arrows are already
    // gone.
    std::erase_if(_arrows, [o](const engine::Ref<engine::GameObject>& a) { return !a || a.get() == o; });
    o->world().destroy(o);
}

// Runs without an end of its own; Clear stops it through the arrow's tasks.
engine::Task TutorialArrowMgr::Pulse(engine::Ref<engine::GameObject> arrow) {
    double t = 0;
    for (;;) {
        // Up from 1 to 1.1 in one period, back down in the next.
        const double phase = t / PULSE_TIME;
        // The remainder after whole up-and-down pairs, from 0 up to 2. At 1.5 s it is 1.5, which
        // folds back to 0.5 and gives a scale of 1.05.
        const double within = phase - 2.0 * static_cast<double>(static_cast<long long>(phase / 2.0));
        const float f = static_cast<float>(within <= 1.0 ? within : 2.0 - within);
        setScale(arrow.get(), 1.0f + 0.1f * f);
        co_await engine::nextFrame();
        t += engine::Time::deltaTime;
    }
}
