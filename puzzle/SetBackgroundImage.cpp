/*
 * Chooses a picture file for the campaign's current region and draws it with mirrored copies
 * beside it. A refresh, at start or on a puzzle load, goes through the level manager's OnReady,
 * resolves the region to a file and passes it to show if it differs from the one on screen. Layout
 * is separate: update sizes the picture and its mirrors from the parent on each call, so a new
 * sprite or window size needs no event of its own.
 */
#include "puzzle/SetBackgroundImage.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "content/LevelMgr.h"
#include "content/Region.h"
#include "core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/render/Sprite.h"
#include "engine/scene/ui/Image.h"
#include "engine/storage/Storage.h"
#include "puzzle/PuzzleServices.h"

namespace {
// Its address, together with the component pointer, marks the subscription. The callback given to
// off has a different, empty body, so this pair is what it shares with the one given to on.
const char kTag = 0;

bool packaged(const std::string& rel) { return std::filesystem::exists(engine::Storage::assetsDir() / rel); }
} // namespace

std::string SetBackgroundImage::ResolveBackground(const std::string& background) {
    // Without this return an empty name would test the backgrounds folder itself, which can exist,
    // and pass it off as a picture.
    if (background.empty()) return {};
    std::string direct = std::string(FOLDER) + background;
    if (packaged(direct)) return direct;
    // "meadow.png" without a file of its own is tried again as "art/backgrounds/meadow.svg".
    std::string stem = std::filesystem::path(background).stem().string();
    std::string svg = std::string(FOLDER) + stem + ".svg";
    if (packaged(svg)) return svg;
    return {};
}

void SetBackgroundImage::start() {
    PuzzleServices::Levels().OnPuzzleLoad.on(
        Pellix::EventBus<std::string>::Cb(this, &kTag, [this](const std::string&) { Refresh(); }));
    _subscribed = true;
    // A puzzle loaded before the subscription raised its event unheard, so the first picture is
    // fetched directly.
    Refresh();
}

void SetBackgroundImage::onDestroy() {
    // The services can be gone before this component at shutdown, so the level manager is reached
    // only while it exists.
    if (_subscribed && PuzzleServices::Installed() && PuzzleServices::Get().levelMgr)
        PuzzleServices::Levels().OnPuzzleLoad.off(Pellix::EventBus<std::string>::Cb(this, &kTag, [](const std::string&) {}));
    _subscribed = false;
}

void SetBackgroundImage::Refresh() {
    // The callback holds a Ref instead of the bare pointer, so a component destroyed before it
    // runs is caught by the null check.
    engine::Ref<SetBackgroundImage> self(this);
    PuzzleServices::Levels().OnReady([self](LevelMgr& lm) {
        SetBackgroundImage* s = self.get();
        if (!s || !lm.HasPlaylist("Campaign")) return;
        const Region& region = lm.GetRegion("Campaign");
        std::string file = ResolveBackground(region.background, VariantOf(lm.Regions("Campaign"), region));
        // An unchanged file isn't loaded again. An empty one still goes to show, which logs the
        // missing picture.
        if (file.empty() || file != s->_shown) s->show(region.background, file);
    });
}

// The count restarts whenever a different background comes between: meadow, meadow, beach, meadow
// give 0, 1, 0, 0. Regions are matched by address, so a copy isn't found and gets 0.
int SetBackgroundImage::VariantOf(const std::vector<std::shared_ptr<Region>>& regions, const Region& region) {
    int k = 0;
    for (const auto& r : regions) {
        if (r.get() == &region) return k;
        k = r->background == region.background ? k + 1 : 0;
    }
    return 0;
}

std::string SetBackgroundImage::ResolveBackground(const std::string& background, int variant) {
    std::string base = ResolveBackground(background);
    if (base.empty() || variant <= 0) return base;
    // The variants of the picture, "<name>_1.svg" on, taken in turn.
    const std::string stem = base.substr(0, base.size() - std::filesystem::path(base).extension().string().size());
    // Counting stops at the first gap in the numbering, and at 64 at the latest.
    int count = 0;
    while (count < 64 && packaged(stem + "_" + std::to_string(count + 1) + ".svg")) ++count;
    // The plain picture takes part in the cycle. With "_1" and "_2" present, variants 0 to 3 give
    // the plain picture, "_1", "_2" and the plain picture again.
    const int k = variant % (count + 1);
    return k == 0 ? base : stem + "_" + std::to_string(k) + ".svg";
}

void SetBackgroundImage::show(const std::string& background, const std::string& file) {
    std::string uri = (engine::Storage::assetsDir() / FOLDER / background).string();
    if (file.empty()) {
        Pellix::Log::Warning("no such background picture:" + uri);
        return;
    }
    try {
        auto sprite = engine::Sprite::load(file);
        if (auto* im = gameObject().getComponent<engine::Image>()) {
            im->setSprite(sprite);
            im->setColor(engine::Color::white());
        }
        // Set only after a successful load, so a picture that failed is tried again at the next
        // refresh.
        _shown = file;
    } catch (const std::exception& e) {
        Pellix::Log::Warning(std::string(e.what()) + ":" + uri);
    }
}

void SetBackgroundImage::update() {
    // The picture at the window's height, centred. A window wider than the
    // picture shows it again on each side, mirrored, so the scenery runs on
    // without a seam and nothing of the portrait picture is cut away.
    auto* im = gameObject().getComponent<engine::Image>();
    engine::GameObject* parent = gameObject().parent();
    if (!im || !im->sprite() || !parent) return;
    engine::Vec2 ps = parent->rect().size();
    engine::Vec2 ss = im->sprite()->size();
    // Both heights and the picture's width end up as divisors or factors of one below, so nothing
    // is laid out until they are positive.
    if (ps.x <= 0 || ps.y <= 0 || ss.x <= 0 || ss.y <= 0) return;
    float k = ps.y / ss.y;
    engine::Vec2 size = ss * k;
    auto& rt = gameObject().rect();
    rt.anchorMin = rt.anchorMax = {0.5f, 0.5f};
    rt.pivot = {0.5f, 0.5f};
    rt.anchoredPosition = {0, 0};
    rt.sizeDelta = size;
    // Copies needed to cover the gap on one side. A 1080x1920 picture in a 1920x1080 parent
    // becomes 607.5 wide, leaving 656.25 per side, or 1.08 widths, so 2 copies. The small
    // subtraction keeps an exact fit from gaining one through rounding.
    int perSide = size.x < ps.x ? static_cast<int>(std::ceil((ps.x - size.x) * 0.5f / size.x - 1e-4f)) : 0;
    placeMirrors(perSide, size, im->sprite());
}

void SetBackgroundImage::placeMirrors(int perSide, engine::Vec2 size, const std::shared_ptr<engine::Sprite>& sprite) {
    // The pool only grows; mirrors a narrower window doesn't need are switched off below and used
    // again later.
    while (static_cast<int>(_mirrors.size()) < perSide * 2) {
        engine::GameObject* m = gameObject().createChild("Mirror" + std::to_string(_mirrors.size()));
        m->addComponent<engine::Image>().setRaycastTarget(false);
        _mirrors.emplace_back(m);
    }
    for (size_t i = 0; i < _mirrors.size(); ++i) {
        engine::GameObject* m = _mirrors[i].get();
        if (!m) continue;
        // Indices 0 and 1 are the left and right neighbours (n = 1), 2 and 3 the next pair out (n
        // = 2).
        const int n = static_cast<int>(i / 2) + 1;  // tiles from the middle
        const bool on = n <= perSide;
        m->setActive(on);
        if (!on) continue;
        auto& img = m->requireComponent<engine::Image>();
        if (img.sprite() != sprite) img.setSprite(sprite);
        auto& rt = m->rect();
        rt.anchorMin = rt.anchorMax = {0.5f, 0.5f};
        rt.pivot = {0.5f, 0.5f};
        rt.sizeDelta = size;
        rt.anchoredPosition = {(i % 2 ? 1.f : -1.f) * n * size.x, 0};
        // Odd distances are flipped and even ones are not, so the same edge of the picture meets
        // at each join.
        rt.scale = {n % 2 ? -1.f : 1.f, 1.f};
    }
}
