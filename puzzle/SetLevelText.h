#pragma once
// SetLevelText — a level label: its own text at start-up is the format,
// filled with {0} = level number (1-based), {1} = the region's name and
// {2} = the level's number within its region; "Random Level" when showRandom
// is set and the campaign is exhausted. usePrevious shows the level just
// completed instead of the current one. followsPuzzle (the puzzle header)
// shows the level on the board: it changes when a puzzle loads, not when a
// victory moves the progression on under the solved board.

#include <string>

#include "account/AccountWatcher.h"
#include "engine/scene/Component.h"

class SetLevelText : public engine::Component {
public:
    bool usePrevious = false;
    bool showRandom = false;
    bool followsPuzzle = false;
    std::string formatString;

    void Refresh();
    // The text for a level and a format (also used by other labels).
    static std::string Format(const std::string& format, int level, bool usePrevious, bool showRandom);

    const char* typeName() const override { return "SetLevelText"; }

protected:
    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    void onLevelChanged(const Pellix::AccountModification<int>&) { Refresh(); }
    Pellix::AccountWatcher _watcher;
    bool _watching = false;
    bool _subscribed = false;
};

// SetBrainPower — shows "funds.brainpower" and follows its changes.
class SetBrainPower : public engine::Component {
public:
    void Refresh();
    const char* typeName() const override { return "SetBrainPower"; }

protected:
    void awake() override;
    void onDestroy() override;

private:
    void onChanged(const Pellix::AccountModification<int>&) { Refresh(); }
    Pellix::AccountWatcher _watcher;
    bool _watching = false;
};

// ProgressionReader — "Level " + the campaign's current level, every frame.
class ProgressionReader : public engine::Component {
public:
    const char* typeName() const override { return "ProgressionReader"; }

protected:
    void update() override;

private:
    int _shown = -1;  // the level on the label; the text is rebuilt only when it changes
};
