/*
 * Turns the JSON list of tutorial steps into Tutorial objects, checking each field it reads. Parse
 * makes one StepReader per step, and the helpers read through it, so an error can name the file,
 * the step and the faulty part. The first fault throws TutorialFileError and no steps are
 * returned. The helpers pass pointers into the parsed document, which Parse keeps alive until it
 * returns.
 */
#include "tutorial/TutorialFile.h"

#include <algorithm>

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// Reports a fault of one step: "tutorials.json: step 3 (\"swipe\"): ...".
struct StepReader {
    // A reference, so the name must outlive the reader; Parse's own parameter does.
    const std::string& file;
    size_t index;
    std::string id;

    // Never returns, so code after a check may rely on it having passed. Steps are counted from
    // one: index 2 is reported as step 3.
    [[noreturn]] void fail(const std::string& what) const {
        std::string where = file + ": step " + std::to_string(index + 1);
        if (!id.empty()) where += " (\"" + id + "\")";
        throw TutorialFileError(where + ": " + what);
    }
    // Optional field of the right type, or the fallback when absent or null.
    template <class T>
    T get(const json& o, const char* key, T fallback, const char* typeName, bool (json::*is)() const noexcept) const {
        auto it = o.find(key);
        if (it == o.end() || it->is_null()) return fallback;
        // The type is tested before the conversion, so a wrong one is reported with its step and
        // not as the JSON library's own exception.
        if (!((*it).*is)()) fail(std::string("\"") + key + "\" must be " + typeName);
        return it->get<T>();
    }
    bool boolean(const json& o, const char* key) const { return get<bool>(o, key, false, "true or false", &json::is_boolean); }
    std::string string(const json& o, const char* key) const {
        return get<std::string>(o, key, std::string(), "a string", &json::is_string);
    }
    // Whole numbers pass as well.
    float number(const json& o, const char* key) const { return get<float>(o, key, 0.0f, "a number", &json::is_number); }
    // A number written with a fraction is refused, even 2.0.
    int integer(const json& o, const char* key) const { return get<int>(o, key, 0, "a whole number", &json::is_number_integer); }
    // Returns nullptr when the field is absent or null, so the caller can skip the whole group;
    // anything else that is not an object is a fault.
    const json* object(const json& o, const char* key) const {
        auto it = o.find(key);
        if (it == o.end() || it->is_null()) return nullptr;
        if (!it->is_object()) fail(std::string("\"") + key + "\" must be an object");
        return &*it;
    }
};

// A list field written as one value or as an array of them.
std::vector<const json*> singleOrArray(const json& o, const char* key) {
    // Absent, null and [] all give an empty list, a lone value gives one entry and [a, b] gives
    // two. The entries point into the document and must not outlive it.
    std::vector<const json*> out;
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return out;
    if (it->is_array()) {
        for (const json& e : *it) out.push_back(&e);
    } else {
        out.push_back(&*it);
    }
    return out;
}

// i is used only in messages, where triggers count from one.
TutorialTrigger readTrigger(const StepReader& r, const json& t, size_t i) {
    const std::string where = "trigger " + std::to_string(i + 1);
    if (!t.is_object()) r.fail(where + " must be an object");
    TutorialTrigger trig;
    // A missing type comes back empty and is refused below like any unknown one.
    const std::string type = r.string(t, "type");
    if (type == "start") trig.type = TutorialTrigger::Type::START;
    else if (type == "end") trig.type = TutorialTrigger::Type::END;
    else r.fail(where + ": \"type\" must be \"start\" or \"end\", not \"" + type + "\"");
    trig.key = r.string(t, "key");
    // Checked while loading, because a mistyped key would match no moment, and the step would
    // silently fail to start or end.
    const auto& keys = TutorialFile::TriggerKeys();
    if (std::find(keys.begin(), keys.end(), trig.key) == keys.end())
        r.fail(where + ": unknown trigger \"" + trig.key + "\"");
    auto v = t.find("val");
    // Absent and null both leave val unset, which matches any value; a string has to match
    // exactly.
    if (v != t.end() && !v->is_null()) {
        if (!v->is_string()) r.fail(where + ": \"val\" must be a string or null");
        trig.val = v->get<std::string>();
    }
    trig.op = r.string(t, "op");
    return trig;
}

TutorialObjectInfo readObjectInfo(const StepReader& r, const json& o, size_t i) {
    const std::string where = "objectInfo " + std::to_string(i + 1);
    if (!o.is_object()) r.fail(where + " must be an object");
    TutorialObjectInfo info;
    info.path = r.string(o, "path");
    // The path is required, as it is how the step finds the object to lift.
    if (info.path.empty()) r.fail(where + " has no \"path\"");
    info.enableInput = r.boolean(o, "enableInput");
    if (const json* a = r.object(o, "arrowInfo")) {
        TutorialArrowInfo arrow;
        arrow.direction = r.string(*a, "direction");
        // The same four names that TutorialArrowMgr has in its map; a new direction has to be
        // added in both places.
        static const char* const kDirections[] = {"left", "right", "up", "down"};
        if (std::find(std::begin(kDirections), std::end(kDirections), arrow.direction) == std::end(kDirections))
            r.fail(where + ": arrow direction must be \"left\", \"right\", \"up\" or \"down\"");
        for (const json* f : singleOrArray(*a, "offset")) {
            if (!f->is_number()) r.fail(where + ": arrow offsets must be numbers");
            arrow.offset.push_back(f->get<float>());
        }
        // Set only when the step has an arrowInfo object, since Init makes an arrow wherever it is
        // set.
        info.arrowInfo = std::move(arrow);
    }
    return info;
}

std::vector<std::pair<int, int>> readTiles(const StepReader& r, const json& step) {
    std::vector<std::pair<int, int>> out;
    auto it = step.find("tiles");
    if (it == step.end() || it->is_null()) return out;
    // Reads one position and stops the load on anything but two whole numbers. "tiles" may be [2,
    // 3] for one tile or [[2, 3], [2, 4]] for two; the first element being a number tells them
    // apart, and [] gives none.
    auto pair = [&](const json& p) {
        if (!p.is_array() || p.size() != 2 || !p[0].is_number_integer() || !p[1].is_number_integer())
            r.fail("each of \"tiles\" must be a [row, column] pair of whole numbers");
        out.emplace_back(p[0].get<int>(), p[1].get<int>());
    };
    // One pair on its own, or a list of pairs.
    if (it->is_array() && !it->empty() && (*it)[0].is_number()) pair(*it);
    else if (it->is_array()) for (const json& p : *it) pair(p);
    else r.fail("\"tiles\" must be a list of [row, column] pairs");
    return out;
}

} // namespace

const std::vector<std::string>& TutorialFile::TriggerKeys() {
    // Built on the first call and kept, so the returned reference stays good.
    static const std::vector<std::string> keys{"onPuzzleLoaded", "onResultsFinished", "onWordGuessed", "onWordMatched",
                                               "onBonusWord",    "onButtonPressed",   "onButtonShown"};
    return keys;
}

std::vector<Tutorial> TutorialFile::Parse(std::string_view text, const std::string& fileName) {
    // The last argument turns exceptions off: bad text gives a discarded value, which becomes a
    // TutorialFileError like the other faults.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) throw TutorialFileError(fileName + ": not JSON");
    if (!doc.is_array()) throw TutorialFileError(fileName + ": expected an array of steps");
    std::vector<Tutorial> out;
    out.reserve(doc.size());
    for (size_t i = 0; i < doc.size(); ++i) {
        const json& s = doc[i];
        // The id is still empty here, so a fault found before it is read names the step by number
        // alone.
        StepReader r{fileName, i, {}};
        if (!s.is_object()) r.fail("a step must be an object");
        Tutorial t;
        t.id = r.string(s, "id");
        if (t.id.empty()) r.fail("no \"id\"");
        // From here on messages also carry the step's id.
        r.id = t.id;
        t.source = fileName + ": step " + std::to_string(i + 1) + " (\"" + t.id + "\")";
        t.inputLock = r.boolean(s, "inputLock");
        t.reqLock = r.boolean(s, "reqLock");
        t.repeatable = r.boolean(s, "repeatable");
        t.showSwipeAnim = r.boolean(s, "showSwipeAnim");
        // A step may have no message; its text then stays empty and PlaceMessage hides the panel.
        if (const json* m = r.object(s, "message")) {
            t.message.text = r.string(*m, "text");
            t.message.yObj = r.string(*m, "yObj");
            t.message.vo = r.string(*m, "vo");
            t.message.prompt = r.string(*m, "prompt");
            t.message.yOffset = r.number(*m, "yOffset");
            t.message.location = r.integer(*m, "location");
        }
        std::vector<const json*> trig = singleOrArray(s, "triggers");
        // Without triggers no reported moment could start or end the step, so it is refused.
        if (trig.empty()) r.fail("no \"triggers\"");
        for (size_t k = 0; k < trig.size(); ++k) t.triggers.push_back(readTrigger(r, *trig[k], k));
        std::vector<const json*> objs = singleOrArray(s, "objectInfo");
        for (size_t k = 0; k < objs.size(); ++k) t.objectInfo.push_back(readObjectInfo(r, *objs[k], k));
        t.tiles = readTiles(r, s);
        t.tileType = r.string(s, "tileType");
        // Steps keep the order of the file.
        out.push_back(std::move(t));
    }
    return out;
}
