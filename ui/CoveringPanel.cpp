/*
 * Keeps the enabled panels in one shared list, in the order they were switched on, and Topmost
 * searches it from the back.
 */
#include "ui/CoveringPanel.h"

#include "engine/scene/GameObject.h"

#include <algorithm>

std::vector<CoveringPanel*>& CoveringPanel::open() {
    static std::vector<CoveringPanel*> panels;
    return panels;
}

void CoveringPanel::onEnable() {
    // Erasing first keeps the panel listed once and moves it to the end.
    std::erase(open(), this);
    open().push_back(this);
}

void CoveringPanel::onDisable() { std::erase(open(), this); }
void CoveringPanel::onDestroy() { std::erase(open(), this); }

void CoveringPanel::Close() { gameObject().setActive(false); }

CoveringPanel* CoveringPanel::Topmost() {
    auto& v = open();
    for (auto it = v.rbegin(); it != v.rend(); ++it)
        if ((*it)->gameObject().activeInHierarchy()) return *it;
    return nullptr;
}
