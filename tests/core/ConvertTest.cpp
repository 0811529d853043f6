/*
 * Pins down the conversions between Value, Document, JSON text, Base64 and plain C++ types, mostly
 * through tables of inputs and expected results. The encoder also serves as a yardstick: decoded
 * and merged documents are encoded again and compared as text, so a change in its output breaks
 * tests of other functions too. A text that jsonDecode refuses gives a null Value and a logged
 * warning, so those tests create a LogCapture before decoding. Base64 decoding, merging and
 * ChangeType report failure by exception, and the tests fix which type is thrown.
 */
#include "core/Convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "TestSupport.h"

using namespace Pellix;

// ---- compactGuid ----

TEST(CompactGuid, TwentyTwoUrlSafeCharactersOfARandomVersion4Guid) {
    // Collects the results so that a repeat among the 200 shows as a smaller set at the end.
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string g = Convert::compactGuid();
        // 16 bytes are 128 bits, which need 22 characters of 6 bits each once the padding is left
        // off.
        ASSERT_EQ(g.size(), 22u) << g;
        EXPECT_EQ(g.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos)
            << g;
        seen.insert(g);
        // Back to the 16 bytes: in the platform's GUID byte order the version
        // nibble sits in byte 7 (third field, little-endian), the variant in byte 8.
        std::string b64 = g;
        for (char& c : b64) c = c == '-' ? '+' : c == '_' ? '/' : c;
        // (base64Decode reads the bytes as UTF-8, so decode the bits by hand.)
        auto sextet = [](char c) -> unsigned {
            const std::string a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
            return static_cast<unsigned>(a.find(c));
        };
        std::vector<unsigned char> raw;
        unsigned acc = 0;
        int bits = 0;
        for (char c : b64) {
            // Each character adds 6 bits and a byte is taken whenever 8 are waiting: after two
            // characters there are 12, one byte leaves and 4 remain. Older bits shifted out of the
            // unsigned value were already used. 22 characters give 132 bits, so 16 bytes come out
            // and 4 bits are left over.
            acc = (acc << 6) | sextet(c);
            bits += 6;
            if (bits >= 8) {
                bits -= 8;
                raw.push_back(static_cast<unsigned char>((acc >> bits) & 0xFF));
            }
        }
        ASSERT_EQ(raw.size(), 16u);
        EXPECT_EQ(raw[7] >> 4, 4) << g;
        EXPECT_EQ(raw[8] & 0xC0, 0x80) << g;
    }
    EXPECT_EQ(seen.size(), 200u);
}

// ---- jsonEncode ----

TEST(JsonEncode, ScalarsDocumentsAndArrays) {
    // Doubles keep a fraction or an exponent, so 5.0 does not turn into an integer when read back.
    // The exponent form starts at 1E+15 and again below 0.0001. NaN and infinity have no JSON
    // number and are written as strings. Each byte that cannot belong to UTF-8 becomes one
    // replacement character, and so does a sequence cut off at the end. Members keep their
    // insertion order: "b" stays before "a".
    struct Case {
        Value v;
        const char* json;
    } cases[] = {
        {Value(), "null"},
        {true, "true"},
        {-42, "-42"},
        {std::int64_t{9007199254740993}, "9007199254740993"},
        {5.0, "5.0"},
        {215.0, "215.0"},
        {-0.0, "-0.0"},
        {0.1, "0.1"},
        {2.5, "2.5"},
        {1e20, "1E+20"},
        {1e15, "1E+15"},
        {123456789012345.0, "123456789012345.0"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {1.7976931348623157e308, "1.7976931348623157E+308"},
        {std::numeric_limits<double>::quiet_NaN(), "\"NaN\""},
        {-std::numeric_limits<double>::infinity(), "\"-Infinity\""},
        {"a\"b\\c\n\t\x01/é", "\"a\\\"b\\\\c\\n\\t\\u0001/é\""},
        {"bad\xff\xfe utf8 \xe2\x80", "\"bad\xEF\xBF\xBD\xEF\xBF\xBD utf8 \xEF\xBF\xBD\""},
        {"line\xe2\x80\xa8sep", "\"line\\u2028sep\""},
        {Document{}, "{}"},
        {Document{{"b", 1}, {"a", Document{{"x", 2.0}}}, {"n", nullptr}}, R"({"b":1,"a":{"x":2.0},"n":null})"},
        {Value(JsonNode::parse(R"([1,2.0,"s",{"k":[]},[]])")), R"([1,2.0,"s",{"k":[]},[]])"},
    };
    for (const Case& c : cases) {
        const std::string got = Convert::jsonEncode(c.v);
        EXPECT_EQ(got, c.json);
        // What we write is JSON that reads back.
        EXPECT_TRUE(JsonNode::accept(got)) << got;
    }
}

TEST(JsonEncode, DoublesReadBackExactly) {
    // The comparison is exact, so the written digits must identify each double. 5e-324 is the
    // smallest positive double, and 9.999999999999999e14 lies just below the switch to the
    // exponent form at 1E+15.
    for (double d : {0.1, 1.0 / 3.0, 2.0 / 3.0 * 1e-300, 123456.789, 4.35, 1e-7, 9.999999999999999e14, 5e-324}) {
        const std::string text = Convert::jsonEncode(Document{{"d", d}});
        const Value back = Convert::jsonDecode(text);
        ASSERT_TRUE(back.isDocument()) << text;
        // The kind has to survive as well: a double written without fraction or exponent would
        // come back as an integer.
        ASSERT_TRUE(back.asDocument().get("d").isDouble()) << text;
        EXPECT_EQ(back.asDocument().get("d").asDouble(), d) << text;
    }
}

TEST(JsonEncode, PrettyPrintIndentsWithTwoSpaces) {
    // Covers an array inside a nested document, and an empty document, which stays "{}" on one
    // line even when indenting.
    Document d{{"a", 1}, {"b", Document{{"c", Value(JsonNode::array({1, 2}))}}}, {"e", Document{}}};
    EXPECT_EQ(Convert::jsonEncode(d, true),
              "{\n  \"a\": 1,\n  \"b\": {\n    \"c\": [\n      1,\n      2\n    ]\n  },\n  \"e\": {}\n}");
    EXPECT_EQ(Convert::jsonEncode(std::vector<std::string>{"funds", "funds.gold"}), R"(["funds","funds.gold"])");
}

// ---- jsonDecode ----

TEST(JsonDecode, ObjectsBecomeDocumentsAtAnyDepthArraysStayJson) {
    coretest::LogCapture log;
    const Value v = Convert::jsonDecode(
        R"({"i":3,"big":18446744073709551615,"neg":-7,"d":1.5,"e":2e3,"s":"x","b":false,"n":null,)"
        R"("o":{"p":{"q":1}},"arr":[{"inner":1},[2]],"dup":1,"dup":2})");
    ASSERT_TRUE(v.isDocument());
    const Document& d = v.asDocument();
    EXPECT_EQ(d.get("i"), Value(3));
    // 18446744073709551615 is 2^64 - 1, too large for a signed 64-bit integer, so it is kept as a
    // double.
    EXPECT_TRUE(d.get("big").isDouble());
    EXPECT_EQ(d.get("neg"), Value(-7));
    EXPECT_EQ(d.get("d"), Value(1.5));
    // An exponent makes the number a double even when its value is whole.
    EXPECT_EQ(d.get("e"), Value(2000.0));
    EXPECT_EQ(d.get("s"), Value("x"));
    EXPECT_EQ(d.get("b"), Value(false));
    // A null member stays in the document as a key with a null value; it is not dropped.
    EXPECT_TRUE(d.contains("n"));
    EXPECT_TRUE(d.get("n").isNull());
    ASSERT_TRUE(d.get("o").isDocument());
    ASSERT_TRUE(d.get("o").asDocument().get("p").isDocument());
    ASSERT_TRUE(d.get("arr").isArray());
    EXPECT_TRUE(d.get("arr").asArray()[0].is_object());  // generic JSON inside arrays
    EXPECT_EQ(d.get("dup"), Value(2));                    // the last duplicate wins
    EXPECT_EQ(d.keys(), (std::vector<std::string>{"i", "big", "neg", "d", "e", "s", "b", "n", "o", "arr", "dup"}));
    // Neither the duplicate key nor the oversized integer counts as a problem worth a warning.
    EXPECT_TRUE(log.warnings.empty());
}

TEST(JsonDecode, ADuplicateKeyKeepsItsFirstPlaceAndTakesTheLastValue) {
    for (int n : {3, 20}) {  // small and large objects take different paths
        std::string text = "{";
        for (int i = 0; i < n; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
        // Repeats "k1" after all the numbered keys. For n = 3 the keys are k0, k1, k2 and z, so
        // the size is n + 1, and k1 must still be at index 1.
        text += "\"k1\":\"again\",\"z\":{\"a\":1,\"a\":2}}";
        const Value v = Convert::jsonDecode(text);
        ASSERT_TRUE(v.isDocument()) << text;
        const Document& d = v.asDocument();
        EXPECT_EQ(d.size(), static_cast<std::size_t>(n + 1));
        EXPECT_EQ(d.keys()[1], "k1");
        EXPECT_EQ(d.get("k1"), Value("again"));
        EXPECT_EQ(d.get("z").asDocument().size(), 1u);
        EXPECT_EQ(d.get("z").asDocument().get("a"), Value(2));
    }
}

// An object gives a document, an array of scalars gives an array of strings, and everything else
// gives null. In a top-level array, numbers keep their written text, so 1.50 becomes "1.50", while
// null stays null. One nested object or array makes the whole array unreadable, and so does text
// after the end of an object.
TEST(JsonDecode, ThreeOutcomes) {
    struct Case {
        const char* text;
        Value::Kind kind;
        const char* reencoded;  // for non-null results
    } cases[] = {
        {R"({"a":1})", Value::Kind::Document, R"({"a":1})"},
        {"  {}  ", Value::Kind::Document, "{}"},
        {R"(["a",5])", Value::Kind::Array, R"(["a","5"])"},
        {R"(["x",1.50,true,null,-3])", Value::Kind::Array, R"(["x","1.50","true",null,"-3"])"},
        {"[]", Value::Kind::Array, "[]"},
        {R"(["a",{"b":1}])", Value::Kind::Null, nullptr},
        {R"([["a"]])", Value::Kind::Null, nullptr},
        {"not json", Value::Kind::Null, nullptr},
        {"", Value::Kind::Null, nullptr},
        {"5", Value::Kind::Null, nullptr},
        {"\"s\"", Value::Kind::Null, nullptr},
        {R"({"a":1} trailing)", Value::Kind::Null, nullptr},
        {R"({"a":)", Value::Kind::Null, nullptr},
    };
    for (const Case& c : cases) {
        coretest::LogCapture log;
        const Value v = Convert::jsonDecode(c.text);
        EXPECT_EQ(v.kind(), c.kind) << c.text;
        // A null reencoded marks the cases that must be refused; each of them has to log exactly
        // one warning that quotes the input.
        if (c.reencoded) {
            EXPECT_EQ(Convert::jsonEncode(v), c.reencoded);
            EXPECT_TRUE(log.warnings.empty()) << c.text;
        } else {
            ASSERT_EQ(log.warnings.size(), 1u) << c.text;
            EXPECT_EQ(log.warnings[0], std::string("WARNING: Failed to deserialize data: ") + c.text);
        }
    }
}

TEST(JsonDecode, NestingDeeperThanTheLimitIsRefused) {
    // The enclosing object counts as one level, so kMaxJsonDepth - 1 arrays inside it just reach
    // the limit and one more exceeds it. The far deeper texts check that the decoder gives up in
    // an orderly way instead of exhausting the stack.
    auto nested = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    struct Case {
        std::string text;
        bool reads;
    } cases[] = {
        {"{\"a\":" + nested(kMaxJsonDepth - 1) + "}", true},
        {"{\"a\":" + nested(kMaxJsonDepth) + "}", false},
        {"{\"a\":" + nested(59000) + "}", false},
        {std::string(100000, '[') + std::string(100000, ']'), false},
    };
    for (const Case& c : cases) {
        coretest::LogCapture log;
        // Prints only the size on failure, as the longest text has 200000 characters.
        EXPECT_EQ(Convert::jsonDecode(c.text).isNull(), !c.reads) << c.text.size();
    }
}

TEST(JsonDecode, ANumberOutOfRangeIsUnreadableNotTheDocument) {
    coretest::LogCapture log;
    // The largest double is about 1.8e308, so 1e400, -1E+999 and 2e308 cannot be held; each
    // becomes null and the rest of the document survives. 1e-400 is too small and becomes 0.0
    // without a warning, and the string "1e400" is left alone.
    const Value v = Convert::jsonDecode(R"({"funds":{"gold":1e400,"gems":-1E+999,"tiny":1e-400},"s":"1e400","n":[2e308]})");
    ASSERT_TRUE(v.isDocument());
    EXPECT_EQ(Convert::jsonEncode(v), R"({"funds":{"gold":null,"gems":null,"tiny":0.0},"s":"1e400","n":[null]})");
    // The warning names the place by its dotted path; an array element appears as "[]" without its
    // index.
    EXPECT_EQ(log.warnings, (std::vector<std::string>{
                                "WARNING: a number out of range was read as null at \"funds.gold\"",
                                "WARNING: a number out of range was read as null at \"funds.gems\"",
                                "WARNING: a number out of range was read as null at \"n.[]\""}));
}

TEST(JsonDecode, AFailedDecodeLogsAnExcerptAndTheLength) {
    coretest::LogCapture log;
    const std::string big = "{\"a\":\"" + std::string(200000, 'x');  // never closed
    EXPECT_TRUE(Convert::jsonDecode(big).isNull());
    ASSERT_EQ(log.warnings.size(), 1u);
    // The opening {"a":" is 6 bytes, which with 200000 letters gives 200006. In the check below,
    // the two-byte character fills bytes 200 and 201, so a cut at 200 would split it; the excerpt
    // stops at 199, and the length is 199 + 2 + 10 = 211.
    EXPECT_EQ(log.warnings[0], "WARNING: Failed to deserialize data: " + big.substr(0, 200) + "... (200006 bytes)");
    // A cut never splits a character.
    EXPECT_EQ(Convert::excerpt(std::string(199, 'x') + "\xC3\xA9" + std::string(10, 'y')),
              std::string(199, 'x') + "... (211 bytes)");
}

TEST(JsonEncode, AnyDepthIsWrittenAndDestroyedWithoutRecursion) {
    // Built by hand, deeper than any decoder would take.
    JsonNode arrays = JsonNode::array();
    // Starting from one empty array, 59000 wraps give 59001 pairs of brackets.
    for (int i = 0; i < 59000; ++i) arrays = JsonNode::array({std::move(arrays)});
    const std::string text = Convert::jsonEncode(arrays);
    EXPECT_EQ(text, std::string(59001, '[') + std::string(59001, ']'));
    {
        // The block makes the deep document die inside the test, so a destructor that used one
        // stack frame per level would fail here.
        Document doc;
        for (int i = 0; i < 100000; ++i) {
            // Each round moves the document built so far into a new one; copying it would repeat
            // the whole depth every time.
            Document outer;
            outer.set("a", std::move(doc));
            doc = std::move(outer);
        }
        const std::string deep = Convert::jsonEncode(doc);
        // Each wrap adds the five characters {"a": and a closing brace, 6 in all, and the
        // innermost {} adds 2.
        EXPECT_EQ(deep.size(), 100000 * 6 + 2u);
        EXPECT_EQ(deep.substr(0, 12), R"({"a":{"a":{")");
    }  // destroyed here
    // Converting generic JSON keeps to the same limit as the decoder.
    JsonNode objects = JsonNode::object();
    // One wrap more than the limit. Encoding takes any depth, but turning generic JSON into a
    // Value refuses this one with an exception.
    for (int i = 0; i < kMaxJsonDepth + 1; ++i) objects = JsonNode{{"a", std::move(objects)}};
    EXPECT_THROW(Value{objects}, FormatError);
}

TEST(JsonDecode, RoundTripsUnicode) {
    const Value v = Convert::jsonDecode(R"({"t":"\u00e9\ud83d\ude00 ü"})");
    ASSERT_TRUE(v.isDocument());
    EXPECT_EQ(v.asDocument().get("t").asString(), "é\xF0\x9F\x98\x80 ü");
    EXPECT_EQ(Convert::jsonEncode(v), "{\"t\":\"é\xF0\x9F\x98\x80 ü\"}");
}

// ---- Base64 ----

TEST(Base64, EncodeDecodeAndMalformedInput) {
    struct Case {
        const char* plain;
        const char* b64;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
                 {"héllo wörld", "aMOpbGxvIHfDtnJsZA=="}, {"~~~?", "fn5+Pw=="}};
    for (const Case& c : cases) {
        EXPECT_EQ(Convert::base64Encode(c.plain), c.b64);
        EXPECT_EQ(Convert::base64Decode(c.b64), c.plain);
    }
    // White space is skipped wherever it stands, also between groups, as in text broken into
    // lines.
    EXPECT_EQ(Convert::base64Decode(" Zm9v\r\nYg== "), "foob");
    EXPECT_EQ(Convert::base64Decode("/w=="), "\xEF\xBF\xBD");  // byte 0xFF is not UTF-8
    // These fail for a length that is not a multiple of four, too much padding, a foreign
    // character, data after the padding, or the URL-safe alphabet. The last means that
    // compactGuid's "-" and "_" are not accepted here.
    for (const char* bad : {"Zg=", "Zm9", "Z===", "Zm9v!A==", "Zg==Zg==", "-_-_", "===="})
        EXPECT_THROW(Convert::base64Decode(bad), FormatError) << bad;
}

// ---- flatten ----

TEST(Flatten, DottedLeavesInOrder) {
    Document d{{"funds", Document{{"gold", 325}, {"tips", Document{{"random", 1}}}}},
               {"a", Value(JsonNode::array({1}))},
               {"empty", Document{}},
               {"n", nullptr}};
    // An array is one leaf and is not opened up, and a null is a leaf too. An empty document has
    // no leaves, so its key disappears and flattening cannot be fully reversed.
    const FlatDocument flat = Convert::flatten(d);
    const FlatDocument want{{"funds.gold", 325}, {"funds.tips.random", 1}, {"a", Value(JsonNode::array({1}))},
                            {"n", nullptr}};
    EXPECT_EQ(flat, want);
    EXPECT_TRUE(Convert::flatten(Document{{"only", Document{}}}).empty());
}

// ---- mergeDocs ----

TEST(MergeDocs, SourceWinsForEveryLeafItNames) {
    struct Case {
        const char* src;
        const char* dst;
        const char* merged;
    } cases[] = {
        {R"({"a":{"b":1}})", R"({"a":{"c":2},"d":3})", R"({"a":{"c":2,"b":1},"d":3})"},
        {R"({"a":{"b":1}})", R"({"d":3})", R"({"d":3,"a":{"b":1}})"},
        {R"({"a":null})", R"({"a":5})", R"({"a":null})"},
        {R"({"a":[1]})", R"({"a":[2,3]})", R"({"a":[1]})"},
        {R"({"a":{"x":1}})", R"({"a":7})", R"({"a":{"x":1}})"},
        {R"({})", R"({"k":1})", R"({"k":1})"},
    };
    for (const Case& c : cases) {
        Document dst = Convert::jsonDecode(c.dst).asDocument();
        Convert::mergeDocs(Convert::jsonDecode(c.src).asDocument(), dst);
        EXPECT_EQ(Convert::jsonEncode(dst), c.merged) << c.src << " into " << c.dst;
    }
}

TEST(MergeDocs, NestedDocumentsAreCopiedNotShared) {
    Document src{{"a", Document{{"b", 1}}}};
    Document dst;
    Convert::mergeDocs(src, dst);
    // Changes the source after the merge; a shared nested document would show 2 in the target.
    src.find("a")->asDocument().set("b", 2);
    EXPECT_EQ(dst.get("a").asDocument().get("b"), Value(1));
}

TEST(MergeDocs, DocumentAgainstScalarIsATypeErrorAfterEarlierKeys) {
    Document dst{{"x", 0}, {"a", Document{{"b", 1}}}};
    // Keys are handled in source order: x is applied, a fails because a number meets a document,
    // and z is never reached. Nothing is rolled back, so after the exception the target is partly
    // merged.
    Document src{{"x", 9}, {"a", 5}, {"z", 1}};
    EXPECT_THROW(Convert::mergeDocs(src, dst), TypeError);
    EXPECT_EQ(dst.get("x"), Value(9));
    EXPECT_FALSE(dst.contains("z"));
}

// ---- ChangeType ----

TEST(ChangeType, ToIntegers) {
    // Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Rounding comes before the
    // range check, so -2147483648.4 still fits. Text may have white space around it and one sign
    // directly before the digits.
    struct Case {
        Value v;
        std::int64_t want;
    } ok[] = {
        {7, 7},           {2.5, 2},     {3.5, 4},       {-2.5, -2},      {-3.5, -4},   {2.4999, 2},
        {true, 1},        {false, 0},   {"12", 12},     {" -12 ", -12},  {"+5", 5},    {"\t007\n", 7},
        {2147483647, 2147483647},       {-2147483648.4, -2147483648},
    };
    for (const Case& c : ok) EXPECT_EQ(Convert::ChangeType<int>(c.v), c.want) << Convert::jsonEncode(c.v);

    EXPECT_EQ(Convert::ChangeType<std::int64_t>(Value(INT64_MIN)), INT64_MIN);
    EXPECT_EQ(Convert::ChangeType<std::int64_t>(Value("-9223372036854775808")), INT64_MIN);
    // Three billion is beyond 32 bits but fits the 64-bit target, so the limit follows the
    // requested type.
    EXPECT_EQ(Convert::ChangeType<std::int64_t>(Value(3e9)), 3000000000);

    // 2147483647.5 rounds up to 2147483648 and so no longer fits. Well-formed digits that are too
    // large are an overflow, not a format error, however many there are.
    const Value overflowInt32[] = {2147483648LL, 2147483647.5, -2147483649.0, "2147483648", "99999999999999999999999",
                                   std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
    for (const Value& v : overflowInt32) EXPECT_THROW(Convert::ChangeType<int>(v), OverflowError) << Convert::jsonEncode(v);
    EXPECT_THROW(Convert::ChangeType<std::int64_t>(Value(9.3e18)), OverflowError);
    EXPECT_THROW(Convert::ChangeType<std::int64_t>(Value("9223372036854775808")), OverflowError);
    try {
        Convert::ChangeType<int>(Value(1e10));
        FAIL();
    } catch (const OverflowError& e) {
        EXPECT_STREQ(e.what(), "Value was either too large or too small for an Int32.");
    }

    // "1.0" is refused although the double 1.0 would convert: integer text takes no fraction.
    for (const char* bad : {"", "  ", "1.0", "12a", "0x10", "+-1", "1 2", "- 1"})
        EXPECT_THROW(Convert::ChangeType<int>(Value(bad)), FormatError) << bad;
}

TEST(ChangeType, ToDoubleBoolAndString) {
    EXPECT_EQ(Convert::ChangeType<double>(Value(3)), 3.0);
    EXPECT_EQ(Convert::ChangeType<double>(Value(true)), 1.0);
    EXPECT_EQ(Convert::ChangeType<double>(Value(" 2.5e1 ")), 25.0);
    EXPECT_EQ(Convert::ChangeType<double>(Value("+.5")), 0.5);
    // Text beyond the range of a double gives infinity here, whereas jsonDecode turns such a
    // number into null.
    EXPECT_EQ(Convert::ChangeType<double>(Value("-1E400")), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(Convert::ChangeType<double>(Value("NaN"))));
    for (const char* bad : {"", "abc", "1.5x", "1,5", "--1"})
        EXPECT_THROW(Convert::ChangeType<double>(Value(bad)), FormatError) << bad;

    // Any number other than zero is true, negatives and fractions included. Text must spell true
    // or false, in any case and with spaces around it, so "1" is refused.
    struct BoolCase {
        Value v;
        bool want;
    } bools[] = {{0, false}, {-3, true}, {0.0, false}, {0.1, true}, {"true", true}, {" FaLsE ", false}, {"TRUE", true}};
    for (const BoolCase& c : bools) EXPECT_EQ(Convert::ChangeType<bool>(c.v), c.want) << Convert::jsonEncode(c.v);
    for (const char* bad : {"yes", "1", "", "t"}) EXPECT_THROW(Convert::ChangeType<bool>(Value(bad)), FormatError);

    // Differs from jsonEncode: 215.0 loses its fraction and booleans are capitalized.
    struct TextCase {
        Value v;
        const char* want;
    } texts[] = {{12, "12"}, {-5, "-5"}, {2.5, "2.5"}, {215.0, "215"}, {1e20, "1E+20"}, {0.00001, "1E-05"},
                 {true, "True"}, {false, "False"}, {"s", "s"}};
    for (const TextCase& c : texts) EXPECT_EQ(Convert::ChangeType<std::string>(c.v), c.want);
}

TEST(ChangeType, DocumentsArraysAndNullsConvertOnlyToTheirOwnType) {
    const Value doc = Document{{"a", 1}};
    const Value arr = Value(JsonNode::array({1}));
    EXPECT_EQ(Convert::ChangeType<Document>(doc), doc.asDocument());
    EXPECT_EQ(Convert::ChangeType<JsonNode>(arr), arr.asArray());
    EXPECT_EQ(Convert::ChangeType<Value>(doc), doc);
    EXPECT_THROW(Convert::ChangeType<int>(doc), TypeError);
    EXPECT_THROW(Convert::ChangeType<std::string>(arr), TypeError);
    EXPECT_THROW(Convert::ChangeType<Document>(arr), TypeError);
    EXPECT_THROW(Convert::ChangeType<Document>(Value(1)), TypeError);
    EXPECT_THROW(Convert::ChangeType<JsonNode>(doc), TypeError);
    // Null converts to neither zero nor an empty value; a caller that expects null has to ask for
    // an optional.
    EXPECT_THROW(Convert::ChangeType<int>(Value()), TypeError);
    EXPECT_EQ(Convert::ChangeType<std::optional<int>>(Value()), std::nullopt);
    // The inner conversion rounds as usual: 4.5 lies between 4 and 5, and 4 is even.
    EXPECT_EQ(Convert::ChangeType<std::optional<int>>(Value(4.5)), 4);
}

TEST(FromJsonArray, ConvertsEachElement) {
    // The array sits inside an object so that its elements keep their JSON types. As a top-level
    // array, true would already have been read as the string "true", not converted to "True".
    const Value arr = Convert::jsonDecode(R"({"k":["a",1,2.5,true]})").asDocument().get("k");
    EXPECT_EQ(Convert::fromJsonArray<std::string>(arr), (std::vector<std::string>{"a", "1", "2.5", "True"}));
    // Elements of mixed kinds follow the ChangeType rules one by one: 2.5 rounds to 2 and the
    // string "3" is parsed.
    EXPECT_EQ(Convert::fromJsonArray<int>(Value(JsonNode::array({1, 2.5, "3"}))), (std::vector<int>{1, 2, 3}));
    EXPECT_THROW(Convert::fromJsonArray<std::string>(Value("x")), TypeError);
}
