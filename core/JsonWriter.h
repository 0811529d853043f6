#pragma once
// The JSON writer behind Convert::jsonEncode: documents, values and generic
// JSON nodes, compact or indented with two spaces. Appends to a string the
// caller owns, so repeated writes can reuse one buffer. Any depth of
// nesting is written without recursion.

#include <string>
#include <string_view>
#include <vector>

#include "core/Value.h"

namespace Pellix {

class JsonWriter {
public:
    JsonWriter(std::string& out, bool pretty) : _out(out), _pretty(pretty) {}

    void write(const Value& v);
    void write(const Document& d);
    void write(const JsonNode& j);

    // A JSON string literal of `s` (quotes included); invalid UTF-8 becomes
    // U+FFFD, control characters, '"' and '\\' (and U+0085, U+2028, U+2029)
    // are escaped.
    static void appendString(std::string& out, std::string_view s);
    // Shortest text that reads back as `d`: fixed notation for decimal
    // exponents from -4 to 14, else "d.dddE+XX". With `json`, integral values
    // get ".0" and non-finite values become the JSON strings "NaN",
    // "Infinity", "-Infinity"; without, they are the bare words.
    static std::string formatDouble(double d, bool json);

private:
    struct Frame;
    void open(const Document& d, std::vector<Frame>& stack);
    void put(const Value& v, std::vector<Frame>& stack);
    void put(const JsonNode& j, std::vector<Frame>& stack);
    void drain(std::vector<Frame>& stack);
    void newline();
    void writeDouble(double d);

    std::string& _out;
    bool _pretty;
    int _depth = 0;
};

} // namespace Pellix
