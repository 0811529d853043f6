// Layout files: what a good one builds (widgets, templates and their
// overrides, animators), and the message a bad one gives.

#include "Fixtures.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/anim/Animator.h"
#include "engine/scene/layout/LayoutError.h"
#include "engine/scene/ui/Image.h"
#include "engine/scene/ui/ScrollRect.h"
#include "engine/scene/ui/Slider.h"
#include "engine/scene/ui/Text.h"
#include "engine/scene/ui/Toggle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

using namespace engine;
using scene_test::layout;

// Loads layout files into a World and compares the objects that come out, or the LayoutError
// thrown, with what is expected. The good layout is a fixture driven through scene_test::Driver,
// so frames can be run and animators watched. The bad ones are rows of kBad: BadLayoutTest writes
// each row's JSON to a temporary file and loads it into a World of its own. The reload test keeps
// one World for all its loads, and their order matters, since each builds on the files and
// templates the previous one left.
TEST(Layout, BuildsWidgetsAndTemplatesWithOverrides) {
    scene_test::Driver d;
    auto roots = d.world().loadScene(layout("widgets"));
    // An ASSERT, not an EXPECT, because roots[0] is read next and an empty result must stop the
    // test first.
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0]->name(), "Root");
    d.frame();

    // An instance's own values win over its template's; the template's
    // children stay, and a derived template adds its own.
    EXPECT_EQ(d.object("Board/T0").getComponent<Image>()->color(), Color(1, 1, 1, 1));
    EXPECT_EQ(d.object("Board/T1").getComponent<Image>()->color(), Color(1, 0, 0, 1));
    EXPECT_EQ(d.text("Board/T1/Letter"), "A");
    EXPECT_TRUE(d.exists("Board/T1/Star"));
    EXPECT_FALSE(d.exists("Board/T0/Star"));
    EXPECT_FALSE(d.active("Board/T2"));
    auto& letter = d.object("Board/T0/Letter");
    EXPECT_EQ(letter.rect().sizeDelta, Vec2(0, 0)) << "stretched axes default to the parent's size";
    EXPECT_EQ(letter.getComponent<Text>()->font(), "display");
    EXPECT_EQ(letter.getComponent<Text>()->fontSize(), 80);

    // References by path are resolved.
    EXPECT_EQ(d.object("Bar").getComponent<Slider>()->fill(), &d.object("Bar/Fill"));
    // Compared by address: the widget must hold the very object standing at that path, not merely
    // one that looks alike.
    EXPECT_EQ(d.object("List").getComponent<ScrollRect>()->content(), &d.object("List/Content"));
    EXPECT_TRUE(d.object("Music").getComponent<Toggle>()->isOn());
    EXPECT_TRUE(d.active("Music/Check"));

    // Every copy of a template shares its animator controller.
    auto& a0 = d.animator("Board/T0");
    auto& a1 = d.animator("Board/T1");
    EXPECT_EQ(a0.controller(), a1.controller());
    EXPECT_EQ(a0.currentState(), "Idle");
    // The controller is shared but the state is not: a trigger set on T0 moves T0 to "Pop" in the
    // next frame, while T1 stays in "Idle".
    a0.setTrigger("Pop");
    d.frame();
    EXPECT_EQ(a0.currentState(), "Pop");
    EXPECT_EQ(a1.currentState(), "Idle");

    // Copies made at run time.
    GameObject* board = &d.object("Board");
    GameObject* extra = d.world().instantiate("GoldTile", board);
    EXPECT_EQ(extra->parent(), board);
    // With no name given, the copy takes the name its template carries.
    EXPECT_EQ(extra->name(), "GoldTile");
    EXPECT_TRUE(extra->activeInHierarchy());
    EXPECT_NE(extra->find("Star"), nullptr);
    // An unknown template asked for from code gives std::out_of_range; the same mistake inside a
    // layout file gives a LayoutError, as the "unknown template" row shows.
    EXPECT_THROW(d.world().getTemplate("Nope"), std::out_of_range);
}

namespace {

// One row of the table below. The pointers refer to string literals, so rows can be copied freely.
struct BadLayout {
    const char* what;
    const char* json;
    const char* object;   // the object the message must name ("" for none)
    const char* message;  // a part of the message
};

// Failure messages show the case by what it is about.
void PrintTo(const BadLayout& c, std::ostream* os) { *os << c.what; }

// A test name from a case's description: letters and digits, the rest "_".
std::string caseName(const ::testing::TestParamInfo<BadLayout>& info) {
    // A run of other characters becomes one "_", and none is put at the front: "animator: bad
    // easing" gives "animator_bad_easing", the colon adding the "_" and the space after it
    // nothing. GoogleTest needs these names unique, so two descriptions must differ in more than
    // punctuation.
    std::string name;
    for (const char* p = info.param.what; *p; ++p) {
        // The cast matters because isalnum is undefined for negative values, which a plain char
        // may hold.
        const bool alnum = std::isalnum(static_cast<unsigned char>(*p)) != 0;
        if (alnum) name += *p;
        else if (!name.empty() && name.back() != '_') name += '_';
    }
    return name;
}

// Object paths run from the root, joined by "/", as in "Root/Panel"; inside a template they start
// at the template's own name, as in "Tile/Letter". A fault in the file as a whole or in a named
// animator has no object, so its path is "". Tracks and transitions are counted from 0 in the
// messages.
const BadLayout kBad[] = {
    {"not JSON", "{ \"objects\": [ ", "", "not valid JSON"},
    {"unknown top-level key", R"({"objets": []})", "", "unknown top-level key 'objets'"},
    {"unknown widget", R"({"objects": [{"name": "Root", "children": [{"name": "Panel", "Imgae": {}}]}]})", "Root/Panel",
     "unknown widget type 'Imgae'"},
    {"misspelt widget property", R"({"objects": [{"name": "Root", "Image": {"colour": "#fff"}}]})", "Root",
     "Image: unknown property 'colour'"},
    {"bad colour", R"({"objects": [{"name": "Root", "Image": {"color": 12}}]})", "Root",
     "Image.color: expected a colour"},
    {"bad colour text", R"({"objects": [{"name": "Root", "Text": {"color": "#12345"}}]})", "Root",
     "Text.color: expected a colour"},
    {"unknown object property", R"({"objects": [{"name": "Root", "positon": [1, 2]}]})", "Root",
     "unknown property 'positon'"},
    {"missing name", R"({"objects": [{"name": "Root", "children": [{"size": [1, 2]}]}]})", "Root",
     "needs a \"name\""},
    {"bad size", R"({"objects": [{"name": "Root", "size": [1, "2"]}]})", "Root", "'size': expected [x, y]"},
    {"bad anchor", R"({"objects": [{"name": "Root", "anchor": "middle"}]})", "Root", "'anchor': unknown preset"},
    {"bad alignment", R"({"objects": [{"name": "Root", "Text": {"align": "centre"}}]})", "Root",
     "Text.align: expected an alignment"},
    {"bad enum", R"({"objects": [{"name": "Root", "Slider": {"direction": "up"}}]})", "Root",
     "Slider.direction: expected one of leftToRight"},
    {"unknown template", R"({"objects": [{"name": "Root", "children": [{"use": "Nope", "name": "X"}]}]})", "Root",
     "no template named 'Nope'"},
    {"missing sprite", R"({"objects": [{"name": "Root", "Image": {"sprite": "art/no-such-picture.svg"}}]})", "Root",
     "Image.sprite: cannot read"},
    {"dangling reference", R"({"objects": [{"name": "List", "ScrollRect": {"content": "Viewport/Content"}}]})", "List",
     "ScrollRect.content: no object at 'Viewport/Content'"},
    {"bad template", R"({"templates": {"Tile": {"name": "Tile", "children": [{"name": "Letter", "Text": {"size": "big"}}]}}})",
     "Tile/Letter", "in template 'Tile': Text.size: expected a number"},
    {"self-using template", R"({"templates": {"Loop": {"use": "Loop", "name": "Loop"}}})", "", "nest too deeply"},
    {"animator: unknown state", R"({"animators": {"Pop": {"states": {"Idle": {}}, "transitions": [{"to": "Gone"}]}}})", "",
     "animator 'Pop': transition 0: 'to' names no state"},
    {"animator: unknown parameter", R"({"animators": {"Pop": {"states": {"A": {}, "B": {}}, "transitions": [{"to": "B", "when": "Go"}]}}})",
     "", "names no parameter 'Go'"},
    {"animator: bad easing", R"({"animators": {"Pop": {"states": {"A": {"tracks": [{"prop": "alpha", "to": 1, "time": 1, "ease": "wobbly"}]}}}}})",
     "", "state 'A': track 0: unknown easing 'wobbly'"},
    {"animator: bad property", R"({"objects": [{"name": "Root", "Animator": {"states": {"A": {"tracks": [{"prop": "alpah", "to": 1}]}}}}]})",
     "Root", "unknown property to animate"},
    {"animator: unknown controller", R"({"objects": [{"name": "Root", "Animator": {"controller": "Nope"}}]})", "Root",
     "Animator.controller: no animator named 'Nope'"},
};

// Adds nothing of its own; it ties the row type to the TEST_P below.
class BadLayoutTest : public ::testing::TestWithParam<BadLayout> {};

} // namespace

TEST_P(BadLayoutTest, NamesFileObjectAndFault) {
    const BadLayout& c = GetParam();
    // The process id keeps test processes running side by side out of each other's files.
    auto dir = std::filesystem::temp_directory_path() / ("tesra-layouts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto file = dir / "test_bad.json";
    // The unnamed stream is destroyed at the end of this statement, so the text is flushed and the
    // file closed before loadScene reads it.
    std::ofstream(file) << c.json;
    World w;
    try {
        w.loadScene(file.string());
        // Records the failure without leaving the test, so the checks and the clean-up after the
        // try block still run.
        ADD_FAILURE() << c.what << ": no error";
    } catch (const LayoutError& e) {
        std::string msg = e.what();
        EXPECT_EQ(e.file(), file.string()) << c.what;
        EXPECT_NE(msg.find("test_bad.json"), std::string::npos) << msg;
        EXPECT_EQ(e.objectPath(), c.object) << c.what << ": " << msg;
        // With no object to name there is no "object '...'" to look for; the comparison above has
        // already required an empty path.
        if (*c.object) {
            EXPECT_NE(msg.find(std::string("object '") + c.object + "'"), std::string::npos) << msg;
        }
        EXPECT_NE(msg.find(c.message), std::string::npos) << c.what << ": " << msg;
    }
    EXPECT_TRUE(w.sceneRoots().empty()) << "nothing half-built is left in the scene";
    std::filesystem::remove_all(dir);
}

// caseName replaces the default numbering, so a case can be picked by its description, such as
// "bad_anchor".
INSTANTIATE_TEST_SUITE_P(Cases, BadLayoutTest, ::testing::ValuesIn(kBad), caseName);

// A bare name is looked up as a .json file under layouts, and the message must show that path
// rather than just the name asked for.
TEST(Layout, MissingFileIsReported) {
    World w;
    try {
        w.loadScene("no_such_layout");
        ADD_FAILURE() << "no error";
    } catch (const LayoutError& e) {
        EXPECT_NE(std::string(e.what()).find("layouts/no_such_layout.json"), std::string::npos) << e.what();
    }
}

TEST(Layout, LoadingAgainKeepsAnUnchangedFileAndReadsWhatItIncludesAnew) {
    auto dir = std::filesystem::temp_directory_path() / ("tesra-layouts-again-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Replaces whatever the file held, and closes it before returning, so the next load sees the
    // whole new text.
    auto write = [&](const char* name, const std::string& text) { std::ofstream(dir / name) << text; };
    auto tiles = [](const char* letter) {
        // The letter goes between two raw strings: tiles("A") ends in {"text": "A"}}}}.
        return std::string(R"({"templates": {"Tile": {"name": "Tile", "Text": {"text": ")") + letter + R"("}}}})";
    };
    write("tiles.json", tiles("A"));
    // "tiles" is included without folder or extension and is found beside the board, as the path
    // checked at the end shows. The child gives no name, so letterOf finds it under the template's
    // name, "Tile".
    write("board.json", R"({"include": ["tiles"], "objects": [{"name": "Board", "children": [{"use": "Tile"}]}]})");
    const std::string board = (dir / "board.json").string();

    World w;
    auto letterOf = [](GameObject* root) { return root->find("Tile")->getComponent<Text>()->text(); };
    EXPECT_EQ(letterOf(w.loadLayout(board).at(0)), "A");
    // Keeps the address, not a copy, so later checks can tell whether the template is still the
    // same object.
    const Template* tile = &w.getTemplate("Tile");
    EXPECT_EQ(letterOf(w.loadLayout(board).at(0)), "A") << "the same text loads as before";
    EXPECT_EQ(&w.getTemplate("Tile"), tile);

    // The board's own text is the same; the file it includes is not.
    write("tiles.json", tiles("B"));
    EXPECT_EQ(letterOf(w.loadLayout(board).at(0)), "B");
    // The new letter has arrived, yet the address is the old one: a changed template is updated in
    // place.
    EXPECT_EQ(&w.getTemplate("Tile"), tile) << "callers keep their references to a template";

    // JSON cut off after the key. board.json is still unchanged, so the load can fail only if the
    // include is read again.
    write("tiles.json", "{ \"templates\": ");
    try {
        w.loadLayout(board);
        ADD_FAILURE() << "a broken include went unnoticed";
    } catch (const LayoutError& e) {
        // The error names the included file that is broken, not the board whose load ran into it.
        EXPECT_EQ(e.file(), (dir / "tiles.json").string()) << e.what();
    }
    std::filesystem::remove_all(dir);
}
