/*
 * Runs the daily puzzle's star slider and the monthly prizes its stars open. During play, landing
 * gems raise a count, the slider glides after it and stars light as it passes them; once no gem is
 * awaited and no star is animating, a requested results screen is triggered. There DailyPrizeBar
 * takes lit stars from the slider one at a time, adds each to the month's total after its flight
 * and lets prizes open as the bar rises. The sequence ends in the GiveBonusGold trigger.
 */
#include "puzzle/StarSlider.h"

#include <algorithm>
#include <cmath>

#include "account/AccountManager.h"
#include "audio/EventParams.h"
#include "content/LevelMgr.h"
#include "content/Region.h"
#include "core/Value.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/anim/Animator.h"
#include "engine/scene/ui/Image.h"
#include "engine/scene/ui/Slider.h"
#include "engine/scene/ui/Text.h"
#include "engine/time/Clock.h"
#include "engine/time/Time.h"
#include "puzzle/CanvasFlow.h"
#include "puzzle/PlayerProgression.h"
#include "puzzle/PuzzleServices.h"
#include "ui/FlyingGold.h"

namespace {

void setCanvasTrigger(engine::World& w, const char* trigger) {
    if (CanvasFlow* flow = CanvasFlow::Find(w))
        if (engine::Animator* a = flow->CanvasAnimator()) a->setTrigger(trigger);
}

void setText(engine::GameObject* o, const std::string& s) {
    if (!o) return;
    if (auto* t = o->getComponent<engine::Text>()) t->setText(s);
}

Pellix::Audio::EventParams starParam(int idx) { return Pellix::Audio::EventParams().Set("star", idx); }

float dt() { return static_cast<float>(engine::Time::deltaTime); }

} // namespace

// ---- SliderStar ----

void SliderStar::show(bool on, float scale) {
    if (auto* im = getComponent<engine::Image>()) im->setColor(on ? engine::Color::white() : engine::Color{0.42f, 0.36f, 0.58f, 0.85f});
    gameObject().rect().scale = {scale, scale};
}

// Sets only the starting look and the clock. The caller must also set isAnimating where movement
// is wanted, since update does nothing without it and "Activate" would stay at 1.35.
void SliderStar::Play(const std::string& animation) {
    _shown = animation;
    _time = 0;
    if (animation == "Fill") show(true, 1);
    else if (animation == "Reset") show(false, 1);
    else if (animation == "Move") show(false, 1);
    else if (animation == "Activate") show(true, 1.35f);
}

void SliderStar::update() {
    if (!isAnimating) return;
    _time += dt();
    // Held at 1, so a long frame can't shrink the star below its normal size; halfway through, the
    // scale is 1.175.
    const float t = std::min(_time / ANIMATION_SECONDS, 1.0f);
    // A pop that settles back to its size.
    if (_shown == "Activate") gameObject().rect().scale = {1.35f - 0.35f * t, 1.35f - 0.35f * t};
    if (t >= 1) DoneAnimating();
}

void SliderStar::DoneAnimating() { isAnimating = false; }

// ---- StarSlider ----

StarSlider* StarSlider::Find(const engine::World& world) {
    engine::GameObject* o = world.find(PATH);
    return o ? o->getComponent<StarSlider>() : nullptr;
}

// Called from both start and Initialize, so it doesn't matter which runs first; parts already
// found are kept. Stars are looked up by number, which puts the list in marker order for the code
// that walks it.
void StarSlider::findParts() {
    if (!_slider) _slider = getComponent<engine::Slider>();
    if (!_counterText)
        if (engine::GameObject* t = gameObject().find("Counter/Text")) _counterText = t->getComponent<engine::Text>();
    if (!stars.empty()) return;
    for (int i = 1; i <= 3; ++i)
        if (engine::GameObject* s = gameObject().find("Fill Area/Star" + std::to_string(i)))
            if (auto* star = s->getComponent<SliderStar>()) {
                star->_starSlider = this;
                stars.push_back(star);
            }
}

void StarSlider::start() { findParts(); }

float StarSlider::Value() const {
    const engine::Slider* s = _slider.get();
    return s ? s->value() : 0.0f;
}

void StarSlider::setValue(float v) {
    if (engine::Slider* s = _slider.get()) s->setValue(v, false);
}

void StarSlider::showCounter() {
    if (engine::Text* t = _counterText.get()) t->setText(std::to_string(_numCollected));
}

void StarSlider::Initialize(int numCollected, int numWords) {
    findParts();
    _numCollected = _prevCollected = numCollected;
    // Rounded down to whole gems; this is the count at which the slider is full.
    _maxToCollect = static_cast<int>(std::floor(static_cast<float>(numWords) * MAX_FRACTION));
    _waitingOnStar = 0;
    _elapsedTime = 0;
    _showResults = false;
    // Slider values indexed by gems collected, starting with 0 for none. The loop hands AddDelta
    // one value per gem, evenly spaced between neighbouring stars: markers 2 and 4 with a maximum
    // of 4 give 0, 0.25, 0.5, 0.75, 1.
    _deltas = {0.0f};
    int prevMarker = 0;
    float prevTarget = 0;
    for (SliderStar* star : stars) {
        // Rounded down as well: 0.5 of 9 words puts the marker at 4.
        star->marker = static_cast<int>(std::floor(star->percent * static_cast<float>(numWords)));
        setText(star->gameObject().find("Text"), std::to_string(star->marker));
        // Stars reached in a saved game start lit, so update doesn't play their pop and sound
        // again.
        star->isOn = numCollected >= star->marker;
        star->isAnimating = false;
        star->collected = false;
        star->Play(star->isOn ? "Fill" : "Reset");
        // With nothing to collect the star goes to the far end instead of dividing by zero.
        star->sliderTarget = _maxToCollect > 0 ? static_cast<float>(star->marker) / static_cast<float>(_maxToCollect) : 1.0f;
        engine::RectTransform& r = star->gameObject().rect();
        // The star spans a quarter of the slider's width, centred on its target: 0.5 gives 0.375
        // to 0.625.
        r.anchorMin.x = star->sliderTarget - 0.125f;
        r.anchorMax.x = star->sliderTarget + 0.125f;
        const int steps = star->marker - prevMarker;
        // Two stars with the same marker give zero steps, so the loop and its division are
        // skipped.
        for (int i = 1; i <= steps; ++i)
            AddDelta(prevTarget + static_cast<float>(i) * (star->sliderTarget - prevTarget) / static_cast<float>(steps));
        prevMarker = star->marker;
        prevTarget = star->sliderTarget;
    }
    showCounter();
    // A count beyond the table shows a full slider.
    setValue(static_cast<size_t>(numCollected) < _deltas.size() ? _deltas[static_cast<size_t>(numCollected)] : 1.0f);
    if (PuzzleServices::Installed() && PuzzleServices::Get().progression) PuzzleServices::Progression().Daily.finishedStars = FinishedStars();
}

void StarSlider::update() {
    // The slider moves from the last settled count to the current one at 1.0 per second, so 0.25
    // to 0.5 takes a quarter of a second. If another gem lands meanwhile, only the end moves;
    // start and elapsed time stay, so the motion doesn't jump back.
    if (_prevCollected < _numCollected && static_cast<size_t>(_numCollected) < _deltas.size()) {
        const float from = _deltas[static_cast<size_t>(_prevCollected)];
        const float to = _deltas[static_cast<size_t>(_numCollected)];
        _elapsedTime += dt();
        const float v = std::clamp(from + _elapsedTime, from, to);
        setValue(v);
        if (v >= to) {
            _prevCollected = _numCollected;
            _elapsedTime = 0;
        }
    } else if (_prevCollected < _numCollected) {
        // Counts past the table have no value to glide to, so the slider goes straight to full.
        setValue(1.0f);
        _prevCollected = _numCollected;
    }
    // Stars react to the slider's value, not the gem count, so one lights when the bar visibly
    // reaches it. The tolerance absorbs float rounding, and collected keeps a star that has left
    // from lighting again.
    const float value = Value();
    for (SliderStar* star : stars)
        if (!star->isOn && !star->collected && value >= star->sliderTarget - 1e-5f) {
            star->isOn = true;
            star->isAnimating = true;
            star->Play("Activate");
            PuzzleServices::Sound(Audio::Event::ACTIVATE_STAR, starParam(star->idx));
        }
    // Waits for gems on their way and for star pops. The request is cleared before the trigger, so
    // it fires once.
    if (_showResults && _waitingOnStar == 0 && std::none_of(stars.begin(), stars.end(), [](SliderStar* s) { return s->isAnimating; })) {
        _showResults = false;
        setCanvasTrigger(world(), "ShowResults_Daily");
    }
}

void StarSlider::SetWaitingOnStar(bool isWaiting) {
    // Only true changes the count; IncrementCount takes it down again when a gem lands.
    if (isWaiting) _waitingOnStar += 1;
}

void StarSlider::IncrementCount() {
    _numCollected += 1;
    showCounter();
    // Held at zero for a gem that was never announced.
    _waitingOnStar = std::max(0, _waitingOnStar - 1);
    PuzzleServices::Sound(Audio::Event::GEM_LAND_AND_FILL);
    PuzzleServices::Progression().Daily.finishedStars = FinishedStars();
}

int StarSlider::FinishedStars() const {
    // Gems on their way count as collected: with 3 landed and 1 awaited, a star at marker 4 is
    // finished. The landing of an announced gem therefore leaves the result unchanged.
    return static_cast<int>(std::count_if(stars.begin(), stars.end(),
                                          [this](SliderStar* s) { return s->marker <= _numCollected + _waitingOnStar; }));
}

bool StarSlider::HasStarsToCollect() const {
    return std::any_of(stars.begin(), stars.end(), [](SliderStar* s) { return s->isOn; });
}

// Takes the first lit star and marks it collected, so repeated calls hand them out in order and
// then return null.
SliderStar* StarSlider::MoveStar() {
    for (size_t i = 0; i < stars.size(); ++i) {
        SliderStar* star = stars[i];
        if (!star->isOn) continue;
        star->isOn = false;
        star->collected = true;
        star->Play("Move");
        PuzzleServices::Sound(Audio::Event::GET_STAR, starParam(star->idx));
        // When the next star isn't lit, this was the last one to go and the interface can hide.
        if (!(i + 1 < stars.size() && stars[i + 1]->isOn)) setCanvasTrigger(world(), "HideUI");
        return star;
    }
    return nullptr;
}

void StarSlider::TriggerResults() {
    // An inactive object gets no updates, so a request left for update would wait forever; the
    // results are triggered directly.
    if (!gameObject().activeInHierarchy()) {
        setCanvasTrigger(world(), "ShowResults_Daily");
        return;
    }
    _showResults = true;
}

SliderStar* StarSlider::GetStar(int idx) const {
    return idx >= 0 && static_cast<size_t>(idx) < stars.size() ? stars[static_cast<size_t>(idx)] : nullptr;
}

// ---- DailyPrize ----

void DailyPrize::Init(int idx, int numStars, const Gift& prize) {
    _idx = idx;
    gift = prize;
    _animating = false;
    // Prizes the earlier stars had already reached start open, without animation or payment. The
    // index must lie within STAR_REQ.
    _open = numStars >= STAR_REQ[static_cast<size_t>(idx)];
    show();
    setText(gameObject().find("Amount"), "x" + std::to_string(gift.val));
}

void DailyPrize::show() {
    if (engine::GameObject* o = gameObject().find("Open")) o->setActive(_open);
    if (engine::GameObject* o = gameObject().find("Closed")) o->setActive(!_open);
    gameObject().rect().scale = {1, 1};
}

bool DailyPrize::ShouldOpen(int stars) {
    // Opens at exactly the required count and only once, so calling again with the same count
    // can't pay twice.
    if (_open || stars != STAR_REQ[static_cast<size_t>(_idx)]) return false;
    _animating = true;
    _open = true;
    _time = 0;
    show();
    // Other gifts are paid at once; gold waits for DoneAnimating so that it arrives with the
    // coins.
    if (gift.key != "gold") {
        // A negative start time means none is set, and the current clock then names the month in
        // the payment's label.
        const double start = PuzzleServices::Progression().Daily.StartTime();
        PuzzleServices::Account().IncrementValue("funds." + gift.key, gift.val, 0,
                                                 "dailyGift-" + DailyProgression::MonthYear(start < 0 ? engine::Clock::current().wallClock() : start));
    }
    return true;
}

void DailyPrize::update() {
    if (!_animating) return;
    _time += dt();
    const float t = std::min(_time / 0.5f, 1.0f);
    // Half a sine wave over 0.5 s: scale 1 at the start, 1.35 at 0.25 s and back to 1 at the end.
    const float s = 1.0f + 0.35f * std::sin(t * 3.14159265f);
    gameObject().rect().scale = {s, s};
    if (t >= 1) DoneAnimating();
}

void DailyPrize::DoneAnimating() {
    _animating = false;
    gameObject().rect().scale = {1, 1};
    if (gift.key != "gold") return;
    const double start = PuzzleServices::Progression().Daily.StartTime();
    const std::string month = DailyProgression::MonthYear(start < 0 ? engine::Clock::current().wallClock() : start);
    // The coins are only for show; the gold below is awarded even when there is no FlyingGold.
    if (FlyingGold* coins = FlyingGold::Find(world())) {
        const engine::Vec2 p = gameObject().rect().worldPosition();
        const engine::Vec2 size = gameObject().rect().size();
        coins->SpawnCoins(gift.val, FlyingGold::Vec3{p.x, p.y, 0}, engine::Vec2{size.x * 0.5f, size.y * 0.33f});
    }
    PuzzleServices::AwardGold(gift.val, "regionGift-" + month, true);
}

// ---- DailyPrizeBar ----

float DailyPrizeBar::FillFor(int stars) {
    // Zero stars give MIN_PCT, and MAX_STARS or more give MAX_PCT. With limits of 0.1 and 0.9,
    // half the stars would give 0.5.
    return std::min(static_cast<float>(stars) / static_cast<float>(MAX_STARS), 1.0f) * (MAX_PCT - MIN_PCT) + MIN_PCT;
}

void DailyPrizeBar::showFill() {
    if (engine::GameObject* bar = gameObject().find("Background/ProgressBar"))
        if (auto* s = bar->getComponent<engine::Slider>()) s->setValue(sliderVal, false);
    setText(gameObject().find("Counter/Text"), std::to_string(numStars));
}

void DailyPrizeBar::Begin() {
    _begun = true;
    _gaveBonus = false;
    _flying = false;
    // The month's stars already count the board's: they join the bar as they arrive.
    StarSlider* slider = StarSlider::Find(world());
    numToHandle = slider ? slider->FinishedStars() : 0;
    // With 12 stars in the account and 2 from this board, the bar starts at 10 and climbs to 12.
    numStars = std::max(0, PuzzleServices::Account().GetValue<int>("progression.stars", 0) - numToHandle);
    prizes.clear();
    std::vector<Gift> gifts = DefaultDailyRewards();
    try {
        gifts = PuzzleServices::Levels().GetRegion("Daily").dailyRewards;
    } catch (const std::exception&) {
        // No daily playlist loaded: the default prizes.
    }
    for (int i = 0; i < NUM_PRIZES; ++i)
        if (engine::GameObject* o = gameObject().findInDescendants("Prize" + std::to_string(i + 1)))
            if (auto* p = o->getComponent<DailyPrize>()) {
                // Prizes compare against the total without this board's stars, so one reached by
                // them is still closed and can open as the bar climbs. A missing reward becomes a
                // default Gift.
                p->Init(i, numStars, static_cast<size_t>(i) < gifts.size() ? gifts[static_cast<size_t>(i)] : Gift{});
                prizes.push_back(p);
            }
    sliderVal = targetVal = FillFor(numStars);
    // Matching the starting total keeps update from offering that count to the prizes again.
    _shownStars = numStars;
    showFill();
    if (slider && slider->HasStarsToCollect()) {
        slider->MoveStar();
        _flying = true;
        _flightTime = 0;
    } else {
        // With no star to fly the sequence goes straight to the bonus gold, and the flag keeps
        // update from triggering it a second time.
        setCanvasTrigger(world(), "HideUI");
        setCanvasTrigger(world(), "GiveBonusGold");
        _gaveBonus = true;
    }
}

void DailyPrizeBar::AddStar() {
    numStars += 1;
    numToHandle -= 1;
    // Only the target moves here; update glides the bar towards it, while the counter text changes
    // at once.
    targetVal = FillFor(numStars);
    setText(gameObject().find("Counter/Text"), std::to_string(numStars));
}

void DailyPrizeBar::update() {
    CanvasFlow* flow = CanvasFlow::Find(world());
    engine::Animator* a = flow ? flow->CanvasAnimator() : nullptr;
    const std::string state = a ? a->currentState() : std::string();
    // The canvas state is polled: entering ResultsDaily starts the sequence once, and leaving the
    // three results states below rearms it for the next board.
    if (!_begun) {
        if (state == "ResultsDaily") Begin();
        return;
    }
    if (state != "ResultsDaily" && state != "ResultsDone" && state != "BonusGold") {
        _begun = false;  // the results were left
        return;
    }
    if (_flying) {
        _flightTime += dt();
        if (_flightTime >= STAR_FLIGHT_SECONDS) {
            _flying = false;
            AddStar();
            StarSlider* slider = StarSlider::Find(world());
            // The next star leaves only after the previous one has landed and been added.
            if (numToHandle > 0 && slider && slider->HasStarsToCollect()) {
                slider->MoveStar();
                _flying = true;
                _flightTime = 0;
            }
        }
    }
    if (sliderVal < targetVal) {
        sliderVal = std::min(targetVal, sliderVal + FILL_PER_SECOND * dt());
        showFill();
        // The reverse of FillFor, turning the bar's value back into whole stars. The small
        // addition lets 9.99997 read as 10 instead of 9, so rounding can't hold a prize back.
        const int shown = static_cast<int>(std::floor((sliderVal - MIN_PCT) / (MAX_PCT - MIN_PCT) * static_cast<float>(MAX_STARS) + 1e-4f));
        if (shown != _shownStars) {
            _shownStars = shown;
            for (DailyPrize* p : prizes) p->ShouldOpen(shown);
        }
    }
    // The gold waits until the bar has caught up, no star is left or flying and no prize is still
    // animating.
    if (!_gaveBonus && sliderVal >= targetVal && numToHandle <= 0 && !_flying &&
        std::none_of(prizes.begin(), prizes.end(), [](DailyPrize* p) { return p->IsAnimating(); })) {
        _gaveBonus = true;
        setCanvasTrigger(world(), "GiveBonusGold");
    }
}
