#pragma once
// SetBackgroundImage — the region background behind every screen (a
// component of the background picture). When it starts and at every puzzle
// load it shows the background of the campaign's current region, read from
// the packaged "art/backgrounds/" folder at the screen's height, centred,
// with mirrored copies filling the sides of a window wider than it.
//
// A region names its picture by file ("meadow.svg"); a name without a file
// of its own falls back to the same name as SVG (see ResolveBackground).

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Math.h"
#include "engine/scene/Ref.h"

struct Region;

namespace engine {
class GameObject;
class Sprite;
}

class SetBackgroundImage : public engine::Component {
public:
    static constexpr const char* FOLDER = "art/backgrounds/";

    void Refresh();
    // The file (below the assets folder) shown for a region's background
    // name; empty when none can be found.
    static std::string ResolveBackground(const std::string& background);
    // The same, for the region's own look: a world's regions share their
    // scenery, and the k-th region of a run sharing one picture shows its
    // k-th variant ("meadow_3.svg"), cycling through those drawn.
    static std::string ResolveBackground(const std::string& background, int variant);
    // The region's place in its run of regions with the same background.
    static int VariantOf(const std::vector<std::shared_ptr<Region>>& regions, const Region& region);
    // The file shown (below the assets folder).
    const std::string& Shown() const { return _shown; }

    const char* typeName() const override { return "SetBackgroundImage"; }

protected:
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    void show(const std::string& background, const std::string& file);
    void placeMirrors(int perSide, engine::Vec2 size, const std::shared_ptr<engine::Sprite>& sprite);
    std::string _shown;
    std::vector<engine::Ref<engine::GameObject>> _mirrors;  // left, right, left, right... from the middle
    bool _subscribed = false;
};
