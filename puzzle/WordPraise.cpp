/*
 * Turns a found word's length and streak into a score that picks the praise text and the size of
 * the sparkle burst, then shows both through the object's own parts.
 */
#include "puzzle/WordPraise.h"

#include <algorithm>
#include <array>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/anim/Animator.h"
#include "engine/scene/anim/ParticleEmitter.h"
#include "engine/scene/ui/Text.h"

std::string WordPraise::PraiseFor(int length, int combo) {
    // Each word in a row beyond the first and each letter beyond four count.
    const int score = std::max(0, combo) + std::max(0, length - 4);
    static const std::array<const char*, 6> kWords{"", "Nice!", "Great!", "Awesome!", "Amazing!", "Incredible!"};
    // Length 6 with combo 1 scores 2 + 1 = 3, "Awesome!". Scores above 5 stay on the last entry,
    // and 0 gives the empty text on which OnWordFound stops.
    return kWords[static_cast<size_t>(std::min(score, static_cast<int>(kWords.size()) - 1))];
}

void WordPraise::OnWordFound(int length, int combo) {
    const std::string praise = PraiseFor(length, combo);
    if (praise.empty()) return;
    if (auto* t = gameObject().getComponentInChildren<engine::Text>(true)) t->setText(praise);
    if (auto* a = gameObject().getComponent<engine::Animator>()) a->setTrigger("Show");
    if (engine::GameObject* b = gameObject().find("Burst"))
        if (auto* e = b->getComponent<engine::ParticleEmitter>()) {
            // Bigger praise, more sparkles.
            const int score = std::max(0, combo) + std::max(0, length - 4);
            // Gives 12 particles at score 1 and 28 from score 5 on.
            e->emit(8 + 4 * std::min(score, 5));
        }
}

WordPraise* WordPraise::Find(engine::World& world) {
    engine::GameObject* o = world.find("Puzzle/ImageSafeScreen/PanelPlayArea/Praise");
    return o ? o->getComponent<WordPraise>() : nullptr;
}
