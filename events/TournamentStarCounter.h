#pragma once
// TournamentStarCounter — the puzzle header's star counter on a tournament
// board: the points earned on the board ("Counter/Text"), and stars that fly
// to it (one per point) or away from it.
//
//   counter->Initialize(eventData.GetHighScore(), eventData.GetLBKeys());
//   counter->CreateStar(flyingLayer, wordMidpoint, true);   // lands: +1

#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Math.h"

namespace engine {
class World;
}

class TournamentStarCounter : public engine::Component {
public:
    static constexpr const char* PATH = "Puzzle/ImageSafeScreen/PanelPlayArea/Header/Header_Middle/Panel/Tournament";

    static TournamentStarCounter* Find(const engine::World& world);

    void Initialize(int numStars, std::vector<std::string> keys);
    void UpdateCount(int delta);
    int GetCount() const { return count; }
    const std::vector<std::string>& GetLBKeys() const { return lbKeys; }
    // A star under `parent` (a layer placed in window pixels, as the flying
    // coins' is), sized to the counter's "Star" picture. increment: from
    // `windowPos` to the counter, which then rises by 1; otherwise from the
    // counter to `windowPos`, the counter falling by 1 as it leaves.
    void CreateStar(engine::GameObject* parent, engine::Vec2 windowPos, bool increment);
    int StarsInFlight() const { return _inFlight; }

    std::string starTemplate = "TournamentStar";
    int count = 0;
    std::vector<std::string> lbKeys;

    const char* typeName() const override { return "TournamentStarCounter"; }

private:
    void ShowCount();
    int _inFlight = 0;
};
