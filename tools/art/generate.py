#!/usr/bin/env python3
"""Writes the artwork that is easier to place by numbers than by hand: the
region backgrounds (stars, trees, waves), the title logo and the sun-burst
rays. Everything else in assets/art is edited directly.

    python3 tools/art/generate.py

Deterministic: the same script writes the same files.
"""
import random, math, os
ART = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "art")
OUT = os.path.join(ART, "backgrounds")
W, H = 1080, 1920

def svg(name, comment, defs, body):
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
        yy = y + amp * math.sin(phase + i * waves * math.pi / steps)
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
    rnd = random.Random(11)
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
    rnd = random.Random(5)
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
    rnd = random.Random(3)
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
    rnd = random.Random(8)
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
    rnd = random.Random(21)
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
    rnd = random.Random(34)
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

if __name__ == "__main__":
    for f in (meadow, lagoon, dunes, pines, peaks, blossom, night, aurora, logo, rays):
        f()
