// Accounts over HTTP: two devices of one account, from the first sync through
// a link, a take-over, conflicts both ways and an unlink.

#include <gtest/gtest.h>

#include "tests/server/ServerTestSupport.h"

namespace {

using nlohmann::json;
using tesra::testing::accountTarget;

class Accounts : public ::testing::Test {
protected:
    void SetUp() override { srv.start(); }

    json put(const std::string& op, const std::string& device, const std::string& account, const json& body,
             const std::string& link = {}) {
        auto r = srv.put(accountTarget(op, device, account, link), body.dump());
        EXPECT_EQ(r.status, 200) << op << ": " << r.body;
        return r.json();
    }
    json sync(const std::string& device, const std::string& account, const json& record,
              const std::string& link = {}) {
        return put("syncdoc", device, account, {{"doc", record}, {"op", "update"}}, link);
    }
    json view(const std::string& device) {
        auto r = srv.put("/api/clientdata/viewdoc?deviceid=" + device, R"({"nested":true})");
        EXPECT_EQ(r.status, 200) << r.body;
        return r.json();
    }

    engine::testing::TestServer srv;
    const std::string devA = "AAAAAAAAAAAAAAAAAAAAAA", devB = "BBBBBBBBBBBBBBBBBBBBBB";
    const std::string aidA = "aaaaaaaaaaaaaaaaaaaaa1", aidB = "bbbbbbbbbbbbbbbbbbbbb2";
    const std::string linkId = "fb-1234567890";
};

json verdict(int conflict, const std::string& device) {
    return {{"result", conflict ? "conflict" : "OK"}, {"conflict", conflict}, {"deviceid", device}};
}

TEST_F(Accounts, TwoDevicesOfOneAccountThroughLinkTakeOverConflictsAndUnlink) {
    // A: a new account, its first sync (with client info), then a link.
    EXPECT_EQ(put("resolve", devA, aidA, json::object()), (json{{"result", "OK"}, {"conflict", 0}}));
    EXPECT_EQ(put("syncdoc", devA, aidA,
                  {{"doc", {{"_aid", aidA}, {"funds.gold", 100}, {"progression.level", 3}, {"meta.x", "y"}}},
                   {"op", "update"},
                   {"client_info", {{"platform", "linux"}, {"client_version", 7}}}}),
              verdict(0, devA));
    EXPECT_EQ(put("resolve", devA, aidA, json::object(), linkId), verdict(0, devA));

    // B: an account of its own first; then it signs in with the same link.
    EXPECT_EQ(put("resolve", devB, aidB, json::object())["conflict"], 0);
    EXPECT_EQ(sync(devB, aidB, {{"_aid", aidB}, {"funds.gold", 5}}), verdict(0, devB));
    EXPECT_EQ(put("resolve", devB, aidB, json::object(), linkId), verdict(2, devA));

    // B takes the cloud copy (nested) and plays on: it is current.
    const json cloud = view(devA);
    EXPECT_EQ(cloud, (json{{"_aid", aidA}, {"funds", {{"gold", 100}}}, {"progression", {{"level", 3}}}, {"meta", {{"x", "y"}}}}));
    EXPECT_EQ(sync(devB, aidA, {{"funds.gold", 150}, {"meta.x", nullptr}}, linkId), verdict(0, devB));

    // A's copy is behind now: its change is refused with B's id.
    EXPECT_EQ(sync(devA, aidA, {{"funds.gold", 120}}, linkId), verdict(1, devB));
    EXPECT_EQ(put("resolve", devA, aidA, json::object(), linkId), verdict(1, devB));
    const json bCopy = view(devB);
    EXPECT_EQ(bCopy["funds"]["gold"], 150);
    EXPECT_FALSE(bCopy.contains("meta")) << "a null deletes, and the object it emptied goes too";

    // A takes the cloud copy, and is current again.
    EXPECT_EQ(put("conflict", devA, aidA, {{"conflict", 1}, {"choice", 1}, {"nested", true}, {"deviceid", devB}}, linkId),
              bCopy);
    EXPECT_EQ(sync(devA, aidA, {{"funds.gold", 160}}, linkId), verdict(0, devA));

    // B is behind; it keeps its own whole copy instead.
    EXPECT_EQ(sync(devB, aidA, {{"funds.gold", 151}}, linkId), verdict(1, devA));
    const json kept = {{"_aid", aidA}, {"funds", {{"gold", 999}}}};
    EXPECT_EQ(put("conflict", devB, aidA, {{"conflict", 1}, {"choice", 0}, {"nested", true}, {"doc", kept}}, linkId),
              (json{{"result", "OK"}}));
    EXPECT_EQ(view(devB), kept);
    EXPECT_EQ(put("resolve", devA, aidA, json::object(), linkId), verdict(1, devB));

    // The operator sees both devices and the current copy.
    auto shown = srv.admin({"account", "show", aidA});
    ASSERT_EQ(shown.exitCode, 0) << shown.output;
    const json info = json::parse(shown.output);
    EXPECT_EQ(info["current_device"], devB);
    EXPECT_EQ(info["current_copy"], kept);
    EXPECT_EQ(info["links"], json::array({linkId}));
    ASSERT_EQ(info["devices"].size(), 2u);

    // Unlinked, the link id is free: the next account to bring it claims it.
    EXPECT_EQ(put("unlink", devB, aidA, json::object()), (json{{"result", "OK"}}));
    EXPECT_EQ(put("resolve", devB, aidB, json::object(), linkId)["conflict"], 0);
}

TEST_F(Accounts, ReplaceSetsTheWholeDocumentAndUnknownCopiesAreErrors) {
    EXPECT_EQ(sync(devA, aidA, {{"_aid", aidA}, {"funds.gold", 1}, {"x.y", 2}}), verdict(0, devA));
    EXPECT_EQ(put("syncdoc", devA, aidA, {{"doc", {{"_aid", aidA}, {"a.b", 1}, {"gone", nullptr}}}, {"op", "replace"}}),
              verdict(0, devA));
    EXPECT_EQ(view(devA), (json{{"_aid", aidA}, {"a", {{"b", 1}}}}));

    // A device that never sent a copy has none to view; an account without
    // a cloud copy has none to take.
    EXPECT_EQ(srv.put("/api/clientdata/viewdoc?deviceid=" + devB, "{}").status, 404);
    auto take = srv.put(accountTarget("conflict", devB, aidB, ""),
                        json{{"conflict", 1}, {"choice", 1}, {"deviceid", devA}}.dump());
    EXPECT_EQ(take.status, 409);
    EXPECT_TRUE(take.json().contains("error"));
}

} // namespace
