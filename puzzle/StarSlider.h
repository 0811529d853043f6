#pragma once
// The daily puzzle's stars and the month's prizes.
//
// StarSlider — the slider in the daily puzzle's header: every gem collected
// on the board moves it on; three stars sit along it at fixed fractions of
// the board's words and turn on as the slider reaches them. Children:
// "Counter/Text" (gems collected), "Fill Area/Star1".."Star3" (the stars,
// each a SliderStar with its child "Text" showing the words it needs) and an
// engine::Slider on the object itself.
//
// DailyPrizeBar — the month's prize bar on the daily results: the month's
// stars ("progression.stars") fill it, and six chests (DailyPrize, the
// descendants "Prize1".."Prize6") open at 5, 15, 25, 35, 45 and 55 stars. The stars
// finished on the board fly over from the slider one by one on the results.

#include <array>
#include <string>
#include <vector>

#include "content/Gift.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class Slider;
class Text;
class World;
} // namespace engine

class StarSlider;

class SliderStar : public engine::Component {
public:
    static constexpr float ANIMATION_SECONDS = 0.35f;
    StarSlider* _starSlider = nullptr;
    int idx = 0;
    float percent = 0;  // the fraction of the board's words that earns the star
    int marker = 0;
    float sliderTarget = 0;
    float delta = 0;
    bool isOn = false;
    bool isAnimating = false;
    bool collected = false;  // sent to the prize bar: it stays off

    // "Fill" (on at once), "Reset" (off), "Activate" (turns on), "Move" (flies to the prize bar).
    void Play(const std::string& animation);
    void DoneAnimating();
    const std::string& Shown() const { return _shown; }
    const char* typeName() const override { return "SliderStar"; }

protected:
    void update() override;

private:
    void show(bool on, float scale);
    std::string _shown;
    float _time = 0;
};

class StarSlider : public engine::Component {
public:
    static constexpr float MAX_FRACTION = 0.8f;  // the slider is full at this fraction of the words
    static constexpr const char* PATH = "Puzzle/ImageSafeScreen/PanelPlayArea/Header/Header_Middle/Panel/Slider";

    int _numCollected = 0;
    int _maxToCollect = 0;
    int _prevCollected = 0;
    float _elapsedTime = 0;
    int _waitingOnStar = 0;
    bool _showResults = false;
    std::vector<float> _deltas;
    std::vector<SliderStar*> stars;

    // The slider of the puzzle screen, or nullptr.
    static StarSlider* Find(const engine::World& world);

    void Initialize(int numCollected, int numWords);
    void IncrementCount();
    void SetWaitingOnStar(bool isWaiting);
    int FinishedStars() const;
    bool HasStarsToCollect() const;
    // Sends the first star that is on to the prize bar.
    SliderStar* MoveStar();
    void TriggerResults();
    SliderStar* GetStar(int idx) const;
    int GetNumCollected() const { return _numCollected; }
    int GetMaxToCollect() const { return _maxToCollect; }
    void AddDelta(float value) { _deltas.push_back(value); }
    float Value() const;

    const char* typeName() const override { return "StarSlider"; }

protected:
    void start() override;
    void update() override;

private:
    void findParts();
    void setValue(float v);
    void showCounter();
    engine::Ref<engine::Slider> _slider;
    engine::Ref<engine::Text> _counterText;
};

class DailyPrize : public engine::Component {
public:
    static constexpr std::array<int, 6> STAR_REQ = {5, 15, 25, 35, 45, 55};
    int _idx = 0;
    Gift gift;

    void Init(int idx, int numStars, const Gift& prize);
    bool ShouldOpen(int stars);
    bool IsAnimating() const { return _animating; }
    void DoneAnimating();
    bool IsOpen() const { return _open; }
    const char* typeName() const override { return "DailyPrize"; }

protected:
    void update() override;

private:
    void show();
    bool _open = false;
    bool _animating = false;
    float _time = 0;
};

class DailyPrizeBar : public engine::Component {
public:
    static constexpr float MIN_PCT = 0.02f, MAX_PCT = 0.98f;
    static constexpr int MAX_STARS = 55, NUM_PRIZES = 6;
    static constexpr float FILL_PER_SECOND = 0.016f;
    // How long a star takes from the slider to the bar.
    static constexpr float STAR_FLIGHT_SECONDS = 0.5f;

    int numStars = 0;
    int numToHandle = 0;
    float sliderVal = MIN_PCT;
    float targetVal = MIN_PCT;
    std::vector<DailyPrize*> prizes;

    static float FillFor(int stars);
    // The results state begins: the bar is rebuilt from the month's stars and
    // the board's finished stars start to fly over.
    void Begin();
    void AddStar();
    bool Done() const { return _begun && !_flying && numToHandle <= 0 && sliderVal >= targetVal; }

    const char* typeName() const override { return "DailyPrizeBar"; }

protected:
    void update() override;

private:
    void showFill();
    bool _begun = false;
    bool _flying = false;
    bool _gaveBonus = false;
    float _flightTime = 0;
    int _shownStars = 0;
    std::string _month;
};
