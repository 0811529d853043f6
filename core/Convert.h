#pragma once
// Pellix::Convert — encoding, decoding, flattening, merging and converting
// the game's JSON documents (core/Value.h).
//
//   std::string text = Convert::jsonEncode(doc);          // compact
//   Value v = Convert::jsonDecode(text);                  // Document / string list / null
//   int gold = Convert::ChangeType<int>(v.asDocument().get("gold"));
//
// jsonDecode(data) has three outcomes:
//   - a JSON object: a Document (objects through objects become Documents at
//     any depth; arrays stay JSON arrays);
//   - a top-level JSON array of scalars: an Array of strings (numbers and
//     booleans become their JSON text, null stays null);
//   - anything else (not JSON, a scalar, an array holding an object or array,
//     nesting deeper than kMaxJsonDepth): the warning "WARNING: Failed to
//     deserialize data: " + excerpt(data) is logged (Pellix::Log::Warning)
//     and the result is null. Nothing is thrown.
// A number too large for a double (1e400) makes only its own value
// unreadable: it reads as null, with a warning naming its dotted path.
//
// jsonEncode writes documents, arrays and scalars as JSON: compact (no white
// space at all) or indented with two spaces. Doubles are written so that they
// read back as the same double and always show a fraction or an exponent
// (215.0, 0.1, 1E+20); NaN and infinities, which JSON cannot hold, are written
// as the strings "NaN", "Infinity" and "-Infinity" (which ChangeType<double>
// reads back). Text that is not valid UTF-8 is repaired with U+FFFD so the
// output is always valid JSON.
//
// ChangeType<T>(value) converts a stored value to T:
//
//   target     from integer        from double              from bool   from string
//   integers   same; out of range  nearest, halves to even  1 / 0       decimal integer text, optional
//              -> OverflowError    (2.5->2, 3.5->4); out of             sign and white space; else
//                                  range -> OverflowError               FormatError (too big: OverflowError)
//   double     same number         itself                   1.0 / 0.0   decimal number text; else FormatError
//   bool       non-zero -> true    non-zero -> true         itself      "true"/"false", any case, white
//                                                                       space allowed; else FormatError
//   string     decimal text        shortest decimal text    "True" /    itself
//                                  ("2.5", "1E+20")         "False"
//
// A Document or an Array converts only to its own type (or to Value);
// anything else raises TypeError, and so does a null value for every T but
// Value and std::optional<U> (which gives nullopt). Supported T: bool, every
// integer type, float, double, std::string, Document, JsonNode (arrays),
// Value and std::optional of these.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/Errors.h"
#include "core/Value.h"

namespace Pellix {

namespace detail {
std::int64_t toInteger(const Value& v, std::int64_t min, std::int64_t max, const char* typeName);
double toDouble(const Value& v);
bool toBool(const Value& v);
std::string toText(const Value& v);
[[noreturn]] void cannotConvert(const Value& v, const char* target);

template <class T>
constexpr const char* integerTypeName() {
    constexpr bool s = std::is_signed_v<T>;
    switch (sizeof(T)) {
    case 1: return s ? "SByte" : "Byte";
    case 2: return s ? "Int16" : "UInt16";
    case 4: return s ? "Int32" : "UInt32";
    default: return s ? "Int64" : "UInt64";
    }
}

template <class T>
struct IsOptional : std::false_type {};
template <class U>
struct IsOptional<std::optional<U>> : std::true_type {};

template <class T>
inline constexpr bool kAlwaysFalse = false;
} // namespace detail

class Convert {
public:
    // A fresh random version-4 GUID as 22 URL-safe Base64 characters (no
    // padding). The bytes are in the GUID byte order of the platform the game
    // first shipped on: the first three fields little-endian, then the last
    // eight bytes as they stand.
    static std::string compactGuid();

    static std::string jsonEncode(const Value& obj, bool prettyPrint = false);
    static std::string jsonEncode(const Document& obj, bool prettyPrint = false);
    static std::string jsonEncode(const JsonNode& obj, bool prettyPrint = false);
    // Anything nlohmann can turn into JSON (lists of strings, records with a
    // to_json...), written by the same writer.
    template <class T>
        requires(!std::is_convertible_v<const T&, const Value&>) && std::is_constructible_v<JsonNode, const T&>
    static std::string jsonEncode(const T& obj, bool prettyPrint = false) {
        return jsonEncode(JsonNode(obj), prettyPrint);
    }

    static Value jsonDecode(std::string_view data);
    // What a log line shows of a text: at most its first 200 bytes (whole
    // characters), followed by its length when it is longer.
    static std::string excerpt(std::string_view data);

    // Standard Base64 (RFC 4648, "+", "/", "=" padding) of the text's bytes.
    static std::string base64Encode(std::string_view plainText);
    // The reverse; white space is ignored, the bytes are read as UTF-8
    // (invalid sequences become U+FFFD). Malformed input: FormatError.
    static std::string base64Decode(std::string_view base64EncodedData);

    // The (dotted key, leaf) pairs of a document in enumeration order: nested
    // documents are walked, arrays, nulls and scalars are leaves, an empty
    // nested document contributes nothing.
    static FlatDocument flatten(const Document& input);
    static void _flattenRecursive(std::string prefix, const Document& root, FlatDocument& output);

    // Merges `src` into `dst` in place: src wins for every leaf it names, keys
    // only dst has stay, a null leaf is stored as null (not a deletion),
    // arrays are replaced whole, nested documents from src are copied (never
    // shared), a scalar in dst is replaced by a document from src. Where dst
    // holds a document and src a non-document under the same key, TypeError
    // (keys merged before it stay merged). `src` must not be part of `dst`.
    static void mergeDocs(const Document& src, Document& dst);

    template <class T>
    static T ChangeType(const Value& val);

    // Each element of a JSON array converted to T (via Value and
    // ChangeType). A value that is not an array: TypeError.
    template <class T>
    static std::vector<T> fromJsonArray(const Value& jarray) {
        if (!jarray.isArray()) detail::cannotConvert(jarray, "Array");
        return fromJsonArray<T>(jarray.asArray());
    }
    template <class T>
    static std::vector<T> fromJsonArray(const JsonNode& jarray) {
        if (!jarray.is_array()) throw TypeError(std::string("Expected a JSON array, got ") + jarray.type_name() + ".");
        std::vector<T> out;
        out.reserve(jarray.size());
        for (const JsonNode& e : jarray) out.push_back(ChangeType<T>(Value(e)));
        return out;
    }

    // Between the document model and generic JSON (objects become Documents
    // at any depth through objects; arrays stay JSON).
    static JsonNode toNode(const Value& v);
    static Value fromNode(const JsonNode& node) { return Value(node); }

    // The decimal text ChangeType<std::string> gives for a double.
    static std::string doubleToString(double d);
};

template <class T>
T Convert::ChangeType(const Value& val) {
    if constexpr (std::is_same_v<T, Value>) {
        return val;
    } else if constexpr (detail::IsOptional<T>::value) {
        if (val.isNull()) return std::nullopt;
        return ChangeType<typename T::value_type>(val);
    } else if constexpr (std::is_same_v<T, bool>) {
        return detail::toBool(val);
    } else if constexpr (std::is_integral_v<T>) {
        constexpr std::int64_t lo = static_cast<std::int64_t>(std::numeric_limits<T>::min());
        constexpr std::int64_t hi = std::numeric_limits<T>::max() > static_cast<std::uint64_t>(INT64_MAX)
                                        ? INT64_MAX
                                        : static_cast<std::int64_t>(std::numeric_limits<T>::max());
        return static_cast<T>(detail::toInteger(val, lo, hi, detail::integerTypeName<T>()));
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(detail::toDouble(val));
    } else if constexpr (std::is_same_v<T, std::string>) {
        return detail::toText(val);
    } else if constexpr (std::is_same_v<T, Document>) {
        if (!val.isDocument()) detail::cannotConvert(val, "Document");
        return val.asDocument();
    } else if constexpr (std::is_same_v<T, JsonNode>) {
        if (!val.isArray()) detail::cannotConvert(val, "Array");
        return val.asArray();
    } else {
        static_assert(detail::kAlwaysFalse<T>, "ChangeType: unsupported target type");
    }
}

template <class T>
T Value::to() const {
    return Convert::ChangeType<T>(*this);
}

} // namespace Pellix
