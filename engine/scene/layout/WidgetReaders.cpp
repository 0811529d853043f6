// The engine's widgets as layouts describe them. Property names and meanings
// are listed in engine/scene/LAYOUTS.md; keep the two in step.

#include "engine/scene/GameObject.h"
#include "engine/scene/anim/Animator.h"
#include "engine/scene/anim/AnimatorController.h"
#include "engine/scene/anim/ParticleEmitter.h"
#include "engine/scene/layout/ComponentRegistry.h"
#include "engine/scene/layout/LayoutLibrary.h"
#include "engine/scene/layout/Props.h"
#include "engine/scene/render/FontCache.h"
#include "engine/scene/render/Sprite.h"
#include "engine/scene/ui/Button.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/CanvasGroup.h"
#include "engine/scene/ui/GridLayoutGroup.h"
#include "engine/scene/ui/HitArea.h"
#include "engine/scene/ui/Image.h"
#include "engine/scene/ui/LayoutElement.h"
#include "engine/scene/ui/LayoutGroup.h"
#include "engine/scene/ui/Line.h"
#include "engine/scene/ui/Mask.h"
#include "engine/scene/ui/RadialLayoutGroup.h"
#include "engine/scene/ui/SafeArea.h"
#include "engine/scene/ui/ScrollRect.h"
#include "engine/scene/ui/Slider.h"
#include "engine/scene/ui/Text.h"
#include "engine/scene/ui/Toggle.h"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace engine {

namespace {

using json = nlohmann::ordered_json;

// An absent or empty path means no sprite and is not an error. A failed load is reported again
// through fail(), so that the message names the property as well as the cause.
std::shared_ptr<Sprite> spriteProp(Props& p, const char* key) {
    std::string path = p.string(key, "");
    if (path.empty()) return nullptr;
    try {
        return Sprite::load(path);
    } catch (const std::exception& e) {
        p.fail(key, e.what());
    }
}

// Reads what Button, Toggle and Slider have in common; each calls it right after adding its
// component, before its own properties.
void readSelectable(Selectable& s, Props& p, BuildContext& ctx) {
    s.setInteractable(p.boolean("interactable", true));
    if (std::string target = p.string("target", ""); !target.empty()) {
        // The callback holds s and ctx by reference, so both must still exist at the same address
        // when it runs.
        ctx.resolveLater(s.gameObject(), target, "target", [&s, &ctx](GameObject& o) {
            auto* g = o.getComponent<Graphic>();
            if (!g) ctx.fail("target: '" + o.name() + "' has no graphic to tint");
            s.setTargetGraphic(g);
        });
    }
    if (const json* t = p.raw("tints")) {
        // The nested Props keeps its own list of read keys. The outer one only knows that "tints"
        // was read, so a misspelt name inside is caught by tp.finish() alone.
        Props tp(*t, p.context(), "tints");
        Selectable::Tints tints;
        // Each colour falls back to the one in a default Tints, so a layout may name just those it
        // changes.
        tints.normal = tp.color("normal", tints.normal);
        tints.hover = tp.color("hover", tints.hover);
        tints.pressed = tp.color("pressed", tints.pressed);
        tints.disabled = tp.color("disabled", tints.disabled);
        tp.finish();
        s.setTints(tints);
    }
    s.setFadeDuration(p.number("fade", s.fadeDuration()));
}

// Reads what the stack and grid layouts share. RadialLayout does not use it, so "padding" and
// "align" are not read there.
void readPadding(LayoutGroup& g, Props& p) {
    float e[4] = {0, 0, 0, 0};
    p.edges("padding", e);
    // edges() gives left, top, right, bottom, and the values go into padding by position, so the
    // fields must be in that order too. A padding of 8 becomes {8, 8, 8, 8}, and an absent one
    // stays all zero.
    g.padding = {e[0], e[1], e[2], e[3]};
    g.childAlignment = p.alignment("align", g.childAlignment);
    g.fitWidth = p.boolean("fitWidth", false);
    g.fitHeight = p.boolean("fitHeight", false);
}

// Serves the horizontal and vertical layouts, where spacing is one number. GridLayout calls
// readPadding directly instead, because its spacing is a pair.
void readStack(StackLayoutGroup& g, Props& p) {
    readPadding(g, p);
    g.spacing = p.number("spacing", 0);
    g.controlChildWidth = p.boolean("controlChildWidth", false);
    g.controlChildHeight = p.boolean("controlChildHeight", false);
    g.forceExpandWidth = p.boolean("forceExpandWidth", false);
    g.forceExpandHeight = p.boolean("forceExpandHeight", false);
}

// A single number gives a range with equal ends, so 2 becomes {2, 2}, while [1, 3] becomes {1, 3}.
ParticleEmitter::Range rangeProp(Props& p, const char* key, ParticleEmitter::Range def) {
    const json* v = p.raw(key);
    if (!v) return def;
    if (v->is_number()) return {v->get<float>(), v->get<float>()};
    if (v->is_array() && v->size() == 2 && (*v)[0].is_number() && (*v)[1].is_number())
        return {(*v)[0].get<float>(), (*v)[1].get<float>()};
    p.fail(key, "expected a number or [min, max], got " + v->dump());
}

// Each reader adds its component first and then sets it up from the properties, passing a default
// for whatever the layout leaves out. The readers call finish() on nested blocks but not on p
// itself, so every supported property has to be read here, or a later p.finish() would refuse it.
void registerAll() {
    ComponentRegistry::add("Canvas", [](GameObject& o, Props& p, BuildContext&) {
        auto& c = o.addComponent<Canvas>();
        // The component's own value serves as the default, so an absent property leaves it
        // unchanged.
        c.setReferenceResolution(p.vec2("referenceResolution", c.referenceResolution()));
        c.setSortingOrder(p.integer("sortingOrder", 0));
        c.setOverrideSorting(p.boolean("overrideSorting", false));
    });
    ComponentRegistry::add("SafeArea", [](GameObject& o, Props& p, BuildContext&) {
        o.addComponent<SafeArea>().setMaxAspect(p.number("maxAspect", 0));
    });
    // Reads nothing from its block, so every property written there counts as unknown.
    ComponentRegistry::add("Mask", [](GameObject& o, Props&, BuildContext&) { o.addComponent<Mask>(); });
    ComponentRegistry::add("CanvasGroup", [](GameObject& o, Props& p, BuildContext&) {
        auto& g = o.addComponent<CanvasGroup>();
        g.setAlpha(p.number("alpha", 1));
        g.setInteractable(p.boolean("interactable", true));
        g.setBlocksRaycasts(p.boolean("blocksRaycasts", true));
        g.setIgnoreParentGroups(p.boolean("ignoreParentGroups", false));
    });
    ComponentRegistry::add("Image", [](GameObject& o, Props& p, BuildContext& ctx) {
        auto& im = o.addComponent<Image>();
        // Must come before the "slice" block, which asks im.sprite() whether there is an image to
        // cut.
        im.setSprite(spriteProp(p, "sprite"));
        im.setColor(p.color("color", Color::white()));
        im.setRaycastTarget(p.boolean("raycast", true));
        im.setPreserveAspect(p.boolean("preserveAspect", false));
        // setSlice is called only when "slice" is written. "borderScale" is read only in here, so
        // on its own it stays unread and finish() refuses it.
        if (p.has("slice")) {
            float e[4] = {0, 0, 0, 0};
            p.edges("slice", e);
            if (!im.sprite()) p.fail("slice", "nine-slice borders need a sprite");
            im.setSlice({e[0], e[1], e[2], e[3]}, p.number("borderScale", 1));
        }
        if (const json* s = p.raw("source")) {
            if (!s->is_array() || s->size() != 4) p.fail("source", "expected [x, y, width, height], got " + s->dump());
            // The length was checked above, so this loop only has to make sure that each of the
            // four entries is a number before they are converted.
            for (auto& x : *s)
                if (!x.is_number()) p.fail("source", "expected [x, y, width, height], got " + s->dump());
            im.setSourceRect(Rect{(*s)[0].get<float>(), (*s)[1].get<float>(), (*s)[2].get<float>(), (*s)[3].get<float>()});
        }
        if (const json* f = p.raw("fill")) {
            Props fp(*f, ctx, "Image.fill");
            // The method has to be read first, because it decides which names "origin" accepts.
            int method = fp.choice("method", {"horizontal", "vertical", "radial"}, 0);
            int origin = 0;
            // The origin is an index into the names of the chosen method: "bottom" is 1 for a
            // vertical fill but 2 for a radial one.
            if (method == 0) origin = fp.choice("origin", {"left", "right"}, 0);
            else if (method == 1) origin = fp.choice("origin", {"top", "bottom"}, 0);
            else origin = fp.choice("origin", {"top", "right", "bottom", "left"}, 0);
            // Read for every method, not just the radial one, so a layout may state it with any of
            // them.
            bool cw = fp.boolean("clockwise", true);
            // The names count from 0 and the enum values used here from 1, so "horizontal" (0)
            // becomes 1 and "radial" (2) becomes 3. A new method must take the same place in both
            // lists.
            im.setFillMethod(static_cast<Image::FillMethod>(method + 1), origin, cw);
            im.setFillAmount(fp.number("amount", 1));
            fp.finish();
        }
    });
    ComponentRegistry::add("Text", [](GameObject& o, Props& p, BuildContext&) {
        auto& t = o.addComponent<Text>();
        t.setText(p.string("text", ""));
        t.setFont(p.string("font", "regular"));
        t.setFontSize(p.number("size", 40));
        t.setColor(p.color("color", Color::black()));
        t.setAlignment(p.alignment("align", t.alignment()));
        t.setWrap(p.boolean("wrap", false));
        bool fit = p.boolean("fit", false);
        // "minSize" is read whether or not "fit" is on, so leaving it in a layout with "fit" off
        // is no error.
        t.setBestFit(fit, p.number("minSize", 10));
        t.setRaycastTarget(p.boolean("raycast", false));
        if (const json* sh = p.raw("shadow")) {
            // true or false only switches the shadow. An object switches it on and may change its
            // colour and offset, and anything else, such as a number, is refused by the Props
            // constructor.
            if (sh->is_boolean()) {
                t.setShadow(sh->get<bool>());
            } else {
                Props sp(*sh, p.context(), "Text.shadow");
                t.setShadow(true, sp.color("color", t.shadowColor()), sp.vec2("offset", t.shadowOffset()));
                sp.finish();
            }
        }
        // Looks for the font file now, so that a wrong name is reported against this object's
        // "font" property while the layout is being read.
        try {
            auto file = FontCache::resolve(t.font());
            if (!std::filesystem::exists(file)) p.fail("font", "no font file " + file.string());
        } catch (const LayoutError&) {
            // Lets the failure raised just above pass unchanged; the next handler would otherwise
            // wrap its finished message in a second prefix.
            throw;
        } catch (const std::exception& e) {
            p.fail("font", e.what());
        }
    });
    ComponentRegistry::add("Button", [](GameObject& o, Props& p, BuildContext& ctx) {
        readSelectable(o.addComponent<Button>(), p, ctx);
    });
    ComponentRegistry::add("Toggle", [](GameObject& o, Props& p, BuildContext& ctx) {
        auto& t = o.addComponent<Toggle>();
        readSelectable(t, p, ctx);
        t.setIsOn(p.boolean("isOn", false), false);
        bool whenOff = p.boolean("showGraphicWhenOff", false);
        // whenOff is captured by value because this local is gone once the reader returns, while t
        // is captured by reference and must still exist when the callback runs.
        if (std::string g = p.string("graphic", ""); !g.empty())
            ctx.resolveLater(o, g, "Toggle.graphic", [&t, whenOff](GameObject& go) { t.setGraphic(&go, whenOff); });
    });
    ComponentRegistry::add("Slider", [](GameObject& o, Props& p, BuildContext& ctx) {
        auto& s = o.addComponent<Slider>();
        readSelectable(s, p, ctx);
        // The range and the whole-number setting go in before the value, so setValue runs with the
        // slider's final limits in place.
        s.setRange(p.number("min", 0), p.number("max", 1));
        s.setWholeNumbers(p.boolean("wholeNumbers", false));
        s.setValue(p.number("value", 0), false);
        // The index is cast straight to the enum, so these names must stay in the order of
        // Slider::Direction, starting at 0.
        s.setDirection(static_cast<Slider::Direction>(
            p.choice("direction", {"leftToRight", "rightToLeft", "topToBottom", "bottomToTop"}, 0)));
        // Fill and handle are both optional; an empty path registers no callback, and the slider
        // is left without that part.
        if (std::string f = p.string("fill", ""); !f.empty())
            ctx.resolveLater(o, f, "Slider.fill", [&s](GameObject& go) { s.setFill(&go); });
        if (std::string h = p.string("handle", ""); !h.empty())
            ctx.resolveLater(o, h, "Slider.handle", [&s](GameObject& go) { s.setHandle(&go); });
    });
    ComponentRegistry::add("HorizontalLayout", [](GameObject& o, Props& p, BuildContext&) {
        readStack(o.addComponent<HorizontalLayoutGroup>(), p);
    });
    ComponentRegistry::add("VerticalLayout", [](GameObject& o, Props& p, BuildContext&) {
        readStack(o.addComponent<VerticalLayoutGroup>(), p);
    });
    ComponentRegistry::add("GridLayout", [](GameObject& o, Props& p, BuildContext&) {
        auto& g = o.addComponent<GridLayoutGroup>();
        readPadding(g, p);
        g.cellSize = p.vec2("cellSize", g.cellSize);
        g.spacing = p.vec2("spacing", g.spacing);
        g.columns = p.integer("columns", 0);
        // Checked after the read because integer() accepts any whole number, including negative
        // ones.
        if (g.columns < 0) p.fail("columns", "must be 0 (as many as fit) or more");
    });
    ComponentRegistry::add("RadialLayout", [](GameObject& o, Props& p, BuildContext&) {
        auto& g = o.addComponent<RadialLayoutGroup>();
        g.radius = p.number("radius", g.radius);
        g.startAngle = p.number("startAngle", 0);
        g.step = p.number("step", 0);
        g.counterClockwise = p.boolean("counterClockwise", false);
    });
    ComponentRegistry::add("LayoutElement", [](GameObject& o, Props& p, BuildContext&) {
        auto& e = o.addComponent<LayoutElement>();
        e.ignoreLayout = p.boolean("ignoreLayout", false);
        // An absent size is stored as -1, which keeps it apart from a written 0.
        e.preferredWidth = p.number("preferredWidth", -1);
        e.preferredHeight = p.number("preferredHeight", -1);
    });
    ComponentRegistry::add("ScrollRect", [](GameObject& o, Props& p, BuildContext& ctx) {
        auto& s = o.addComponent<ScrollRect>();
        s.horizontal = p.boolean("horizontal", false);
        s.vertical = p.boolean("vertical", true);
        s.elastic = p.boolean("elastic", true);
        s.inertia = p.boolean("inertia", true);
        s.decelerationRate = p.number("decelerationRate", s.decelerationRate);
        s.elasticity = p.number("elasticity", s.elasticity);
        s.scrollSensitivity = p.number("scrollSensitivity", s.scrollSensitivity);
        std::string content = p.string("content", "");
        // The content path is the one required property of this widget; the viewport below may be
        // left out.
        if (content.empty()) p.fail("content", "a scroll view needs the path of its content object");
        ctx.resolveLater(o, content, "ScrollRect.content", [&s](GameObject& go) { s.setContent(&go); });
        if (std::string v = p.string("viewport", ""); !v.empty())
            ctx.resolveLater(o, v, "ScrollRect.viewport", [&s](GameObject& go) { s.setViewport(&go); });
    });
    ComponentRegistry::add("HitArea", [](GameObject& o, Props& p, BuildContext&) {
        auto& h = o.addComponent<HitArea>();
        // Compares the index instead of casting it, so the order of HitArea::Shape does not matter
        // here. An absent shape gives Rect.
        h.setShape(p.choice("shape", {"rect", "ellipse"}, 0) == 0 ? HitArea::Shape::Rect : HitArea::Shape::Ellipse);
        h.setScale(p.number("scale", 1));
    });
    ComponentRegistry::add("Line", [](GameObject& o, Props& p, BuildContext&) {
        auto& l = o.addComponent<Line>();
        l.setColor(p.color("color", Color::white()));
        l.setWidth(p.number("width", 20));
        if (const json* pts = p.raw("points")) {
            if (!pts->is_array()) p.fail("points", "expected [[x, y], ...]");
            // Points are checked and added one by one: [[0, 0], [10]] adds the first and then
            // fails on the second. An absent list leaves the line without points from here.
            for (auto& pt : *pts) {
                if (!pt.is_array() || pt.size() != 2 || !pt[0].is_number() || !pt[1].is_number())
                    p.fail("points", "expected [[x, y], ...], got " + pts->dump());
                l.addPoint({pt[0].get<float>(), pt[1].get<float>()});
            }
        }
    });
    ComponentRegistry::add("ParticleEmitter", [](GameObject& o, Props& p, BuildContext&) {
        auto& e = o.addComponent<ParticleEmitter>();
        // Values are collected in a local Settings, whose own defaults stand in for most absent
        // properties, and handed over in one call at the end, after maxParticles has been checked.
        ParticleEmitter::Settings s;
        e.setSprite(spriteProp(p, "sprite"));
        e.setColor(p.color("color", Color::white()));
        s.burst = p.integer("burst", s.burst);
        s.rate = p.number("rate", s.rate);
        s.emitDuration = p.number("emitDuration", s.emitDuration);
        s.lifetime = rangeProp(p, "lifetime", s.lifetime);
        s.speed = rangeProp(p, "speed", s.speed);
        s.angle = p.number("angle", s.angle);
        s.spread = p.number("spread", s.spread);
        s.gravity = p.vec2("gravity", s.gravity);
        s.startSize = rangeProp(p, "startSize", s.startSize);
        s.endScale = p.number("endScale", s.endScale);
        s.startAlpha = p.number("startAlpha", s.startAlpha);
        s.endAlpha = p.number("endAlpha", s.endAlpha);
        s.spin = rangeProp(p, "spin", s.spin);
        s.endColor = p.color("endColor", s.endColor);
        s.maxParticles = p.integer("maxParticles", s.maxParticles);
        if (s.maxParticles < 1) p.fail("maxParticles", "must be at least 1");
        // The default here is a plain false, whatever Settings itself starts with, so a layout has
        // to ask for playing on enable.
        s.playOnEnable = p.boolean("playOnEnable", false);
        // setSeed is called only when a seed is written, so an emitter without one keeps its own
        // seeding. The cast wraps a negative seed: -1 becomes the largest unsigned value.
        if (p.has("seed")) e.setSeed(static_cast<unsigned>(p.integer("seed", 0)));
        e.setSettings(s);
    });
    ComponentRegistry::add("Animator", [](GameObject& o, Props& p, BuildContext& ctx) {
        auto& a = o.addComponent<Animator>();
        a.setSpeed(p.number("speed", 1));
        a.setUnscaledTime(p.boolean("unscaledTime", false));
        if (std::string name = p.string("controller", ""); !name.empty()) {
            // Looked up at once, not through resolveLater, so the named controller must already be
            // in the library when this object is built.
            auto c = ctx.library.controller(name);
            if (!c) p.fail("controller", "no animator named '" + name + "' (define it under \"animators\")");
            a.setController(c);
            // Leaves before the inline properties are read, so a block with both "controller" and
            // "states" has "states" unread, and finish() refuses it.
            return;
        }
        // An inline controller: every other property belongs to it.
        json def = json::object();
        // Copies only the keys that are present, which keeps "speed" and "unscaledTime" out of the
        // definition given to the parser.
        for (const char* k : {"parameters", "start", "states", "transitions", "layers"})
            if (const json* v = p.raw(k)) def[k] = *v;
        try {
            a.setController(AnimatorController::parse(def, o.name()));
        } catch (const std::runtime_error& e) {
            // The key is empty because the error concerns the definition as a whole, and the
            // parser's message has to say where it lies.
            p.fail("", e.what());
        }
    });
}

} // namespace

// Later calls do nothing, so several places may call it. The flag is a plain bool without a lock,
// so calls must not overlap between threads.
void registerEngineWidgets() {
    static bool done = false;
    if (done) return;
    done = true;
    registerAll();
}

} // namespace engine
