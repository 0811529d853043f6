#pragma once
// A text label drawn with a TTF font. Size is in canvas units (the height of
// a line's font size at the reference resolution); the text is rasterised at
// the pixel size it is shown at, so it stays crisp at any window size. Lines
// break at "\n", and at word boundaries when wrapping is on. Best fit shrinks
// the font (down to minSize) until the text fits the rectangle. The colour
// tints the glyphs; an optional drop shadow is drawn below them.

#include "engine/scene/render/RasterSize.h"
#include "engine/scene/ui/Alignment.h"
#include "engine/scene/ui/Graphic.h"

#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Sprite;

class Text : public Graphic {
public:
    Text() { _raycast = false; }

    const std::string& text() const { return _text; }
    void setText(std::string_view t);
    const std::string& font() const { return _font; }
    void setFont(std::string_view nameOrPath);
    float fontSize() const { return _size; }
    void setFontSize(float size);
    Alignment alignment() const { return _align; }
    void setAlignment(Alignment a);
    bool wrap() const { return _wrap; }
    void setWrap(bool on);
    bool bestFit() const { return _bestFit; }
    float minSize() const { return _minSize; }
    void setBestFit(bool on, float minSize = 10);
    bool shadow() const { return _shadow; }
    Color shadowColor() const { return _shadowColor; }
    Vec2 shadowOffset() const { return _shadowOffset; }
    void setShadow(bool on) { _shadow = on; }
    void setShadow(bool on, Color c, Vec2 offset) {
        _shadow = on;
        _shadowColor = c;
        _shadowOffset = offset;
    }

    // The font size in use after best fit, in canvas units, as of the last
    // draw (fontSize() before the first).
    float shownSize() const { return _shownSize; }

    void draw(Renderer& r, const DrawEntry& e) override;
    const char* typeName() const override { return "Text"; }

private:
    void rasterise(float scale, Vec2 boxPx);
    void invalidate() { _dirty = true; }

    std::string _text;
    std::string _font = "regular";
    float _size = 40;
    Alignment _align;
    bool _wrap = false;
    bool _bestFit = false;
    float _minSize = 10;
    bool _shadow = false;
    Color _shadowColor{0, 0, 0, 0.5f};
    Vec2 _shadowOffset{3, 3};

    // The current raster and what it was made for.
    std::shared_ptr<Sprite> _raster;
    bool _dirty = true;
    float _rasterScale = 0;
    Vec2 _rasterBox;
    float _shownSize = 40;
    bool _failed = false;
    RasterSize _rs;
};

} // namespace engine
