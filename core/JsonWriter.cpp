/*
 * Turns documents, values and JSON nodes into JSON text appended to the caller's string. A scalar
 * or an empty container is written at once; a container with members writes its opening bracket
 * and pushes a frame. The drain loop then takes one member at a time from the top frame, which may
 * push a further frame, until the stack is empty. The depth rises and falls together with the
 * stack, and line breaks are indented from it.
 */
#include "core/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/Utf8.h"

namespace Pellix {

void JsonWriter::newline() {
    // Compact output has no line breaks or indentation, so callers need not test the mode first.
    if (!_pretty) return;
    _out.push_back('\n');
    _out.append(static_cast<std::size_t>(_depth) * 2, ' ');
}

// The writers walk the tree with an explicit stack of open containers, so
// that a deeply nested value (a hostile file, a server answer) can never
// exhaust the call stack.
struct JsonWriter::Frame {
    const Document* doc = nullptr;  // an open document...
    Document::const_iterator dit{};
    const JsonNode* node = nullptr;  // ...or an open JSON object or array
    JsonNode::const_iterator nit{};
    // Cleared once a member has been started, so commas appear only between members.
    bool first = true;
};

void JsonWriter::write(const Document& d) {
    std::vector<Frame> stack;
    open(d, stack);
    drain(stack);
}

void JsonWriter::write(const Value& v) {
    std::vector<Frame> stack;
    put(v, stack);
    drain(stack);
}

void JsonWriter::write(const JsonNode& j) {
    std::vector<Frame> stack;
    put(j, stack);
    drain(stack);
}

void JsonWriter::open(const Document& d, std::vector<Frame>& stack) {
    // An empty container gets no frame and so prints as {} even in pretty mode, with no line break
    // between the brackets.
    if (d.empty()) {
        _out.append("{}");
        return;
    }
    _out.push_back('{');
    ++_depth;
    Frame f;
    f.doc = &d;
    f.dit = d.begin();
    stack.push_back(f);
}

void JsonWriter::put(const Value& v, std::vector<Frame>& stack) {
    switch (v.kind()) {
    case Value::Kind::Null: _out.append("null"); break;
    case Value::Kind::Bool: _out.append(v.asBool() ? "true" : "false"); break;
    case Value::Kind::Int: {
        char buf[24];
        auto [end, ec] = std::to_chars(buf, buf + sizeof(buf), v.asInt());
        _out.append(buf, end);
        break;
    }
    case Value::Kind::Double: writeDouble(v.asDouble()); break;
    case Value::Kind::String: appendString(_out, v.asString()); break;
    case Value::Kind::Document: open(v.asDocument(), stack); break;
    case Value::Kind::Array: put(v.asArray(), stack); break;
    }
}

void JsonWriter::put(const JsonNode& j, std::vector<Frame>& stack) {
    switch (j.type()) {
    // Discarded and binary nodes have no JSON form; writing null keeps the surrounding text
    // parseable.
    case JsonNode::value_t::null:
    case JsonNode::value_t::discarded:
    case JsonNode::value_t::binary:
        _out.append("null");
        break;
    case JsonNode::value_t::boolean: _out.append(j.get<bool>() ? "true" : "false"); break;
    case JsonNode::value_t::number_integer:
    case JsonNode::value_t::number_unsigned: {
        char buf[24];
        // Unsigned numbers take their own branch because those above 9223372036854775807 do not
        // fit a signed 64-bit integer. Either kind needs at most 20 characters, so the buffer
        // always suffices.
        auto [end, ec] = j.is_number_unsigned() ? std::to_chars(buf, buf + sizeof(buf), j.get<std::uint64_t>())
                                                : std::to_chars(buf, buf + sizeof(buf), j.get<std::int64_t>());
        _out.append(buf, end);
        break;
    }
    case JsonNode::value_t::number_float: writeDouble(j.get<double>()); break;
    case JsonNode::value_t::string: appendString(_out, j.get_ref<const std::string&>()); break;
    case JsonNode::value_t::object:
    case JsonNode::value_t::array: {
        const bool obj = j.is_object();
        if (j.empty()) {
            _out.append(obj ? "{}" : "[]");
            break;
        }
        _out.push_back(obj ? '{' : '[');
        ++_depth;
        Frame f;
        f.node = &j;
        f.nit = j.begin();
        stack.push_back(f);
        break;
    }
    }
}

void JsonWriter::drain(std::vector<Frame>& stack) {
    while (!stack.empty()) {
        // By index: opening a child grows the stack.
        const std::size_t top = stack.size() - 1;
        // This reference holds only until a frame is pushed, since the vector may then reallocate.
        Frame& f = stack[top];
        const bool atEnd = f.doc ? f.dit == f.doc->end() : f.nit == f.node->end();
        if (atEnd) {
            const bool obj = f.doc || f.node->is_object();
            stack.pop_back();
            // The depth drops before the line break so that the closing bracket lines up with the
            // line that opened the container.
            --_depth;
            newline();
            _out.push_back(obj ? '}' : ']');
            continue;
        }
        if (!f.first) _out.push_back(',');
        f.first = false;
        newline();
        if (f.doc) {
            const Member& m = *f.dit;
            // The iterator must advance before the value is put, because f may dangle afterwards.
            // The member m lives in the document, not on the stack, so it stays usable.
            ++f.dit;
            appendString(_out, m.key);
            _out.push_back(':');
            if (_pretty) _out.push_back(' ');
            put(m.value, stack);
        } else {
            const JsonNode* n = f.node;
            // The node pointer and iterator are copied out and the frame advanced first, so
            // nothing below touches f after a push.
            auto it = f.nit;
            ++f.nit;
            if (n->is_object()) {
                appendString(_out, it.key());
                _out.push_back(':');
                if (_pretty) _out.push_back(' ');
            }
            put(*it, stack);
        }
    }
}

void JsonWriter::writeDouble(double d) { _out.append(formatDouble(d, true)); }

// Takes the digits and the exponent from the shortest scientific form, then places the point
// itself. Negative zero keeps its sign: "-0e+00" becomes "-0.0" with json and "-0" without.
std::string JsonWriter::formatDouble(double d, bool json) {
    if (std::isnan(d)) return json ? "\"NaN\"" : "NaN";
    if (std::isinf(d)) return d > 0 ? (json ? "\"Infinity\"" : "Infinity") : (json ? "\"-Infinity\"" : "-Infinity");

    // Shortest round-trip digits, in scientific form: [-]d[.ddd]e[+-]XX.
    char sci[40];
    auto [end, ec] = std::to_chars(sci, sci + sizeof(sci), d, std::chars_format::scientific);
    std::string_view s(sci, static_cast<std::size_t>(end - sci));
    const bool negative = s.front() == '-';
    if (negative) s.remove_prefix(1);
    const std::size_t e = s.find('e');
    std::string digits;
    digits.push_back(s[0]);
    // A one-digit mantissa has no point, so e is 1 and there is nothing more to copy: "5e+00"
    // gives the digits 5, while "1.25e+01" gives 125.
    if (e > 1) digits.append(s.substr(2, e - 2));  // skip the point
    const int exp = std::atoi(std::string(s.substr(e + 1)).c_str());

    std::string out;
    if (negative) out.push_back('-');
    if (exp > -5 && exp < 15) {
        if (exp >= 0) {
            const std::size_t intLen = static_cast<std::size_t>(exp) + 1;
            // For 1500 the digits are 15 and the exponent is 3, so intLen is 4 and two zeros are
            // added: "1500", or "1500.0" with json.
            if (digits.size() <= intLen) {
                out.append(digits);
                out.append(intLen - digits.size(), '0');
                if (json) out.append(".0");
            } else {
                // For 12.5 the digits are 125 and intLen is 2, so the point goes after the 12.
                out.append(digits, 0, intLen);
                out.push_back('.');
                out.append(digits, intLen, std::string::npos);
            }
        } else {
            out.append("0.");
            // For 0.00015 the exponent is -4, so three zeros come before the digits 15.
            out.append(static_cast<std::size_t>(-exp - 1), '0');
            out.append(digits);
        }
    } else {
        // The exponent gets a sign and at least two digits: 1e15 becomes "1E+15" and 1.5e-7
        // becomes "1.5E-07". No ".0" is added here, even with json.
        out.push_back(digits[0]);
        if (digits.size() > 1) {
            out.push_back('.');
            out.append(digits, 1, std::string::npos);
        }
        out.push_back('E');
        out.push_back(exp < 0 ? '-' : '+');
        const int a = exp < 0 ? -exp : exp;
        if (a < 10) out.push_back('0');
        out.append(std::to_string(a));
    }
    return out;
}

void JsonWriter::appendString(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    // Bytes from run up to i are waiting to be copied unchanged. Each replacement flushes them
    // first and then moves run past the replaced input, so text that needs no escapes is copied in
    // a single append.
    std::size_t i = 0, run = 0;
    const std::size_t n = s.size();
    auto flush = [&] {
        if (i > run) out.append(s.data() + run, i - run);
    };
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            // Multi-byte sequence: kept when valid, except the three line
            // separators that JavaScript readers trip over; invalid bytes
            // become U+FFFD.
            const std::size_t len = Utf8::sequenceLength(s, i);
            // The length guards keep these reads inside the sequence; a zero length marks invalid
            // input and leaves both bytes 0.
            const auto b1 = len > 1 ? static_cast<unsigned char>(s[i + 1]) : 0;
            const auto b2 = len > 2 ? static_cast<unsigned char>(s[i + 2]) : 0;
            const bool nel = len == 2 && c == 0xC2 && b1 == 0x85;
            const bool lsep = len == 3 && c == 0xE2 && b1 == 0x80 && (b2 == 0xA8 || b2 == 0xA9);
            if (len && !nel && !lsep) {
                i += len;
                continue;
            }
            flush();
            if (nel) out.append("\\u0085");
            else if (lsep) out.append(b2 == 0xA8 ? "\\u2028" : "\\u2029");
            else out.append("\xEF\xBF\xBD");
            // Invalid input still has to move i forward, here by the length of the bad stretch,
            // which is replaced by a single U+FFFD.
            i += len ? len : Utf8::invalidLength(s, i);
            run = i;
            continue;
        }
        flush();
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
            out.append("\\u00");
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
        ++i;
        run = i;
    }
    // Writes the tail after the last escape, or the whole string when there was none.
    flush();
    out.push_back('"');
}

} // namespace Pellix
