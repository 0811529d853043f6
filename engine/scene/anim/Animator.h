#pragma once
// Plays an AnimatorController on its object: parameters (bool, int, float,
// trigger) that game code sets, and per layer one current state whose tween
// tracks move, scale, fade, tint, rotate, resize or show/hide the object and
// its descendants. Once per frame (in the components' update) each layer
// takes the first transition whose conditions hold (transitions from any
// state first, then the current state's; "atEnd" transitions only once the
// state has finished), then advances its state.
//
// Callbacks let the logic follow the animation: a state entered, updated
// every frame (with its time), finished (reached its duration; every loop for
// looping states), or exited, and a named marker reached. A trigger stays set
// until a transition uses it.
//
// Setting a parameter the controller does not have, or with the wrong type,
// throws std::invalid_argument naming the object and the parameter.

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/anim/AnimatorController.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;

class Animator : public Component {
public:
    const std::shared_ptr<const AnimatorController>& controller() const { return _controller; }
    // Resets parameters to their defaults and every layer to its start state.
    void setController(std::shared_ptr<const AnimatorController> c);

    void setBool(std::string_view name, bool v);
    void setInt(std::string_view name, int v);
    void setFloat(std::string_view name, float v);
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    bool getBool(std::string_view name) const;
    int getInt(std::string_view name) const;
    float getFloat(std::string_view name) const;
    // Whether a trigger is set and not yet used.
    bool isTriggerSet(std::string_view name) const;
    bool hasParameter(std::string_view name) const;
    // For game code driving an animator that should have the parameter: set
    // (or read) it when it exists; otherwise report a scene warning and carry
    // on without it (false, or `fallback`).
    bool setTriggerOrWarn(std::string_view name);
    bool setBoolOrWarn(std::string_view name, bool v);
    bool setIntOrWarn(std::string_view name, int v);
    bool getBoolOrWarn(std::string_view name, bool fallback) const;

    // Jumps to a state now (exit and enter callbacks run).
    void play(std::string_view state, int layer = 0);
    // The current state's name ("" before the first update), and its time.
    const std::string& currentState(int layer = 0) const;
    bool isInState(std::string_view state, int layer = 0) const { return currentState(layer) == state; }
    double stateTime(int layer = 0) const;
    // Time as a fraction of the state's duration (1 for an empty state).
    double normalizedTime(int layer = 0) const;
    bool stateFinished(int layer = 0) const;

    float speed() const { return _speed; }
    void setSpeed(float s) { _speed = s; }
    // Scaled (default) or real time.
    void setUnscaledTime(bool on) { _unscaled = on; }

    // Callbacks by state name (any layer); each returns an id for
    // removeListener. Listeners may set parameters or play states.
    int onEnter(std::string_view state, std::function<void()> fn);
    int onExit(std::string_view state, std::function<void()> fn);
    int onFinished(std::string_view state, std::function<void()> fn);
    int onUpdate(std::string_view state, std::function<void(double stateTime)> fn);
    int onMarker(std::string_view marker, std::function<void()> fn);
    void removeListener(int id);

    // Runs one step of `dt` seconds (the update does this with the frame time).
    void advance(double dt);

    const char* typeName() const override { return "Animator"; }

protected:
    void update() override;

private:
    enum class Kind { Enter, Exit, Finished, Update, Marker };
    struct Listener {
        int id;
        Kind kind;
        std::string name;
        std::function<void()> fn;
        std::function<void(double)> fnTime;
    };
    struct TrackRun {
        Ref<GameObject> target;
        float start[4] = {0, 0, 0, 0};
        bool resolved = false;
    };
    struct LayerRun {
        int state = -1;
        double time = 0;
        bool finished = false;
        std::vector<TrackRun> tracks;
    };

    int param(std::string_view name, AnimatorController::ParamType want, bool anyNumber = false) const;
    bool conditionsHold(const AnimatorController::Transition& t, int layer) const;
    bool tryTransitions(int layer, bool ended);
    void enter(int layer, int state);
    void applyTracks(int layer);
    void fire(Kind kind, const std::string& name, double t = 0);
    int addListener(Kind k, std::string_view name, std::function<void()> fn, std::function<void(double)> ft);
    [[noreturn]] void paramError(std::string_view name, const char* what) const;
    bool hasOrWarn(std::string_view name) const;

    std::shared_ptr<const AnimatorController> _controller;
    std::vector<float> _values;
    std::vector<LayerRun> _layers;
    std::vector<std::unique_ptr<Listener>> _listeners;
    int _nextId = 0;
    int _firing = 0;
    float _speed = 1;
    bool _unscaled = false;
};

} // namespace engine
