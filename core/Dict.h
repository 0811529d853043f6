#pragma once
// Pellix::Dict — a document with dotted-path reads and typed reads.
//
//   Dict d(R"({"funds":{"gold":325},"a.b":1})");
//   d.getValue<int>("funds.gold", 0);     // 325
//   d.getValue<int>("funds.gems", 7);     // 7 (absent or null: the default)
//   d.getValue("a.b");                    // 1: an exact key wins over a path
//
// A Dict holds its document through a shared pointer: constructing from a
// std::shared_ptr<Document> wraps that document without copying, doc() is the
// document itself (changes through it are changes to the Dict), and clear()
// installs a new empty document, leaving the old one to whoever else holds
// it. A Dict never holds "no document".
//
// Typed reads convert with Convert::ChangeType, whose errors (TypeError,
// FormatError, OverflowError) reach the caller. std::optional<T> as the type
// gives nullopt for a null or absent value when that is the default:
//   d.getValue<std::optional<std::string>>("_lid", std::nullopt)

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/Convert.h"
#include "core/Value.h"

namespace Pellix {

class Dict {
public:
    Dict();
    // Wraps `doc` without copying it; null gives an empty document.
    explicit Dict(std::shared_ptr<Document> doc);
    explicit Dict(Document doc);
    // Same as fromJson(json) on a new Dict.
    explicit Dict(std::string_view json);
    explicit Dict(const char* json) : Dict(std::string_view(json)) {}
    virtual ~Dict() = default;

    Document& doc() { return *_doc; }
    const Document& doc() const { return *_doc; }
    const std::shared_ptr<Document>& docPtr() const { return _doc; }

    int size() const { return static_cast<int>(_doc->size()); }
    bool isEmpty() const { return _doc->empty(); }

    // The top-level value; null when the key is absent (no dotted paths).
    const Value& operator[](std::string_view key) const { return _doc->get(key); }
    // Stores the value under the top-level key, replacing any earlier value.
    void set(std::string_view key, Value value) { _doc->set(key, std::move(value)); }
    void Add(std::string_view key, Value value) { _doc->set(key, std::move(value)); }
    void Remove(std::string_view key) { _doc->erase(key); }
    // Replaces the document by a new empty one.
    void clear();

    // Replaces the document by the decoded text. Text that does not decode
    // (see Convert::jsonDecode) gives an empty document; a top-level JSON
    // array raises TypeError and leaves the document as it was.
    void fromJson(std::string_view json);
    // Compact JSON of the document.
    std::string toJson() const;
    // fromJson of the packaged text resource `path` with every ".json"
    // removed from it (core/Resources.h); a missing or empty resource clears.
    void loadJsonFromResources(std::string path);

    // getValueRecursive(doc(), key).
    const Value& getValue(std::string_view key) const { return getValueRecursive(*_doc, key); }
    // The value at `key` converted to T; defValue when absent or null.
    template <class T>
    T getValue(std::string_view key, T defValue) const {
        const Value& v = getValue(key);
        if (v.isNull()) return defValue;
        return Convert::ChangeType<T>(v);
    }
    std::string getValue(std::string_view key, const char* defValue) const {
        return getValue<std::string>(key, std::string(defValue));
    }

    // Dotted-path lookup: an exact key (even one holding dots) wins; else the
    // path steps through nested documents; a path that runs into a scalar or
    // an array, or a missing key, gives null. "a..b" looks up the empty key.
    // The reference stays valid until the document changes.
    static const Value& getValueRecursive(const Document& tree, std::string_view key);

    // Does nothing (kept for callers that trace documents).
    void debugLog(std::string_view prefix = {}, std::string_view postfix = {}) const {
        (void)prefix;
        (void)postfix;
    }

    Document::const_iterator begin() const { return _doc->begin(); }
    Document::const_iterator end() const { return _doc->end(); }

private:
    std::shared_ptr<Document> _doc;
};

} // namespace Pellix
