/*
 * Loads, replaces and searches a key-value document held by shared pointer. Loading text or
 * clearing swaps in a newly made document instead of editing the old one, so other holders of the
 * old pointer keep what they had. Lookup walks nested documents and returns a reference into the
 * tree, without copying.
 */
#include "core/Dict.h"

#include "core/Errors.h"
#include "core/Resources.h"

namespace Pellix {

Dict::Dict() : _doc(std::make_shared<Document>()) {}

Dict::Dict(std::shared_ptr<Document> doc) : _doc(doc ? std::move(doc) : std::make_shared<Document>()) {}

Dict::Dict(Document doc) : _doc(std::make_shared<Document>(std::move(doc))) {}

Dict::Dict(std::string_view json) : Dict() { fromJson(json); }

void Dict::clear() { _doc = std::make_shared<Document>(); }

void Dict::fromJson(std::string_view json) {
    Value v = Convert::jsonDecode(json);
    if (v.isNull()) {
        clear();
        return;
    }
    if (!v.isDocument()) throw TypeError("Unable to cast object of type 'Array' to type 'Document'.");
    _doc = std::make_shared<Document>(std::move(v.asDocument()));
}

std::string Dict::toJson() const { return Convert::jsonEncode(*_doc); }

void Dict::loadJsonFromResources(std::string path) {
    static constexpr std::string_view kExt = ".json";
    // Searching from the start after each erase also catches an extension that the erase itself
    // forms: "a.js.jsonon" becomes "a.json", then "a".
    for (std::size_t at; (at = path.find(kExt)) != std::string::npos;) path.erase(at, kExt.size());
    std::optional<std::string> text = Resources::LoadText(path);
    if (text && !text->empty()) fromJson(*text);
    else clear();
}

const Value& Dict::getValueRecursive(const Document& tree, std::string_view key) {
    const Document* t = &tree;
    for (;;) {
        // The exact match is tried again at each level, so "a.b.c" finds 5 in {"a":{"b.c":5}}: the
        // first pass steps into "a", the second matches "b.c" whole.
        if (const Value* exact = t->find(key)) return *exact;
        const std::size_t dot = key.find('.');
        const Value* v = t->find(key.substr(0, dot));
        if (!v) return Value::null();
        if (v->isNull() || dot == std::string_view::npos) return *v;
        if (!v->isDocument()) return Value::null();
        t = &v->asDocument();
        key.remove_prefix(dot + 1);
    }
}

} // namespace Pellix
