#pragma once
// Draws the world's draw list with an SDL_Renderer (a window's, accelerated
// or software, or a software renderer into a surface for headless runs), and
// keeps the textures made from sprites: one per bitmap sprite, one per drawn
// pixel size for vector artwork. Textures of sprites nobody holds any more,
// and raster sizes not drawn for a while, are released.

#include "engine/scene/Math.h"

#include <memory>
#include <unordered_map>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_Vertex;

namespace engine {

class Sprite;
class World;

class Renderer {
public:
    explicit Renderer(SDL_Renderer* sdl);  // does not take ownership
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    SDL_Renderer* sdl() const { return _sdl; }
    Vec2 outputSize() const;

    // Clears to the background colour and draws the world's draw list.
    void render(const World& world);
    void setBackground(Color c) { _background = c; }
    // The current target's pixels as a new ARGB8888 surface (caller frees).
    SDL_Surface* readPixels() const;

    // --- for graphics ---
    // The texture of a sprite; for vector artwork, rasterised at pixelW ×
    // pixelH. nullptr when the sprite cannot be drawn (reported once).
    SDL_Texture* texture(const std::shared_ptr<Sprite>& sprite, int pixelW = 0, int pixelH = 0);
    // A rectangle of the object's local space, through its world matrix.
    void fillRect(const Affine& world, const Rect& local, Color c);
    // A part of a texture (src in texture pixels) onto a local rectangle.
    void drawTexture(SDL_Texture* tex, const Rect& src, const Affine& world, const Rect& local, Color c);
    // Triangles in window pixels (tex may be null for plain colour).
    void drawTriangles(SDL_Texture* tex, const SDL_Vertex* v, int count, const int* indices, int indexCount);
    // Called once per rendered frame; drops unused textures now and then.
    void collectGarbage();
    size_t textureCount() const { return _textures.size(); }
    // Drops every cached texture (low memory, window scale change).
    void clearTextures();

private:
    void setClip(const Rect* r);
    struct Key {
        const Sprite* sprite;
        int w, h;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return std::hash<const void*>()(k.sprite) ^ (static_cast<size_t>(k.w) * 73856093u) ^
                   (static_cast<size_t>(k.h) * 19349663u);
        }
    };
    struct Entry {
        SDL_Texture* tex = nullptr;
        std::weak_ptr<Sprite> sprite;
        unsigned long long lastUsed = 0;
    };
    SDL_Texture* makeTexture(const Sprite& s, int w, int h);

    SDL_Renderer* _sdl;
    std::unordered_map<Key, Entry, KeyHash> _textures;
    unsigned long long _frame = 0;
    Color _background{0, 0, 0, 1};
};

} // namespace engine
