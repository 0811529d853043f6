/*
 * Connects the class names used in layouts to the code that builds and configures those
 * components. RegisterPuzzleComponents fills the registry; an entry runs when a layout names it,
 * adding the component to the object and copying layout properties into its fields. InstallPuzzle
 * works afterwards on objects already in the world and fits the two home buttons. Both routes can
 * meet on the same HomeButton, and there the flag set by InstallPuzzle replaces the one from the
 * layout.
 */
#include "puzzle/PuzzleComponents.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/layout/ComponentRegistry.h"
#include "engine/scene/layout/Props.h"
#include "engine/scene/ui/Button.h"
#include "puzzle/BoardMgr.h"
#include "puzzle/BonusWordsButton.h"
#include "puzzle/CanvasFlow.h"
#include "puzzle/DailyButton.h"
#include "puzzle/EffectVariables.h"
#include "puzzle/HomeButton.h"
#include "puzzle/InterfaceMgr.h"
#include "puzzle/Letter.h"
#include "puzzle/NextButton.h"
#include "puzzle/PlayButton.h"
#include "puzzle/PowerUpButton.h"
#include "puzzle/Puzzle_Header.h"
#include "puzzle/ResultsPresenter.h"
#include "puzzle/SetBackgroundImage.h"
#include "puzzle/SetLevelText.h"
#include "puzzle/ShuffleButton.h"
#include "puzzle/StarSlider.h"
#include "puzzle/Tile.h"
#include "puzzle/WordPraise.h"
#include "ui/CoveringPanel.h"

using engine::BuildContext;
using engine::ComponentRegistry;
using engine::GameObject;
using engine::Props;

namespace {

// Registers a component that takes no layout properties: the entry ignores its Props and just adds
// a T. A component that needs values from the layout gets its own lambda in registerAll instead.
template <class T>
void plain(const char* name) {
    ComponentRegistry::add(name, [](GameObject& o, Props&, BuildContext&) { o.addComponent<T>(); });
}

// Packs two layout properties into one range: the vector's x is the minimum and its y the maximum,
// so (0.8, 1.2) gives min 0.8 and max 1.2. Without the key both ends are 1, and without flipKey
// the flip is 0.
EffectVariables::Range rangeOf(Props& p, const char* key, const char* flipKey) {
    EffectVariables::Range r;
    engine::Vec2 v = p.vec2(key, {1, 1});
    r.min = v.x;
    r.max = v.y;
    r.flip = p.number(flipKey, 0);
    return r;
}

// The names given here are the ones layouts must use, so renaming one breaks the layouts that
// mention it. The lambdas capture nothing and can be run for any number of objects.
void registerAll() {
    ComponentRegistry::add("BoardMgr", [](GameObject& o, Props& p, BuildContext&) {
        auto& b = o.addComponent<BoardMgr>();
        // Passing the field's current value as the fallback keeps the component's own default when
        // the layout leaves the property out. The effect names below fall back to an empty string
        // instead.
        b._tileTemplate = p.string("tileTemplate", b._tileTemplate);
        b._randomTipEffect = p.string("randomTipEffect", "");
        b._targetTipEffect = p.string("targetTipEffect", "");
        b._multiTipEffect = p.string("multiTipEffect", "");
    });
    ComponentRegistry::add("Tile", [](GameObject& o, Props& p, BuildContext&) {
        auto& t = o.addComponent<Tile>();
        t.darkBG = p.string("darkBG", t.darkBG);
        t.lightOutline = p.string("lightOutline", t.lightOutline);
    });
    ComponentRegistry::add("InterfaceMgr", [](GameObject& o, Props& p, BuildContext&) {
        auto& m = o.addComponent<InterfaceMgr>();
        m.darkBG = p.string("darkBG", m.darkBG);
        m.lightBG = p.string("lightBG", m.lightBG);
        m.flyingLetterTemplate = p.string("flyingLetter", m.flyingLetterTemplate);
    });
    plain<Letter>("Letter");
    plain<WordPraise>("WordPraise");
    plain<Letters>("Letters");
    plain<PowerUp1Button>("PowerUp1Button");
    plain<PowerUp2Button>("PowerUp2Button");
    plain<PowerUp3Button>("PowerUp3Button");
    plain<PowerUp2CancelButton>("PowerUp2CancelButton");
    plain<ShuffleButton>("ShuffleButton");
    ComponentRegistry::add("EffectVariables", [](GameObject& o, Props& p, BuildContext&) {
        auto& e = o.addComponent<EffectVariables>();
        // Each axis is read by itself, so a layout may vary the width and leave the height at 1.
        e.scale.x = rangeOf(p, "scaleX", "flipX");
        e.scale.y = rangeOf(p, "scaleY", "flipY");
    });
    plain<CanvasFlow>("CanvasFlow");
    ComponentRegistry::add("PlayButton", [](GameObject& o, Props& p, BuildContext&) {
        // A button counts as being on the results screen unless the layout says otherwise.
        o.addComponent<PlayButton>().onResultsScreen = p.boolean("onResultsScreen", true);
    });
    ComponentRegistry::add("NextButton", [](GameObject& o, Props& p, BuildContext&) {
        o.addComponent<NextButton>().popupTemplate = p.string("popup", "");
    });
    plain<Puzzle_Header>("Puzzle_Header");
    ComponentRegistry::add("SetLevelText", [](GameObject& o, Props& p, BuildContext&) {
        auto& s = o.addComponent<SetLevelText>();
        // The three flags are independent, and a layout that sets none of them gets false for all.
        s.usePrevious = p.boolean("usePrevious", false);
        s.showRandom = p.boolean("showRandom", false);
        s.followsPuzzle = p.boolean("followsPuzzle", false);
    });
    plain<SetBrainPower>("SetBrainPower");
    plain<ProgressionReader>("ProgressionReader");
    plain<BonusWordsButtonCounter>("BonusWordsButtonCounter");
    plain<CoveringPanel>("CoveringPanel");
    ComponentRegistry::add("BonusWordsList", [](GameObject& o, Props& p, BuildContext&) {
        auto& l = o.addComponent<BonusWordsList>();
        l.lineTemplate = p.string("line", l.lineTemplate);
    });
    ComponentRegistry::add("BonusWordsButton", [](GameObject& o, Props& p, BuildContext&) {
        auto& b = o.addComponent<BonusWordsButton>();
        b.panel = p.string("panel", b.panel);
    });
    plain<SetBackgroundImage>("SetBackgroundImage");
    plain<DailyButton>("DailyButton");
    ComponentRegistry::add("StarSlider", [](GameObject& o, Props&, BuildContext&) { o.addComponent<StarSlider>(); });
    ComponentRegistry::add("SliderStar", [](GameObject& o, Props& p, BuildContext&) {
        auto& s = o.addComponent<SliderStar>();
        s.idx = p.integer("idx", 0);
        // A star without properties gets index 0 and sits at 0.5, so a layout with several stars
        // has to give each its own values.
        s.percent = p.number("percent", 0.5f);
    });
    plain<DailyPrize>("DailyPrize");
    plain<DailyPrizeBar>("DailyPrizeBar");
    plain<ResultsPresenter>("ResultsPresenter");
    // The default of true suits the results screen; the header's button needs false, which
    // InstallPuzzle sets on it.
    ComponentRegistry::add("HomeButton", [](GameObject& o, Props& p, BuildContext&) {
        o.addComponent<HomeButton>().onResultsScreen = p.boolean("onResultsScreen", true);
    });
}


} // namespace

// The static flag makes repeated calls harmless: the second one returns before touching the
// registry. It is set before the work starts, so a registration that throws is not tried again by
// a later call.
void RegisterPuzzleComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::registerEngineWidgets();
    registerAll();
}

// Needs the puzzle layout to be loaded, since it looks the buttons up by name; without a "Puzzle"
// object it returns 0. A second call finds the components in place and adds none, but still writes
// their flags.
int InstallPuzzle(engine::World& world) {
    int added = 0;
    // The puzzle header's home button and the results screen's.
    if (GameObject* puzzle = world.find("Puzzle")) {
        // The header's button is reached by its exact path, so moving it in the layout means
        // changing this string. An object without an engine Button is passed over, as HomeButton
        // is meant for something that can be pressed.
        if (GameObject* o = puzzle->find("ImageSafeScreen/PanelPlayArea/Header/Header_Left/Back/BackButton");
            o && o->getComponent<engine::Button>())
            o->ensureComponent<HomeButton>(&added).onResultsScreen = false;
        if (GameObject* results = puzzle->find("ImageSafeScreen/PanelResultsArea")) {
            // Here the search goes through all descendants by name, so the button may sit at any
            // depth in the results panel.
            if (GameObject* o = results->findInDescendants("HomeButton"); o && o->getComponent<engine::Button>())
                o->ensureComponent<HomeButton>(&added).onResultsScreen = true;
        }
    }
    return added;
}
