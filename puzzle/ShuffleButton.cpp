/*
 * Rearranges the letters on the wheel when the button is clicked, then reports the press to the
 * tutorial. The shuffle takes letters and anchor positions from InterfaceMgr, draws random orders
 * until at least one letter would change slot, and sends each such letter along a curve to its new
 * anchor. The interface and the wheel are looked up on each use, and without either nothing moves.
 */
#include "ui/TutorialMoments.h"
#include "puzzle/ShuffleButton.h"

#include <algorithm>
#include <random>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/anim/Bezier.h"
#include "engine/scene/anim/Tweener.h"
#include "engine/scene/ui/Button.h"
#include "puzzle/InterfaceMgr.h"
#include "puzzle/Letter.h"
#include "puzzle/PuzzleServices.h"

namespace {
std::mt19937& rng() {
    // Seeded once, at first use; later shuffles continue the same sequence.
    static std::mt19937 r{std::random_device{}()};
    return r;
}
} // namespace

void ShuffleButton::awake() {
    if (auto* b = gameObject().getComponent<engine::Button>()) b->onClick.add([this] { onClicked(); });
}

InterfaceMgr* ShuffleButton::interfaceMgr() const {
    engine::GameObject* o = world().find("Interface");
    return o ? o->getComponent<InterfaceMgr>() : nullptr;
}

engine::GameObject* ShuffleButton::letterCircle() const { return world().find("LettersMgr/Radial"); }

void ShuffleButton::onClicked() {
    PuzzleServices::Sound(Audio::Event::SHUFFLE);
    ShuffleLetterCircle();
    TutorialMoments::Report("onButtonPressed", "ShuffleButton");
}

int ShuffleButton::ShuffleLetterCircle() {
    InterfaceMgr* mgr = interfaceMgr();
    engine::GameObject* circle = letterCircle();
    if (!mgr || !circle) return 0;
    const std::vector<engine::Vec2>& anchors = mgr->GetAnchorPositions();
    int n = static_cast<int>(anchors.size());
    // With fewer than two slots no order could move a letter, and the loop below would never end.
    if (n < 2) return 0;
    std::vector<Letter*> letters = mgr->ActiveLetters();
    for (;;) {
        // Each index gets a fresh unique random key.
        std::vector<std::pair<unsigned, int>> keyed;
        std::vector<unsigned> used;
        for (int i = 0; i < n; ++i) {
            unsigned k;
            do k = static_cast<unsigned>(rng()());
            while (std::find(used.begin(), used.end(), k) != used.end());
            used.push_back(k);
            keyed.push_back({k, i});
        }
        // Sorting by key puts the indices in random order. Keys 40, 10, 30 for indices 0, 1, 2
        // sort to 1, 2, 0, so the first letter gets slot 1, the second slot 2 and the third slot
        // 0.
        std::sort(keyed.begin(), keyed.end());
        int moved = 0;
        for (size_t i = 0; i < letters.size() && i < keyed.size(); ++i)
            if (letters[i]->GetLetterSlot() != keyed[i].second) ++moved;
        if (moved == 0) continue;  // nothing would move: shuffle again
        auto& tw = world().tweens();
        for (size_t i = 0; i < letters.size() && i < keyed.size(); ++i) {
            Letter* l = letters[i];
            int target = keyed[i].second;
            if (l->GetLetterSlot() == target) continue;
            engine::GameObject* o = &l->gameObject();
            // Earlier tweens are ended before the position is read, or an old one would go on
            // writing the same position against the new path.
            tw.killAll(o, true);
            engine::Vec2 from = o->rect().anchoredPosition;
            engine::Vec2 to = anchors[static_cast<size_t>(target)];
            // Bow the path towards the wheel's centre side.
            engine::Vec2 mid = (from + to) * 0.5f;
            // From (100, 0) to (0, 100) the midpoint is (50, 50) and the control point (17.5,
            // 17.5), which pulls the curve inwards.
            engine::Vec2 control = mid * 0.35f;
            engine::Bezier path = engine::Bezier::quadratic(from, control, to);
            // A letter destroyed on its way leaves this Ref null, and the remaining steps do
            // nothing.
            engine::Ref<engine::GameObject> ref(o);
            tw.value(o, SHUFFLE_SECONDS,
                     [ref, path](float e, bool) {
                         if (engine::GameObject* g = ref.get()) g->rect().anchoredPosition = path.at(e);
                     },
                     engine::TweenOptions{.delay = 0, .ease = engine::Ease::QuadInOut, .unscaledTime = false, .onComplete = {}});
            l->SetTrigger("Shuffle");
            // The slot changes at once, not on arrival, so another click during the move already
            // compares against the new slots.
            l->UpdateSlot(target);
        }
        return moved;
    }
}
