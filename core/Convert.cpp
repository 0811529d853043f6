/*
 * Turns the document model into JSON text and back, and does the Base64, flattening, merging and
 * scalar conversions that go with it. Decoding runs the nlohmann SAX parser into DecodeHandler,
 * which builds the result in place through a stack of pointers to the open containers. When the
 * parser stops at a number too large for a double, the text is rewritten and read again by a fresh
 * handler. Encoding goes through JsonWriter, which also formats doubles for the text conversions.
 * Failures differ by direction: jsonDecode logs and returns null, while Base64 decoding, merging
 * and the detail conversions throw.
 */
#include "core/Convert.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

#include "core/JsonWriter.h"
#include "core/Log.h"
#include "core/Utf8.h"

namespace Pellix {

// ---- compactGuid ----

std::string Convert::compactGuid() {
    // One device per thread, so concurrent callers share no generator object.
    thread_local std::random_device rd;
    std::array<unsigned char, 16> b;
    for (std::size_t i = 0; i < b.size(); i += 4) {
        const std::uint32_t r = rd();
        std::memcpy(b.data() + i, &r, 4);
    }
    // RFC 4122 layout (big-endian fields): version 4, variant 10xx.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    // The masks keep the random low bits: 0xA7 in byte 6 becomes 0x47, 0xFF in byte 8 becomes
    // 0xBF. Both must be set before the reordering below, which moves byte 6 to position 7.
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    // The platform's GUID byte order: the 4-, 2- and 2-byte fields little-endian.
    const std::array<unsigned char, 16> g = {b[3], b[2], b[1], b[0], b[5], b[4], b[7], b[6],
                                             b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]};
    // 16 bytes encode to 24 characters, the last two being padding, which leaves 22.
    std::string s = base64Encode(std::string_view(reinterpret_cast<const char*>(g.data()), g.size()));
    std::string out;
    out.reserve(22);
    for (char c : s) {
        if (c == '=') continue;
        out.push_back(c == '+' ? '-' : c == '/' ? '_' : c);
    }
    return out;
}

// ---- jsonEncode ----

std::string Convert::jsonEncode(const Value& obj, bool prettyPrint) {
    std::string out;
    JsonWriter(out, prettyPrint).write(obj);
    return out;
}

std::string Convert::jsonEncode(const Document& obj, bool prettyPrint) {
    std::string out;
    // Room for a small document up front saves the first few regrowths.
    out.reserve(256);
    JsonWriter(out, prettyPrint).write(obj);
    return out;
}

std::string Convert::jsonEncode(const JsonNode& obj, bool prettyPrint) {
    std::string out;
    JsonWriter(out, prettyPrint).write(obj);
    return out;
}

// Makes the same formatDouble call as detail::toText, so both give identical text; change them
// together.
std::string Convert::doubleToString(double d) { return JsonWriter::formatDouble(d, false); }

// ---- jsonDecode ----

namespace {

// Builds the decoder's result straight from the parser's events: objects
// through objects become Documents, arrays become JSON nodes. A top-level
// array is read as a list of strings.
class DecodeHandler {
public:
    using string_t = JsonNode::string_t;
    using binary_t = JsonNode::binary_t;

    // The frames on _stack point into this value, so it must not be moved or replaced while a
    // container is open.
    Value result;

    // Inside a string list a null goes in as a JSON null, not as text.
    bool null() { return put(nullptr); }
    bool boolean(bool b) {
        if (_stringList) return putText(b ? "true" : "false");
        return put(b);
    }
    bool number_integer(std::int64_t i) {
        if (_stringList) return putText(std::to_string(i));
        return put(i);
    }
    bool number_unsigned(std::uint64_t u) {
        if (_stringList) return putText(std::to_string(u));
        // Larger integers than a signed 64-bit one become the nearest double: 9223372036854775808
        // is stored as 2^63. In a string list the line above has already kept the exact digits.
        if (u > static_cast<std::uint64_t>(INT64_MAX)) return put(static_cast<double>(u));
        return put(static_cast<std::int64_t>(u));
    }
    bool number_float(double d, const string_t& raw) {
        // The raw token keeps the spelling of the source, so 1.50 stays "1.50".
        if (_stringList) return putText(raw);
        return put(d);
    }
    bool string(string_t& s) {
        if (s == kOutOfRange) {
            // Noted now, while the stack still shows which containers are open.
            _unreadable.push_back(path());
            return _stringList ? putText("") : put(nullptr);
        }
        return put(s);
    }
    // JSON text has no binary values; the SAX interface demands the method.
    bool binary(binary_t&) { return false; }

    bool key(string_t& k) {
        // Key and value are separate events, so the key waits in the open frame until its value
        // arrives.
        _stack.back().key = k;
        return true;
    }

    bool start_object(std::size_t) {
        // The top-level container counts too, so at most kMaxJsonDepth are open at once. Returning
        // false from an event makes the parser stop.
        if (_stack.size() >= static_cast<std::size_t>(kMaxJsonDepth)) return false;  // too deep to be ours
        if (_stack.empty()) {
            result = Document();
            _stack.push_back(Frame{&result.asDocument(), nullptr, {}});
            return true;
        }
        // Refusing nested containers keeps the top array as the sole frame of a string list, which
        // putText relies on.
        if (_stringList) return false;
        Frame& top = _stack.back();
        if (top.doc) {
            // The member is appended empty and filled through the pointer, which stays good
            // because nothing is added to the parent until this child has closed. A repeated key
            // is let through here and settled in end_object. The push_back may move the frames, so
            // top must not be used after it.
            Value& slot = top.doc->appendUnchecked(top.key, Document());
            _stack.push_back(Frame{&slot.asDocument(), nullptr, {}});
        } else {
            JsonNode& slot = addToNode(top, JsonNode::object());
            _stack.push_back(Frame{nullptr, &slot, {}});
        }
        return true;
    }
    bool end_object() {
        // By now the frames of all children are popped, so none points into the members that may
        // be moved. JSON nodes need no such pass, as addToNode overwrites a repeated key.
        if (Document* d = _stack.back().doc) removeDuplicateKeys(*d);
        _stack.pop_back();
        return true;
    }

    bool start_array(std::size_t) {
        if (_stack.size() >= static_cast<std::size_t>(kMaxJsonDepth)) return false;
        if (_stack.empty()) {
            result = Value(JsonNode::array());
            _stringList = true;
            _stack.push_back(Frame{nullptr, &result.asArray(), {}});
            return true;
        }
        if (_stringList) return false;
        Frame& top = _stack.back();
        if (top.doc) {
            // From here down everything is a JSON node, even objects: no Document is created below
            // an array.
            Value& slot = top.doc->appendUnchecked(top.key, Value(JsonNode::array()));
            _stack.push_back(Frame{nullptr, &slot.asArray(), {}});
        } else {
            JsonNode& slot = addToNode(top, JsonNode::array());
            _stack.push_back(Frame{nullptr, &slot, {}});
        }
        return true;
    }
    bool end_array() {
        _stack.pop_back();
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        // 406 is nlohmann's id for a number that overflows a double. It tells jsonDecode that a
        // second pass can help; other errors are final.
        numberOutOfRange = e.id == 406;
        return false;
    }

    // Set when the parse stopped at a number no double can hold.
    bool numberOutOfRange = false;
    // Stands for such a number in the text the second pass reads (see
    // jsonDecode); a string no player data holds.
    static constexpr std::string_view kOutOfRange = "\x01tesra:number-out-of-range\x01";
    // The same text as kOutOfRange, spelled as a JSON string. The parser undoes the escapes, and
    // string() then compares the result with kOutOfRange, so the two must change together.
    static constexpr std::string_view kOutOfRangeText = "\"\\u0001tesra:number-out-of-range\\u0001\"";
    // The dotted paths of the values that were such numbers.
    std::vector<std::string> _unreadable;

private:
    // Exactly one of doc and node is set, and it decides where the next value goes. Both point
    // into result and own nothing.
    struct Frame {
        Document* doc;   // the open object, when it is a Document
        JsonNode* node;  // the open array, or an object inside an array
        std::string key; // pending key of an object
    };

    template <class V>
    bool put(V&& v) {
        if (_stack.empty()) return false;  // a top-level scalar is neither outcome
        Frame& top = _stack.back();
        if (top.doc) top.doc->appendUnchecked(top.key, Value(std::forward<V>(v)));
        else addToNode(top, JsonNode(std::forward<V>(v)));
        return true;
    }

    // An object frame adds its pending key, an array frame "[]" without an index: for
    // {"a":{"b":[1e400]}} the three frames give "a", "a.b" and "a.b.[]".
    std::string path() const {
        std::string p;
        for (const Frame& f : _stack) {
            if (!p.empty()) p.push_back('.');
            p += f.doc || (f.node && f.node->is_object()) ? f.key : std::string("[]");
        }
        return p;
    }

    bool putText(std::string text) {
        _stack.back().node->push_back(std::move(text));
        return true;
    }

    // Returns the stored element rather than v, so that the start events can open a frame on it.
    // Call it for node frames only, as f.node is used unchecked.
    static JsonNode& addToNode(Frame& f, JsonNode v) {
        if (f.node->is_array()) {
            f.node->push_back(std::move(v));
            return f.node->back();
        }
        JsonNode& slot = (*f.node)[f.key];
        slot = std::move(v);
        return slot;
    }

    // Members were appended as read; a key read twice keeps its first place
    // and takes the last value (as storing it twice would).
    void removeDuplicateKeys(Document& d) {
        const std::size_t n = d.size();
        if (n < 2) return;
        auto at = [&d](std::size_t i) -> Member& { return *(d.begin() + static_cast<std::ptrdiff_t>(i)); };
        bool dup = false;
        // Up to 12 members take at most 66 comparisons and no hashing; sorting hashes avoids
        // quadratic work on larger objects.
        if (n <= 12) {
            for (std::size_t i = 1; i < n && !dup; ++i)
                for (std::size_t j = 0; j < i && !dup; ++j) dup = at(i).key == at(j).key;
        } else {
            _hashes.clear();
            for (std::size_t i = 0; i < n; ++i) _hashes.push_back(std::hash<std::string>{}(at(i).key));
            std::sort(_hashes.begin(), _hashes.end());
            // Equal keys have equal hashes, so without equal neighbours there is no duplicate. A
            // collision merely causes a rebuild that yields the same members.
            dup = std::adjacent_find(_hashes.begin(), _hashes.end()) != _hashes.end();  // maybe (hashes may collide)
        }
        if (!dup) return;
        Document unique;
        unique.reserve(n);
        // For {"a":1,"b":2,"a":3} this leaves a=3 first and b=2 second.
        for (Member& m : d) unique.set(m.key, std::move(m.value));
        d = std::move(unique);
    }

    std::vector<Frame> _stack;
    // Scratch space kept between objects so that its capacity is reused.
    std::vector<std::size_t> _hashes;
    bool _stringList = false;
};

// The text with every number that no double can hold (1e400) replaced by
// the decoder's stand-in string.
std::string markNumbersOutOfRange(std::string_view data) {
    std::string out;
    out.reserve(data.size());
    std::size_t i = 0;
    while (i < data.size()) {
        const char c = data[i];
        if (c == '"') {
            // Strings are copied untouched, so digits inside them are not taken for numbers. A
            // backslash skips two bytes so that an escaped quote does not end the string; the min
            // below pulls i back when the text stops inside one.
            const std::size_t start = i++;
            while (i < data.size() && data[i] != '"') i += data[i] == '\\' ? 2u : 1u;
            i = std::min(i + 1, data.size());
            out.append(data.substr(start, i - start));
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            const std::size_t start = i;
            while (i < data.size() && (std::strchr("+-.eE", data[i]) || (data[i] >= '0' && data[i] <= '9'))) ++i;
            // strtod needs a terminated string, which a view into data is not.
            const std::string token(data.substr(start, i - start));
            const double d = std::strtod(token.c_str(), nullptr);
            // Overflow of either sign gives an infinity, so 1e400 and -1e400 are replaced; 1e-400
            // underflows instead and is copied as written.
            if (std::isinf(d)) {
                out.append(DecodeHandler::kOutOfRangeText);
            } else {
                out.append(token);
            }
        } else {
            out.push_back(c);
            ++i;
        }
    }
    return out;
}

// Folds an event that returned false and a library exception into a plain false. The handler may
// then hold a partial result.
bool parseInto(std::string_view data, DecodeHandler& handler) {
    try {
        return JsonNode::sax_parse(data.begin(), data.end(), &handler);
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

} // namespace

std::string Convert::excerpt(std::string_view data) {
    constexpr std::size_t kShown = 200;
    if (data.size() <= kShown) return std::string(data);
    // data[cut] is the first byte left out; if it is a UTF-8 continuation byte, the cut would
    // split a character. With a three-byte character at 199 to 201, cut falls from 200 to 199.
    std::size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(data[cut]) & 0xC0) == 0x80) --cut;  // whole characters
    return std::string(data.substr(0, cut)) + "... (" + std::to_string(data.size()) + " bytes)";
}

Value Convert::jsonDecode(std::string_view data) {
    DecodeHandler handler;
    bool ok = parseInto(data, handler);
    if (!ok && handler.numberOutOfRange) {
        // One rule for numbers out of range: the value is unreadable (null),
        // the rest of the text is read as it stands.
        handler = DecodeHandler();
        // The fresh handler drops the partial result and stack of the first pass, as every event
        // is replayed. This pass can still fail, for example on broken text after the number.
        ok = parseInto(markNumbersOutOfRange(data), handler);
        for (const std::string& path : handler._unreadable)
            Log::Warning("WARNING: a number out of range was read as null at \"" + path + "\"");
    }
    // A top-level scalar arrives with ok false, because put refuses a value while the stack is
    // empty.
    if (ok && (handler.result.isDocument() || handler.result.isArray())) return std::move(handler.result);
    Log::Warning("WARNING: Failed to deserialize data: " + excerpt(data));
    return Value();
}

// ---- Base64 ----

namespace {

// A character's position is its 6-bit value, so the order matters to both directions: the decode
// table is built from it.
constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<signed char, 256> makeB64Index() {
    std::array<signed char, 256> t{};
    // -1 marks characters outside the alphabet, '=' included.
    for (auto& v : t) v = -1;
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kB64[i])] = static_cast<signed char>(i);
    return t;
}
constexpr auto kB64Index = makeB64Index();

[[noreturn]] void badBase64() {
    throw FormatError(
        "The input is not a valid Base-64 string as it contains a non-base 64 character, more than two padding "
        "characters, or an illegal character among the padding characters.");
}

} // namespace

std::string Convert::base64Encode(std::string_view plainText) {
    std::string out;
    // Each started group of three bytes gives four characters: 4 bytes need (4 + 2) / 3 * 4 = 8.
    out.reserve((plainText.size() + 2) / 3 * 4);
    const auto* p = reinterpret_cast<const unsigned char*>(plainText.data());
    std::size_t n = plainText.size(), i = 0;
    for (; i + 3 <= n; i += 3) {
        // Three bytes make 24 bits, split into four 6-bit indexes: "Man" gives 19, 22, 5 and 46,
        // or "TWFu".
        std::uint32_t v = std::uint32_t(p[i]) << 16 | std::uint32_t(p[i + 1]) << 8 | p[i + 2];
        out.push_back(kB64[v >> 18]);
        out.push_back(kB64[(v >> 12) & 63]);
        out.push_back(kB64[(v >> 6) & 63]);
        out.push_back(kB64[v & 63]);
    }
    // One byte left fills two characters with four zero bits added: "M" gives "TQ==".
    if (n - i == 1) {
        std::uint32_t v = std::uint32_t(p[i]) << 16;
        out.push_back(kB64[v >> 18]);
        out.push_back(kB64[(v >> 12) & 63]);
        out.append("==");
    } else if (n - i == 2) {
        // Two bytes left fill three characters with two zero bits added: "Ma" gives "TWE=".
        std::uint32_t v = std::uint32_t(p[i]) << 16 | std::uint32_t(p[i + 1]) << 8;
        out.push_back(kB64[v >> 18]);
        out.push_back(kB64[(v >> 12) & 63]);
        out.push_back(kB64[(v >> 6) & 63]);
        out.push_back('=');
    }
    return out;
}

std::string Convert::base64Decode(std::string_view in) {
    std::string chars;
    chars.reserve(in.size());
    for (char c : in)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') chars.push_back(c);
    // Checked once white space is gone, so line breaks do not count. Text whose padding was cut
    // off fails here.
    if (chars.size() % 4 != 0) badBase64();
    std::size_t pad = 0;
    while (pad < chars.size() && chars[chars.size() - 1 - pad] == '=') ++pad;
    if (pad > 2) badBase64();
    std::string bytes;
    bytes.reserve(chars.size() / 4 * 3);
    const std::size_t body = chars.size() - pad;
    std::uint32_t acc = 0;
    int bits = 0;
    for (std::size_t i = 0; i < body; ++i) {
        // The cast keeps bytes above 127 from becoming negative indexes. A '=' before the trailing
        // run maps to -1 and is refused.
        const signed char v = kB64Index[static_cast<unsigned char>(chars[i])];
        if (v < 0) badBase64();
        // acc is not cleared between bytes, as old bits shift out at the top and at most 12 low
        // bits matter. For "TQ==", 19 and 16 make 1232; 1232 >> 4 is 77, the letter M, and the
        // four bits left over are dropped.
        acc = acc << 6 | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    return Utf8::sanitize(bytes);
}

// ---- flatten / mergeDocs ----

FlatDocument Convert::flatten(const Document& input) {
    FlatDocument output;
    _flattenRecursive("", input, output);
    return output;
}

// Appends to output without clearing it. {"a":{"b":1},"c":2} gives ("a.b", 1) and ("c", 2). A key
// that itself holds a dot looks the same as nesting in the result.
void Convert::_flattenRecursive(std::string prefix, const Document& root, FlatDocument& output) {
    if (!prefix.empty()) prefix.push_back('.');
    for (const Member& m : root) {
        if (m.value.isDocument()) _flattenRecursive(prefix + m.key, m.value.asDocument(), output);
        else output.emplace_back(prefix + m.key, m.value);
    }
}

void Convert::mergeDocs(const Document& src, Document& dst) {
    for (const Member& m : src) {
        Value* existing = dst.find(m.key);
        if (!existing) {
            if (!m.value.isDocument()) {
                dst.set(m.key, m.value);
                continue;
            }
            // Starting from an empty Document lets the recursion below build the copy member by
            // member.
            existing = &dst.set(m.key, Document());
        }
        if (existing->isDocument()) {
            // A null counts as a non-document: src {"a":null} over dst {"a":{"x":1}} throws, while
            // src {"a":{"y":2}} leaves both x and y in a.
            if (!m.value.isDocument())
                throw TypeError("Cannot merge a value of type '" + std::string(m.value.typeName()) +
                                "' into the document at key '" + m.key + "'.");
            mergeDocs(m.value.asDocument(), existing->asDocument());
        } else {
            *existing = m.value;
        }
    }
}

JsonNode Convert::toNode(const Value& v) {
    JsonNode j;
    to_json(j, v);
    return j;
}

// ---- ChangeType helpers ----

namespace detail {

namespace {

// The range runs from tab to carriage return. Unlike std::isspace, the test ignores the locale and
// accepts negative char values.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The result is a view into the same characters, so it must not outlive them.
std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

[[noreturn]] void overflow(const char* typeName) {
    throw OverflowError(std::string("Value was either too large or too small for ") +
                        (typeName[0] == 'I' || typeName[0] == 'U' ? "an " : "a ") + typeName + ".");
}

[[noreturn]] void badFormat() { throw FormatError("Input string was not in a correct format."); }

} // namespace

// The conversions below come here from their default branch with a null, a Document or an Array.
// It does not return, so those branches need no result.
void cannotConvert(const Value& v, const char* target) {
    if (v.isNull()) throw TypeError("Null object cannot be converted to a value type.");
    if (v.isDocument() || v.isArray()) throw TypeError("Object must implement IConvertible.");
    throw TypeError(std::string("Invalid cast from '") + v.typeName() + "' to '" + target + "'.");
}

// The caller passes the limits of its target type and can then narrow the result without loss. For
// UInt64, ChangeType passes INT64_MAX as max, since the result is signed.
std::int64_t toInteger(const Value& v, std::int64_t min, std::int64_t max, const char* typeName) {
    switch (v.kind()) {
    case Value::Kind::Int: {
        const std::int64_t i = v.asInt();
        if (i < min || i > max) overflow(typeName);
        return i;
    }
    case Value::Kind::Double: {
        // The range test below is negated so that NaN, which fails every ordered comparison,
        // overflows too. For Int32, 2147483647.4 rounds to 2147483647 and passes, while
        // 2147483647.5 rounds to 2147483648 and throws.
        const double r = std::nearbyint(v.asDouble());  // ties to even in the default rounding mode
        // [min, max + 1) as doubles; max + 1 is a power of two for every integer type.
        if (!(r >= static_cast<double>(min) && r < static_cast<double>(max) + 1.0)) overflow(typeName);
        const auto i = static_cast<std::int64_t>(r);
        if (i > max) overflow(typeName);
        return i;
    }
    case Value::Kind::Bool:
        return v.asBool() ? 1 : 0;
    case Value::Kind::String: {
        std::string_view s = trim(v.asString());
        bool negative = false;
        if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
            negative = s.front() == '-';
            // Just one sign is taken off; a second one, or a space after it, fails the digit test.
            s.remove_prefix(1);
        }
        if (s.empty()) badFormat();
        std::uint64_t mag = 0;
        // The scan goes on after an overflow, so a bad character later in the text still gives
        // FormatError.
        bool tooBig = false;
        for (char c : s) {
            if (c < '0' || c > '9') badFormat();
            // Up to this bound, 1844674407370955160, mag * 10 + 9 fits in 64 bits.
            if (mag > (UINT64_MAX - 9) / 10) tooBig = true;
            else mag = mag * 10 + static_cast<unsigned>(c - '0');
        }
        if (tooBig) overflow(typeName);
        if (negative) {
            // A negative magnitude may reach 2^63, which has no positive signed form to negate, so
            // it maps straight to INT64_MIN. "-0" passes for unsigned types; "-5" falls below min.
            if (mag > static_cast<std::uint64_t>(INT64_MAX) + 1) overflow(typeName);
            const std::int64_t i = mag == static_cast<std::uint64_t>(INT64_MAX) + 1 ? INT64_MIN
                                                                                   : -static_cast<std::int64_t>(mag);
            if (i < min) overflow(typeName);
            return i;
        }
        if (mag > static_cast<std::uint64_t>(max)) overflow(typeName);
        return static_cast<std::int64_t>(mag);
    }
    default:
        cannotConvert(v, typeName);
    }
}

double toDouble(const Value& v) {
    switch (v.kind()) {
    case Value::Kind::Int: return static_cast<double>(v.asInt());
    case Value::Kind::Double: return v.asDouble();
    case Value::Kind::Bool: return v.asBool() ? 1.0 : 0.0;
    case Value::Kind::String: {
        std::string_view s = trim(v.asString());
        // from_chars takes no leading '+'. The check of s[1] keeps "+-5" from being read as -5.
        if (s.size() > 1 && s.front() == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
        if (s.empty()) badFormat();
        double d = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
        // Tested before the range error, so text left over, as in "12abc", is a format error
        // whatever the number's size.
        if (end != s.data() + s.size()) badFormat();
        if (ec == std::errc::result_out_of_range) {
            // Too large gives an infinity, too small zero (or a subnormal), as strtod does.
            std::string copy(s);
            // from_chars leaves d untouched when out of range, so the value has to come from here.
            d = std::strtod(copy.c_str(), nullptr);
        } else if (ec != std::errc()) {
            badFormat();
        }
        return d;
    }
    default:
        cannotConvert(v, "Double");
    }
}

bool toBool(const Value& v) {
    switch (v.kind()) {
    case Value::Kind::Bool: return v.asBool();
    case Value::Kind::Int: return v.asInt() != 0;
    // NaN is unequal to zero and so converts to true.
    case Value::Kind::Double: return v.asDouble() != 0.0;
    case Value::Kind::String: {
        std::string_view s = trim(v.asString());
        auto eq = [&](std::string_view word) {
            if (s.size() != word.size()) return false;
            // Setting bit 0x20 lowers an ASCII letter ('T', 0x54, becomes 't', 0x74), so word must
            // be in lower case.
            for (std::size_t i = 0; i < s.size(); ++i)
                if ((s[i] | 0x20) != word[i]) return false;
            return true;
        };
        if (eq("true")) return true;
        if (eq("false")) return false;
        // Number text ends here too: the string "1" is refused although the integer 1 converts.
        throw FormatError("String was not recognized as a valid Boolean.");
    }
    default:
        cannotConvert(v, "Boolean");
    }
}

std::string toText(const Value& v) {
    switch (v.kind()) {
    case Value::Kind::String: return v.asString();
    case Value::Kind::Int: return std::to_string(v.asInt());
    case Value::Kind::Double: return JsonWriter::formatDouble(v.asDouble(), false);
    // Capitalised, unlike JSON's true and false; toBool reads both forms.
    case Value::Kind::Bool: return v.asBool() ? "True" : "False";
    default: cannotConvert(v, "String");
    }
}

} // namespace detail

} // namespace Pellix
