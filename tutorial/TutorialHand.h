#pragma once
// TutorialHand — the hand that shows how to swipe a word: it fades in on the
// word's first letter on the wheel, slides from letter to letter along a
// dashed path, fades out, and starts over. It hides while the player is
// spelling and starts again from the first letter once the wheel is clear.
// A component of "Tutorial/SwipeAnimation", with the children "Hand" (the
// picture) and "Path" (where the dashes are drawn).
//
// One loop of an n-letter word takes FADE_TIME + (n - 1) × MOVE_TIME +
// FADE_TIME seconds of game time.

#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Math.h"
#include "engine/scene/Ref.h"
#include "engine/tasks/TaskRunner.h"

class InterfaceMgr;
namespace engine {
class GameObject;
class Task;
}

class TutorialHand : public engine::Component {
public:
    static constexpr float FADE_TIME = 0.5f;
    static constexpr float MOVE_TIME = 1.0f;
    static constexpr float PATH_SEGMENTS = 9;
    // Width of a dash (canvas units).
    static constexpr float DASH_WIDTH = 16;

    // Starts tracing `guess` on the wheel ("Interface").
    void Enable(const std::string& guess);
    // Stops, if running, and forgets the word.
    void Disable();
    // Stops every animation and hides the hand and the path.
    void Reset();

    // ---- state (tests) ----
    bool HasPoints() const { return _points.has_value(); }
    // The letters' positions in word order (window pixels).
    const std::vector<engine::Vec2>& Points() const;
    int Step() const { return _step; }
    bool Paused() const { return paused; }
    // The dashes: two points each, in the path's local space.
    const std::vector<engine::Vec2>& PathPoints() const { return _pathPoints; }

    bool paused = false;

    const char* typeName() const override { return "TutorialHand"; }

protected:
    void awake() override;
    void update() override;

private:
    engine::Task Animate();
    void StartAnimation();
    void ShowPath(bool on);
    void DrawPath();
    void SetHand(engine::Vec2 worldPos, float alpha, float scale);

    std::optional<std::vector<engine::Vec2>> _points;
    std::vector<engine::Vec2> _pathPoints;
    int _step = 0;
    engine::TaskHandle _routine;
    engine::Ref<InterfaceMgr> _interfaceMgr;
    engine::Ref<engine::GameObject> _hand, _path;
    engine::Vec2 _letterScale{1, 1};
};
