/*
 * Shows one guided step over the game's screen and afterwards puts the screen back. Init raises
 * objects and tiles, noting in _lifted how each one was; Enable opens some of them to the pointer
 * and lists them in _receivers. Disable closes those again and drops the highlights, but leaves
 * everything raised until Destroy restores it from _lifted. Objects are held through Ref and
 * looked up again by path, as they may be gone by the time a later call needs them.
 */
#include "tutorial/Tutorial.h"

#include <random>
#include <stdexcept>
#include <typeinfo>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/CanvasGroup.h"
#include "engine/scene/ui/Image.h"
#include "engine/scene/ui/Text.h"
#include "puzzle/BoardMgr.h"
#include "puzzle/InterfaceMgr.h"
#include "puzzle/Tile.h"
#include "tutorial/TutorialArrowMgr.h"
#include "tutorial/TutorialHand.h"

namespace {

// Paths as World::find takes them; a part that is not in the scene is skipped.
const char* const kOverlay = "Tutorial/ScreenOverlay";
const char* const kMessage = "Tutorial/Message";
const char* const kArrowMgr = "Tutorial/ArrowMgr";
const char* const kHand = "Tutorial/SwipeAnimation";
// Panel heights with and without its button (canvas units).
const float kPanelHeight = 220, kPanelHeightWithButton = 360;
// The bottom inset grows with the button: 220 - 36 - 58 leaves 126 units for the text without one,
// and 360 - 36 - 186 leaves 138 with one.
const float kTextInsetSide = 64, kTextInsetTop = 36, kTextInsetBottom = 58, kTextInsetBottomWithButton = 186;

// Makes 32 random hex digits, each from the low four bits of one draw. The generator is seeded
// once and shared by later calls.
std::string newGuid() {
    static std::mt19937_64 rng{std::random_device{}()};
    static const char* hex = "0123456789abcdef";
    std::string s(32, '0');
    for (char& c : s) c = hex[rng() & 15];
    return s;
}

// The search goes on after the inserted text, so a replacement that contains the searched text
// cannot loop: "a" to "aa" turns "aba" into "aabaa". The searched text must not be empty, or the
// loop would never end.
void replaceAll(std::string& s, const std::string& from, const std::string& to) {
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
}

template <class T>
T* componentAt(engine::World& w, const char* path) {
    // A missing object and a missing component both give nullptr, so callers need one check.
    engine::GameObject* o = w.find(path);
    return o ? o->getComponent<T>() : nullptr;
}

void setText(engine::GameObject* o, const std::string& text) {
    // Accepts null, so the result of a find() can be passed straight in.
    if (!o) return;
    if (auto* t = o->getComponent<engine::Text>()) t->setText(text);
}

} // namespace

// Only this constructor draws a Guid; a copied step keeps the Guid of its source.
Tutorial::Tutorial() : _guid(newGuid()) {}

// Matches by address. The pointer points into _lifted and is good only until that vector next
// changes.
Tutorial::Lifted* Tutorial::FindLifted(const engine::GameObject& o) {
    for (Lifted& l : _lifted)
        if (l.object.get() == &o) return &l;
    return nullptr;
}

void Tutorial::Lift(engine::GameObject& o) {
    // A second lift must do nothing. It would otherwise save the raised state, order 3, as the
    // previous one, and Destroy would then leave the object raised.
    if (FindLifted(o)) return;
    Lifted l;
    l.object = engine::Ref<engine::GameObject>(&o);
    engine::Canvas* canvas = o.getComponent<engine::Canvas>();
    if (canvas) {
        l.prevOverride = canvas->overrideSorting();
        l.prevOrder = canvas->sortingOrder();
    } else {
        // With no canvas before, the previous values stay at their defaults, and the flag tells
        // Destroy to remove this one.
        canvas = &o.addComponent<engine::Canvas>();
        l.addedCanvas = true;
    }
    canvas->setOverrideSorting(true);
    canvas->setSortingOrder(LIFTED_SORTING_ORDER);
    // Until it takes input, a lifted object lets the pointer through to the
    // overlay below it: it shows, but does not respond.
    engine::CanvasGroup* group = o.getComponent<engine::CanvasGroup>();
    if (group) {
        l.prevBlocks = group->blocksRaycasts();
    } else {
        // prevBlocks stays true here, so Destroy lets the object take the pointer again even
        // before the added group is gone.
        group = &o.addComponent<engine::CanvasGroup>();
        l.addedGroup = true;
    }
    group->setBlocksRaycasts(false);
    _lifted.push_back(std::move(l));
}

void Tutorial::TakeInput(engine::GameObject& o) {
    // Only lifted objects may take input, since only their earlier state is on record for Destroy.
    if (!FindLifted(o)) return;
    if (auto* g = o.getComponent<engine::CanvasGroup>()) g->setBlocksRaycasts(true);
    _receivers.emplace_back(&o);
}

// Missing parts are warned about and skipped. The result turns false only for a missing object
// with enableInput, and even then the rest is set up, so what was lifted still needs Destroy.
bool Tutorial::Init(engine::World& world, const Warn& warn) {
    bool followable = true;
    if (auto* overlay = componentAt<engine::Image>(world, kOverlay)) overlay->setEnabled(true);
    TutorialArrowMgr* arrows = componentAt<TutorialArrowMgr>(world, kArrowMgr);
    for (const TutorialObjectInfo& info : objectInfo) {
        engine::GameObject* o = world.find(info.path);
        if (!o) {
            warn(source + ": no object at \"" + info.path + "\"");
            if (info.enableInput) followable = false;
            continue;
        }
        Lift(*o);
        if (info.arrowInfo && arrows) arrows->Create(info.arrowInfo->direction, *o);
    }

    BoardMgr* board = componentAt<BoardMgr>(world, "Board");
    // Lifts the tile and keeps it in _tiles, which Disable goes through to send "Unhighlight".
    auto highlight = [&](Tile& t) {
        Lift(t.gameObject());
        t.SetTrigger("Highlight");
        _tiles.emplace_back(&t);
    };
    for (auto [row, col] : tiles) {
        try {
            // Throws what the handler below catches, so a missing board and a position outside it
            // end in the same warning.
            if (!board) throw std::out_of_range("no board");
            highlight(board->GetTile(row, col));
        } catch (const std::out_of_range&) {
            warn(source + ": no tile at [" + std::to_string(row) + ", " + std::to_string(col) + "]");
        }
    }
    if (tileType == "open" && board)
        for (Tile* t : board->OpenTiles()) highlight(*t);
    if (tileType == "daily" && board) {
        try {
            const std::string word = board->GetBonusWord();
            // Fills the word in place, before PlaceMessage shows the text and Enable reads the
            // triggers. The placeholder is then gone from this Tutorial, so another board's word
            // needs an unfilled copy.
            replaceAll(message.text, "{bonusWord}", word);
            for (TutorialTrigger& t : triggers)
                if (t.val) replaceAll(*t.val, "{bonusWord}", word);
            for (Tile* t : board->GetBonusWordTiles()) highlight(*t);
        } catch (const std::bad_cast&) {
            warn(source + ": the board has no bonus word");
        }
    }
    // Comes last because it shows the text with the bonus word already filled in.
    PlaceMessage(world, warn);
    return followable;
}

// Fills and sizes the panel first, then places it against the object named by yObj. Without such
// an object the panel keeps the position it had.
void Tutorial::PlaceMessage(engine::World& world, const Warn& warn) {
    engine::GameObject* panel = world.find(kMessage);
    if (!panel) return;
    if (message.text.empty()) {
        panel->setActive(false);
        return;
    }
    panel->setActive(true);
    setText(panel->find("Text"), message.text);
    engine::GameObject* button = panel->find("Button");
    if (button) {
        // An empty prompt means a step without a button, which also picks the smaller height and
        // bottom inset below.
        button->setActive(!message.prompt.empty());
        setText(button->find("Text"), message.prompt);
    }
    // The text keeps clear of the button.
    if (engine::GameObject* text = panel->find("Text"))
        text->rect().setInsets(kTextInsetSide, kTextInsetTop, kTextInsetSide,
                               message.prompt.empty() ? kTextInsetBottom : kTextInsetBottomWithButton);
    engine::RectTransform& rt = panel->rect();
    rt.sizeDelta.y = message.prompt.empty() ? kPanelHeight : kPanelHeightWithButton;

    engine::GameObject* anchor = message.yObj.empty() ? nullptr : world.find(message.yObj);
    // The panel's frame: the tutorial stretches over its canvas, which has
    // been laid out even while the tutorial itself has not shown yet.
    engine::GameObject* root = panel->parent();
    while (root && !root->activeInHierarchy()) root = root->parent();
    if (!anchor || !root) {
        if (!message.yObj.empty()) warn(source + ": no object \"" + message.yObj + "\" to place the message against");
        return;
    }
    // Any value other than 1 counts as 0, above the object.
    const int location = message.location == 1 ? 1 : 0;
    engine::Vec2 corners[4];  // top-left, top-right, bottom-right, bottom-left
    anchor->rect().worldCorners(corners);
    // y grows down, so the upper edge is the smaller y. Taking both corners of the edge keeps the
    // panel clear of a tilted object too.
    const float edge = location == 0 ? std::min(corners[0].y, corners[1].y) : std::max(corners[2].y, corners[3].y);
    // The offset is in canvas units and moves the panel up.
    const engine::Vec2 local = root->rect().worldToLocal({corners[0].x, edge});
    // Only y matters, as the panel is centred across. With the frame's top at -500, the object's
    // edge at -100 and an offset of 20, y is -120 and the panel is anchored 380 below the top.
    const float y = local.y - message.yOffset;
    const engine::Rect& r = root->rect().rect();
    rt.anchorMin = rt.anchorMax = {0.5f, 0.0f};
    // The pivot is the panel's edge nearest the object: its bottom (1) when it sits above, its top
    // (0) when it sits below.
    rt.pivot = {0.5f, location == 0 ? 1.0f : 0.0f};
    rt.anchoredPosition = {0, y - r.y};
}

void Tutorial::Enable(engine::World& world) {
    for (const TutorialObjectInfo& info : objectInfo)
        if (info.enableInput)
            if (engine::GameObject* o = world.find(info.path)) TakeInput(*o);
    // Tiles take input only in an "open" step; "daily" tiles and those listed by position are
    // highlighted without responding.
    if (tileType == "open")
        for (auto& t : _tiles)
            if (Tile* tile = t.get()) TakeInput(tile->gameObject());
    InterfaceMgr* wheel = componentAt<InterfaceMgr>(world, "Interface");
    TutorialHand* hand = componentAt<TutorialHand>(world, kHand);
    for (const TutorialTrigger& t : triggers) {
        // A trigger without a value accepts any word, so there is none to force or trace.
        if (t.key != "onWordGuessed" || !t.val) continue;
        if (wheel) wheel->SetForceWord(*t.val);
        if (showSwipeAnim && hand) hand->Enable(*t.val);
    }
}

// Closes input but keeps _lifted and _tiles, so the objects stay above the overlay until Destroy.
void Tutorial::Disable(engine::World& world) {
    for (auto& r : _receivers)
        if (engine::GameObject* o = r.get())
            if (auto* g = o->getComponent<engine::CanvasGroup>()) g->setBlocksRaycasts(false);
    _receivers.clear();
    for (auto& t : _tiles)
        if (Tile* tile = t.get()) tile->SetTrigger("Unhighlight");
    InterfaceMgr* wheel = componentAt<InterfaceMgr>(world, "Interface");
    // A step with no onWordGuessed trigger leaves the wheel's forced word alone.
    for (const TutorialTrigger& t : triggers)
        if (t.key == "onWordGuessed" && wheel) wheel->ClearForceWord();
    if (auto* hand = componentAt<TutorialHand>(world, kHand)) hand->Disable();
    if (auto* arrows = componentAt<TutorialArrowMgr>(world, kArrowMgr)) arrows->Clear();
}

void Tutorial::Destroy() {
    for (Lifted& l : _lifted) {
        engine::GameObject* o = l.object.get();
        // An object may have gone during the step, and then there is nothing to restore.
        if (!o || o->destroyed()) continue;
        // Back as they were at once; the ones added go at the end of the frame.
        if (auto* c = o->getComponent<engine::Canvas>()) {
            c->setOverrideSorting(l.prevOverride);
            c->setSortingOrder(l.prevOrder);
            if (l.addedCanvas) o->world().destroy(c);
        }
        if (auto* g = o->getComponent<engine::CanvasGroup>()) {
            g->setBlocksRaycasts(l.prevBlocks);
            if (l.addedGroup) o->world().destroy(g);
        }
    }
    // With the lists empty, a second call does nothing and a later Init records the objects
    // afresh.
    _lifted.clear();
    _receivers.clear();
    _tiles.clear();
}
