/*
 * Maps component names used in layouts to builder callbacks that attach the live events'
 * components to a GameObject. Two helper templates cover components without settings and popups,
 * which also get their close button linked; three components that read template names from their
 * props are registered by hand. The callbacks do their work when a layout node is built, not at
 * registration.
 */
#include "events/EventsComponents.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/layout/ComponentRegistry.h"
#include "engine/scene/layout/Props.h"
#include "events/EventButtonMgr.h"
#include "events/EventCountdown.h"
#include "events/LeaderboardEntries.h"
#include "events/TournamentButton.h"
#include "events/TournamentPopups.h"
#include "events/TournamentStarCounter.h"
#include "engine/scene/ui/Button.h"
#include "ui/LayoutLink.h"

using engine::BuildContext;
using engine::ComponentRegistry;
using engine::GameObject;
using engine::Props;

namespace {
template <class T>
void plain(const char* name) {
    ComponentRegistry::add(name, [](GameObject& o, Props&, BuildContext&) { o.addComponent<T>(); });
}
// A popup with its close button ("closeButton": a path).
template <class T>
void popup(const char* name) {
    // The name is captured as a bare pointer, so the string must outlive the registered callback;
    // the literals passed below do.
    ComponentRegistry::add(name, [name](GameObject& o, Props& p, BuildContext& ctx) {
        auto& w = o.addComponent<T>();
        // The link callback holds a reference to the new component, so the component must stay
        // where it is until the button is handed over.
        ui::link<engine::Button>(p, ctx, o, name, "closeButton", false, [&w](engine::Button& x) { w.closeButton = &x; });
    });
}
} // namespace

void RegisterEventsComponents() {
    // A second call returns at once, so no name is registered twice.
    static bool done = false;
    if (done) return;
    done = true;
    ComponentRegistry::add("EventButtonMgr", [](GameObject& o, Props& p, BuildContext&) {
        auto& m = o.addComponent<EventButtonMgr>();
        // The component's own default is the fallback, so a layout without this prop leaves it
        // unchanged.
        m.buttonTemplate = p.string("buttonTemplate", m.buttonTemplate);
    });
    ComponentRegistry::add("TournamentStarCounter", [](GameObject& o, Props& p, BuildContext&) {
        auto& c = o.addComponent<TournamentStarCounter>();
        c.starTemplate = p.string("starTemplate", c.starTemplate);
    });
    ComponentRegistry::add("LeaderboardEntries", [](GameObject& o, Props& p, BuildContext&) {
        auto& l = o.addComponent<LeaderboardEntries>();
        l.rowTemplate = p.string("rowTemplate", l.rowTemplate);
        l.playerBG = p.string("playerBG", l.playerBG);
    });
    plain<TournamentButton>("TournamentButton");
    plain<EventCountdown>("EventCountdown");
    popup<TournamentRulesPopup>("TournamentRulesPopup");
    popup<TournamentStandingsPopup>("TournamentStandingsPopup");
    popup<TournamentResultsPopup>("TournamentResultsPopup");
    popup<TournamentEditProfilePopup>("TournamentEditProfilePopup");
    plain<LeaderboardEntryButton>("LeaderboardEntryButton");
}
