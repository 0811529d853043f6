#pragma once
// CoveringPanel — a panel that covers the screen while it is open (the bonus
// words list, ...). The back key closes the one opened last before it does
// anything else on the screen below. Closing switches the panel's object off.

#include "engine/scene/Component.h"

#include <vector>

class CoveringPanel : public engine::Component {
public:
    void Close();
    // The open panel that was opened last, or null.
    static CoveringPanel* Topmost();

    const char* typeName() const override { return "CoveringPanel"; }

protected:
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    static std::vector<CoveringPanel*>& open();
};
