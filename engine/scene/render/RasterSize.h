#pragma once
// Picks the pixel size at which to rasterise a text or a piece of vector
// artwork. It follows the size the graphic is drawn at, but while that size
// keeps changing (a pop or a zoom in progress) it keeps the last raster
// unless the difference is large, and catches up once the size has held still
// for a few frames: crisp at rest, no re-rasterising every frame of a tween.

#include <cmath>

namespace engine {

class RasterSize {
public:
    // Returns the scale to rasterise at for a wanted scale.
    float pick(float wanted) {
        if (wanted <= 0) wanted = 1e-3f;
        if (_current <= 0) return _current = _last = wanted;
        if (std::fabs(wanted - _last) > 1e-4f * wanted) _stable = 0;
        else ++_stable;
        _last = wanted;
        float ratio = wanted / _current;
        if (ratio > 1.3f || ratio < 0.7f) _current = wanted;
        else if (_stable >= 6 && std::fabs(ratio - 1) > 1e-3f) _current = wanted;
        return _current;
    }
    void reset() { _current = _last = 0; _stable = 0; }

private:
    float _current = 0, _last = 0;
    int _stable = 0;
};

} // namespace engine
