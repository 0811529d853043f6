/*
 * Checks how a Dict looks up, converts, shares and replaces its JSON document, and how a
 * SingleOrArray field is read. Lookups run from a table of documents, keys and expected JSON text,
 * while other tests put one Dict through a chain of calls where later expectations rest on earlier
 * ones. The resource tests point the engine's assets directory at a temporary one, write files
 * there and load them by name.
 */
#include "core/Dict.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "core/SingleOrArrayConverter.h"
#include "engine/storage/Storage.h"
#include "tests/support/TempDir.h"

using namespace Pellix;

// An exact key beats a path, so "a.b" gives 1 when both exist. Otherwise the path is followed part
// by part, and the rest can itself match a key with a dot: after "a", "b.c" finds 4. An empty part
// is a real key, and stepping into a number, null or list gives null.
TEST(DictPaths, ExactKeyWinsThenNestedPath) {
    struct Case {
        const char* json;
        const char* key;
        const char* want;  // JSON of the result
    } cases[] = {
        {R"({"a.b":1,"a":{"b":2}})", "a.b", "1"},
        {R"({"a":{"b":2}})", "a.b", "2"},
        {R"({"a":5})", "a.b", "null"},
        {R"({"a":null})", "a.b", "null"},
        {R"({"a":[1,2]})", "a.b", "null"},
        {R"({"a":{"b":{"c":"deep"}}})", "a.b.c", "\"deep\""},
        {R"({"a":{"b":{"c":"deep"}}})", "a.b", R"({"c":"deep"})"},
        {R"({"a":{"":{"b":3}}})", "a..b", "3"},
        {R"({"a":{"b":2}})", "a.c", "null"},
        {R"({"a":{"b":2}})", "x.b", "null"},
        {R"({"a":{"b.c":4}})", "a.b.c", "4"},
    };
    for (const Case& c : cases) {
        Dict d(c.json);
        EXPECT_EQ(Convert::jsonEncode(d.getValue(c.key)), c.want) << c.json << " " << c.key;
    }
}

TEST(DictPaths, TypedReadsWithDefaults) {
    Dict d(R"({"half":2.5,"odd":3.5,"text":"12","n":null,"doc":{"k":1},"flag":"True"})");
    EXPECT_EQ(d.getValue<int>("missing", 7), 7);
    EXPECT_EQ(d.getValue<int>("n", 7), 7);
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, so a plain cast or rounding
    // halves up would fail one of the two.
    EXPECT_EQ(d.getValue<int>("half", 0), 2);
    EXPECT_EQ(d.getValue<int>("odd", 0), 4);
    EXPECT_EQ(d.getValue<int>("text", 0), 12);
    EXPECT_EQ(d.getValue<int>("doc.k", 0), 1);
    EXPECT_TRUE(d.getValue<bool>("flag", false));
    EXPECT_EQ(d.getValue("text", "def"), "12");
    EXPECT_EQ(d.getValue("missing", "def"), "def");
    EXPECT_EQ(d.getValue<std::optional<std::string>>("missing", std::nullopt), std::nullopt);
    EXPECT_THROW(d.getValue<int>("doc", 0), TypeError);
}

TEST(DictDocument, WrapsSharesAndClears) {
    auto doc = std::make_shared<Document>(Document{{"a", 1}});
    Dict d(doc);
    d.set("b", 2);
    EXPECT_EQ(doc->size(), 2u);  // wrapped, not copied
    d.Add("b", 3);               // Add replaces
    EXPECT_EQ(d["b"], Value(3));
    EXPECT_TRUE(d["zzz"].isNull());
    d.Remove("a");
    d.Remove("nope");
    EXPECT_EQ(d.size(), 1);

    // clear gives the Dict a fresh document instead of emptying the shared one, so other holders
    // of doc keep their entry.
    d.clear();
    EXPECT_TRUE(d.isEmpty());
    EXPECT_EQ(doc->size(), 1u);  // the old document is left alone
    EXPECT_TRUE(Dict(std::shared_ptr<Document>()).isEmpty());
}

TEST(DictJson, FromJsonOutcomes) {
    coretest::LogCapture log;
    Dict d(R"({"a":1})");
    EXPECT_EQ(d.toJson(), R"({"a":1})");

    // The throw must come before the Dict changes, since the next line still finds the old
    // content. Unparsable text is treated differently: a warning and an empty Dict.
    EXPECT_THROW(d.fromJson(R"(["x"])"), TypeError);  // a list is not a document
    EXPECT_EQ(d.toJson(), R"({"a":1})");

    d.fromJson("garbage");
    EXPECT_TRUE(d.isEmpty());
    EXPECT_EQ(log.warnings.size(), 1u);

    d.fromJson(R"({"z":{"y":[1]},"x":2.0})");
    EXPECT_EQ(d.toJson(), R"({"z":{"y":[1]},"x":2.0})");
}

class DictResources : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Storage::setAssetsDir(_dir);
    }
    void TearDown() override {
        engine::Storage::setAssetsDir({});
    }
    void write(const std::string& name, const std::string& bytes) { _temp.write(name, bytes); }
    engine::testing::TempDir _temp{"core-res"};
    // Initialised from _temp, so it has to stay declared after it.
    std::filesystem::path _dir = _temp.path();
};

TEST_F(DictResources, LoadsThePackagedFileAndClearsWhenMissingOrEmpty) {
    write("user.json", "\xEF\xBB\xBF{\"musicOff\":true}");
    write("empty.json", "");
    Dict d(R"({"old":1})");
    d.loadJsonFromResources("user.json");
    EXPECT_EQ(d.toJson(), R"({"musicOff":true})");

    d.loadJsonFromResources("empty.json");
    EXPECT_TRUE(d.isEmpty());

    // Refills the Dict, so that the emptiness checked next comes from the following load and not
    // the previous one.
    d.set("x", 1);
    d.loadJsonFromResources("missing.json");
    EXPECT_TRUE(d.isEmpty());

    d.set("x", 1);
    d.loadJsonFromResources("../outside");
    EXPECT_TRUE(d.isEmpty());
}

// ---- SingleOrArrayConverter ----

namespace {
struct ArrowInfo {
    SingleOrArray<float> offset;
    SingleOrArray<std::vector<int>> tiles;
};
// nlohmann's get finds this by argument-dependent lookup, so it must stay in ArrowInfo's
// namespace. A missing offset throws, while missing tiles leave a.tiles untouched.
void from_json(const nlohmann::json& j, ArrowInfo& a) {
    j.at("offset").get_to(a.offset);
    if (j.contains("tiles")) j.at("tiles").get_to(a.tiles);
}
} // namespace

TEST(SingleOrArray, ReadsOneValueOrAnArray) {
    auto two = nlohmann::json::parse(R"({"offset":[1.5,2],"tiles":[[1,2],[3]]})").get<ArrowInfo>();
    EXPECT_EQ(two.offset, (std::vector<float>{1.5f, 2.0f}));
    EXPECT_EQ(two.tiles, (std::vector<std::vector<int>>{{1, 2}, {3}}));

    auto one = nlohmann::json::parse(R"({"offset":3})").get<ArrowInfo>();
    EXPECT_EQ(one.offset, std::vector<float>{3.0f});

    EXPECT_THROW(nlohmann::json::parse(R"({"offset":"x"})").get<ArrowInfo>(), TypeError);
    EXPECT_TRUE(SingleOrArrayConverter<int>::CanConvert<std::vector<int>>());
    EXPECT_FALSE(SingleOrArrayConverter<int>::CanConvert<std::vector<float>>());
    nlohmann::json out;
    EXPECT_THROW(SingleOrArrayConverter<int>::WriteJson(out, {1}), NotImplementedError);
}
