#pragma once
// A rectangle of solid colour, or a sprite (bitmap or SVG artwork) tinted by
// the colour. Options: nine-slice borders (the corners keep their size, the
// edges and middle stretch), a source rectangle (show part of the sprite),
// preserveAspect (fit the sprite inside the rectangle), and a fill amount
// (horizontal, vertical or radial) for progress bars and timers.

#include "engine/scene/render/RasterSize.h"
#include "engine/scene/ui/Graphic.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct SDL_Texture;

namespace engine {

class Sprite;

class Image : public Graphic {
public:
    enum class FillMethod { None, Horizontal, Vertical, Radial };
    // Where the filled part starts: Horizontal: 0 left, 1 right; Vertical:
    // 0 top, 1 bottom; Radial: 0 top, 1 right, 2 bottom, 3 left.
    struct Borders {
        float left = 0, top = 0, right = 0, bottom = 0;
        bool any() const { return left > 0 || top > 0 || right > 0 || bottom > 0; }
    };

    const std::shared_ptr<Sprite>& sprite() const { return _sprite; }
    void setSprite(std::shared_ptr<Sprite> s);
    // Sprite::load(path); an empty path removes the sprite.
    void setSpritePath(std::string_view path);

    // Nine-slice borders in sprite units (bitmap pixels, artwork units);
    // drawn at borderScale canvas units per sprite unit.
    const Borders& slice() const { return _slice; }
    void setSlice(Borders b, float borderScale = 1) { _slice = b; _borderScale = borderScale; }

    // Show only this part of the sprite (sprite units); nullopt for all.
    void setSourceRect(std::optional<Rect> r) { _source = r; }
    const std::optional<Rect>& sourceRect() const { return _source; }

    bool preserveAspect() const { return _preserveAspect; }
    void setPreserveAspect(bool on) { _preserveAspect = on; }

    FillMethod fillMethod() const { return _fill; }
    void setFillMethod(FillMethod m, int origin = 0, bool clockwise = true) {
        _fill = m;
        _fillOrigin = origin;
        _clockwise = clockwise;
    }
    float fillAmount() const { return _fillAmount; }
    void setFillAmount(float a) { _fillAmount = a < 0 ? 0 : (a > 1 ? 1 : a); }

    // The sprite's own size in canvas units (for sizing to the artwork).
    Vec2 nativeSize() const;

    void draw(Renderer& r, const DrawEntry& e) override;
    const char* typeName() const override { return "Image"; }

private:
    void drawSliced(Renderer& r, const Affine& m, const Rect& local, Color c, float scale);
    void drawRadial(Renderer& r, SDL_Texture* tex, const Rect& src, Vec2 texSize, const Affine& m,
                    const Rect& local, Color c);

    std::shared_ptr<Sprite> _sprite;
    Borders _slice;
    float _borderScale = 1;
    std::optional<Rect> _source;
    bool _preserveAspect = false;
    FillMethod _fill = FillMethod::None;
    int _fillOrigin = 0;
    bool _clockwise = true;
    float _fillAmount = 1;
    RasterSize _raster;           // sliced: the scale of the artwork
    RasterSize _rasterW, _rasterH;  // simple: the pixel size, per axis
};

} // namespace engine
