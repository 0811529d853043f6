/*
 * Gives the tests short names for their layouts and a way to check lifecycle order. Paths start at
 * TESRA_SOURCE_DIR, which the build has to define as a string.
 */
#pragma once
// Paths of this folder's fixture files, and a component that records its
// lifecycle calls.

#include "engine/scene/Component.h"
#include "tests/support/Driver.h"

#include <string>
#include <vector>

namespace scene_test {

using Driver = engine::testing::Driver;

inline std::string fixture(const std::string& name) {
    return std::string(TESRA_SOURCE_DIR) + "/tests/engine_scene/" + name;
}
// layout("animator") ends in tests/engine_scene/layouts/animator.json.
inline std::string layout(const std::string& name) { return fixture("layouts/" + name + ".json"); }

// Writes entries such as "a.awake" for the tag "a". Several recorders can share one log, which
// then shows the order across objects; it must outlive them all.
class Recorder : public engine::Component {
public:
    Recorder(std::vector<std::string>& log, std::string tag) : _log(log), _tag(std::move(tag)) {}

protected:
    void awake() override { _log.push_back(_tag + ".awake"); }
    void onEnable() override { _log.push_back(_tag + ".enable"); }
    void start() override { _log.push_back(_tag + ".start"); }
    void update() override { _log.push_back(_tag + ".update"); }
    void onDisable() override { _log.push_back(_tag + ".disable"); }
    void onDestroy() override { _log.push_back(_tag + ".destroy"); }

private:
    std::vector<std::string>& _log;
    std::string _tag;
};

} // namespace scene_test
