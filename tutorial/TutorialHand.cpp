/*
 * Plays a looping demonstration of a word: a hand moves over its letters on the wheel along a line
 * of dashes. Enable turns the word into letter positions, lays out the dashes and starts the
 * Animate task, and Disable undoes all of that. The optional _points is the switch shared by them:
 * while it is empty, update does nothing and Animate ends at the start of its next loop. In
 * between, update watches the wheel's current word and calls Reset or StartAnimation when spelling
 * begins or stops, keeping _points so the same word can play again.
 */
#include "tutorial/TutorialHand.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/ui/Line.h"
#include "engine/scene/ui/Image.h"
#include "engine/tasks/Task.h"
#include "engine/time/Time.h"
#include "puzzle/InterfaceMgr.h"
#include "puzzle/Letter.h"

namespace {
const std::vector<engine::Vec2> kNoPoints;
// Warm orange, seen on the light and the dark wheel.
const engine::Color kDash{1.0f, 0.62f, 0.11f, 0.9f};
} // namespace

const std::vector<engine::Vec2>& TutorialHand::Points() const { return _points ? *_points : kNoPoints; }

void TutorialHand::awake() {
    _hand = gameObject().find("Hand");
    _path = gameObject().find("Path");
    Reset();
}

void TutorialHand::Enable(const std::string& guess) {
    // Clearing first means that any early return below leaves the hand off instead of tracing the
    // previous word.
    Disable();
    engine::GameObject* io = world().find("Interface");
    _interfaceMgr = io ? io->getComponent<InterfaceMgr>() : nullptr;
    InterfaceMgr* wheel = _interfaceMgr.get();
    if (!wheel) return;
    // Every letter of the word in order, a repeated letter from its own slot.
    std::vector<Letter*> slots = wheel->SlotsFor(guess);
    // One slot is needed per char of the word; a wheel that cannot supply them all leaves _points
    // empty, and nothing shows.
    if (slots.size() != guess.size() || slots.empty()) return;
    std::vector<engine::Vec2> pts;
    for (Letter* l : slots) pts.push_back(l->WorldCenter());
    _points = std::move(pts);
    _letterScale = slots.front()->gameObject().rect().scale;
    DrawPath();
    StartAnimation();
}

void TutorialHand::Disable() {
    if (!_points) return;
    Reset();
    _points.reset();
    _pathPoints.clear();
    // A pause left over from this word would make update restart the next word's animation on a
    // clear wheel.
    paused = false;
}

void TutorialHand::Reset() {
    if (_routine) gameObject().tasks().stop(_routine);
    _routine = {};
    if (auto* h = _hand.get()) h->setActive(false);
    ShowPath(false);
}

void TutorialHand::DrawPath() {
    _pathPoints.clear();
    engine::GameObject* path = _path.get();
    if (!path || !_points) return;
    const auto& p = *_points;
    const int pieces = static_cast<int>(PATH_SEGMENTS);
    // The path stretches over this object, which is laid out while the hand
    // shows (the path itself may not have been yet).
    const engine::RectTransform& frame = gameObject().rect();
    // A one-letter word has no pair of letters, so it gets no dashes.
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        engine::Vec2 a = frame.worldToLocal(p[i]), b = frame.worldToLocal(p[i + 1]);
        // Every second piece is drawn. With 9 pieces k is 0, 2, 4, 6, 8: five dashes and four
        // gaps, the first dash starting on one letter and the last ending on the next. Three
        // letters give 10 dashes, or 20 points.
        for (int k = 0; k < pieces; k += 2) {
            _pathPoints.push_back(a + (b - a) * (static_cast<float>(k) / PATH_SEGMENTS));
            _pathPoints.push_back(a + (b - a) * (static_cast<float>(k + 1) / PATH_SEGMENTS));
        }
    }
    // One line object per dash, reused from word to word.
    const size_t dashes = _pathPoints.size() / 2;
    for (size_t i = 0; i < dashes; ++i) {
        const std::string name = "Dash" + std::to_string(i);
        engine::GameObject* d = path->find(name);
        if (!d) {
            d = path->createChild(name);
            d->rect().anchorMin = {0, 0};
            d->rect().anchorMax = {1, 1};
            d->rect().sizeDelta = {0, 0};
            auto& line = d->addComponent<engine::Line>();
            line.setWidth(DASH_WIDTH);
            line.setColor(kDash);
            line.setRaycastTarget(false);
        }
        d->setActive(true);
        d->requireComponent<engine::Line>().setPoints(&_pathPoints[2 * i], 2);
    }
    // A shorter word hides the spare dashes: after 15 for four letters, a three-letter word hides
    // children 10 to 14. This counts on child i being "Dash" + i, so Path must hold no other
    // children.
    for (size_t i = dashes; i < path->childCount(); ++i) path->child(i)->setActive(false);
}

void TutorialHand::ShowPath(bool on) {
    if (auto* p = _path.get()) p->setActive(on);
}

void TutorialHand::SetHand(engine::Vec2 worldPos, float alpha, float scale) {
    engine::GameObject* h = _hand.get();
    if (!h) return;
    h->rect().setWorldPosition(worldPos);
    h->rect().scale = _letterScale * scale;
    if (auto* img = h->getComponent<engine::Image>()) img->setAlpha(alpha);
}

void TutorialHand::StartAnimation() {
    // Two running loops would both move the same hand.
    if (_routine) gameObject().tasks().stop(_routine);
    _routine = gameObject().tasks().start(Animate(), "TutorialHand.Animate");
}

engine::Task TutorialHand::Animate() {
    for (;;) {
        if (!_points || _points->empty()) co_return;
        // The fade steps below hold a reference to this copy across frames, so they do not depend
        // on _points staying set.
        const std::vector<engine::Vec2> p = *_points;
        const int n = static_cast<int>(p.size());
        if (auto* h = _hand.get()) h->setActive(true);
        ShowPath(true);
        _step = -1;
        // Each step runs on the frames' game time until its length is reached.
        auto run = [this](float length, auto apply) -> engine::Task {
            double t = 0;
            for (;;) {
                // A length of zero gives 1 at once, and the cap below makes the last call land
                // exactly on the end pose.
                float f = length > 0 ? static_cast<float>(t / length) : 1.0f;
                if (f > 1) f = 1;
                apply(f);
                if (f >= 1) co_return;
                co_await engine::nextFrame();
                t += engine::Time::deltaTime;
            }
        };
        co_await run(FADE_TIME, [this, &p](float f) { SetHand(p[0], f, 1.2f - 0.2f * f); });
        // For three letters _step goes -1 (fade in), 0 and 1 (moves), 2 (fade out), then 3.
        for (_step = 0; _step <= n - 2; ++_step) {
            const engine::Vec2 a = p[static_cast<size_t>(_step)], b = p[static_cast<size_t>(_step + 1)];
            co_await run(MOVE_TIME, [this, a, b](float f) { SetHand(a + (b - a) * f, 1, 1); });
        }
        _step = n - 1;
        co_await run(FADE_TIME, [this, &p, n](float f) { SetHand(p[static_cast<size_t>(n - 1)], 1 - f, 1 + 0.2f * f); });
        _step = n;
        // Lets _step == n be seen for one frame and gives control back before the loop starts
        // over.
        co_await engine::nextFrame();
    }
}

void TutorialHand::update() {
    if (!_points) return;
    InterfaceMgr* wheel = _interfaceMgr.get();
    // A wheel that no longer exists counts as clear, so a paused hand starts again.
    const bool spelling = wheel && !wheel->GetCurrentWord().empty();
    if (spelling && !paused) {
        Reset();
        paused = true;
    } else if (!spelling && paused) {
        paused = false;
        StartAnimation();
    }
}
