#pragma once
// The game's JSON document model.
//
// A Pellix::Document is a string-keyed map that keeps its keys in insertion
// order (the order the writer emits them in; removing a key keeps the order
// of the others). A Pellix::Value is one of:
//
//   kind              C++ type          produced by the decoder for
//   Null              —                 null
//   Bool              bool              true / false
//   Int               std::int64_t      a number without fraction or exponent
//   Double            double            a number with a fraction or exponent
//   String            std::string       a string (UTF-8)
//   Document          Pellix::Document  an object reached through objects, at any depth
//   Array             Pellix::JsonNode  an array, kept as a generic JSON node
//
// Arrays stay generic JSON (nlohmann::ordered_json) with generic elements:
// objects inside arrays are JSON objects, not Documents. Convert::fromJsonArray
// turns an array into a typed list; Convert::fromNode / toNode convert between
// the two models.
//
// Both types are values: copying copies the whole tree, and a nested document
// is owned by its parent. Code that wants to share one document (Dict) holds
// it through a std::shared_ptr<Document>.
//
// Lookups are linear over the keys: the documents of this game hold tens of
// keys per level, where a scan beats hashing.
//
// Integers are stored as 64 bits whatever the caller stored (a 32-bit int
// reads back the same); unsigned integers above INT64_MAX become doubles.
//
// Nesting: the decoder and the conversion from generic JSON refuse values
// nested deeper than kMaxJsonDepth; destroying or writing a value never
// recurses, whatever its depth.

#include <cstdint>
#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace Pellix {

// A generic JSON value, as the array kind holds it.
using JsonNode = nlohmann::ordered_json;

// The deepest nesting of objects and arrays the game reads.
inline constexpr int kMaxJsonDepth = 512;

class Value;
struct Member;

class Document {
public:
    using Members = std::vector<Member>;
    using iterator = Members::iterator;
    using const_iterator = Members::const_iterator;

    Document();
    Document(std::initializer_list<Member> members);
    Document(const Document&);
    Document(Document&&) noexcept;
    Document& operator=(const Document&);
    Document& operator=(Document&&) noexcept;
    ~Document();

    std::size_t size() const noexcept;
    bool empty() const noexcept;
    bool contains(std::string_view key) const noexcept;

    // The value under `key`, or nullptr when the key is absent.
    const Value* find(std::string_view key) const noexcept;
    Value* find(std::string_view key) noexcept;
    // The value under `key`; a null value when the key is absent.
    const Value& get(std::string_view key) const noexcept;
    // Stores `value` under `key`, replacing an earlier value in its place or
    // appending the key. Returns the stored value.
    Value& set(std::string_view key, Value value);
    // The value under `key`, inserting a null value when absent.
    Value& operator[](std::string_view key);
    // Removes the key; false when it was absent.
    bool erase(std::string_view key);
    void clear() noexcept;
    void reserve(std::size_t n);

    std::vector<std::string> keys() const;

    iterator begin() noexcept;
    iterator end() noexcept;
    const_iterator begin() const noexcept;
    const_iterator end() const noexcept;

    // Same keys with equal values; key order does not matter.
    friend bool operator==(const Document& a, const Document& b);

    // Appends without looking for an existing key (the decoder uses this when
    // it has checked already).
    Value& appendUnchecked(std::string key, Value value);

private:
    Members _members;
};

class Value {
public:
    enum class Kind { Null, Bool, Int, Double, String, Document, Array };

    Value() noexcept = default;
    Value(std::nullptr_t) noexcept {}
    Value(bool b) noexcept : _v(b) {}
    template <std::integral I>
        requires(!std::same_as<I, bool>)
    Value(I i) noexcept {
        if constexpr (std::is_unsigned_v<I> && sizeof(I) >= sizeof(std::int64_t)) {
            if (i > static_cast<I>(INT64_MAX)) {
                _v = static_cast<double>(i);
                return;
            }
        }
        _v = static_cast<std::int64_t>(i);
    }
    Value(double d) noexcept : _v(d) {}
    Value(const char* s) : _v(std::string(s)) {}
    Value(std::string s) noexcept : _v(std::move(s)) {}
    Value(std::string_view s) : _v(std::string(s)) {}
    Value(Document d) noexcept : _v(std::in_place_type<Document>, std::move(d)) {}
    // Converts a generic JSON value: an object becomes a Document (objects in
    // it too, at any depth through objects), an array stays an Array, scalars
    // become their kind. Objects nested deeper than kMaxJsonDepth: FormatError.
    explicit Value(const JsonNode& node);

    Kind kind() const noexcept { return static_cast<Kind>(_v.index()); }
    bool isNull() const noexcept { return kind() == Kind::Null; }
    bool isBool() const noexcept { return kind() == Kind::Bool; }
    bool isInt() const noexcept { return kind() == Kind::Int; }
    bool isDouble() const noexcept { return kind() == Kind::Double; }
    bool isNumber() const noexcept { return isInt() || isDouble(); }
    bool isString() const noexcept { return kind() == Kind::String; }
    bool isDocument() const noexcept { return kind() == Kind::Document; }
    bool isArray() const noexcept { return kind() == Kind::Array; }

    // Exact-kind reads: a value of another kind raises TypeError. (For
    // converting reads, see Convert::ChangeType and Value::to.)
    bool asBool() const;
    std::int64_t asInt() const;
    double asDouble() const;
    const std::string& asString() const;
    const Document& asDocument() const;
    Document& asDocument();
    const JsonNode& asArray() const;
    JsonNode& asArray();

    // Convert::ChangeType<T>(*this) (defined in core/Convert.h).
    template <class T>
    T to() const;

    // "Null", "Boolean", "Int64", "Double", "String", "Document", "Array".
    const char* typeName() const noexcept;
    static const char* kindName(Kind k) noexcept;

    // Same kind and equal contents (1 and 1.0 are different values).
    friend bool operator==(const Value& a, const Value& b);

    // The shared null value that reads of absent keys return.
    static const Value& null() noexcept;

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, Document, JsonNode> _v;
};

struct Member {
    std::string key;
    Value value;
};

// A flattened document: (dotted key, leaf value) pairs in enumeration order.
using FlatDocument = std::vector<std::pair<std::string, Value>>;

// nlohmann conversions, so that `JsonNode j = value;` and `j.get<Value>()` work.
void to_json(JsonNode& j, const Value& v);
void to_json(JsonNode& j, const Document& d);
void from_json(const JsonNode& j, Value& v);
void from_json(const JsonNode& j, Document& d);

// ---- inline definitions (the hot paths of lookups and the decoder) ----

inline Document::Document() = default;
inline Document::Document(std::initializer_list<Member> members) {
    _members.reserve(members.size());
    for (const Member& m : members) set(m.key, m.value);
}
inline Document::Document(const Document&) = default;
inline Document::Document(Document&&) noexcept = default;
inline Document& Document::operator=(const Document&) = default;
inline Document& Document::operator=(Document&&) noexcept = default;

inline std::size_t Document::size() const noexcept { return _members.size(); }
inline bool Document::empty() const noexcept { return _members.empty(); }
inline bool Document::contains(std::string_view key) const noexcept { return find(key) != nullptr; }

inline const Value* Document::find(std::string_view key) const noexcept {
    for (const Member& m : _members)
        if (m.key.size() == key.size() && std::string_view(m.key) == key) return &m.value;
    return nullptr;
}
inline Value* Document::find(std::string_view key) noexcept {
    return const_cast<Value*>(static_cast<const Document*>(this)->find(key));
}
inline const Value& Document::get(std::string_view key) const noexcept {
    const Value* v = find(key);
    return v ? *v : Value::null();
}
inline Value& Document::set(std::string_view key, Value value) {
    if (Value* v = find(key)) {
        *v = std::move(value);
        return *v;
    }
    return appendUnchecked(std::string(key), std::move(value));
}
inline Value& Document::operator[](std::string_view key) {
    if (Value* v = find(key)) return *v;
    return appendUnchecked(std::string(key), Value());
}
inline Value& Document::appendUnchecked(std::string key, Value value) {
    _members.push_back(Member{std::move(key), std::move(value)});
    return _members.back().value;
}
inline void Document::clear() noexcept { _members.clear(); }
inline void Document::reserve(std::size_t n) { _members.reserve(n); }
inline Document::iterator Document::begin() noexcept { return _members.begin(); }
inline Document::iterator Document::end() noexcept { return _members.end(); }
inline Document::const_iterator Document::begin() const noexcept { return _members.begin(); }
inline Document::const_iterator Document::end() const noexcept { return _members.end(); }

} // namespace Pellix
