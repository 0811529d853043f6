#!/usr/bin/env python3
"""Writes the artwork that is easier to place by numbers than by hand: the
region backgrounds (stars, trees, waves), the title logo and the sun-burst
rays. Everything else in assets/art is edited directly.

    python3 tools/art/generate.py                  # everything
    python3 tools/art/generate.py orchard abyss    # only the named pieces

Deterministic: the same script writes the same files.
"""
import random, math, os, re, colorsys
ART = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "art")
OUT = os.path.join(ART, "backgrounds")
W, H = 1080, 1920

# Each region of a world gets its own look of the world's scenery: variant 0
# is the picture as drawn, variants 1..7 move the hills and scatter the
# details differently and grade the colours to another hour or season
# (file "<name>_<k>.svg"; the game picks the variant by the region's place in
# its world).
VARIANT = 0
VARIANTS = 7
# (hue shift in degrees, saturation factor, colour mixed in, its share, lightness factor)
GRADES = [
    None,
    (8, 1.08, None, 0, 1.0),            # bright late morning
    (0, 1.0, (255, 178, 92), 0.16, 1.0),  # golden afternoon
    (-8, 0.9, (255, 214, 232), 0.14, 1.02),  # pastel spring
    (-16, 1.05, None, 0, 0.98),         # cool summer
    (0, 1.0, (255, 140, 160), 0.18, 0.96),  # rose dusk
    (20, 1.05, None, 0, 0.98),          # warm autumn
    (0, 0.85, (200, 222, 255), 0.2, 1.02),  # misty morning
]

def rng(seed):
    return random.Random(seed + 7919 * VARIANT)

def grade_hex(m):
    h = m.group(1)
    if len(h) == 3: h = "".join(c * 2 for c in h)
    r, g, b = (int(h[i:i + 2], 16) / 255 for i in (0, 2, 4))
    dh, sf, mix, share, lf = GRADES[VARIANT]
    hh, l, ss = colorsys.rgb_to_hls(r, g, b)
    r, g, b = colorsys.hls_to_rgb((hh + dh / 360) % 1, min(1, l * lf), min(1, ss * sf))
    if mix:
        r, g, b = (c + (m_ / 255 - c) * share for c, m_ in zip((r, g, b), mix))
    return "#" + "".join(f"{max(0, min(255, round(c * 255))):02x}" for c in (r, g, b))

def svg(name, comment, defs, body):
    if VARIANT:
        name = f"{name}_{VARIANT}"
        comment += f" Variant {VARIANT}: the same scenery at another hour or season."
        defs = re.sub(r"#([0-9a-fA-F]{6}|[0-9a-fA-F]{3})\b", grade_hex, defs)
        body = re.sub(r"#([0-9a-fA-F]{6}|[0-9a-fA-F]{3})\b", grade_hex, body)
    with open(os.path.join(OUT, name + ".svg"), "w") as f:
        f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" viewBox="0 0 {W} {H}">\n')
        f.write(f'  <!-- {comment} -->\n  <defs>\n{defs}  </defs>\n{body}</svg>\n')

def lin(id, stops, x1=0, y1=0, x2=0, y2=1):
    s = "".join(f'      <stop offset="{o}" stop-color="{c}"' + (f' stop-opacity="{a}"' if a != 1 else "") + '/>\n' for o, c, a in [(t + (1,))[:3] for t in stops])
    return f'    <linearGradient id="{id}" x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}">\n{s}    </linearGradient>\n'

def rad(id, stops, cx=0.5, cy=0.5, r=0.5):
    s = "".join(f'      <stop offset="{o}" stop-color="{c}"' + (f' stop-opacity="{a}"' if a != 1 else "") + '/>\n' for o, c, a in [(t + (1,))[:3] for t in stops])
    return f'    <radialGradient id="{id}" cx="{cx}" cy="{cy}" r="{r}">\n{s}    </radialGradient>\n'

def hill(y, amp, waves, phase, color, extra="", rnd=None, steps=6):
    # A smooth ridge across the width from control points.
    pts = []
    for i in range(steps + 1):
        x = -60 + i * (W + 120) / steps
        yy = y + amp * math.sin(phase + 1.7 * VARIANT + i * waves * math.pi / steps)
        if rnd: yy += rnd.uniform(-amp * 0.35, amp * 0.35)
        pts.append((x, yy))
    d = f"M{pts[0][0]:.0f} {pts[0][1]:.0f}"
    for i in range(1, len(pts)):
        x0, y0 = pts[i - 1]; x1, y1 = pts[i]
        mx = (x0 + x1) / 2
        d += f" C{mx:.0f} {y0:.0f} {mx:.0f} {y1:.0f} {x1:.0f} {y1:.0f}"
    d += f" V{H+20} H-60 Z"
    return f'  <path d="{d}" fill="{color}"{extra}/>\n', pts

def cloud(x, y, s, op=0.9, color="#ffffff"):
    parts = [(0, 0, 46), (44, -22, 56), (96, -6, 44), (132, 10, 32)]
    c = "".join(f'<circle cx="{x + px*s:.0f}" cy="{y + py*s:.0f}" r="{r*s:.0f}"/>' for px, py, r in parts)
    return (f'  <g fill="{color}" opacity="{op}">{c}'
            f'<rect x="{x-40*s:.0f}" y="{y:.0f}" width="{210*s:.0f}" height="{44*s:.0f}" rx="{22*s:.0f}"/></g>\n')

def stars(rnd, n, ymax, color="#ffffff"):
    out = ""
    for _ in range(n):
        x, y = rnd.uniform(0, W), rnd.uniform(0, ymax) ** 1.0
        r = rnd.choice([1.6, 2, 2.4, 3, 3.6])
        out += f'  <circle cx="{x:.0f}" cy="{y:.0f}" r="{r}" fill="{color}" opacity="{rnd.uniform(0.35, 0.95):.2f}"/>\n'
    return out

def twinkle(x, y, s, color="#ffffff", op=0.9):
    return (f'  <path transform="translate({x} {y}) scale({s})" d="M0 -16 C1 -5 5 -1 16 0 C5 1 1 5 0 16 C-1 5 -5 1 -16 0 C-5 -1 -1 -5 0 -16 Z" '
            f'fill="{color}" opacity="{op}"/>\n')

def pine(x, base, h, color, shade=None):
    w = h * 0.42
    tiers = 3
    d = ""
    for t in range(tiers):
        top = base - h + t * h * 0.26
        bot = base - h * 0.5 + t * h * 0.22
        ww = w * (0.55 + 0.25 * t)
        d += f"M{x:.0f} {top:.0f} L{x+ww/2:.0f} {bot:.0f} Q{x:.0f} {bot+ww*0.08:.0f} {x-ww/2:.0f} {bot:.0f} Z "
    trunk = f'<rect x="{x-h*0.035:.0f}" y="{base-h*0.1:.0f}" width="{h*0.07:.0f}" height="{h*0.16:.0f}" fill="{shade or color}"/>'
    return f'  {trunk}<path d="{d}" fill="{color}" stroke="{color}" stroke-width="{max(2,h*0.02):.0f}" stroke-linejoin="round"/>\n'

def round_tree(x, base, s, crown, trunk):
    return (f'  <rect x="{x-5*s:.0f}" y="{base-40*s:.0f}" width="{10*s:.0f}" height="{44*s:.0f}" rx="{4*s:.0f}" fill="{trunk}"/>'
            f'<circle cx="{x:.0f}" cy="{base-58*s:.0f}" r="{30*s:.0f}" fill="{crown}"/>'
            f'<circle cx="{x-10*s:.0f}" cy="{base-68*s:.0f}" r="{12*s:.0f}" fill="#ffffff" opacity="0.18"/>\n')

def flower(x, y, s, petal, centre="#fff4b8"):
    p = "".join(f'<ellipse cx="{x + 9*s*math.cos(math.radians(a)):.1f}" cy="{y + 9*s*math.sin(math.radians(a)):.1f}" rx="{7*s:.1f}" ry="{7*s:.1f}"/>' for a in range(-90, 270, 72))
    return f'  <g fill="{petal}">{p}</g><circle cx="{x:.1f}" cy="{y:.1f}" r="{4.5*s:.1f}" fill="{centre}"/>\n'

def ridge_point(pts, x):
    # y of the ridge polyline at x (linear between control points; good enough for placing trees)
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        if x0 <= x <= x1:
            t = (x - x0) / (x1 - x0)
            t = t * t * (3 - 2 * t)  # the cubic used has horizontal tangents at the points
            return y0 + (y1 - y0) * t
    return pts[-1][1]

# ---------------------------------------------------------------- meadow
def meadow():
    rnd = rng(11)
    defs = lin("sky", [(0, "#86cdf9"), (0.45, "#c4ebff"), (0.72, "#fff4dc")])
    defs += rad("sun", [(0, "#fff7cf", 0.95), (0.3, "#fff3c0", 0.5), (1, "#fff3c0", 0)], 0.78, 0.24, 0.42)
    defs += lin("h1", [(0, "#bfe7a8"), (1, "#a6dc92")])
    defs += lin("h2", [(0, "#95d583"), (1, "#7fc871")])
    defs += lin("h3", [(0, "#71c46a"), (1, "#5cb65d")])
    defs += lin("h4", [(0, "#58b25a"), (1, "#469e4d")])
    body = '  <rect width="1080" height="1920" fill="url(#sky)"/>\n  <rect width="1080" height="1920" fill="url(#sun)"/>\n'
    body += '  <circle cx="842" cy="460" r="86" fill="#fff8d6" opacity="0.95"/>\n'
    body += cloud(90, 250, 1.2, 0.85) + cloud(690, 700, 0.9, 0.75) + cloud(360, 980, 0.7, 0.6)
    p, r1 = hill(1280, 50, 2.2, 0.4, "url(#h1)"); body += p
    p, r2 = hill(1420, 60, 1.6, 2.2, "url(#h2)"); body += p
    for x in (150, 230, 820, 905, 960):
        body += round_tree(x, ridge_point(r2, x) + 14, 1.1 if x % 2 else 0.9, "#5eb565", "#8a6a4a")
    p, r3 = hill(1610, 50, 2.4, 1.0, "url(#h3)"); body += p
    p, r4 = hill(1790, 36, 1.8, 3.0, "url(#h4)"); body += p
    for _ in range(40):
        x = rnd.uniform(20, 1060)
        y = ridge_point(r3, x) + rnd.uniform(30, 160)
        body += flower(x, y, rnd.uniform(0.7, 1.2), rnd.choice(["#ffffff", "#ffd1e2", "#fff2a8"]))
    svg("meadow", "Region background: a spring meadow under a morning sky. Full colour, light.", defs, body)

# ---------------------------------------------------------------- lagoon
def lagoon():
    rnd = rng(5)
    defs = lin("sky", [(0, "#5fcbe6"), (0.42, "#b6eef0"), (0.6, "#ffe6c4")])
    defs += lin("sea", [(0, "#5fd0d4"), (0.3, "#33b4c6"), (1, "#1b7fa8")])
    defs += rad("sun", [(0, "#fff1c4", 0.95), (0.25, "#ffe2a6", 0.6), (1, "#ffe2a6", 0)], 0.5, 0.56, 0.45)
    defs += lin("sand", [(0, "#ffe3ae"), (1, "#f2c684")])
    body = '  <rect width="1080" height="1920" fill="url(#sky)"/>\n  <rect width="1080" height="1920" fill="url(#sun)"/>\n'
    body += '  <circle cx="540" cy="1130" r="150" fill="#ffe3a0" opacity="0.9"/>\n'
    body += cloud(80, 380, 1.1, 0.8) + cloud(720, 220, 0.8, 0.7) + cloud(620, 860, 0.65, 0.55)
    body += '  <path d="M620 1150 C680 1100 760 1090 830 1120 C880 1100 940 1105 990 1150 Z" fill="#58b9a6" opacity="0.7"/>\n'
    body += '  <rect y="1150" width="1080" height="770" fill="url(#sea)"/>\n'
    body += '  <rect y="1150" width="1080" height="6" fill="#ffffff" opacity="0.45"/>\n'
    for i in range(22):
        y = 1190 + i * i * 1.45 + rnd.uniform(-8, 8)
        x = rnd.uniform(-40, 1000); w = 60 + i * 9
        body += f'  <path d="M{x:.0f} {y:.0f} q{w/4:.0f} -{6+i*0.4:.0f} {w/2:.0f} 0 t{w/2:.0f} 0" fill="none" stroke="#ffffff" stroke-width="{3+i*0.25:.1f}" stroke-linecap="round" opacity="{0.55 - i*0.012:.2f}"/>\n'
    # sun path on the water
    for i in range(9):
        y = 1170 + i * 26; w = 180 - i * 14
        body += f'  <rect x="{540-w/2:.0f}" y="{y}" width="{w:.0f}" height="7" rx="3.5" fill="#fff1c4" opacity="{0.7 - i*0.06:.2f}"/>\n'
    # island with palms, bottom left
    body += '  <path d="M-60 1760 C60 1640 260 1630 420 1700 C480 1730 520 1780 540 1920 H-60 Z" fill="url(#sand)"/>\n'
    body += '  <path d="M-60 1800 C80 1740 260 1750 420 1800 C470 1820 500 1860 520 1920 H-60 Z" fill="#edb979" opacity="0.6"/>\n'
    def palm(x, y, h, lean):
        tx, ty = x + lean, y - h
        s = f'  <path d="M{x-h*0.045:.0f} {y} Q{x+lean*0.2:.0f} {y-h*0.6:.0f} {tx-h*0.02:.0f} {ty} L{tx+h*0.02:.0f} {ty} Q{x+lean*0.2+h*0.05:.0f} {y-h*0.6:.0f} {x+h*0.045:.0f} {y} Z" fill="#a0714c"/>\n'
        for i in range(6):
            s += f'  <path d="M{x-h*0.04:.0f} {y-h*(0.12+i*0.15):.0f} h{h*0.08:.0f}" stroke="#8a5f3e" stroke-width="3" opacity="0.5"/>\n'
        for a, l in ((-170, 0.95), (-130, 0.9), (-95, 0.7), (-50, 0.95), (-10, 1.0), (25, 0.8), (150, 0.8)):
            dx, dy = math.cos(math.radians(a)), math.sin(math.radians(a))
            L = h * 0.6 * l
            ex, ey = tx + dx * L, ty + dy * L + L * 0.45
            mx, my = tx + dx * L * 0.5, ty + dy * L * 0.5 - L * 0.05
            px, py = -dy, dx
            if px * 0 + py > 0: px, py = -px, -py  # bulge upwards
            w1, w2 = L * 0.2, L * 0.02
            s += (f'  <path d="M{tx} {ty} Q{mx + px*w1:.0f} {my + py*w1:.0f} {ex:.0f} {ey:.0f} '
                  f'Q{mx - px*w2:.0f} {my - py*w2 + L*0.12:.0f} {tx} {ty} Z" fill="#2fa774"/>\n')
            s += (f'  <path d="M{tx} {ty} Q{mx:.0f} {my + L*0.03:.0f} {ex:.0f} {ey:.0f}" fill="none" stroke="#23875c" stroke-width="3" opacity="0.7"/>\n')
        s += f'  <circle cx="{tx-8}" cy="{ty+10}" r="{h*0.035:.0f}" fill="#7a5234"/><circle cx="{tx+9}" cy="{ty+12}" r="{h*0.032:.0f}" fill="#6b4529"/>\n'
        return s
    body += palm(150, 1700, 330, 70) + palm(300, 1700, 250, -40)
    svg("lagoon", "Region background: a calm lagoon at sunset with a palm island. Full colour, light.", defs, body)

# ---------------------------------------------------------------- dunes
def dunes():
    defs = lin("sky", [(0, "#ffae86"), (0.4, "#ffd2a3"), (0.66, "#ffe9cc")])
    defs += rad("sun", [(0, "#fff3cf", 0.95), (0.3, "#ffe6b3", 0.5), (1, "#ffe6b3", 0)], 0.3, 0.33, 0.45)
    body = '  <rect width="1080" height="1920" fill="url(#sky)"/>\n  <rect width="1080" height="1920" fill="url(#sun)"/>\n'
    body += '  <circle cx="320" cy="640" r="130" fill="#fff2cc" opacity="0.95"/>\n'
    body += '  <g fill="#ffffff" opacity="0.35"><rect x="560" y="420" width="360" height="22" rx="11"/><rect x="640" y="460" width="300" height="18" rx="9"/><rect x="80" y="1010" width="280" height="18" rx="9"/></g>\n'
    layers = [(1240, 70, 1.3, 0.2, "#f7c690"), (1380, 80, 1.1, 2.5, "#f2ab72"), (1540, 70, 1.5, 1.2, "#e8935c"), (1730, 50, 1.2, 3.4, "#d97c4c")]
    for y, a, wv, ph, c in layers:
        p, pts = hill(y, a, wv, ph, c); body += p
        # a lit ridge line along each dune
        d = f"M{pts[0][0]:.0f} {pts[0][1]:.0f}"
        for i in range(1, len(pts)):
            x0, y0 = pts[i-1]; x1, y1 = pts[i]; mx = (x0 + x1) / 2
            d += f" C{mx:.0f} {y0:.0f} {mx:.0f} {y1:.0f} {x1:.0f} {y1:.0f}"
        body += f'  <path d="{d}" fill="none" stroke="#fff0d4" stroke-width="6" opacity="0.45"/>\n'
    # two small cacti on the near dune
    def cactus(x, y, s):
        return (f'  <g fill="#5aa36a" transform="translate({x} {y}) scale({s})">'
                '<rect x="-12" y="-120" width="24" height="124" rx="12"/>'
                '<path d="M-12 -60 H-30 A10 10 0 0 1 -40 -70 V-92 A8 8 0 0 1 -24 -92 V-76 H-12 Z"/>'
                '<path d="M12 -44 H30 A10 10 0 0 0 40 -54 V-80 A8 8 0 0 0 24 -80 V-60 H12 Z"/>'
                '<rect x="-5" y="-112" width="5" height="100" rx="2.5" fill="#7fc38a"/></g>\n')
    body += cactus(860, 1770, 1.0) + cactus(960, 1790, 0.7)
    svg("dunes", "Region background: warm desert dunes under a low sun. Full colour, light.", defs, body)

# ---------------------------------------------------------------- pines
def pines():
    rnd = rng(3)
    defs = lin("sky", [(0, "#a9dfd0"), (0.5, "#dff3ea"), (0.75, "#f3faf3")])
    defs += lin("mist", [(0, "#ffffff", 0), (0.5, "#ffffff", 0.55), (1, "#ffffff", 0)], 0, 0, 0, 1)
    body = '  <rect width="1080" height="1920" fill="url(#sky)"/>\n'
    body += '  <circle cx="760" cy="520" r="110" fill="#ffffff" opacity="0.6"/>\n'
    body += cloud(120, 340, 1.0, 0.6) + cloud(700, 880, 0.7, 0.5)
    p, r0 = hill(1150, 90, 1.4, 1.9, "#bfe0d2"); body += p
    layers = [(1290, 40, "#99cbb6", 90, 150, 1.5), (1450, 50, "#6fb297", 130, 220, 2.1), (1640, 44, "#4b9279", 180, 300, 1.2)]
    for idx, (y, a, c, hmin, hmax, ph) in enumerate(layers):
        body += f'  <rect y="{y-120}" width="1080" height="200" fill="url(#mist)"/>\n'
        p, pts = hill(y, a, 1.6, ph, c); trees = ""
        x = rnd.uniform(-30, 20)
        while x < W + 40:
            h = rnd.uniform(hmin, hmax)
            trees += pine(x, ridge_point(pts, x) + 12, h, c)
            x += rnd.uniform(h * 0.28, h * 0.5) if (x < 330 or x > 760 or idx == 2) else rnd.uniform(h * 0.8, h * 1.4)
        body += trees + p
    p, _ = hill(1830, 26, 1.4, 0.5, "#3e7f69"); body += p
    svg("pines", "Region background: misty pine forest in layers. Full colour, light.", defs, body)

# ---------------------------------------------------------------- peaks
def peaks():
    defs = lin("sky", [(0, "#a898ec"), (0.45, "#d6c3f2"), (0.7, "#ffd9e6")])
    defs += lin("m1", [(0, "#c5b6ef"), (1, "#b4a3e6")])
    defs += lin("m2", [(0, "#9d8ade"), (1, "#8b77d2")])
    defs += lin("m3", [(0, "#7765c6"), (1, "#6553b5")])
    body = '  <rect width="1080" height="1920" fill="url(#sky)"/>\n'
    body += '  <circle cx="260" cy="520" r="96" fill="#fff3f0" opacity="0.85"/>\n'
    body += cloud(620, 330, 1.0, 0.55) + cloud(60, 860, 0.7, 0.45)
    def mountains(peaks_, base, fill, snow):
        d = f"M-40 {base}"; caps = ""
        for (x, y, w) in peaks_:
            d += f" L{x-w:.0f} {base} L{x:.0f} {y:.0f} L{x+w:.0f} {base}"
            sh = (base - y) * 0.22
            caps += (f'  <path d="M{x:.0f} {y:.0f} L{x + w*sh/(base-y):.0f} {y+sh:.0f} L{x + w*sh/(base-y)*0.4:.0f} {y+sh*0.82:.0f} '
                     f'L{x:.0f} {y+sh*1.05:.0f} L{x - w*sh/(base-y)*0.5:.0f} {y+sh*0.8:.0f} L{x - w*sh/(base-y):.0f} {y+sh:.0f} Z" '
                     f'fill="{snow}" stroke="{snow}" stroke-width="8" stroke-linejoin="round"/>\n')
        d += f" L1120 {base} V1940 H-40 Z"
        return f'  <path d="{d}" fill="{fill}" stroke="{fill}" stroke-width="14" stroke-linejoin="round"/>\n' + caps
    body += mountains([(120, 1000, 300), (520, 920, 360), (930, 1020, 320)], 1400, "url(#m1)", "#f6f0ff")
    body += mountains([(-20, 1180, 300), (330, 1120, 320), (760, 1160, 340), (1120, 1100, 260)], 1560, "url(#m2)", "#efe8ff")
    p, _ = hill(1560, 40, 1.5, 0.7, "url(#m3)"); body += p
    p, _ = hill(1770, 34, 1.8, 2.4, "#574699"); body += p
    body += '  <g fill="#ffffff" opacity="0.35"><rect x="90" y="1500" width="320" height="16" rx="8"/><rect x="640" y="1470" width="260" height="14" rx="7"/></g>\n'
    svg("peaks", "Region background: lavender mountains with snowy peaks at dawn. Full colour, light.", defs, body)

# ---------------------------------------------------------------- blossom
def blossom():
    rnd = rng(8)
    defs = lin("sky", [(0, "#ffc3d6"), (0.55, "#ffdfe1"), (1, "#ffeedd")])
    defs += rad("bokeh", [(0, "#ffffff", 0.55), (1, "#ffffff", 0)])
    body = '  <rect width="1080" height="1920" fill="url(#sky)"/>\n'
    for _ in range(16):
        x, y, r = rnd.uniform(0, W), rnd.uniform(100, 1850), rnd.uniform(60, 200)
        body += f'  <circle cx="{x:.0f}" cy="{y:.0f}" r="{r:.0f}" fill="url(#bokeh)"/>\n'
    p, _ = hill(1660, 40, 1.4, 1.0, "#ffb3c9"); body += p
    p, _ = hill(1790, 30, 1.8, 2.6, "#f79ab6"); body += p
    def branch(d, w):
        return f'  <path d="{d}" fill="none" stroke="#9a6262" stroke-width="{w}" stroke-linecap="round"/>\n'
    body += branch("M-20 120 C120 150 200 220 300 250", 22) + branch("M140 170 C170 240 170 300 150 360", 12) + branch("M230 225 C300 200 360 200 420 170", 10)
    body += branch("M1100 1330 C980 1360 900 1420 840 1500", 20) + branch("M960 1380 C940 1320 950 1280 980 1240", 10)
    for (x, y, s) in [(300, 250, 2.2), (150, 360, 1.8), (420, 170, 1.9), (220, 200, 1.5), (60, 140, 1.6), (360, 210, 1.3), (175, 290, 1.2),
                      (840, 1500, 2.2), (980, 1240, 1.8), (900, 1430, 1.5), (1040, 1350, 1.7), (950, 1330, 1.2)]:
        body += flower(x, y, s, "#ff9fc0", "#fff1b0")
        body += f'  <circle cx="{x-3*s:.1f}" cy="{y-3*s:.1f}" r="{2.2*s:.1f}" fill="#ffffff" opacity="0.7"/>\n'
    for _ in range(26):
        x, y = rnd.uniform(0, W), rnd.uniform(300, 1800)
        body += f'  <ellipse cx="{x:.0f}" cy="{y:.0f}" rx="9" ry="5" transform="rotate({rnd.uniform(0,180):.0f} {x:.0f} {y:.0f})" fill="#ff9fc0" opacity="{rnd.uniform(0.5,0.9):.2f}"/>\n'
    svg("blossom", "Region background: soft pink blossom branches and drifting petals. Full colour, light.", defs, body)

# ---------------------------------------------------------------- night
def night():
    rnd = rng(21)
    defs = lin("sky", [(0, "#120e30"), (0.5, "#2b2262"), (0.8, "#4a3a8c")])
    defs += rad("ff", [(0, "#ffe27a", 0.45), (1, "#ffe27a", 0)])
    defs += rad("moonglow", [(0, "#fff4d0", 0.35), (1, "#fff4d0", 0)], 0.76, 0.17, 0.3)
    body = '  <rect width="1080" height="1920" fill="url(#sky)"/>\n  <rect width="1080" height="1920" fill="url(#moonglow)"/>\n'
    body += stars(rnd, 120, 1350)
    for (x, y, s) in [(180, 260, 1.2), (960, 760, 0.9), (120, 980, 0.8), (620, 140, 0.9)]:
        body += twinkle(x, y, s)
    body += '  <path d="M820 230 A100 100 0 1 0 900 400 A80 80 0 1 1 820 230 Z" fill="#fff2c8"/>\n'
    p, r1 = hill(1400, 60, 1.5, 0.8, "#2c2358"); body += p
    p, r2 = hill(1560, 60, 1.9, 2.1, "#221b47"); body += p
    for x in (110, 190, 870, 950):
        body += pine(x, ridge_point(r2, x) + 10, 170 if x % 20 else 130, "#221b47")
    p, r3 = hill(1750, 40, 1.6, 3.3, "#18132f"); body += p
    for _ in range(18):
        x, y = rnd.uniform(30, 1050), rnd.uniform(1450, 1880)
        body += f'  <circle cx="{x:.0f}" cy="{y:.0f}" r="18" fill="url(#ff)"/><circle cx="{x:.0f}" cy="{y:.0f}" r="{rnd.uniform(2.5,4):.1f}" fill="#fff0a0" opacity="{rnd.uniform(0.6,0.95):.2f}"/>\n'
    svg("night", "Region background: starry night with a crescent moon and fireflies. Full colour, dark region.", defs, body)

# ---------------------------------------------------------------- aurora
def aurora():
    rnd = rng(34)
    defs = lin("sky", [(0, "#06162a"), (0.55, "#0d3347"), (0.85, "#155256")])
    defs += lin("a1", [(0, "#6cf5b9", 0), (0.5, "#6cf5b9", 0.55), (1, "#6cf5b9", 0)], 0, 0, 1, 0)
    defs += lin("a2", [(0, "#b58cff", 0), (0.5, "#b58cff", 0.4), (1, "#b58cff", 0)], 0, 0, 1, 0)
    defs += lin("fade", [(0, "#ffffff", 0.9), (1, "#ffffff", 0)])
    defs += lin("snow1", [(0, "#1d4a5a"), (1, "#123644")])
    body = '  <rect width="1080" height="1920" fill="url(#sky)"/>\n'
    body += stars(rnd, 110, 1300)
    body += '  <path d="M-80 700 C200 520 420 860 700 640 C860 520 980 560 1160 460 L1160 620 C980 720 860 680 700 800 C420 1010 200 700 -80 880 Z" fill="url(#a1)"/>\n'
    body += '  <path d="M-80 900 C240 760 460 1000 760 820 C900 740 1000 760 1160 700 L1160 790 C1000 850 900 830 760 920 C460 1100 240 880 -80 1000 Z" fill="url(#a2)"/>\n'
    body += '  <path d="M-80 560 C260 420 520 700 820 470 C940 380 1040 400 1160 340 L1160 420 C1040 480 940 470 820 560 C520 780 260 520 -80 660 Z" fill="url(#a1)" opacity="0.6"/>\n'
    for (x, y, s) in [(150, 300, 1.1), (900, 200, 0.9), (980, 1080, 0.8)]:
        body += twinkle(x, y, s)
    # snowy hills
    for (y, a, wv, ph, c, top) in [(1420, 70, 1.3, 0.4, "url(#snow1)", "#cfe9f0"), (1600, 60, 1.7, 2.0, "#0f2c3a", "#a9d2dd"), (1780, 40, 1.4, 3.1, "#0a2230", "#86b7c5")]:
        p, pts = hill(y, a, wv, ph, c); body += p
        d = f"M{pts[0][0]:.0f} {pts[0][1]:.0f}"
        for i in range(1, len(pts)):
            x0, y0 = pts[i-1]; x1, y1 = pts[i]; mx = (x0 + x1) / 2
            d += f" C{mx:.0f} {y0:.0f} {mx:.0f} {y1:.0f} {x1:.0f} {y1:.0f}"
        body += f'  <path d="{d}" fill="none" stroke="{top}" stroke-width="8" stroke-linecap="round" opacity="0.55"/>\n'
    svg("aurora", "Region background: northern lights over snowy hills. Full colour, dark region.", defs, body)


# ---------------------------------------------------------------- helpers for the later regions
# These draw with fill-opacity / stroke-opacity rather than opacity: librsvg
# paints every element that has opacity through an offscreen layer, which
# is what makes a background with many small translucent shapes slow.

def ridge_d(pts):
    # The top edge of a hill() as an open path (for lit rims and snow lines).
    d = f"M{pts[0][0]:.0f} {pts[0][1]:.0f}"
    for i in range(1, len(pts)):
        x0, y0 = pts[i - 1]; x1, y1 = pts[i]; mx = (x0 + x1) / 2
        d += f" C{mx:.0f} {y0:.0f} {mx:.0f} {y1:.0f} {x1:.0f} {y1:.0f}"
    return d

def fruit_tree(rnd, x, base, s, crown, shade, trunk, fruits):
    out = f'  <ellipse cx="{x:.0f}" cy="{base+2*s:.0f}" rx="{46*s:.0f}" ry="{9*s:.0f}" fill="#3f7a3a" fill-opacity="0.22"/>\n'
    out += (f'  <path d="M{x-8*s:.0f} {base:.0f} Q{x-4*s:.0f} {base-40*s:.0f} {x-4*s:.0f} {base-78*s:.0f} H{x+4*s:.0f} '
            f'Q{x+4*s:.0f} {base-40*s:.0f} {x+8*s:.0f} {base:.0f} Z" fill="{trunk}"/>\n')
    cy = base - 104 * s
    lobes = [(0, -22, 40), (-34, 0, 33), (34, 0, 33), (-18, 20, 32), (18, 20, 32)]
    out += '  <g fill="' + shade + '">' + "".join(f'<circle cx="{x+px*s:.0f}" cy="{cy+py*s+7*s:.0f}" r="{r*s:.0f}"/>' for px, py, r in lobes) + '</g>'
    out += '<g fill="' + crown + '">' + "".join(f'<circle cx="{x+px*s:.0f}" cy="{cy+py*s:.0f}" r="{r*s:.0f}"/>' for px, py, r in lobes) + '</g>\n'
    out += f'  <circle cx="{x-16*s:.0f}" cy="{cy-30*s:.0f}" r="{17*s:.0f}" fill="#ffffff" fill-opacity="0.2"/>\n'
    for _ in range(rnd.randint(6, 8)):
        a, r = rnd.uniform(0, 2 * math.pi), rnd.uniform(8, 38) * s
        fx, fy = x + r * math.cos(a) * 1.15, cy + r * math.sin(a) * 0.8 + 4 * s
        c = rnd.choice(fruits)
        out += (f'  <circle cx="{fx:.0f}" cy="{fy:.0f}" r="{6.5*s:.1f}" fill="{c}"/>'
                f'<circle cx="{fx-2*s:.1f}" cy="{fy-2.2*s:.1f}" r="{2*s:.1f}" fill="#ffffff" fill-opacity="0.75"/>\n')
    return out

def glow(id, cx, cy, r):
    # What rad(id, ..., cx, cy, r) on a full-picture rect draws, painted only
    # inside the gradient's own ellipse (rad(id, stops) with the defaults).
    return f'  <ellipse cx="{cx*W:.0f}" cy="{cy*H:.0f}" rx="{r*W:.0f}" ry="{r*H:.0f}" fill="url(#{id})"/>\n'

def bubble(x, y, r):
    return (f'  <circle cx="{x:.0f}" cy="{y:.0f}" r="{r:.1f}" fill="#bfeaff" fill-opacity="0.1" stroke="#d8f4ff" stroke-opacity="0.5" stroke-width="{max(1.5, r*0.14):.1f}"/>'
            f'<circle cx="{x-r*0.35:.1f}" cy="{y-r*0.35:.1f}" r="{r*0.22:.1f}" fill="#ffffff" fill-opacity="0.7"/>\n')

def gull(x, y, s):
    return (f'  <path d="M{x-16*s:.0f} {y-4*s:.0f} Q{x-8*s:.0f} {y-12*s:.0f} {x:.0f} {y:.0f} Q{x+8*s:.0f} {y-12*s:.0f} {x+16*s:.0f} {y-4*s:.0f}" '
            f'fill="none" stroke="#5a6f9a" stroke-opacity="0.7" stroke-width="{3.2*s:.1f}" stroke-linecap="round" stroke-linejoin="round"/>\n')

def stars_fo(rnd, n, ymax, color="#ffffff", ymin=0):
    out = ""
    for _ in range(n):
        x, y = rnd.uniform(0, W), rnd.uniform(ymin, ymax)
        r = rnd.choice([1.6, 2, 2.4, 3, 3.6])
        out += f'  <circle cx="{x:.0f}" cy="{y:.0f}" r="{r}" fill="{color}" fill-opacity="{rnd.uniform(0.3, 0.9):.2f}"/>\n'
    return out

def cloud_solid(x, y, s, color):
    # An opaque cloud in a colour already mixed with the sky behind it.
    parts = [(0, 0, 46), (44, -22, 56), (96, -6, 44), (132, 10, 32)]
    c = "".join(f'<circle cx="{x + px*s:.0f}" cy="{y + py*s:.0f}" r="{r*s:.0f}"/>' for px, py, r in parts)
    return (f'  <g fill="{color}">{c}'
            f'<rect x="{x-40*s:.0f}" y="{y:.0f}" width="{210*s:.0f}" height="{44*s:.0f}" rx="{22*s:.0f}"/></g>\n')

# ---------------------------------------------------------------- orchard
def orchard():
    rnd = rng(41)
    defs = lin("sky", [(0, "#ffbf9e"), (0.42, "#ffe4c8"), (0.68, "#fff5e4")])
    defs += rad("sun", [(0, "#fff7d8", 0.95), (0.3, "#fff0c8", 0.5), (1, "#fff0c8", 0)])
    defs += lin("h1", [(0, "#d9e8a6"), (1, "#c8df96")])
    defs += lin("h2", [(0, "#b4d782"), (1, "#a0cc74")])
    defs += lin("h3", [(0, "#8cc46a"), (1, "#78b65e")])
    defs += lin("h4", [(0, "#6aaa55"), (1, "#5a9a4b")])
    body = '  <rect width="1080" height="1920" fill="url(#sky)"/>\n' + glow("sun", 0.26, 0.3, 0.42)
    body += '  <circle cx="280" cy="560" r="92" fill="#fff6dc" fill-opacity="0.95"/>\n'
    body += cloud_solid(640, 300, 1.0, "#fff3e6") + cloud_solid(80, 930, 0.7, "#fff8ee")
    p, r1 = hill(1270, 40, 1.8, 0.9, "url(#h1)"); body += p
    for x in range(40, 1080, 74):  # a far row of little trees
        b = ridge_point(r1, x) + 16
        body += f'  <rect x="{x-3}" y="{b-26}" width="6" height="26" fill="#b59877"/><circle cx="{x}" cy="{b-34}" r="20" fill="#b3d486"/>\n'
    p, r2 = hill(1410, 50, 1.5, 2.4, "url(#h2)"); body += p
    for x in (70, 190, 310, 780, 900, 1020):
        body += fruit_tree(rnd, x, ridge_point(r2, x) + 22, 0.8, "#7fbf5e", "#6aa94f", "#9c7450", ["#e8475e", "#f0677a", "#e8475e"])
    p, r3 = hill(1600, 44, 2.0, 1.3, "url(#h3)"); body += p
    # a low wooden fence along the near hill
    posts = ""; rail = []
    for x in range(-20, 1110, 60):
        b = ridge_point(r3, x) + 40
        posts += f'<rect x="{x-6}" y="{b-58:.0f}" width="12" height="62" rx="4"/>'
        rail.append((x, b))
    for dy in (44, 22):
        d = "M" + " L".join(f"{x} {b-dy:.0f}" for x, b in rail)
        body += f'  <path d="{d}" fill="none" stroke="#c79a6c" stroke-width="8" stroke-linecap="round" stroke-linejoin="round"/>\n'
    body += f'  <g fill="#b98a5e">{posts}</g>\n'
    for x, s in ((90, 1.35), (995, 1.25)):
        body += fruit_tree(rnd, x, ridge_point(r3, x) + 70, s, "#69ad52", "#579a45", "#8a6444", ["#e23d55", "#ff7d8f", "#e23d55"])
    p, r4 = hill(1795, 32, 1.6, 3.0, "url(#h4)"); body += p
    # fallen fruit and a basket on the grass
    for _ in range(12):
        x = rnd.choice([rnd.uniform(20, 330), rnd.uniform(750, 1060)])
        y = ridge_point(r4, x) + rnd.uniform(30, 100)
        c = rnd.choice(["#e8475e", "#f0677a", "#d93a52"])
        body += f'  <circle cx="{x:.0f}" cy="{y:.0f}" r="9" fill="{c}"/><circle cx="{x-3:.0f}" cy="{y-3:.0f}" r="2.6" fill="#ffffff" fill-opacity="0.7"/>\n'
    bx, by = 860, ridge_point(r4, 860) + 64
    body += (f'  <ellipse cx="{bx}" cy="{by+32:.0f}" rx="74" ry="10" fill="#3f7a3a" fill-opacity="0.25"/>'
             f'<path d="M{bx-54} {by-20:.0f} Q{bx} {by-98:.0f} {bx+54} {by-20:.0f}" fill="none" stroke="#a87a4f" stroke-width="9" stroke-linecap="round"/>\n')
    for fx, fy in ((-30, -24), (-6, -32), (20, -26), (38, -18), (8, -14), (-40, -12)):
        body += f'  <circle cx="{bx+fx}" cy="{by+fy:.0f}" r="15" fill="#e8475e"/><circle cx="{bx+fx-5}" cy="{by+fy-5:.0f}" r="4" fill="#ffffff" fill-opacity="0.6"/>\n'
    body += (f'  <path d="M{bx-62} {by-16:.0f} H{bx+62} L{bx+48} {by+32:.0f} H{bx-48} Z" fill="#c98f5a" stroke="#c98f5a" stroke-width="8" stroke-linejoin="round"/>'
             f'<path d="M{bx-58} {by:.0f} H{bx+58} M{bx-53} {by+16:.0f} H{bx+53}" stroke="#a87345" stroke-width="4"/>\n')
    svg("orchard", "Region background: an apple orchard on rolling hills in late summer. Full colour, light.", defs, body)

# ---------------------------------------------------------------- volcano
def volcano():
    rnd = rng(58)
    defs = lin("sky", [(0, "#140b26"), (0.45, "#2b1238"), (0.66, "#4f1a3e"), (0.8, "#7c2c40")])
    defs += rad("glow", [(0, "#ff8a3d", 0.55), (0.35, "#ff6a3a", 0.22), (1, "#ff6a3a", 0)])
    defs += rad("ember", [(0, "#ffb45a", 0.5), (1, "#ffb45a", 0)])
    defs += rad("smoke", [(0, "#7a3c5e", 0.42), (0.6, "#6a3150", 0.18), (1, "#6a3150", 0)])
    defs += lin("cone", [(0, "#3a1632"), (0.4, "#2a0f28"), (1, "#1a0a1c")])
    defs += lin("crater", [(0, "#ffd27a"), (1, "#ff6a3a")])
    body = '  <rect width="1080" height="1920" fill="url(#sky)"/>\n'
    body += stars_fo(rnd, 70, 1000)
    for (x, y, s) in [(150, 240, 1.0), (560, 120, 0.8), (960, 560, 0.8)]:
        body += twinkle(x, y, s, op=0.8)
    # the glow only where it shows: a radial fill over the whole picture costs as much as the rest of it
    body += '  <ellipse cx="778" cy="1152" rx="500" ry="780" fill="url(#glow)"/>\n'
    # a soft smoke plume drifting up and to the left
    for dx, dy, r in [(0, -50, 110), (-50, -150, 140), (-130, -250, 160), (-230, -330, 180)]:
        body += f'  <circle cx="{780+dx}" cy="{1150+dy}" r="{r}" fill="url(#smoke)"/>\n'
    # far ridges either side
    body += '  <path d="M-60 1360 C80 1300 200 1290 320 1330 C400 1360 460 1400 520 1460 V1920 H-60 Z" fill="#3b1a3c"/>\n'
    # the volcano
    body += ('  <path d="M-60 1700 C120 1640 330 1520 500 1360 C600 1260 660 1190 700 1160 Q780 1136 860 1160 '
             'C900 1190 960 1260 1020 1330 C1060 1380 1100 1420 1140 1440 V1920 H-60 Z" fill="url(#cone)"/>\n')
    body += '  <path d="M700 1160 Q780 1136 860 1160 Q780 1178 700 1160 Z" fill="url(#crater)"/>\n'
    body += ('  <path d="M520 1342 C610 1254 664 1192 700 1162 M860 1162 C902 1194 958 1258 1010 1318" fill="none" stroke="#ff8a50" '
             'stroke-opacity="0.35" stroke-width="6" stroke-linecap="round"/>\n')
    body += '  <ellipse cx="780" cy="1158" rx="120" ry="34" fill="#ffb060" fill-opacity="0.22"/>\n'
    for d in ("M730 1168 C712 1230 690 1290 640 1340 C600 1380 590 1430 560 1480",
              "M820 1170 C840 1240 880 1290 930 1340 C960 1370 980 1420 1020 1470",
              "M770 1172 C770 1220 760 1260 742 1300"):
        body += f'  <path d="{d}" fill="none" stroke="#ff7a3a" stroke-opacity="0.2" stroke-width="24" stroke-linecap="round"/>\n'
        body += f'  <path d="{d}" fill="none" stroke="#ff8f4a" stroke-opacity="0.85" stroke-width="7" stroke-linecap="round"/>\n'
    # embers rising from the crater
    for _ in range(12):
        x, y = rnd.uniform(640, 940), rnd.uniform(1010, 1140)
        body += f'  <circle cx="{x:.0f}" cy="{y:.0f}" r="14" fill="url(#ember)"/><circle cx="{x:.0f}" cy="{y:.0f}" r="{rnd.uniform(2.2,3.6):.1f}" fill="#ffc46a" fill-opacity="{rnd.uniform(0.6,0.95):.2f}"/>\n'
    p, r1 = hill(1620, 50, 1.6, 0.6, "#1e0c1f"); body += p
    body += f'  <path d="{ridge_d(r1)}" fill="none" stroke="#ff7a4a" stroke-opacity="0.25" stroke-width="5"/>\n'
    p, r2 = hill(1790, 36, 1.4, 2.8, "#140816"); body += p
    body += f'  <path d="{ridge_d(r2)}" fill="none" stroke="#ff7a4a" stroke-opacity="0.18" stroke-width="4"/>\n'
    svg("volcano", "Region background: a volcano glowing softly under a night sky. Full colour, dark region.", defs, body)

# ---------------------------------------------------------------- glacier
def glacier():
    rnd = rng(73)
    defs = lin("sky", [(0, "#8fd2de"), (0.45, "#cdeeef"), (0.7, "#f0fbfa")])
    defs += rad("sun", [(0, "#ffffff", 0.9), (0.3, "#ffffff", 0.4), (1, "#ffffff", 0)])
    defs += lin("sea", [(0, "#7fd0d6"), (0.3, "#4fb6c4"), (1, "#2a8ea8")])
    defs += lin("ice", [(0, "#f7fdff"), (1, "#d6f0f5")])
    defs += lin("face", [(0, "#bfe7ef"), (1, "#93d2e0")])
    body = '  <rect width="1080" height="1920" fill="url(#sky)"/>\n' + glow("sun", 0.74, 0.26, 0.4)
    body += '  <circle cx="800" cy="500" r="80" fill="#ffffff" fill-opacity="0.85"/>\n'
    body += cloud_solid(80, 330, 1.0, "#e6f6f6") + cloud_solid(700, 940, 0.7, "#f3fbfb")
    # far snowy mountains
    body += ('  <path d="M-60 1260 L120 1090 L210 1160 L330 1040 L470 1200 L560 1150 L700 1260 Z" fill="#bfe3ea" stroke="#bfe3ea" stroke-width="14" stroke-linejoin="round"/>\n'
             '  <path d="M560 1260 L720 1120 L800 1170 L920 1060 L1140 1260 Z" fill="#b3dde6" stroke="#b3dde6" stroke-width="14" stroke-linejoin="round"/>\n'
             '  <path d="M120 1090 L165 1132 L140 1128 L118 1150 L92 1124 L74 1133 Z M330 1040 L378 1095 L350 1090 L326 1112 L300 1086 L282 1094 Z '
             'M920 1060 L980 1112 L950 1106 L922 1128 L896 1102 L872 1108 Z" fill="#f4fbfd" stroke="#f4fbfd" stroke-width="6" stroke-linejoin="round"/>\n')
    # the glacier: a broad ice shelf with a faceted cliff face
    xs = list(range(-60, 1141, 80))
    tops = [1296 + rnd.uniform(-14, 10) - (26 if i % 4 == 1 else 0) for i, _ in enumerate(xs)]
    lips = [1334 + rnd.uniform(-6, 6) for _ in xs]
    shelf = "M-60 1340 " + " ".join(f"L{x} {t:.0f}" for x, t in zip(xs, tops)) + " V1340 Z"
    body += f'  <path d="{shelf}" fill="url(#ice)" stroke="#f7fdff" stroke-width="10" stroke-linejoin="round"/>\n'
    face = "M-60 1460 " + " ".join(f"L{x} {l:.0f}" for x, l in zip(xs, lips)) + " V1460 Z"
    body += f'  <path d="{face}" fill="url(#face)"/>\n'
    for i in range(0, len(xs) - 1, 2):  # lit facets of the cliff
        x0, x1 = xs[i], xs[i + 1]
        body += f'  <path d="M{x0} {lips[i]:.0f} L{x1} {lips[i+1]:.0f} L{x1-12} 1460 L{x0+6} 1460 Z" fill="#ffffff" fill-opacity="0.28"/>\n'
    body += '  <path d="' + "M-60 " + " L".join(f"{x} {l+4:.0f}" for x, l in zip(xs, lips)).replace("-60 ", "", 1) + '" fill="none" stroke="#86c8d9" stroke-opacity="0.7" stroke-width="6" stroke-linejoin="round"/>\n'
    body += '  <rect y="1456" width="1080" height="464" fill="url(#sea)"/>\n'
    body += '  <rect y="1456" width="1080" height="6" fill="#ffffff" fill-opacity="0.55"/>\n'
    for i in range(14):  # ripples, wider towards the viewer
        y = 1490 + i * i * 2.1 + rnd.uniform(-6, 6)
        x = rnd.uniform(-40, 1000); w = 60 + i * 10
        body += f'  <path d="M{x:.0f} {y:.0f} q{w/4:.0f} -{5+i*0.4:.0f} {w/2:.0f} 0 t{w/2:.0f} 0" fill="none" stroke="#ffffff" stroke-opacity="{0.5 - i*0.02:.2f}" stroke-width="{3+i*0.25:.1f}" stroke-linecap="round"/>\n'
    def berg(x, y, s):
        top = f"M{x-70*s:.0f} {y:.0f} L{x-46*s:.0f} {y-62*s:.0f} L{x-8*s:.0f} {y-96*s:.0f} L{x+30*s:.0f} {y-70*s:.0f} L{x+72*s:.0f} {y-30*s:.0f} L{x+82*s:.0f} {y:.0f} Z"
        lit = f"M{x-46*s:.0f} {y-62*s:.0f} L{x-8*s:.0f} {y-96*s:.0f} L{x-2*s:.0f} {y:.0f} L{x-70*s:.0f} {y:.0f} Z"
        under = f"M{x-70*s:.0f} {y:.0f} L{x+82*s:.0f} {y:.0f} L{x+50*s:.0f} {y+40*s:.0f} L{x-40*s:.0f} {y+46*s:.0f} Z"
        return (f'  <path d="{under}" fill="#9fe0e6" fill-opacity="0.45" stroke="#9fe0e6" stroke-opacity="0.45" stroke-width="8" stroke-linejoin="round"/>\n'
                f'  <path d="{top}" fill="#c4e9f1" stroke="#c4e9f1" stroke-width="8" stroke-linejoin="round"/>'
                f'<path d="{lit}" fill="#f6fdff" stroke="#f6fdff" stroke-width="8" stroke-linejoin="round"/>\n'
                f'  <rect x="{x-76*s:.0f}" y="{y-2:.0f}" width="{164*s:.0f}" height="5" rx="2.5" fill="#ffffff" fill-opacity="0.7"/>\n')
    body += berg(120, 1640, 1.1) + berg(950, 1590, 0.8) + berg(880, 1830, 1.4)
    # a floe in the foreground, bottom left
    body += '  <path d="M-60 1820 C40 1790 200 1790 330 1820 C380 1834 410 1860 420 1920 H-60 Z" fill="#eaf8fb"/>\n'
    body += '  <path d="M-60 1860 C60 1840 220 1846 340 1870 C380 1880 400 1900 410 1920 H-60 Z" fill="#c9ebf2"/>\n'
    svg("glacier", "Region background: a glacier and icebergs on a still, cold sea. Full colour, light.", defs, body)

# ---------------------------------------------------------------- canyon
def canyon():
    rnd = rng(88)
    defs = lin("sky", [(0, "#9aa6e4"), (0.38, "#dcb6d8"), (0.58, "#ffc9ad"), (0.7, "#ffdcaa")])
    defs += rad("sun", [(0, "#fff1c8", 0.95), (0.3, "#ffe0a8", 0.5), (1, "#ffe0a8", 0)])
    defs += lin("river", [(0, "#b9d6ee"), (1, "#7fb0da")])
    body = '  <rect width="1080" height="1920" fill="url(#sky)"/>\n' + glow("sun", 0.3, 0.62, 0.42)
    body += '  <circle cx="320" cy="1190" r="120" fill="#fff0c4" fill-opacity="0.95"/>\n'
    body += twinkle(880, 300, 0.9, op=0.85) + twinkle(180, 180, 0.6, op=0.7)
    body += '  <g fill="#ffffff" fill-opacity="0.35"><rect x="600" y="520" width="340" height="20" rx="10"/><rect x="680" y="560" width="260" height="16" rx="8"/><rect x="90" y="980" width="260" height="16" rx="8"/></g>\n'
    def mesa(xl, xr, top, base, slope, fill, band):
        # flat-topped butte: steep sides, with a few lit and shaded bands of rock
        d = f"M{xl-slope:.0f} {base} L{xl:.0f} {top} L{xr:.0f} {top} L{xr+slope:.0f} {base} Z"
        out = f'  <path d="{d}" fill="{fill}" stroke="{fill}" stroke-width="12" stroke-linejoin="round"/>\n'
        for f in (0.18, 0.42, 0.7):
            y0 = top + (base - top) * f; y1 = y0 + (base - top) * 0.07
            k0 = slope * (y0 - top) / (base - top); k1 = slope * (y1 - top) / (base - top)
            out += f'  <path d="M{xl-k0:.0f} {y0:.0f} H{xr+k0:.0f} L{xr+k1:.0f} {y1:.0f} H{xl-k1:.0f} Z" fill="{band}" fill-opacity="0.5"/>\n'
        return out
    body += mesa(560, 900, 1150, 1320, 50, "#e9ad93", "#f3c6aa") + mesa(-40, 160, 1190, 1320, 40, "#e9ad93", "#f3c6aa")
    body += mesa(700, 760, 1090, 1320, 18, "#e4a088", "#f3c6aa")
    p, _ = hill(1320, 10, 1.0, 0.0, "#e7a088"); body += p
    body += mesa(-80, 300, 1250, 1480, 70, "#d9785a", "#e99a78") + mesa(800, 1180, 1280, 1480, 70, "#d9785a", "#e99a78")
    p, _ = hill(1470, 14, 1.2, 1.0, "#d27255"); body += p
    # a river winding out between two stepped canyon walls
    body += '  <path d="M530 1590 Q550 1584 568 1592 C630 1680 720 1800 780 1920 H300 C380 1800 470 1680 530 1590 Z" fill="url(#river)"/>\n'
    body += '  <path d="M500 1660 q40 -10 80 0 M470 1740 q50 -12 100 0 M560 1800 q50 -12 100 0 M440 1860 q60 -14 120 0" fill="none" stroke="#ffffff" stroke-opacity="0.55" stroke-width="4" stroke-linecap="round"/>\n'
    walls = [("M-60 1540 H180 L198 1610 H240 L262 1700 H300 L326 1820 L346 1920 H-60 Z", "M-60 1540 H180 M198 1610 H240 M262 1700 H300", -20),
             ("M1140 1520 H904 L886 1590 H846 L824 1680 H790 L764 1800 L742 1920 H1140 Z", "M1140 1520 H904 M886 1590 H846 M824 1680 H790", 20)]
    for d, tops, shift in walls:
        # the darker copy shows as the shaded faces that look onto the river
        body += f'  <path d="{d}" fill="#98402f" stroke="#98402f" stroke-width="10" stroke-linejoin="round"/>\n'
        body += f'  <g transform="translate({shift} 0)"><path d="{d}" fill="#b9543f" stroke="#b9543f" stroke-width="10" stroke-linejoin="round"/>'
        body += f'<path d="{tops}" fill="none" stroke="#e88a66" stroke-width="9" stroke-linecap="round"/></g>\n'
    body += ('  <path d="M-60 1650 H150 M-60 1760 H230 M-60 1870 H290 M1140 1630 H930 M1140 1740 H850 M1140 1860 H800" '
             'fill="none" stroke="#9c4436" stroke-opacity="0.45" stroke-width="6" stroke-linecap="round"/>\n')
    svg("canyon", "Region background: red rock buttes and a river canyon at dusk. Full colour, light.", defs, body)

# ---------------------------------------------------------------- harbor
def harbor():
    rnd = rng(96)
    defs = lin("sky", [(0, "#9fc3f3"), (0.45, "#d6e6fa"), (0.66, "#fdf0e2")])
    defs += rad("sun", [(0, "#fff6dc", 0.9), (0.3, "#fff0cc", 0.45), (1, "#fff0cc", 0)])
    defs += lin("sea", [(0, "#8fbef0"), (0.3, "#5d92e0"), (1, "#3a63c2")])
    defs += rad("halo", [(0, "#fff6c8", 0.6), (0.4, "#fff6c8", 0.25), (1, "#fff6c8", 0)])
    body = '  <rect width="1080" height="1920" fill="url(#sky)"/>\n' + glow("sun", 0.3, 0.62, 0.4)
    body += '  <circle cx="330" cy="1180" r="110" fill="#fff4d6" fill-opacity="0.9"/>\n'
    body += cloud_solid(620, 260, 1.0, "#eaf2fc") + cloud_solid(60, 880, 0.7, "#f7f4f2")
    body += gull(820, 1060, 1.0) + gull(880, 1020, 0.8) + gull(200, 1100, 0.7)
    # a far headland with a little town
    body += '  <path d="M-60 1250 V1170 C40 1150 120 1120 220 1130 C300 1140 360 1190 420 1250 Z" fill="#a9c1e6"/>\n'
    houses = [(20, 1150, 46, 40, "#f4d9c6"), (70, 1138, 40, 52, "#fbe9d8"), (116, 1134, 48, 44, "#f7c9c4"), (170, 1138, 40, 40, "#fbe9d8"), (214, 1148, 44, 36, "#f3d4b6")]
    for x, y, w, h, c in houses:
        body += (f'  <rect x="{x}" y="{y}" width="{w}" height="{h}" fill="{c}"/>'
                 f'<path d="M{x-4} {y} L{x+w/2:.0f} {y-22} L{x+w+4} {y} Z" fill="#d9787a" stroke="#d9787a" stroke-width="4" stroke-linejoin="round"/>'
                 f'<rect x="{x+w/2-6:.0f}" y="{y+12}" width="12" height="14" rx="3" fill="#7d95c8"/>\n')
    body += '  <path d="M-60 1252 V1210 C60 1200 200 1210 300 1252 Z" fill="#94b0de"/>\n'
    body += '  <rect y="1250" width="1080" height="670" fill="url(#sea)"/>\n'
    body += '  <rect y="1250" width="1080" height="6" fill="#ffffff" fill-opacity="0.5"/>\n'
    for i in range(8):  # sun path on the water
        y = 1270 + i * 24; w = 150 - i * 13
        body += f'  <rect x="{330-w/2:.0f}" y="{y}" width="{w:.0f}" height="6" rx="3" fill="#fff4d6" fill-opacity="{0.7 - i*0.07:.2f}"/>\n'
    for i in range(16):
        y = 1290 + i * i * 2.2 + rnd.uniform(-8, 8)
        x = rnd.uniform(-40, 1000); w = 60 + i * 10
        body += f'  <path d="M{x:.0f} {y:.0f} q{w/4:.0f} -{6+i*0.4:.0f} {w/2:.0f} 0 t{w/2:.0f} 0" fill="none" stroke="#ffffff" stroke-opacity="{0.5 - i*0.015:.2f}" stroke-width="{3+i*0.25:.1f}" stroke-linecap="round"/>\n'
    def boat(x, y, s, hull, sail, stripe):
        return (f'  <path d="M{x-70*s:.0f} {y-20*s:.0f} H{x+76*s:.0f} Q{x+60*s:.0f} {y+14*s:.0f} {x+40*s:.0f} {y+16*s:.0f} H{x-44*s:.0f} Q{x-62*s:.0f} {y+10*s:.0f} {x-70*s:.0f} {y-20*s:.0f} Z" fill="{hull}" stroke="{hull}" stroke-width="{6*s:.0f}" stroke-linejoin="round"/>'
                f'<rect x="{x-3*s:.0f}" y="{y-170*s:.0f}" width="{6*s:.0f}" height="{150*s:.0f}" fill="#7a5a44"/>'
                f'<path d="M{x+8*s:.0f} {y-164*s:.0f} Q{x+70*s:.0f} {y-90*s:.0f} {x+66*s:.0f} {y-34*s:.0f} H{x+8*s:.0f} Z" fill="{sail}" stroke="{sail}" stroke-width="{5*s:.0f}" stroke-linejoin="round"/>'
                f'<path d="M{x-8*s:.0f} {y-140*s:.0f} L{x-8*s:.0f} {y-34*s:.0f} H{x-58*s:.0f} Z" fill="{sail}" stroke="{sail}" stroke-width="{5*s:.0f}" stroke-linejoin="round"/>'
                f'<path d="M{x-68*s:.0f} {y-10*s:.0f} H{x+70*s:.0f}" stroke="{stripe}" stroke-width="{7*s:.0f}"/>'
                f'<path d="M{x-60*s:.0f} {y+24*s:.0f} q{30*s:.0f} -{8*s:.0f} {60*s:.0f} 0 t{60*s:.0f} 0" fill="none" stroke="#ffffff" stroke-opacity="0.55" stroke-width="{4*s:.0f}" stroke-linecap="round"/>\n')
    body += boat(560, 1300, 0.6, "#f4f1ea", "#ffffff", "#ef6a6a") + boat(140, 1560, 1.0, "#ef6a6a", "#fff8ec", "#ffffff")
    # the lighthouse on its rocks, right
    body += '  <path d="M720 1920 C740 1800 810 1746 900 1738 C990 1730 1060 1756 1140 1774 V1920 Z" fill="#6d7fae"/>\n'
    body += '  <path d="M780 1920 C810 1840 870 1810 940 1810 C1010 1810 1080 1830 1140 1850 V1920 Z" fill="#5a6a9a"/>\n'
    lx, lb, lt = 930, 1750, 1400
    def tx(y, half0=62, half1=40):  # half width of the tapered tower at height y
        return half0 + (half1 - half0) * (lb - y) / (lb - lt)
    body += f'  <path d="M{lx-tx(lb):.0f} {lb} L{lx-tx(lt):.0f} {lt} H{lx+tx(lt):.0f} L{lx+tx(lb):.0f} {lb} Z" fill="#fbf6ee"/>\n'
    for y0 in (1450, 1560, 1670):
        y1 = y0 + 54
        body += f'  <path d="M{lx-tx(y1):.0f} {y1} L{lx-tx(y0):.0f} {y0} H{lx+tx(y0):.0f} L{lx+tx(y1):.0f} {y1} Z" fill="#ef5a62"/>\n'
    body += f'  <path d="M{lx+6:.0f} {lb} L{lx+6:.0f} {lt} H{lx+tx(lt):.0f} L{lx+tx(lb):.0f} {lb} Z" fill="#3a4a8a" fill-opacity="0.12"/>\n'
    body += (f'  <rect x="{lx-58}" y="{lt-14}" width="116" height="18" rx="6" fill="#3f4f86"/>'
             f'<rect x="{lx-34}" y="{lt-80}" width="68" height="66" rx="8" fill="#fff2b8"/>'
             f'<path d="M{lx-34} {lt-62} H{lx+34} M{lx} {lt-80} V{lt-14}" stroke="#3f4f86" stroke-width="5"/>'
             f'<path d="M{lx-44} {lt-80} Q{lx} {lt-138} {lx+44} {lt-80} Z" fill="#ef5a62"/>'
             f'<circle cx="{lx}" cy="{lt-132}" r="8" fill="#3f4f86"/>\n')
    body += f'  <circle cx="{lx}" cy="{lt-48}" r="110" fill="url(#halo)"/>\n'
    body += f'  <rect x="{lx-20}" y="{lb-90}" width="40" height="70" rx="20" fill="#3f4f86"/>\n'
    svg("harbor", "Region background: a quiet harbour with sailing boats and a lighthouse. Full colour, light.", defs, body)

# ---------------------------------------------------------------- abyss
def abyss():
    rnd = rng(112)
    defs = lin("sky", [(0, "#17678c"), (0.28, "#0f476c"), (0.62, "#0a2c50"), (1, "#061a32")])
    defs += lin("ray", [(0, "#bff0ff", 0.22), (1, "#bff0ff", 0)])
    defs += rad("glint", [(0, "#7ff0ff", 0.5), (1, "#7ff0ff", 0)])
    body = '  <rect width="1080" height="1920" fill="url(#sky)"/>\n'
    # light from the surface falling in soft shafts
    for x0, w0, x1, w1, ybot in [(120, 70, 40, 220, 1300), (380, 50, 430, 180, 1200), (620, 90, 760, 260, 1400), (900, 60, 1060, 200, 1250)]:
        body += f'  <path d="M{x0-w0/2:.0f} -20 L{x0+w0/2:.0f} -20 L{x1+w1/2:.0f} {ybot} L{x1-w1/2:.0f} {ybot} Z" fill="url(#ray)"/>\n'
    body += '  <path d="M-20 28 q60 -22 120 0 t120 0 t120 0 t120 0 t120 0 t120 0 t120 0 t120 0 t120 0 t120 0 V-20 H-20 Z" fill="#bff0ff" fill-opacity="0.14"/>\n'
    # drifting plankton
    for _ in range(44):
        x, y = rnd.uniform(0, W), rnd.uniform(120, 1750)
        body += f'  <circle cx="{x:.0f}" cy="{y:.0f}" r="{rnd.choice([1.6, 2, 2.6])}" fill="#a8f0ff" fill-opacity="{rnd.uniform(0.25, 0.7):.2f}"/>\n'
    # a far school of fish
    for i in range(9):
        fx, fy = 760 + (i % 3) * 46 + (i // 3) * 20, 1120 + (i // 3) * 30 + (i % 2) * 8
        body += f'  <path d="M{fx} {fy} q14 -10 28 0 q-14 10 -28 0 Z M{fx+26} {fy} l12 -8 v16 Z" fill="#2a6f98" fill-opacity="0.8"/>\n'
    # sea floor and rocks
    p, r1 = hill(1560, 60, 1.4, 0.7, "#0c2a4a"); body += p
    def kelp(x, base, h, sway, c, w):
        d = f"M{x} {base}"
        n = 5
        for i in range(1, n + 1):
            y = base - h * i / n; xx = x + sway * (1 if i % 2 else -1)
            d += f" Q{xx:.0f} {y + h/(2*n):.0f} {x + sway*0.2*i:.0f} {y:.0f}"
        out = f'  <path d="{d}" fill="none" stroke="{c}" stroke-width="{w}" stroke-linecap="round"/>\n'
        for i in range(1, n):
            y = base - h * i / n; xx = x + sway * 0.2 * i
            side = 1 if i % 2 else -1
            out += f'  <path d="M{xx:.0f} {y:.0f} q{side*30:.0f} -6 {side*44:.0f} -30 q{-side*26:.0f} 4 {-side*44:.0f} 30 Z" fill="{c}"/>\n'
        return out
    for x, h, s in ((60, 520, 26), (140, 380, -22), (960, 480, -26), (1030, 340, 20)):
        body += kelp(x, ridge_point(r1, x) + 40, h, s, "#13545a", 12)
    p, r2 = hill(1720, 50, 1.8, 2.2, "#0a2240"); body += p
    def coral(x, base, s, c):
        d = (f"M{x} {base} V{base-60*s:.0f} M{x} {base-30*s:.0f} Q{x-30*s:.0f} {base-40*s:.0f} {x-34*s:.0f} {base-80*s:.0f} "
             f"M{x} {base-44*s:.0f} Q{x+28*s:.0f} {base-56*s:.0f} {x+30*s:.0f} {base-96*s:.0f} M{x-20*s:.0f} {base-52*s:.0f} Q{x-6*s:.0f} {base-74*s:.0f} {x-8*s:.0f} {base-100*s:.0f}")
        return f'  <path d="{d}" fill="none" stroke="{c}" stroke-width="{11*s:.0f}" stroke-linecap="round"/>\n'
    body += coral(200, ridge_point(r2, 200) + 30, 1.2, "#4a3a78") + coral(880, ridge_point(r2, 880) + 30, 1.4, "#3d4f86") + coral(980, ridge_point(r2, 980) + 40, 0.9, "#4a3a78")
    p, r3 = hill(1850, 30, 1.5, 0.4, "#071a32"); body += p
    for _ in range(10):  # glowing specks on the floor
        x = rnd.uniform(20, 1060); y = ridge_point(r3, x) + rnd.uniform(20, 60)
        body += f'  <circle cx="{x:.0f}" cy="{y:.0f}" r="12" fill="url(#glint)"/><circle cx="{x:.0f}" cy="{y:.0f}" r="2.6" fill="#9ff4ff"/>\n'
    # bubbles rising at either side
    for cx, y0 in ((70, 1500), (1010, 1440), (170, 900)):
        y = y0
        for i in range(7):
            r = rnd.uniform(5, 16) * (1 - i * 0.06)
            body += bubble(cx + rnd.uniform(-18, 18) + math.sin(i) * 12, y, r)
            y -= rnd.uniform(50, 90)
    svg("abyss", "Region background: the deep sea, with light falling from the surface and rising bubbles. Full colour, dark region.", defs, body)


# ---------------------------------------------------------------- logo
def logo():
    tiles = [
      ("T", "M-40 -40 H40 M0 -40 V44", "#ff7b5c", "#d9573c", -6, 0),
      ("E", "M32 -40 H-28 V44 H32 M-28 2 H20", "#ffbf3a", "#dd9414", 4, -10),
      ("S", "M32 -28 C24 -44 -32 -46 -32 -20 C-32 6 32 -4 32 22 C32 50 -24 50 -34 30", "#3dc99a", "#22a077", -3, 6),
      ("R", "M-28 44 V-40 H6 C38 -40 38 4 6 4 H-28 M4 4 L32 44", "#4fa8f7", "#2f84d6", 5, -8),
      ("A", "M-36 44 L0 -42 L36 44 M-21 12 H21", "#9b7bf2", "#7657d6", -4, 4),
    ]
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="1000" height="320" viewBox="0 0 1000 320">',
           '  <!-- Title logo: TESRA spelled on five tiles. Full colour. -->',
           '  <defs>',
           '    <filter id="soft" x="-20%" y="-20%" width="140%" height="140%"><feGaussianBlur stdDeviation="7"/></filter>',
           '    <linearGradient id="gloss" x1="0" y1="0" x2="0" y2="1">',
           '      <stop offset="0" stop-color="#ffffff" stop-opacity="0.55"/>',
           '      <stop offset="1" stop-color="#ffffff" stop-opacity="0"/>',
           '    </linearGradient>',
           '  </defs>']
    for i, (ch, d, face, lip, rot, dy) in enumerate(tiles):
        cx = 116 + i * 192
        cy = 160 + dy
        out.append(f'  <g transform="translate({cx} {cy}) rotate({rot})">')
        out.append('    <rect x="-80" y="-68" width="160" height="160" rx="36" fill="#1e1640" opacity="0.3" filter="url(#soft)"/>')
        out.append(f'    <rect x="-84" y="-78" width="168" height="164" rx="38" fill="{lip}"/>')
        out.append(f'    <rect x="-84" y="-86" width="168" height="160" rx="38" fill="{face}"/>')
        out.append('    <path d="M-46 -80 H46 A32 32 0 0 1 78 -48 V-40 C40 -50 -40 -50 -78 -40 V-48 A32 32 0 0 1 -46 -80 Z" fill="url(#gloss)"/>')
        out.append(f'    <path d="{d}" transform="translate(0 -2)" fill="none" stroke="{lip}" stroke-width="24" stroke-linecap="round" stroke-linejoin="round"/>')
        out.append(f'    <path d="{d}" transform="translate(0 -9)" fill="none" stroke="#ffffff" stroke-width="24" stroke-linecap="round" stroke-linejoin="round"/>')
        out.append('  </g>')
    out.append('</svg>')
    with open(os.path.join(ART, "logo", "logo_tesra.svg"), "w") as f:
        f.write("\n".join(out) + "\n")

# ---------------------------------------------------------------- rays
def rays():
    wedges = []
    n = 14
    for i in range(n):
        a0 = math.radians(i * 360 / n - 90 - 6.5); a1 = math.radians(i * 360 / n - 90 + 6.5)
        R = 256
        wedges.append(f"M256 256 L{256+R*math.cos(a0):.1f} {256+R*math.sin(a0):.1f} L{256+R*math.cos(a1):.1f} {256+R*math.sin(a1):.1f} Z")
    with open(os.path.join(ART, "fx", "rays.svg"), "w") as f:
        f.write('''<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="0 0 512 512">
  <!-- Sun-burst rays behind rewards (rotated slowly by the popup). Greyscale, tinted. -->
  <defs>
    <radialGradient id="fade" cx="256" cy="256" r="256" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#ffffff" stop-opacity="0.95"/>
      <stop offset="0.6" stop-color="#ffffff" stop-opacity="0.45"/>
      <stop offset="1" stop-color="#ffffff" stop-opacity="0"/>
    </radialGradient>
  </defs>
  <path fill="url(#fade)" d="''' + " ".join(wedges) + '''"/>
</svg>
''')

BACKGROUNDS = (meadow, lagoon, dunes, pines, peaks, blossom, night, aurora,
               orchard, volcano, glacier, canyon, harbor, abyss)
ALL = (meadow, lagoon, dunes, pines, peaks, blossom, night, aurora,
       orchard, volcano, glacier, canyon, harbor, abyss, logo, rays)

if __name__ == "__main__":
    import sys
    # With names (python3 tools/art/generate.py orchard abyss) only those are written.
    wanted = sys.argv[1:]
    unknown = set(wanted) - {f.__name__ for f in ALL}
    if unknown:
        sys.exit("unknown: " + ", ".join(sorted(unknown)))
    for f in ALL:
        if not wanted or f.__name__ in wanted:
            f()
            if f in BACKGROUNDS:
                for VARIANT in range(1, VARIANTS + 1):
                    f()
                VARIANT = 0
