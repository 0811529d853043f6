#include "tools/art/ArtMock.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace art {

namespace {

constexpr int W = 1080, H = 1920;
const Rgb kWhite = hex(0xffffff);
const Rgb kInk = hex(0x3a2e5c);

void background(cairo_t* cr, const ArtDir& art, const std::string& file) {
    Surface s = art.render(file, W, H);
    cairo_set_source_surface(cr, s.get(), 0, 0);
    cairo_paint(cr);
}

void roundButton(cairo_t* cr, const ArtDir& art, double x, double y, double size, Rgb tint,
                 const std::string& icon, double iconScale = 0.62) {
    art.draw(cr, "ui/button_round.svg", x, y, size, tint);
    // The button's face sits a little above its centre (the lip is below).
    art.draw(cr, icon, x, y - size * 0.04, size * iconScale);
}

void badge(cairo_t* cr, const ArtDir& art, double x, double y, Rgb tint, const std::string& s) {
    art.draw(cr, "ui/badge.svg", x, y, 64, tint);
    text(cr, s, x, y - 2, 30, kWhite);
}

void costPill(cairo_t* cr, const ArtDir& art, double x, double y, const std::string& s) {
    art.drawNineSlice(cr, "ui/cost_pill.svg", x - 62, y - 26, 124, 52, 0.5);
    art.draw(cr, "icons/coin.svg", x - 34, y - 1, 40);
    text(cr, s, x + 12, y - 1, 24, kInk);
}

struct Cell { int r, c; char letter; int state; }; // 0 hidden, 1 revealed, 2 hidden + gem

void puzzle(cairo_t* cr, const ArtDir& art, const std::string& bg, Rgb theme, bool dark) {
    background(cr, art, bg);

    // Header: home, level, gold.
    roundButton(cr, art, 96, 116, 124, theme, "glyphs/home.svg");
    text(cr, "LEVEL 12", 420, 116, 50, kWhite, Align::Centre, 1, true);
    art.drawNineSlice(cr, "ui/counter_pill.svg", 720, 80, 300, 84, 0.66);
    art.draw(cr, "icons/coin.svg", 740, 121, 100);
    text(cr, "1,250", 878, 121, 40, kWhite, Align::Centre, 1, true);
    art.draw(cr, "ui/button_round.svg", 990, 120, 70, hex(0x5cc46a));
    art.draw(cr, "glyphs/plus.svg", 990, 117, 44);

    // Board: STONE across the top, SET and ONE down, TOE and NOTES across.
    const std::vector<Cell> cells = {
        {0, 0, 'S', 1}, {0, 1, 'T', 1}, {0, 2, 'O', 1}, {0, 3, 'N', 1}, {0, 4, 'E', 1},
        {1, 0, 'E', 1}, {1, 2, 'N', 0}, {1, 4, 'T', 0},
        {2, 0, 'T', 1}, {2, 1, 'O', 1}, {2, 2, 'E', 1}, {2, 4, 'N', 2},
        {3, 0, 'O', 0}, {3, 4, 'S', 0},
        {4, 0, 'N', 0}, {4, 1, 'O', 0}, {4, 2, 'T', 0}, {4, 3, 'E', 0}, {4, 4, 'S', 0},
    };
    const double pitch = 158, tile = 160, x0 = W / 2.0 - 2 * pitch, y0 = 330;
    for (const Cell& c : cells) {
        const double cx = x0 + c.c * pitch, cy = y0 + c.r * pitch;
        if (c.state == 1) {
            if (dark)
                art.draw(cr, "board/tile_dark.svg", cx, cy, tile);
            else
                art.draw(cr, "board/tile_revealed.svg", cx, cy, tile, theme);
            text(cr, std::string(1, c.letter), cx, cy - 7, 84, dark ? kWhite : kWhite, Align::Centre, 1, true);
        } else {
            if (dark)
                art.draw(cr, "board/tile_dark.svg", cx, cy, tile, {}, 0.55);
            else
                art.draw(cr, "board/tile_hidden.svg", cx, cy, tile);
            if (c.state == 2)
                art.draw(cr, "icons/gem.svg", cx, cy - 6, 74);
        }
    }
    // The outline hint on one word, and a sparkle where a letter just landed.
    art.draw(cr, "board/tile_outline.svg", x0 + 4 * pitch, y0 + 3 * pitch, tile, dark ? hex(0xfff1c7) : kWhite);
    art.draw(cr, "board/tile_outline.svg", x0 + 4 * pitch, y0 + 4 * pitch, tile, dark ? hex(0xfff1c7) : kWhite);
    art.draw(cr, "fx/glow.svg", x0 + 2 * pitch, y0 + 2 * pitch, 260, hex(0xfff4c2), 0.7);
    art.draw(cr, "fx/sparkle.svg", x0 + 2 * pitch + 52, y0 + 2 * pitch - 56, 54, hex(0xfff6d0));
    art.draw(cr, "fx/sparkle.svg", x0 + 2 * pitch - 60, y0 + 2 * pitch + 40, 34, hex(0xfff6d0));

    // The word being spelled.
    const double wheelY = 1490, wheelR = 318;
    art.drawNineSlice(cr, "wheel/guess_pill.svg", W / 2.0 - 130, 1085, 260, 96, 0.75, theme);
    text(cr, "STO", W / 2.0, 1131, 58, kWhite, Align::Centre, 1, true);

    // Wheel.
    art.draw(cr, dark ? "wheel/wheel_disc_dark.svg" : "wheel/wheel_disc.svg", W / 2.0, wheelY, 2 * wheelR + 40);
    const char letters[] = {'S', 'T', 'O', 'N', 'E'};
    const int n = 5;
    const double ring = 200;
    std::vector<std::pair<double, double>> pos;
    for (int i = 0; i < n; ++i) {
        const double a = -M_PI / 2 + i * 2 * M_PI / n;
        pos.push_back({W / 2.0 + ring * std::cos(a), wheelY + ring * std::sin(a)});
    }
    const int selected[] = {0, 1, 2};
    const std::pair<double, double> finger{W / 2.0 - 40, wheelY + 60};
    // Line through the selection and on to the finger.
    std::vector<std::pair<double, double>> pts;
    for (int i : selected)
        pts.push_back(pos[static_cast<size_t>(i)]);
    pts.push_back(finger);
    const double lw = 30;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const auto [ax, ay] = pts[i];
        const auto [bx, by] = pts[i + 1];
        const double len = std::hypot(bx - ax, by - ay);
        Surface seg = art.render("wheel/line_segment.svg", 64, 32, theme);
        cairo_save(cr);
        cairo_translate(cr, ax, ay);
        cairo_rotate(cr, std::atan2(by - ay, bx - ax));
        cairo_scale(cr, len / 64.0, lw / 32.0);
        cairo_set_source_surface(cr, seg.get(), 0, -16);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_rectangle(cr, 0, -16, 64, 32);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    for (const auto& [px, py] : pts)
        art.draw(cr, "wheel/line_cap.svg", px, py, lw, theme);
    for (int i = 0; i < n; ++i) {
        const bool sel = i <= 2;
        const auto& [x, y] = pos[static_cast<size_t>(i)];
        if (sel)
            art.draw(cr, "wheel/letter_bubble.svg", x, y, 172, theme);
        const Rgb colour = sel || dark ? kWhite : kInk;
        text(cr, std::string(1, letters[i]), x, y - 6, 112, colour, Align::Centre, 1,
             sel || dark);
    }

    // Power-ups and shuffle around the wheel, bonus words and video below.
    roundButton(cr, art, 112, 1290, 150, theme, "icons/hint.svg", 0.7);
    badge(cr, art, 160, 1236, theme, "3");
    roundButton(cr, art, 112, 1490, 150, theme, "icons/lightning.svg", 0.7);
    costPill(cr, art, 112, 1570, "300");
    roundButton(cr, art, 968, 1290, 150, theme, "icons/target.svg", 0.7);
    badge(cr, art, 1016, 1236, theme, "1");
    roundButton(cr, art, 968, 1490, 150, theme, "glyphs/shuffle.svg", 0.6);
    roundButton(cr, art, 112, 1780, 150, hex(0xffb938), "icons/bonus_book.svg", 0.7);
    badge(cr, art, 160, 1726, hex(0xff6f61), "4");
    roundButton(cr, art, 968, 1780, 150, hex(0x5cc46a), "icons/video.svg", 0.66);
}

void title(cairo_t* cr, const ArtDir& art) {
    background(cr, art, "backgrounds/lagoon.svg");
    roundButton(cr, art, 984, 116, 124, hex(0x9b7bf2), "glyphs/settings.svg");
    art.drawNineSlice(cr, "ui/counter_pill.svg", 60, 80, 320, 84, 0.66);
    art.draw(cr, "icons/coin.svg", 88, 121, 104);
    text(cr, "1,250", 232, 121, 40, kWhite, Align::Centre, 1, true);
    art.draw(cr, "fx/glow.svg", W / 2.0, 560, 1000, hex(0xfff8e0), 0.5);
    art.draw(cr, "logo/logo_tesra.svg", W / 2.0, 560, 940);
    art.draw(cr, "fx/sparkle.svg", 930, 420, 60, hex(0xfff6d0));
    art.draw(cr, "fx/sparkle.svg", 150, 690, 44, hex(0xfff6d0));

    art.drawNineSlice(cr, "ui/button_pill.svg", W / 2.0 - 280, 1140, 560, 190, 1.0, hex(0x5cc46a));
    text(cr, "PLAY", W / 2.0 + 40, 1222, 84, kWhite, Align::Centre, 1, true);
    art.draw(cr, "glyphs/play.svg", W / 2.0 - 150, 1222, 96);
    text(cr, "Level 12 · Meadow", W / 2.0, 1400, 44, kWhite, Align::Centre, 1, true, false);

    // Daily puzzle with its star progress, gifts and trophies.
    roundButton(cr, art, 240, 1620, 190, hex(0x9b7bf2), "icons/calendar.svg", 0.66);
    roundButton(cr, art, 540, 1620, 190, hex(0x4fa8f7), "icons/gift.svg", 0.66);
    roundButton(cr, art, 840, 1620, 190, hex(0xff8a5c), "icons/trophy.svg", 0.66);
    art.drawNineSlice(cr, "ui/progress_track.svg", 150, 1740, 180, 40, 0.8);
    art.drawNineSlice(cr, "ui/progress_fill.svg", 154, 1743, 110, 34, 0.7, hex(0xffc93c));
    art.draw(cr, "icons/star.svg", 336, 1758, 70);
    roundButton(cr, art, 96, 1830, 110, hex(0x3dc99a), "glyphs/music.svg");
    roundButton(cr, art, 220, 1830, 110, hex(0x3dc99a), "glyphs/speaker_off.svg");
}

void popup(cairo_t* cr, const ArtDir& art) {
    background(cr, art, "backgrounds/peaks.svg");
    cairo_set_source_rgba(cr, 0.08, 0.05, 0.18, 0.55);
    cairo_paint(cr);

    // Toast at the top.
    art.drawNineSlice(cr, "ui/toast_panel.svg", 90, 70, 900, 190, 1.0);
    art.draw(cr, "icons/bonus_book.svg", 190, 165, 110);
    text(cr, "Bonus word!", 590, 130, 46, hex(0xffd25a), Align::Centre);
    text(cr, "NOTE pays 10 gold", 590, 200, 38, kWhite, Align::Centre, 1, false, false);

    // Daily reward popup.
    const double px = 110, py = 560, pw = 860, ph = 860;
    art.drawNineSlice(cr, "ui/popup_panel.svg", px, py, pw, ph, 1.0);
    art.drawNineSlice(cr, "ui/popup_ribbon.svg", px - 40, py - 70, pw + 80, 170, 1.0, hex(0xff8a5c));
    text(cr, "DAILY REWARD", W / 2.0, py - 4, 56, kWhite, Align::Centre, 1, true);
    art.draw(cr, "fx/rays.svg", W / 2.0, py + 370, 620, hex(0xffd25a), 0.55);
    art.draw(cr, "icons/gift.svg", W / 2.0, py + 360, 330);
    art.draw(cr, "fx/sparkle.svg", W / 2.0 + 170, py + 220, 64, hex(0xffc93c));
    art.draw(cr, "fx/sparkle.svg", W / 2.0 - 190, py + 470, 44, hex(0xffc93c));
    art.draw(cr, "icons/coin.svg", W / 2.0 - 90, py + 590, 100);
    text(cr, "+100", W / 2.0 + 40, py + 590, 68, kInk, Align::Centre);
    art.drawNineSlice(cr, "ui/button_pill.svg", W / 2.0 - 220, py + 660, 440, 150, 0.85, hex(0x5cc46a));
    text(cr, "COLLECT", W / 2.0, py + 724, 60, kWhite, Align::Centre, 1, true);
    roundButton(cr, art, px + pw - 20, py + 20, 120, hex(0xff6f61), "glyphs/close.svg");

    // A lock and a check for the day slots below.
    const char* days[] = {"1", "2", "3", "4", "5"};
    for (int i = 0; i < 5; ++i) {
        const double x = 180 + i * 180, y = 1560;
        art.draw(cr, i < 2 ? "board/tile_revealed.svg" : "board/tile_hidden.svg", x, y, 150,
                 i < 2 ? hex(0x3dc99a) : Rgb{});
        if (i < 2)
            art.draw(cr, "glyphs/check.svg", x, y - 6, 80);
        else if (i == 2)
            art.draw(cr, "icons/gem.svg", x, y - 6, 80);
        else
            art.draw(cr, "glyphs/lock.svg", x, y - 6, 70, hex(0x8b86a8));
        text(cr, std::string("Day ") + days[i], x, y + 100, 30, kWhite, Align::Centre, 1, true);
    }
    // Confetti.
    const uint32_t confetti[] = {0xff8a5c, 0x4fa8f7, 0x3dc99a, 0xffc93c, 0x9b7bf2, 0xff6fa5};
    for (int i = 0; i < 14; ++i) {
        const double x = 130 + (i * 389) % 820, y = 430 + (i * 257) % 300;
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_rotate(cr, i * 0.7);
        art.draw(cr, "fx/confetti.svg", 0, 0, 34, hex(confetti[i % 6]));
        cairo_restore(cr);
    }
    art.draw(cr, "icons/hand.svg", 700, 1290, 170);
}

} // namespace

int renderMock(const ArtDir& art, const std::filesystem::path& out) {
    constexpr int gap = 24;
    constexpr int screens = 4;
    const double scale = 0.5;
    const int ow = static_cast<int>(screens * W * scale + (screens + 1) * gap);
    const int oh = static_cast<int>(H * scale + 2 * gap);
    Surface sheet(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, ow, oh));
    cairo_t* cr = cairo_create(sheet.get());
    cairo_set_source_rgb(cr, 0.12, 0.11, 0.17);
    cairo_paint(cr);
    for (int i = 0; i < screens; ++i) {
        Surface screen(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H));
        cairo_t* sc = cairo_create(screen.get());
        switch (i) {
        case 0: puzzle(sc, art, "backgrounds/meadow.svg", hex(0xff8a5c), false); break;
        case 1: puzzle(sc, art, "backgrounds/night.svg", hex(0x7c6cf0), true); break;
        case 2: title(sc, art); break;
        default: popup(sc, art); break;
        }
        cairo_destroy(sc);
        // Each screen also on its own at full size, next to the overview.
        static const char* names[] = {"puzzle", "puzzle-dark", "title", "popup"};
        const auto single = out.parent_path() / (out.stem().string() + "-" + names[i] + ".png");
        cairo_surface_write_to_png(screen.get(), single.c_str());
        cairo_save(cr);
        cairo_translate(cr, gap + i * (W * scale + gap), gap);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, screen.get(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    if (cairo_surface_write_to_png(sheet.get(), out.c_str()) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("%s: %d screens\n", out.c_str(), screens);
    return 0;
}

int renderRegions(const ArtDir& art, const std::filesystem::path& out) {
    std::vector<std::pair<std::string, ArtInfo>> regions;
    for (const auto& [file, info] : art.entries())
        if (info.hasTheme)
            regions.push_back({file, info});
    if (regions.empty()) {
        std::fprintf(stderr, "no backgrounds with a theme in the manifest\n");
        return 1;
    }
    constexpr int gap = 20, cols = 4, label = 44;
    const double scale = 0.35;
    const int cw = static_cast<int>(W * scale), ch = static_cast<int>(H * scale);
    const int rows = static_cast<int>((regions.size() + cols - 1) / cols);
    Surface sheet(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cols * (cw + gap) + gap, rows * (ch + gap + label) + gap));
    cairo_t* cr = cairo_create(sheet.get());
    cairo_set_source_rgb(cr, 0.12, 0.11, 0.17);
    cairo_paint(cr);
    for (size_t i = 0; i < regions.size(); ++i) {
        const auto& [file, info] = regions[i];
        Surface screen(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H));
        cairo_t* sc = cairo_create(screen.get());
        puzzle(sc, art, file, hex(info.theme), info.dark);
        cairo_destroy(sc);
        const double x = gap + static_cast<double>(i % cols) * (cw + gap),
                     y = gap + static_cast<double>(i / cols) * (ch + gap + label);
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, screen.get(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_restore(cr);
        char caption[96];
        std::snprintf(caption, sizeof caption, "%s  #%06x %s", std::filesystem::path(file).stem().c_str(), info.theme,
                      info.dark ? "dark" : "light");
        text(cr, caption, x + cw / 2.0, y + ch + label / 2.0, 20, hex(0xfff3d6));
    }
    cairo_destroy(cr);
    if (cairo_surface_write_to_png(sheet.get(), out.c_str()) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("%s: %zu regions\n", out.c_str(), regions.size());
    return 0;
}

} // namespace art
