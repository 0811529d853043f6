#pragma once
// Puzzle_Header — the header above the board shows the campaign level text,
// the daily header or the tournament star counter, by puzzle type:
//   "Header_Middle/Panel/Text"        campaign, no live event
//   "Header_Middle/Panel/Slider"      daily, no live event
//   "Header_Middle/Panel/Tournament"  a live event for the puzzle type

#include <string>

#include "engine/scene/Component.h"

class Puzzle_Header : public engine::Component {
public:
    void ChooseHeader(const std::string& puzzleType);
    const char* typeName() const override { return "Puzzle_Header"; }

protected:
    void awake() override;
    void onDestroy() override;

private:
    bool _subscribed = false;
};
