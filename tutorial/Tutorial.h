#pragma once
// Tutorial — one guided step: a message panel with an optional button,
// screen objects and board tiles lifted above a dimmed screen, arrows on
// objects and the hand that traces the word to swipe. Steps come from
// "tutorials.json" (TutorialFile); the manager (TutorialMgr) starts and ends
// them on the moments the game reports.
//
// Presentation, in the order the manager calls it:
//   Init()     the overlay, lifted objects and tiles, arrows, the panel
//   Enable()   once the panel is in: input for the objects that take it, the
//              forced word on the wheel, the hand
//   Disable()  at the end: input, highlights, forced word, hand and arrows go
//   Destroy()  once the panel is out: the objects' drawing order comes back

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/Ref.h"

namespace engine {
class Canvas;
class CanvasGroup;
class GameObject;
class World;
} // namespace engine
class Tile;

struct TutorialTrigger {
    enum class Type { START, END };
    Type type = Type::START;
    std::string key;
    std::optional<std::string> val;  // nullopt matches any value
    std::string op;                  // read and kept, not used
    bool Matches(const std::string& k, const std::string& v) const { return key == k && (!val || *val == v); }
};

struct TutorialArrowInfo {
    std::string direction;      // "left", "right", "up", "down"
    std::vector<float> offset;  // read and kept, not used
};

struct TutorialObjectInfo {
    std::string path;
    bool enableInput = false;
    std::optional<TutorialArrowInfo> arrowInfo;
};

struct TutorialMessage {
    std::string text;
    std::string yObj;
    std::string vo;
    std::string prompt;
    float yOffset = 0;  // canvas units, up
    int location = 0;   // 0: above yObj, 1: below it
};

class Tutorial {
public:
    // ---- from the file ----
    std::string id;
    bool inputLock = false;
    bool reqLock = false;
    bool repeatable = false;
    bool showSwipeAnim = false;
    TutorialMessage message;
    std::vector<TutorialTrigger> triggers;
    std::vector<TutorialObjectInfo> objectInfo;
    std::vector<std::pair<int, int>> tiles;  // [row, column]
    std::string tileType;                    // "open", "daily", or neither
    // Where it came from, for messages: the file and the step's place in it.
    std::string source;

    Tutorial();

    // ---- run time ----
    const std::string& Guid() const { return _guid; }
    std::function<void()> completeCallback;

    // Tells what the step shows where a part of it finds nothing to show
    // (a missing object, tile or anchor); the step shows anyway.
    using Warn = std::function<void(const std::string&)>;

    // False when an object that was to take the player's input is missing:
    // the step could not be followed (the manager then leaves it out).
    bool Init(engine::World& world, const Warn& warn);
    void Enable(engine::World& world);
    void Disable(engine::World& world);
    void Destroy();

    // The objects lifted above the overlay (tests, diagnostics).
    size_t LiftedCount() const { return _lifted.size(); }
    size_t HighlightedTileCount() const { return _tiles.size(); }
    // The panel text as shown ("{bonusWord}" replaced).
    const std::string& ShownText() const { return message.text; }

    // Sorting order of lifted objects, above the overlay.
    static constexpr int LIFTED_SORTING_ORDER = 3;

private:
    struct Lifted {
        engine::Ref<engine::GameObject> object;
        bool addedCanvas = false;
        bool prevOverride = false;
        int prevOrder = 0;
        // A lifted object lets the pointer through to the overlay until it
        // takes input; its fade group carries that.
        bool addedGroup = false;
        bool prevBlocks = true;
    };
    void Lift(engine::GameObject& o);
    Lifted* FindLifted(const engine::GameObject& o);
    void TakeInput(engine::GameObject& o);
    void PlaceMessage(engine::World& world, const Warn& warn);

    std::string _guid;
    std::vector<Lifted> _lifted;
    std::vector<engine::Ref<engine::GameObject>> _receivers;
    std::vector<engine::Ref<Tile>> _tiles;
};
