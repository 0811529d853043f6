#pragma once
// Small value types of the scene: points, rectangles, colours and 2D affine
// transforms. Screen and layout coordinates grow right (x) and down (y).

#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2 operator*(Vec2 o) const { return {x * o.x, y * o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
    static constexpr Vec2 lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
};

// An axis-aligned rectangle: top-left corner and size.
struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    constexpr Vec2 min() const { return {x, y}; }
    constexpr Vec2 max() const { return {x + w, y + h}; }
    constexpr Vec2 size() const { return {w, h}; }
    constexpr Vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
    constexpr bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
    constexpr bool operator==(const Rect&) const = default;
    // The overlap of two rectangles (empty when they do not meet).
    static Rect intersect(const Rect& a, const Rect& b) {
        float x0 = std::fmax(a.x, b.x), y0 = std::fmax(a.y, b.y);
        float x1 = std::fmin(a.x + a.w, b.x + b.w), y1 = std::fmin(a.y + a.h, b.y + b.h);
        return {x0, y0, std::fmax(0.f, x1 - x0), std::fmax(0.f, y1 - y0)};
    }
};

// Straight (non-premultiplied) RGBA, each channel 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr bool operator==(const Color&) const = default;
    constexpr Color withAlpha(float alpha) const { return {r, g, b, alpha}; }
    static constexpr Color lerp(const Color& x, const Color& y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {1, 1, 1, 0}; }
    // "#rgb", "#rrggbb", "#rrggbbaa" (the "#" may be left out), or one of
    // "white", "black", "clear", "red", "green", "blue"; nullopt otherwise.
    static std::optional<Color> parse(std::string_view text);
    // 0xAARRGGBB.
    uint32_t argb() const;
};

// x' = a·x + c·y + tx,  y' = b·x + d·y + ty.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    constexpr Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    constexpr Vec2 applyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    constexpr Affine operator*(const Affine& o) const {  // this after o
        return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
                a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    Affine inverse() const {
        float det = a * d - b * c;
        if (det == 0) return {0, 0, 0, 0, 0, 0};
        float id = 1.0f / det;
        Affine r{d * id, -b * id, -c * id, a * id, 0, 0};
        r.tx = -(r.a * tx + r.c * ty);
        r.ty = -(r.b * tx + r.d * ty);
        return r;
    }
    // No rotation or skew, and no mirroring.
    constexpr bool axisAligned() const { return b == 0 && c == 0 && a > 0 && d > 0; }
    // The scale of areas, as a length factor.
    float uniformScale() const { return std::sqrt(std::fabs(a * d - b * c)); }
    static constexpr Affine translate(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    static constexpr Affine scale(Vec2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
    // Degrees, clockwise on the screen (y grows down).
    static Affine rotate(float degrees) {
        float r = degrees * 3.14159265358979f / 180.0f;
        float cs = std::cos(r), sn = std::sin(r);
        return {cs, sn, -sn, cs, 0, 0};
    }
};

} // namespace engine
