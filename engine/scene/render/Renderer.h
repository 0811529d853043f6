#pragma once
// Draws the world's draw list with an SDL_Renderer (a window's, accelerated
// or software, or a software renderer into a surface for headless runs), and
// keeps the textures made from sprites: one per bitmap sprite, one per drawn
// pixel size for vector artwork. Textures of sprites nobody holds any more,
// and raster sizes not drawn for a while, are released.
//
// A frame is first recorded as draw commands. When they equal the last
// frame's, nothing is drawn. Otherwise the leading commands that have stayed
// the same for a few frames (background, board, panels under what moves) are
// kept drawn in a picture of the screen, which is copied in before the rest
// is drawn on top: the same calls in the same order, so the same pixels.
//
// On SDL's software renderer two kinds of picture take the game's own way,
// several times faster than SDL's general per-pixel paths: turned pictures
// (SoftwareQuads.h) and pictures in a tint that holds from frame to frame
// (TintedTextures.h).
//
// Rasterising vector artwork takes tens of milliseconds for a full-screen
// background. With background rasters on (a window's renderer), a size not
// rasterised yet is drawn by a background job: until it is done the artwork
// is drawn from another size of it already held (scaled, so briefly softer),
// or not at all the first time it appears, and the frame after the job ends
// shows it. Off (headless runs), and always for a screenshot, it is
// rasterised at once, so captured pixels never depend on the machine's speed.

#include "engine/gfx/Svg.h"
#include "engine/jobs/JobPool.h"
#include "engine/scene/Math.h"
#include "engine/scene/render/DrawCommands.h"
#include "engine/scene/render/SoftwareQuads.h"
#include "engine/scene/render/TintedTextures.h"

#include <cstdint>
#include <filesystem>
#include <string>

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
    // Does not take ownership. `screenFormat` is the pixel format of what the
    // renderer draws on (the window's, or the headless surface's).
    explicit Renderer(SDL_Renderer* sdl, uint32_t screenFormat);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    SDL_Renderer* sdl() const { return _sdl; }
    Vec2 outputSize() const;

    // Clears to the background colour and draws the world's draw list.
    // Returns false, having drawn nothing, when the frame would look the same
    // as the last one drawn (unless `always`).
    bool render(const World& world, bool always = false);
    void setBackground(Color c);
    // The screen's pixels are gone (window exposed, resized): the next
    // render() draws everything.
    void invalidate();
    // Leading draw commands currently kept drawn, frames drawn so far (tests,
    // diagnostics).
    size_t cachedCommands() const { return _cached; }
    unsigned long long drawnFrames() const { return _drawn; }
    // Draws the last frame again from its commands alone, from a cleared
    // screen, without the cached picture (tests compare the two).
    void repaintInFull();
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
    // Rasterise vector artwork on background jobs (see the top of this file).
    void setBackgroundRasters(bool on) { _backgroundRasters = on; }
    bool backgroundRasters() const { return _backgroundRasters; }
    // Rasters asked for and not yet turned into textures.
    size_t pendingRasters() const { return _pending.size(); }

private:
    void setClip(const Rect* r);
    uint64_t serialOf(SDL_Texture* tex) const;
    void drawRecorded(size_t prefix, bool always);
    void clearTarget();
    bool makeCache();
    void dropCache();
    void replay(const DrawCommands& cmds, size_t from, size_t to) {
        cmds.replay(_sdl, from, to, _software ? &_quads : nullptr);
    }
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
    // Rasterises a vector sprite at w × h pixels; owns copies of its inputs.
    struct RasterJob final : Job {
        std::filesystem::path file;
        std::string svg;
        int w = 0, h = 0;
        gfx::Pixels pixels;
        void execute() override;
    };
    struct Pending {
        JobHandle<RasterJob> job;
        std::weak_ptr<Sprite> sprite;
        unsigned long long lastUsed = 0;
    };
    SDL_Texture* makeTexture(const Sprite& s, int w, int h);
    SDL_Texture* upload(const gfx::Pixels& px);
    // The texture of a background raster: the finished one, else a stand-in.
    SDL_Texture* backgroundTexture(const std::shared_ptr<Sprite>& sprite, const Key& key);
    // The largest texture held of the sprite at any size (nullptr: none).
    SDL_Texture* standIn(const Sprite* sprite) const;
    SDL_Texture* keep(const Key& key, const std::shared_ptr<Sprite>& sprite, SDL_Texture* tex);

    SDL_Renderer* _sdl;
    std::unordered_map<Key, Entry, KeyHash> _textures;
    std::unordered_map<Key, Pending, KeyHash> _pending;
    bool _backgroundRasters = false;
    bool _waitForRasters = false;  // while a screenshot is recorded
    unsigned long long _frame = 0;
    Color _background{0, 0, 0, 1};
    uint32_t _screenFormat;
    uint64_t _serials = 0;  // textures made so far
    DrawCommands _frameCmds, _lastCmds;
    // For SDL's software renderer only.
    bool _software = false;
    SoftwareQuads _quads;
    TintedTextures _tinted;
    bool _valid = false;      // _lastCmds is what the screen shows
    SDL_Texture* _cache = nullptr;
    int _cacheW = 0, _cacheH = 0;
    size_t _cached = 0;       // leading commands drawn into _cache
    size_t _lastPrefix = 0;   // commands the last frame shared with the one before
    unsigned long long _drawn = 0;
};

} // namespace engine
