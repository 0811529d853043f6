// The pointer: which object a point hits, what blocks and what lets it
// through, and the notifications components get.

#include "Fixtures.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/input/PointerEvents.h"
#include "engine/scene/ui/Button.h"
#include "engine/scene/ui/ScrollRect.h"
#include "engine/scene/ui/Slider.h"
#include "engine/scene/ui/Toggle.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <map>

using namespace engine;

namespace {

class Probe : public Component,
              public IPointerDownHandler,
              public IPointerUpHandler,
              public IPointerClickHandler,
              public IPointerEnterHandler,
              public IPointerExitHandler,
              public IBeginDragHandler,
              public IDragHandler,
              public IEndDragHandler {
public:
    std::vector<std::string> log;
    void onPointerDown(const PointerEvent&) override { log.push_back("down"); }
    void onPointerUp(const PointerEvent&) override { log.push_back("up"); }
    void onPointerClick(const PointerEvent&) override { log.push_back("click"); }
    void onPointerEnter(const PointerEvent&) override { log.push_back("enter"); }
    void onPointerExit(const PointerEvent&) override { log.push_back("exit"); }
    void onBeginDrag(const PointerEvent&) override { log.push_back("beginDrag"); }
    void onDrag(const PointerEvent&) override {
        if (log.empty() || log.back() != "drag") log.push_back("drag");
    }
    void onEndDrag(const PointerEvent&) override { log.push_back("endDrag"); }
};

struct InputScene {
    scene_test::Driver d;
    std::map<std::string, int> clicks;
    InputScene() {
        d.world().loadScene(scene_test::layout("input"));
        const char* buttons[] = {"A", "B", "Under", "Locked", "Below", "Item0", "Item1", "Item4"};
        for (const char* b : buttons)
            d.object(b).requireComponent<Button>().onClick.add([this, name = std::string(b)] { ++clicks[name]; });
        d.frame();
    }
    std::string hit(Vec2 p) {
        GameObject* o = d.hitAt(p);
        return o ? o->name() : "";
    }
};

} // namespace

TEST(Input, HitTestingTakesTheTopmostTargetAndRespectsGroupsAndMasks) {
    InputScene s;
    // A and B overlap between x 590 and 740; B comes later, so it is on top.
    EXPECT_EQ(s.hit({500, 560}), "A");
    EXPECT_EQ(s.hit({650, 560}), "B") << "the glass above does not block raycasts";
    EXPECT_EQ(s.hit({850, 560}), "Label") << "a text that takes raycasts";
    // Inside the scroll view's mask the items answer; below it they are
    // clipped away and what lies under takes the pointer.
    EXPECT_EQ(s.hit({540, 1200}), "Item0");
    EXPECT_EQ(s.hit({540, 1600}), "Below");
    // The locked panel's button still catches the pointer, covering Under.
    EXPECT_EQ(s.hit({540, 960}), "Locked");
    // A canvas with its own sorting order is above later siblings.
    EXPECT_EQ(s.hit({100, 1820}), "Overlay");

    s.d.pointerDown({540, 1600});
    s.d.pointerUp({540, 1600});
    s.d.click("B");
    s.d.click("A");
    s.d.pointerDown({850, 560});  // on B's label: the click goes to B
    s.d.pointerUp({850, 560});
    s.d.pointerDown({540, 960});  // the locked button does not respond...
    s.d.pointerUp({540, 960});
    EXPECT_EQ(s.clicks["Below"], 1);
    EXPECT_EQ(s.clicks["Item4"], 0);
    EXPECT_EQ(s.clicks["B"], 2);
    EXPECT_EQ(s.clicks["A"], 1);
    EXPECT_EQ(s.clicks["Locked"], 0);
    EXPECT_EQ(s.clicks["Under"], 0) << "...and keeps the pointer from what lies below";

    // The driver refuses what a player could not press.
    try {
        s.d.click("Under");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("lands on 'Root/Lock/Locked'"), std::string::npos) << e.what();
    }
    s.d.object("Lock").setActive(false);
    s.d.click("Under");
    EXPECT_EQ(s.clicks["Under"], 1);
    s.d.object("Under").setActive(false);
    EXPECT_THROW(s.d.click("Under"), std::runtime_error);
}

TEST(Input, PointerNotificationsInOrder) {
    InputScene s;
    auto& probe = s.d.object("Probe").addComponent<Probe>();
    s.d.pointerMove({100, 100});
    s.d.pointerDown({100, 100});
    s.d.pointerUp({100, 110});
    s.d.pointerMove({500, 100});
    EXPECT_EQ(probe.log, (std::vector<std::string>{"enter", "down", "up", "click", "exit"}));

    // Moving beyond the drag threshold turns the press into a drag: no click.
    probe.log.clear();
    s.d.drag({{50, 50}, {150, 60}, {160, 180}});
    EXPECT_EQ(probe.log, (std::vector<std::string>{"enter", "down", "beginDrag", "drag", "endDrag", "up"}));

    // Released off the object: up, but no click.
    probe.log.clear();
    s.d.drag({{100, 100}, {100, 400}});
    EXPECT_EQ(probe.log, (std::vector<std::string>{"down", "beginDrag", "drag", "exit", "drag", "endDrag", "up"}));

    // A touch leaves the object when the finger lifts.
    probe.log.clear();
    s.d.input().pointerDown(s.d.toWindow({100, 100}), true);
    s.d.input().pointerUp(s.d.toWindow({100, 100}), true);
    s.d.frame();
    EXPECT_EQ(probe.log, (std::vector<std::string>{"enter", "down", "up", "click", "exit"}));
}

TEST(Input, DraggingAScrollViewScrollsAndCancelsTheClick) {
    InputScene s;
    auto& content = s.d.object("List/Content");
    float start = content.rect().anchoredPosition.y;
    s.d.drag({{540, 1310}, {540, 1200}, {540, 1110}});
    EXPECT_NEAR(content.rect().anchoredPosition.y, start - 200, 0.5);
    EXPECT_EQ(s.clicks["Item1"], 0);
    EXPECT_EQ(s.hit({540, 1200}), "Item2") << "the content moved up by two rows";

    // Pulled past its end, the content springs back within bounds.
    s.d.drag({{540, 1500}, {540, 600}});
    s.d.seconds(1);
    EXPECT_NEAR(content.rect().anchoredPosition.y, start - 600, 0.5);
    s.d.drag({{540, 1200}, {540, 1900}});
    s.d.seconds(1);
    EXPECT_NEAR(content.rect().anchoredPosition.y, start, 0.5);

    // A short tap on an item is still a click.
    s.d.click("List/Content/Item0");
    EXPECT_EQ(s.clicks["Item0"], 1);
}

TEST(Input, SlidersFollowThePointerAndTogglesFlip) {
    InputScene s;
    auto& slider = s.d.object("Volume").requireComponent<Slider>();
    float changed = -1;
    slider.onValueChanged.add([&](float v) { changed = v; });
    // The slider spans x 580..1080 of the reference layout.
    s.d.drag({{600, 30}, {830, 30}});
    EXPECT_EQ(slider.value(), 5);
    EXPECT_EQ(changed, 5);
    s.d.frame();
    EXPECT_NEAR(s.d.object("Volume/Fill").rect().size().x, 250, 0.01);

    auto& toggle = s.d.object("Sound").requireComponent<Toggle>();
    std::vector<bool> seen;
    toggle.onValueChanged.add([&](bool on) { seen.push_back(on); });
    EXPECT_FALSE(s.d.active("Sound/Off"));
    s.d.click("Sound");
    EXPECT_FALSE(toggle.isOn());
    EXPECT_TRUE(s.d.active("Sound/Off"));
    s.d.click("Sound");
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

TEST(Input, BackKeyAndTypedText) {
    scene_test::Driver d;
    std::vector<Key> keys;
    std::string typed;
    d.input().onKey.add([&](Key k) { keys.push_back(k); });
    d.input().onText.add([&](std::string_view t) { typed += t; });
    d.back();
    EXPECT_TRUE(d.input().backPressed()) << "the frame the key went down";
    d.frame();
    EXPECT_FALSE(d.input().backPressed());
    d.type("CA");
    d.type("T");
    EXPECT_EQ(keys, std::vector<Key>{Key::Back});
    EXPECT_EQ(typed, "CAT");
}

TEST(Input, OneFingerDrivesThePointer) {
    InputScene s;
    Engine& e = s.d.engine();
    auto finger = [&](Uint32 type, SDL_FingerID id, Vec2 ref) {
        SDL_Event ev{};
        ev.type = type;
        ev.tfinger.fingerId = id;
        Vec2 px = s.d.toWindow(ref);
        ev.tfinger.x = px.x / e.screenSize().x;
        ev.tfinger.y = px.y / e.screenSize().y;
        e.handleEvent(ev);
    };
    Vec2 a = s.d.centerOf("A"), b = s.d.centerOf("Below");
    finger(SDL_FINGERDOWN, 7, a);
    finger(SDL_FINGERDOWN, 8, b);  // a second finger is ignored
    finger(SDL_FINGERUP, 8, b);
    finger(SDL_FINGERUP, 7, a);
    s.d.frame();
    EXPECT_EQ(s.clicks["A"], 1);
    EXPECT_EQ(s.clicks["Below"], 0);
    EXPECT_FALSE(s.d.input().pointerHeld());
}
