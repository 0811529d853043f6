/*
 * Runs queued messages one at a time through a single reusable toast view. ShowToast only appends
 * to the queue; advance, driven by update, takes the front entry when no toast is active and steps
 * it through SLIDE_IN, IDLE and SLIDE_OUT. _timer counts the time within the current phase, and
 * reset clears the active flag so that the next update can take another entry.
 */
#include "ui/ToastMgr.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/time/Time.h"
#include "ui/PopupManager.h"
#include "ui/Toast.h"

#include <algorithm>
#include <stdexcept>

void ToastMgr::start() {
    if (_toast) return;
    engine::GameObject* view = world().instantiate(toastTemplate, nullptr);
    auto* toast = view->getComponent<Toast>();
    if (!toast) {
        world().destroy(view);
        throw std::logic_error("toast template '" + toastTemplate + "' has no Toast on its root");
    }
    engine::Ref<ToastMgr> self(this);
    toast->tapped = [self] {
        if (ToastMgr* m = self.get()) m->DismissToast();
    };
    _toast = toast;
    PopupManager* pm = PopupManager::Find(world());
    toast->Initialize(pm ? pm->PopupCanvas() : nullptr);
    reset();
}

void ToastMgr::onDestroy() {
    if (auto* t = _toast.get(); t && !t->gameObject().destroyed()) world().destroy(&t->gameObject());
}

void ToastMgr::ShowToast(const std::string& body, const std::string& title) {
    if (auto* t = _toast.get()) t->PopToTop();
    _toasts.push_back({body, title});
}

void ToastMgr::DismissToast() {
    // Ignored while fading in or already leaving. Zeroing the timer matters: 7 s of idle time
    // carried over would be clamped to 1 s, and the toast would vanish without its fade.
    if (_toastActive && _state == State::IDLE) {
        _timer = 0;
        _state = State::SLIDE_OUT;
    }
}

void ToastMgr::reset() {
    _state = State::SLIDE_IN;
    _toastActive = false;
    _timer = 0;
    if (auto* t = _toast.get()) t->Reset();
}

void ToastMgr::update() { advance(static_cast<float>(engine::Time::deltaTime)); }

void ToastMgr::advance(float dt) {
    Toast* view = _toast.get();
    if (!view) return;
    if (!_toastActive) {
        if (_toasts.empty()) return;
        ToastInfo next = std::move(_toasts.front());
        _toasts.pop_front();
        _state = State::SLIDE_IN;
        _timer = 0;
        _toastActive = true;
        view->SetText(next.body, next.title);
        return;
    }
    _timer += dt;
    _timerDebug += dt;
    switch (_state) {
    case State::SLIDE_IN: {
        float t = std::min(_toastSlideInTime, _timer);
        // Clamping keeps the fraction at 1 or below: a 0.7 s frame gives t = 0.5 and
        // Transition(1), and the extra 0.2 s is dropped, not carried into IDLE.
        _timer = t;
        view->Transition(t / _toastSlideInTime);
        if (_timer >= _toastSlideInTime) {
            _timer = 0;
            _state = State::IDLE;
        }
        break;
    }
    case State::IDLE:
        if (_timer >= _toastIdleTime) {
            _timer = 0;
            _state = State::SLIDE_OUT;
        }
        break;
    case State::SLIDE_OUT: {
        float t = std::min(_toastSlideOutTime, _timer);
        _timer = t;
        // Faded out after half the leaving time; the rest is a pause before
        // the next toast.
        view->Transition(std::max(0.0f, (0.5f - t) * 2.0f));
        if (_timer >= _toastSlideOutTime) reset();
        break;
    }
    }
}
