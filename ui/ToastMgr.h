#pragma once
// ToastMgr — short messages at the top of the screen, one at a time, in the
// order they were asked for. A component of the scene object "ToastMgr"
// (under "PopupsCanvas"); it makes the one toast view from its template when
// it starts.
//
//   toastMgr->ShowToast("NOTE pays 10 gold", "Bonus word!");
//
// Each toast fades in for 0.5 s, stays for 15 s (unless tapped or
// dismissed), then leaves: it is faded out after 0.5 s and the next one
// starts once its full second of leaving has passed.

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

#include <deque>
#include <string>

class Toast;

class ToastMgr : public engine::Component {
public:
    enum class State { SLIDE_IN = 0, IDLE = 1, SLIDE_OUT = 2 };
    struct ToastInfo {
        std::string body;
        std::string title;
    };

    // The template of the toast view (set on the scene object).
    std::string toastTemplate = "Toast";

    void ShowToast(const std::string& body, const std::string& title = "");
    // Starts the leaving of a toast that is fully shown; otherwise nothing.
    void DismissToast();
    bool IsToastActive() const { return _toastActive; }
    void SetState(State state) { _state = state; }

    // For tests and diagnostics.
    State GetState() const { return _state; }
    size_t QueuedCount() const { return _toasts.size(); }
    Toast* View() const { return _toast.get(); }

    const char* typeName() const override { return "ToastMgr"; }

protected:
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    void reset();
    void advance(float dt);

    engine::Ref<Toast> _toast;
    std::deque<ToastInfo> _toasts;
    float _toastSlideInTime = 0.5f;
    float _toastIdleTime = 15.0f;
    float _toastSlideOutTime = 1.0f;
    float _timer = 0;
    float _timerDebug = 0;  // kept for diagnostics, never read
    State _state = State::SLIDE_IN;
    bool _toastActive = false;
};
