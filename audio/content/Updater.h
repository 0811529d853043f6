#pragma once
// The audio root's per-frame step: the first frame applies the player's and
// the developer's settings, every frame steps the players, the events and the mix.

namespace Audio {

class Main;

class Updater {
public:
    explicit Updater(Main& main) : _main(&main) {}
    void Update(float dt);
    bool FirstUpdateFired() const { return _firstUpdateFired; }

private:
    Main* _main;
    bool _firstUpdateFired = false;
};

} // namespace Audio
