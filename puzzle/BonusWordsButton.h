#pragma once
// The bonus-word button ("BonusWords") and its pieces:
//   BonusWordsButtonCounter  the count on the button ("" for none), from
//                            BoardMgr.OnBonusWordFound
//   BonusWordsList           one line per found bonus word when the list opens
//   BonusWordsButton         opens and closes the list panel (the object
//                            named by `panel`)

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

class BoardMgr;
namespace engine {
class GameObject;
}

class BonusWordsButtonCounter : public engine::Component {
public:
    void OnBonusWordFound(int count);
    const char* typeName() const override { return "BonusWordsButtonCounter"; }

protected:
    void start() override;
    void onDestroy() override;

private:
    engine::Ref<BoardMgr> _board;
};

class BonusWordsList : public engine::Component {
public:
    std::string lineTemplate = "BonusWordLine";
    // Rebuilds the lines from the board's found bonus words.
    void Refresh();
    int LineCount() const;
    const char* typeName() const override { return "BonusWordsList"; }

protected:
    void onEnable() override { Refresh(); }
};

class BonusWordsButton : public engine::Component {
public:
    std::string panel = "BonusWordsPanel";
    void onClicked();
    void Close();
    const char* typeName() const override { return "BonusWordsButton"; }

protected:
    void awake() override;
};
