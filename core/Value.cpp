/*
 * Implements the JSON-like value tree: a Value holds one of seven kinds, and a Document is a list
 * of keyed Values. JSON objects are converted recursively into Documents, whereas arrays stay
 * whole as JsonNode, so objects inside an array are not turned into Documents. The typed accessors
 * never convert between kinds; a mismatch raises TypeError. Writing back to JSON mirrors the
 * reading through the two toNode overloads.
 */
#include "core/Value.h"

#include <algorithm>

#include "core/Errors.h"

namespace Pellix {

// ---- Document ----

Document::~Document() {
    // Nested documents are taken apart level by level, never by recursion:
    // every document's members are moved out of it before it dies, so each
    // destructor that runs below sees an empty document.
    bool nested = false;
    // Documents without filled children, the leaves of the tree, return early and need no work
    // list.
    for (const Member& m : _members)
        if (m.value.isDocument() && !m.value.asDocument().empty()) {
            nested = true;
            break;
        }
    if (!nested) return;
    std::vector<Members> pending;
    pending.push_back(std::move(_members));
    while (!pending.empty()) {
        Members members = std::move(pending.back());
        pending.pop_back();
        for (Member& m : members)
            if (m.value.isDocument()) {
                // For a holding b holding c, b's members go to pending while a's list is
                // processed. When that list dies, b is already empty and its destructor returns at
                // once.
                Document& d = m.value.asDocument();
                if (!d._members.empty()) pending.push_back(std::move(d._members));
            }
    }
}

bool Document::erase(std::string_view key) {
    auto it = std::find_if(_members.begin(), _members.end(), [&](const Member& m) { return m.key == key; });
    if (it == _members.end()) return false;
    _members.erase(it);
    return true;
}

std::vector<std::string> Document::keys() const {
    std::vector<std::string> out;
    out.reserve(_members.size());
    for (const Member& m : _members) out.push_back(m.key);
    return out;
}

// Member order does not matter. With equal sizes a one-way lookup is enough, provided no key
// occurs twice in a document.
bool operator==(const Document& a, const Document& b) {
    if (a.size() != b.size()) return false;
    for (const Member& m : a._members) {
        const Value* other = b.find(m.key);
        if (!other || !(*other == m.value)) return false;
    }
    return true;
}

// ---- Value ----

namespace {

// Being noreturn, it lets the accessors end without a return statement after the failed get_if.
[[noreturn]] void wrongKind(const Value& v, Value::Kind wanted) {
    throw TypeError(std::string("Unable to cast object of type '") + v.typeName() + "' to type '" +
                    Value::kindName(wanted) + "'.");
}

} // namespace

namespace {

// depth counts enclosing objects only. The outermost object has depth 0, so kMaxJsonDepth nested
// objects are accepted and one more raises FormatError, which bounds the recursion.
Value fromNodeAt(const JsonNode& node, int depth) {
    switch (node.type()) {
    case JsonNode::value_t::null:
    case JsonNode::value_t::discarded:
        return Value();
    case JsonNode::value_t::boolean:
        return Value(node.get<bool>());
    case JsonNode::value_t::number_integer:
        return Value(node.get<std::int64_t>());
    case JsonNode::value_t::number_unsigned: {
        auto u = node.get<std::uint64_t>();
        // 9223372036854775807 still fits and stays an Int; 9223372036854775808 becomes a Double,
        // as do larger values, which may lose their lowest digits.
        if (u > static_cast<std::uint64_t>(INT64_MAX)) return Value(static_cast<double>(u));
        return Value(static_cast<std::int64_t>(u));
    }
    case JsonNode::value_t::number_float:
        return Value(node.get<double>());
    case JsonNode::value_t::string:
        return Value(node.get<std::string>());
    case JsonNode::value_t::object: {
        if (depth >= kMaxJsonDepth)
            throw FormatError("JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels.");
        Document d;
        d.reserve(node.size());
        for (auto it = node.begin(); it != node.end(); ++it) d.set(it.key(), fromNodeAt(it.value(), depth + 1));
        return Value(std::move(d));
    }
    case JsonNode::value_t::array:
        return Value(node);  // kept as it stands (the constructor's first case)
    // Leaves the switch for the throw below; the other cases return or throw themselves.
    case JsonNode::value_t::binary:
        break;
    }
    throw TypeError("Binary JSON values are not supported.");
}

} // namespace

Value::Value(const JsonNode& node) {
    // Arrays must be handled here: fromNodeAt passes them back to this constructor, so sending
    // them there would recurse without end.
    if (node.is_array()) {
        _v = node;
        return;
    }
    *this = fromNodeAt(node, 0);
}

bool Value::asBool() const {
    if (auto p = std::get_if<bool>(&_v)) return *p;
    wrongKind(*this, Kind::Bool);
}
std::int64_t Value::asInt() const {
    if (auto p = std::get_if<std::int64_t>(&_v)) return *p;
    wrongKind(*this, Kind::Int);
}
// An Int is not widened: asking for the double of a stored 5 raises TypeError.
double Value::asDouble() const {
    if (auto p = std::get_if<double>(&_v)) return *p;
    wrongKind(*this, Kind::Double);
}
const std::string& Value::asString() const {
    if (auto p = std::get_if<std::string>(&_v)) return *p;
    wrongKind(*this, Kind::String);
}
const Document& Value::asDocument() const {
    if (auto p = std::get_if<Document>(&_v)) return *p;
    wrongKind(*this, Kind::Document);
}
Document& Value::asDocument() {
    if (auto p = std::get_if<Document>(&_v)) return *p;
    wrongKind(*this, Kind::Document);
}
const JsonNode& Value::asArray() const {
    if (auto p = std::get_if<JsonNode>(&_v)) return *p;
    wrongKind(*this, Kind::Array);
}
JsonNode& Value::asArray() {
    if (auto p = std::get_if<JsonNode>(&_v)) return *p;
    wrongKind(*this, Kind::Array);
}

const char* Value::kindName(Kind k) noexcept {
    switch (k) {
    case Kind::Null: return "Null";
    case Kind::Bool: return "Boolean";
    case Kind::Int: return "Int64";
    case Kind::Double: return "Double";
    case Kind::String: return "String";
    case Kind::Document: return "Document";
    case Kind::Array: return "Array";
    }
    return "?";
}

const char* Value::typeName() const noexcept { return kindName(kind()); }

// The kinds must match before contents are compared, so Int 1 and Double 1.0 differ. Inside arrays
// nlohmann's comparison applies, where 1 equals 1.0.
bool operator==(const Value& a, const Value& b) { return a._v == b._v; }

const Value& Value::null() noexcept {
    // One shared instance, so the returned reference stays valid after the call.
    static const Value n;
    return n;
}

// ---- nlohmann conversions ----

namespace {

// Declared ahead because the two overloads call each other.
JsonNode toNode(const Document& d);

JsonNode toNode(const Value& v) {
    switch (v.kind()) {
    case Value::Kind::Null: return nullptr;
    case Value::Kind::Bool: return v.asBool();
    case Value::Kind::Int: return v.asInt();
    case Value::Kind::Double: return v.asDouble();
    case Value::Kind::String: return v.asString();
    case Value::Kind::Document: return toNode(v.asDocument());
    case Value::Kind::Array: return v.asArray();
    }
    return nullptr;
}

JsonNode toNode(const Document& d) {
    // Starting from an object makes an empty Document come out as {} and not as null.
    JsonNode j = JsonNode::object();
    for (const Member& m : d) j[m.key] = toNode(m.value);
    return j;
}

} // namespace

void to_json(JsonNode& j, const Value& v) { j = toNode(v); }
void to_json(JsonNode& j, const Document& d) { j = toNode(d); }
void from_json(const JsonNode& j, Value& v) { v = Value(j); }
void from_json(const JsonNode& j, Document& d) {
    if (!j.is_object()) throw TypeError(std::string("Cannot read a JSON ") + j.type_name() + " as a Document.");
    // Converting into a local first means that a FormatError or TypeError leaves d as it was; the
    // finished Document is then moved out, not copied.
    Value v(j);
    d = std::move(v.asDocument());
}

} // namespace Pellix
