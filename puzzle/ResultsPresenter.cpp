/*
 * Fills the results panel and runs its reward sequence. OnResultsLoad sets the starting texts, bar
 * ends and visible parts from the last victory. The listeners added by hook then react to the
 * canvas animator's states: the brain power counts up, the gift bar fills, and a completed region
 * opens its gift and pays it. Each step starts the next by firing a trigger on the animator, so
 * the state and trigger names here must match the ones it knows. _barFrom, _barTo, _brainShown and
 * _counting carry the progress between steps.
 */
#include "puzzle/ResultsPresenter.h"

#include "engine/scene/anim/ParticleEmitter.h"

#include <algorithm>

#include "content/LevelMgr.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/anim/Animator.h"
#include "engine/scene/anim/Tweener.h"
#include "engine/scene/ui/Slider.h"
#include "engine/scene/ui/Text.h"
#include "puzzle/BoardMgr.h"
#include "puzzle/PlayerProgression.h"
#include "puzzle/PuzzleServices.h"
#include "ui/FlyingGold.h"

namespace {
// Its address, paired with this, is the key under which onDestroy finds the subscription made in
// awake.
const char kTag = 0;

Pellix::Audio::EventParams waitParam(float seconds) {
    Pellix::Audio::EventParams p;
    p.Set("wait", seconds);
    return p;
}
} // namespace

// Looked up afresh on each call and null when there is no canvas or it has no Animator; callers
// then skip their animator work.
engine::Animator* ResultsPresenter::canvas() const {
    engine::GameObject* c = world().find("CanvasMgr");
    return c ? c->getComponent<engine::Animator>() : nullptr;
}

void ResultsPresenter::trigger(const char* name) {
    if (auto* a = canvas()) a->setTriggerOrWarn(name);
}

// A path that is not in the layout is skipped without an error, so a misspelt path shows up only
// as text that does not change.
void ResultsPresenter::setText(const char* path, const std::string& text) {
    if (engine::GameObject* o = gameObject().find(path))
        if (auto* t = o->getComponent<engine::Text>()) t->setText(text);
}

void ResultsPresenter::setActive(const char* path, bool on) {
    if (engine::GameObject* o = gameObject().find(path)) o->setActive(on);
}

// Shows a value and, while _counting is on, pulses the star for a rise. Going from 10 to 12 emits
// 2 particles; a jump of 8 emits 3, the most for one step. A repeated or lower value updates the
// text and stops there.
void ResultsPresenter::setBrainPower(int value) {
    // Counting up, every point earned sends a star off the star.
    const int rise = value - _brainShown;
    _brainShown = value;
    setText("Body/BrainPower/Count", std::to_string(value));
    if (rise <= 0 || !_counting) return;
    if (engine::GameObject* b = gameObject().find("Body/BrainPower/StarBurst"))
        if (auto* e = b->getComponent<engine::ParticleEmitter>()) e->emit(std::min(rise, 3));
    if (engine::GameObject* star = gameObject().find("Body/BrainPower/Star")) star->rect().scale = {1.2f, 1.2f};
}

void ResultsPresenter::awake() {
    PuzzleServices::Levels().OnResultsLoad.on(
        Pellix::EventBus<std::string>::Cb(this, &kTag, [this](const std::string& t) { OnResultsLoad(t); }));
    _subscribed = true;
    // hook needs the canvas to exist already; without it no listeners are added and the reward
    // steps do not run.
    hook();
}

void ResultsPresenter::onDestroy() {
    // The animator belongs to another object and can outlive this one. The sound played on
    // entering "GiftBar" does not check for a living presenter, so removing its listener here is
    // what ends it.
    if (auto* a = canvas())
        for (int id : _listeners) a->removeListener(id);
    _listeners.clear();
    if (_subscribed && PuzzleServices::Installed() && PuzzleServices::Get().levelMgr)
        PuzzleServices::Levels().OnResultsLoad.off(Pellix::EventBus<std::string>::Cb(this, &kTag, [](const std::string&) {}));
}

// The bar moves at 2 units per second of state time, held between its two ends. From 0.2 to 0.6 it
// rests at 0.2 for the first 0.1 s, then climbs and stops at 0.6 after 0.3 s. std::clamp requires
// that _barFrom is not above _barTo.
float ResultsPresenter::GiftBarValue(double seconds) const {
    return std::clamp(static_cast<float>(2.0 * seconds), _barFrom, _barTo);
}

// Resets the panel for each new result, because the same objects are reused and may still show the
// previous one.
void ResultsPresenter::OnResultsLoad(const std::string& puzzleType) {
    CampaignProgression& c = PuzzleServices::Progression().Campaign;
    auto* a = canvas();
    // The animator's own flag says whether the puzzle was finished; without an animator it counts
    // as unfinished.
    bool complete = a && a->getBoolOrWarn("PuzzleComplete", false);
    bool daily = puzzleType == "Daily";
    // A daily is done when it was just finished, or was finished earlier today.
    if (daily && !PuzzleServices::Progression().Daily.IsAvailable()) complete = true;
    // The full reward view needs a campaign level solved at the first attempt with a valid victory
    // record. Replays and dailies get the short view, without brain power and gift bar.
    bool full = !daily && c.firstAttempt && c.lastVictory.valid;
    setActive("Body/BrainPower", full);
    setActive("Body/GiftBar", full);
    setActive("Body/DailyInfo", daily);
    setActive("Body/LevelText", !daily);
    // The play button goes on with the campaign; the next button is there only
    // for a daily that can still be finished.
    setActive("Body/NextButton", !complete);
    // The closed gift waits at the end of the bar; what it holds shows
    // only once it opens.
    setActive("Body/GiftBar/Gift", true);
    setActive("Body/GiftBar/GiftText", false);
    for (const char* part : {"Body/GiftBar/Gift", "Body/GiftBar/Rewards"})
        if (engine::GameObject* o = gameObject().find(part)) {
            // The gift starts at full size and the rewards at zero, undoing whatever scale and
            // turn an earlier opening left behind.
            o->rect().scale = std::string(part).ends_with("Gift") ? engine::Vec2{1, 1} : engine::Vec2{0, 0};
            o->rect().rotation = 0;
        }
    if (daily) {
        setText("Body/Ribbon/Text", "Daily Puzzle");
        engine::GameObject* b = world().find("Board");
        BoardMgr* board = b ? b->getComponent<BoardMgr>() : nullptr;
        // The cast gives null when the board's save data is not a daily's, and the gem count then
        // falls back to 0.
        auto* data = board ? dynamic_cast<DailySaveData*>(board->GetSaveData()) : nullptr;
        int gems = data ? data->numCollected : 0;
        setText("Body/DailyInfo/Text", complete ? "Solved! Gems collected: " + std::to_string(gems)
                                                : "Come back to finish today's puzzle");
    } else {
        setText("Body/Ribbon/Text", full ? "Level Complete!" : "Well Done!");
    }
    if (full) {
        const CampaignVictoryInfo& v = c.lastVictory;
        // Must come before setBrainPower: with counting still on, moving from the last shown value
        // to the new start could set off a burst of stars.
        _counting = false;
        setBrainPower(v.brainPowerBefore);
        const int gain = v.brainPowerAfter - v.brainPowerBefore;
        // From 120 to 126 this shows "+6". With no gain the text is emptied, so an older gain does
        // not stay on screen.
        setText("Body/BrainPower/Gain", gain > 0 ? "+" + std::to_string(gain) : "");
        _barFrom = v.barFrom;
        _barTo = v.barTo;
        // The title ends with the levels done in the region, such as "3/10".
        setText("Body/GiftBar/Title",
                v.regionName + " " + std::to_string(v.regionLevelsDone) + "/" + std::to_string(v.regionLevelCount));
        if (engine::GameObject* bar = gameObject().find("Body/GiftBar/Bar"))
            if (auto* s = bar->getComponent<engine::Slider>()) s->setValue(_barFrom, false);
        // Leaves on only the icon whose name equals the gift's key; a key outside these four hides
        // them all.
        for (const char* k : {"gold", "random_tip", "target_tip", "multi_tip"})
            setActive((std::string("Body/GiftBar/Rewards/") + k).c_str(), v.giftKey == k);
    }
}

void ResultsPresenter::hook() {
    // _hooked is set only after the canvas was found, so a call that came too early can be
    // repeated, while a second successful one would double every sound and reward.
    if (_hooked) return;
    engine::Animator* a = canvas();
    if (!a) return;
    _hooked = true;
    // The callbacks below can run after this presenter is gone, so they hold a Ref and test it
    // each time.
    engine::Ref<ResultsPresenter> self(this);
    _listeners.push_back(a->onFinished("ResultsFull", [self] {
        ResultsPresenter* r = self.get();
        if (!r) return;
        const CampaignVictoryInfo& v = PuzzleServices::Progression().Campaign.lastVictory;
        // Copied by value into the tween, so the count keeps its ends even if lastVictory changes
        // while it runs.
        int from = v.brainPowerBefore, to = v.brainPowerAfter;
        PuzzleServices::Sound(Audio::Event::BRAIN_POWER_FILL);
        // Switched on just before the tween, so that its steps send stars off while the setup in
        // OnResultsLoad does not.
        r->_counting = true;
        r->world().tweens().value(&r->gameObject(), BRAIN_POWER_SECONDS,
                                  [self, from, to](float e, bool) {
                                      if (ResultsPresenter* p = self.get()) {
                                          // Adding 0.5 before the cut to int rounds a rise to the
                                          // nearest point: from 10 to 14 at e = 0.4 gives 1.6 +
                                          // 0.5, cut to 2, so 12 is shown.
                                          p->setBrainPower(from + static_cast<int>(static_cast<float>(to - from) * e + 0.5f));
                                          // The star eases back after each pulse.
                                          if (engine::GameObject* star = p->gameObject().find("Body/BrainPower/Star")) {
                                              float k = star->rect().scale.x;
                                              // Keeps 80% of the extra size on each update: 1.2
                                              // becomes 1.16, then 1.128. This only approaches 1,
                                              // so onComplete sets the exact size.
                                              star->rect().scale = engine::Vec2{1, 1} * (1 + (k - 1) * 0.8f);
                                          }
                                      }
                                  },
                                  {.delay = 0, .ease = engine::Ease::Linear, .unscaledTime = false, .onComplete = [self] {
                                       if (ResultsPresenter* p = self.get()) {
                                           p->_counting = false;
                                           if (engine::GameObject* star = p->gameObject().find("Body/BrainPower/Star"))
                                               star->rect().scale = {1, 1};
                                           // The bar is started only from here, so it waits until
                                           // the number has finished counting.
                                           p->trigger("AnimateGiftBar");
                                       }
                                   }});
    }));
    _listeners.push_back(a->onEnter("GiftBar", [] { PuzzleServices::Sound(Audio::Event::GIFT_BAR_FILL, waitParam(0.1f)); }));
    _listeners.push_back(a->onUpdate("GiftBar", [self](double t) {
        ResultsPresenter* r = self.get();
        if (!r) return;
        if (engine::GameObject* bar = r->gameObject().find("Body/GiftBar/Bar"))
            if (auto* s = bar->getComponent<engine::Slider>()) s->setValue(r->GiftBarValue(t), false);
    }));
    // A full bar branches on the region: a completed one shows the amount and opens the gift, with
    // payment left until "OpenGift" has finished. Otherwise the sequence goes straight to the
    // bonus gold.
    _listeners.push_back(a->onFinished("GiftBar", [self] {
        ResultsPresenter* r = self.get();
        if (!r) return;
        const CampaignVictoryInfo& v = PuzzleServices::Progression().Campaign.lastVictory;
        if (v.regionComplete) {
            r->setText("Body/GiftBar/GiftText", "x" + std::to_string(v.giftValue));
            r->setActive("Body/GiftBar/Gift", true);
            r->setActive("Body/GiftBar/GiftText", true);
            PuzzleServices::Sound(Audio::Event::GIFT_FLOURISH);
            r->trigger("OpenGift");
            PuzzleServices::Sound(Audio::Event::GET_GIFT, waitParam(0.35f));
        } else {
            r->trigger("GiveBonusGold");
            PuzzleServices::Sound(Audio::Event::BUTTON_POP_IN, waitParam(0.2f));
        }
    }));
    _listeners.push_back(a->onFinished("OpenGift", [self] {
        ResultsPresenter* r = self.get();
        if (!r) return;
        // Paid before the next trigger, so the gift's gold is credited before the bonus gold step
        // begins.
        r->PayGoldGift();
        r->trigger("GiveBonusGold");
    }));
    // The bonus words' gold flies from the bonus book while it shows.
    _listeners.push_back(a->onEnter("BonusGold", [self] {
        ResultsPresenter* r = self.get();
        engine::GameObject* bonus = r ? r->world().find("BonusWords") : nullptr;
        engine::GameObject* boardObject = r ? r->world().find("Board") : nullptr;
        BoardMgr* board = boardObject ? boardObject->getComponent<BoardMgr>() : nullptr;
        // A hidden bonus book has no place for the gold to fly from, so the animation is left out.
        if (bonus && bonus->activeInHierarchy() && board) board->AnimateBonusWordGold();
    }));
    // The bonus book stays for its gold to fly from it, then leaves the
    // results to themselves.
    _listeners.push_back(a->onEnter("ResultsDone", [self] {
        ResultsPresenter* r = self.get();
        engine::GameObject* bonus = r ? r->world().find("BonusWords") : nullptr;
        if (bonus && bonus->activeInHierarchy()) r->trigger("HideBonusButton");
    }));
}

// Pays the region's gift when it is gold; any other gift key returns here unpaid. Nothing marks
// the gift as paid, so calling this twice would pay twice.
void ResultsPresenter::PayGoldGift() {
    const CampaignVictoryInfo& v = PuzzleServices::Progression().Campaign.lastVictory;
    if (!v.valid || !v.regionComplete || v.giftKey != "gold" || v.giftValue <= 0) return;
    if (FlyingGold* coins = FlyingGold::Find(world())) {
        // Both stay empty when the gift object is missing, and SpawnCoins is then called without a
        // start point or spread.
        std::optional<FlyingGold::Vec3> from;
        std::optional<engine::Vec2> spread;
        if (engine::GameObject* gift = gameObject().find("Body/GiftBar/Gift")) {
            const engine::Vec2 p = gift->rect().worldPosition();
            const engine::Vec2 size = gift->rect().size();
            from = FlyingGold::Vec3{p.x, p.y, 0};
            // The spread follows the gift's size: 200 by 100 gives 100 across and 33 up.
            spread = engine::Vec2{0.5f * size.x, 0.33f * size.y};
        }
        coins->SpawnCoins(v.giftValue, from, spread);
    }
    // Runs even when no FlyingGold was found, so the payment does not depend on the animation. The
    // region's name goes into the reason for the award.
    PuzzleServices::AwardGold(v.giftValue, "regionGift-" + v.regionName, true);
}
