#pragma once
// Pictures drawn in the same tint frame after frame, for SDL's software
// renderer. Its blitter tints (colour and alpha modulation) through a general
// per-pixel path, while an untinted picture goes through its fast blend: a
// puzzle frame spent a fifth of its drawing there, on buttons, panels and
// labels whose tint never changes. So a tint asked for in two frames running
// gets a copy of the texture with the tint applied to its texels (the
// blitter's own sums), drawn untinted; a tint that changes every frame (a
// fade) keeps the blitter's way. Copies not drawn for a couple of seconds
// are released.

#include <SDL.h>

#include <cstdint>
#include <unordered_map>

namespace engine {

class TintedTextures {
public:
    TintedTextures() = default;
    ~TintedTextures();
    TintedTextures(const TintedTextures&) = delete;
    TintedTextures& operator=(const TintedTextures&) = delete;

    // The texture (told apart by its serial) with tint `c` applied, or
    // nullptr: the tint was not asked for in the last frame, is none, or the
    // copy cannot be made. Called while a frame is recorded, not while one is
    // drawn (it may read the texture back through another target).
    SDL_Texture* find(SDL_Renderer* r, SDL_Texture* tex, uint64_t serial, SDL_Color c);
    // Called once a frame.
    void endFrame();
    // Drops every copy (the textures they were made from are going).
    void clear();
    size_t held() const;

private:
    struct Key {
        uint64_t serial;
        uint32_t rgba;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const { return std::hash<uint64_t>()(k.serial * 0x9E3779B97F4A7C15ull ^ k.rgba); }
    };
    struct Entry {
        SDL_Texture* tex = nullptr;
        unsigned long long since = 0;     // asked for in every frame since
        unsigned long long lastUsed = 0;
        bool failed = false;
    };
    std::unordered_map<Key, Entry, KeyHash> _entries;
    unsigned long long _frame = 1;
};

} // namespace engine
