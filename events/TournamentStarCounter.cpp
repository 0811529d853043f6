/*
 * Holds the star count of a board, writes it to the counter's text and flies star pictures between
 * the counter and a window point. CreateStar sizes and places a star, then leaves the motion to
 * CoinFlightState, whose onDone reports back here. An arriving star raises the count when it
 * lands, while a departing one lowers it at the start.
 */
#include "events/TournamentStarCounter.h"

#include "audio/content/Events.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/scene/World.h"
#include "engine/scene/ui/Text.h"
#include "ui/CoinFlightState.h"
#include "ui/ScreenSpace.h"

TournamentStarCounter* TournamentStarCounter::Find(const engine::World& world) {
    engine::GameObject* o = world.find(PATH);
    return o ? o->getComponent<TournamentStarCounter>() : nullptr;
}

void TournamentStarCounter::Initialize(int numStars, std::vector<std::string> keys) {
    count = numStars;
    lbKeys = std::move(keys);
    ShowCount();
}

void TournamentStarCounter::UpdateCount(int delta) {
    count += delta;
    ShowCount();
}

void TournamentStarCounter::ShowCount() {
    if (engine::GameObject* t = gameObject().find("Counter/Text"))
        if (auto* text = t->getComponent<engine::Text>()) text->setText(std::to_string(count));
}

void TournamentStarCounter::CreateStar(engine::GameObject* parent, engine::Vec2 windowPos, bool increment) {
    // Without a layer or template nothing flies and the count stays unchanged.
    if (!parent || !world().hasTemplate(starTemplate)) return;
    engine::GameObject* starPicture = gameObject().find("Star");
    engine::GameObject& anchor = starPicture ? *starPicture : gameObject();
    const engine::Vec2 counterPos = anchor.rect().worldPosition();
    engine::GameObject* star = world().instantiate(starTemplate, parent);
    // As tall as the counter's star, in the flying layer's units.
    const float scale = ScreenSpace::ScaleFor(anchor) / std::max(ScreenSpace::ScaleFor(*parent), 0.0001f);
    const float side = anchor.rect().size().y * scale;
    // A counter star without height leaves the template's own size.
    if (side > 0) star->rect().sizeDelta = {side, side};
    const engine::Vec2 from = increment ? windowPos : counterPos;
    const engine::Vec2 to = increment ? counterPos : windowPos;
    ScreenSpace::PlaceAtWindowPoint(*star, from);
    auto* flight = star->getComponent<CoinFlightState>();
    if (!flight) flight = &star->addComponent<CoinFlightState>();
    flight->Begin(from, to);
    ++_inFlight;
    if (!increment) UpdateCount(-1);
    // The flight can outlast the counter, so the callback holds a Ref and does nothing once the
    // counter is gone.
    engine::Ref<TournamentStarCounter> self(this);
    flight->onDone = [self, increment] {
        TournamentStarCounter* c = self.get();
        if (!c) return;
        if (c->_inFlight > 0) --c->_inFlight;
        if (increment) {
            c->UpdateCount(1);
            Audio::Events::Play(Audio::Event::GEM_LAND_AND_FILL);
        }
    };
}
