#pragma once
// SetBackgroundImage — the region background behind every screen (a
// component of the background picture). When it starts and at every puzzle
// load it shows the background of the campaign's current region, read from
// the packaged "art/backgrounds/" folder, scaled to cover the screen with
// its centre kept.
//
// A region names its picture by file ("meadow.svg"). A name without
// artwork of its own falls back to the same name as SVG, then to the
// artwork drawn for the same kind of scenery (see ResolveBackground).

#include <memory>
#include <string>

#include "engine/scene/Component.h"

namespace engine {
class Sprite;
}

class SetBackgroundImage : public engine::Component {
public:
    static constexpr const char* FOLDER = "art/backgrounds/";

    void Refresh();
    // The file (below the assets folder) shown for a region's background
    // name; empty when none can be found.
    static std::string ResolveBackground(const std::string& background);
    const std::string& Shown() const { return _shown; }

    const char* typeName() const override { return "SetBackgroundImage"; }

protected:
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    void show(const std::string& background);
    std::string _shown;
    bool _subscribed = false;
};
