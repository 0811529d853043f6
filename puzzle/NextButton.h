#pragma once
// NextButton — the results screen's way on: the next campaign level, or the
// daily puzzle when a daily was left unfinished. Its label (the child
// "NextButtonTextLayout/LevelText") says which: "Level 12", "Random Level"
// or "Daily Puzzle". Needs an engine::Button on the same object.

#include <string>

#include "ui/PopupButton.h"

class NextButton : public PopupButton {
public:
    void onClicked() override;
    void OnLoadResults(const std::string& puzzleType);
    // The label the button shows for the canvas's current "PuzzleComplete".
    static std::string LabelFor(bool puzzleComplete);

    const char* typeName() const override { return "NextButton"; }

protected:
    void awake() override;
    void onDestroy() override;

private:
    void setLabel(const std::string& text);
    bool puzzleComplete() const;
    bool _subscribed = false;
};
