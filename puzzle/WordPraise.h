#pragma once
// WordPraise — a word of praise and a burst of sparkles when the player finds
// board words in a row or a long word. It lives on "PanelPlayArea/Praise"
// (a text on a pill, an animator with the trigger "Show", and a particle
// emitter "Burst"); the wheel tells it of each new board word.

#include <string>

#include "engine/scene/Component.h"

namespace engine {
class World;
}

class WordPraise : public engine::Component {
public:
    // The praise for a new board word of `length` letters found after
    // `combo` new board words in a row; empty when the word earns none.
    static std::string PraiseFor(int length, int combo);
    void OnWordFound(int length, int combo);
    static WordPraise* Find(engine::World& world);

    const char* typeName() const override { return "WordPraise"; }
};
