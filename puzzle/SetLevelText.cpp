/*
 * Keeps text labels in step with the player's progress. A level label refills its format on events
 * chosen at wake-up: puzzle loads when it follows the puzzle, otherwise account level changes and
 * title screen loads. The brain power label follows an account watch, while the plain level reader
 * compares the level in update. The two event-driven labels release their watches and
 * subscriptions when destroyed.
 */
#include "puzzle/SetLevelText.h"

#include "account/AccountManager.h"
#include "content/LevelMgr.h"
#include "content/Region.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/ui/Text.h"
#include "puzzle/PlayerProgression.h"
#include "puzzle/PuzzleServices.h"

namespace {

const char kTitleTag = 0;
const char kPuzzleTag = 0;

// The search goes on behind the inserted text, so a replacement that contains the pattern isn't
// expanded again. The pattern must not be empty, since that matches at every position.
void replaceAll(std::string& s, const std::string& what, const std::string& with) {
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + with.size())) s.replace(p, what.size(), with);
}

engine::Text* textOf(engine::GameObject& o) {
    if (auto* t = o.getComponent<engine::Text>()) return t;
    return o.getComponentInChildren<engine::Text>(true);
}

} // namespace

std::string SetLevelText::Format(const std::string& format, int level, bool, bool showRandom) {
    LevelMgr& lm = PuzzleServices::Levels();
    CampaignProgression& c = PuzzleServices::Progression().Campaign;
    // Decided before the format is looked at, so the fixed text replaces the whole label.
    if (showRandom && lm.LastLevel("Campaign") < c.ApexLevel()) return "Random Level";
    const Region& region = lm.GetRegion("Campaign", level);
    int clamped = lm.ClampLevelId("Campaign", level);
    std::string s = format;
    replaceAll(s, "{0}", std::to_string(level + 1));
    replaceAll(s, "{1}", region.name);
    // Levels count from zero. Level 11 in a region whose first level is 10 gives {0} = 12 and {2}
    // = 2. Only {2} uses the clamped id; {0} shows the level as passed in.
    replaceAll(s, "{2}", std::to_string(clamped - region.firstLevel + 1));
    return s;
}

void SetLevelText::awake() {
    // The label's text must be taken before the first Refresh overwrites its placeholders. A
    // format set beforehand is kept.
    if (formatString.empty())
        if (engine::Text* t = textOf(gameObject())) formatString = t->text();
    // Must be set before the component wakes and stay unchanged, because onDestroy uses it again
    // to pick the event to leave.
    if (followsPuzzle) {
        PuzzleServices::Levels().OnPuzzleLoad.on(
            Pellix::EventBus<std::string>::Cb(this, &kPuzzleTag, [this](const std::string&) { Refresh(); }));
        _subscribed = true;
        return;
    }
    _watcher = PuzzleServices::Account().watch<int>(
        "progression.level", Pellix::Callback<const Pellix::AccountModification<int>&>(this, &SetLevelText::onLevelChanged));
    _watching = true;
    PuzzleServices::Levels().OnLoadTitleScreen.on(
        Pellix::EventBus<std::nullptr_t>::Cb(this, &kTitleTag, [this](const std::nullptr_t&) { Refresh(); }));
    _subscribed = true;
}

void SetLevelText::start() { Refresh(); }

void SetLevelText::onDestroy() {
    // A label that follows the puzzle never started the watcher, hence the flag.
    if (_watching) _watcher.stop();
    _watching = false;
    if (_subscribed && PuzzleServices::Installed() && PuzzleServices::Get().levelMgr) {
        if (followsPuzzle)
            PuzzleServices::Levels().OnPuzzleLoad.off(Pellix::EventBus<std::string>::Cb(this, &kPuzzleTag, [](const std::string&) {}));
        else
            PuzzleServices::Levels().OnLoadTitleScreen.off(
                Pellix::EventBus<std::nullptr_t>::Cb(this, &kTitleTag, [](const std::nullptr_t&) {}));
    }
    _subscribed = false;
}

void SetLevelText::Refresh() {
    CampaignProgression& c = PuzzleServices::Progression().Campaign;
    // The level is read now and carried into the callback, while the format is read when it runs.
    // A negative level is shown as level 0.
    int level = usePrevious ? c.PrevLevel : c.CurrentLevel();
    engine::Ref<SetLevelText> self(this);
    PuzzleServices::Levels().OnReady([self, level](LevelMgr& lm) {
        SetLevelText* s = self.get();
        if (!s || !lm.HasPlaylist("Campaign")) return;
        if (engine::Text* t = textOf(s->gameObject()))
            t->setText(Format(s->formatString, level < 0 ? 0 : level, s->usePrevious, s->showRandom));
    });
}

// ---- SetBrainPower ----------------------------------------------------------

void SetBrainPower::awake() {
    _watcher = PuzzleServices::Account().watch<int>(
        "funds.brainpower", Pellix::Callback<const Pellix::AccountModification<int>&>(this, &SetBrainPower::onChanged));
    _watching = true;
    // Draws the value already in the account, so the label needn't wait for a change; a missing
    // value shows as 0.
    Refresh();
}

void SetBrainPower::onDestroy() {
    if (_watching) _watcher.stop();
    _watching = false;
}

void SetBrainPower::Refresh() {
    if (engine::Text* t = textOf(gameObject()))
        t->setText(std::to_string(PuzzleServices::Account().GetValue<int>("funds.brainpower", 0)));
}

// ---- ProgressionReader ------------------------------------------------------

void ProgressionReader::update() {
    const int level = PuzzleServices::Progression().Campaign.CurrentLevel();
    if (level == _shown) return;
    // The level is remembered only once a Text has taken it, so a label whose Text isn't there yet
    // tries again at the next update.
    if (engine::Text* t = textOf(gameObject())) {
        t->setText("Level " + std::to_string(level));
        _shown = level;
    }
}
