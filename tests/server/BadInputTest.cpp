// Untrusted input: every malformed request gets a 4xx answer with an
// "error" text, and none of them changes what is stored.

#include <gtest/gtest.h>

#include "tests/server/ServerTestSupport.h"

namespace {

using nlohmann::json;
using tesra::testing::accountTarget;

// One server is given a known account and grant, then sent a table of requests that each have
// something wrong, and at the end its stored state is compared with what it was at the start. Each
// row holds the whole request and the exact status expected, so a request refused for a different
// kind of reason can still fail the test. The rows share the server and run in order, so damage
// done by one of them shows in the final comparison.
struct Case {
    const char* what;
    std::string method, target, body;
    int status;
};

// The brackets balance, so the result is well-formed JSON and only its depth gives a reason to
// refuse it. A negative depth would become a huge length in the cast.
std::string nested(int depth) { return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']'); }

TEST(BadInput, IsRefusedWithAnErrorAndChangesNothing) {
    engine::testing::TestServer srv;
    srv.start();
    // Nothing is stored under the third ID. It serves as the foreign account in a conflict
    // document and as the second device in a log batch.
    const std::string dev = "DDDDDDDDDDDDDDDDDDDDDD", acc = "cccccccccccccccccccccc", other = "eeeeeeeeeeeeeeeeeeeeee";
    const std::string sync = accountTarget("syncdoc", dev, acc, "");
    // The setup has to succeed, hence the ASSERTs: with no document or grant stored, the
    // comparison at the end would have little to detect.
    ASSERT_EQ(srv.put(sync, json{{"doc", {{"_aid", acc}, {"funds.gold", 7}}}, {"op", "update"}}.dump()).status, 200);
    ASSERT_EQ(srv.admin({"grant", "add", "--account", acc, "--source", "t", "--values", R"({"funds":{"gold":1}})"}).exitCode, 0);
    // Both snapshots are taken after the setup and before the first bad request, so they hold gold
    // 7 and the one grant.
    const auto before = srv.admin({"account", "show", acc}).output;
    const auto grantsBefore = srv.admin({"grant", "list", "--account", acc}).output;

    // This body is well formed and would set gold to 8. In the rows that use it the fault lies in
    // the target alone, and a write that slipped through to the account would show as 8 instead of
    // 7.
    const std::string okDoc = json{{"doc", {{"funds.gold", 8}}}, {"op", "update"}}.dump();
    // The oversized bodies are valid JSON too, the log one being an empty array padded with 5 MiB
    // of spaces, so 413 can only come from their size. IDs are written with percent escapes so
    // that a slash or quote reaches the server as part of the value and does not split the path or
    // query.
    const std::vector<Case> cases = {
        {"malformed JSON", "PUT", sync, "{\"doc\":", 400},
        {"not an object", "PUT", sync, "[1,2]", 400},
        {"no doc", "PUT", sync, R"({"op":"update"})", 400},
        {"doc of the wrong type", "PUT", sync, R"({"doc":"x","op":"update"})", 400},
        {"op of the wrong type", "PUT", sync, R"({"doc":{},"op":5})", 400},
        {"unknown op", "PUT", sync, R"({"doc":{},"op":"merge"})", 400},
        {"key with an empty part", "PUT", sync, R"({"doc":{"funds..gold":1},"op":"update"})", 400},
        {"client_info of the wrong type", "PUT", sync, R"({"doc":{"a":1},"op":"update","client_info":3})", 400},
        {"nesting too deep", "PUT", sync, R"({"doc":{"a":)" + nested(200) + R"(},"op":"update"})", 400},
        {"body too large", "PUT", sync, R"({"doc":{"a":")" + std::string(600 * 1024, 'x') + R"("},"op":"update"})", 413},
        {"no device id", "PUT", "/api/clientdata/syncdoc?accountid=" + acc, okDoc, 400},
        {"slash in the device id", "PUT", accountTarget("syncdoc", "ab%2Fc", acc, ""), okDoc, 400},
        {"device id too long", "PUT", accountTarget("syncdoc", std::string(129, 'd'), acc, ""), okDoc, 400},
        {"path in the account id", "PUT", accountTarget("syncdoc", dev, "..%2F..%2F..%2Fetc%2Fpasswd", ""), okDoc, 400},
        {"SQL in the account id", "PUT", accountTarget("syncdoc", dev, "x%27%3B%20DROP%20TABLE%20accounts%3B--", ""), okDoc, 400},
        {"22 characters, not Base64", "PUT", accountTarget("syncdoc", dev, "cccccccccccccccccccc%27%22", ""), okDoc, 400},
        {"slash in the link id", "PUT", accountTarget("syncdoc", dev, acc, "a%2Fb"), okDoc, 400},
        {"broken escape", "PUT", accountTarget("syncdoc", dev, acc, "%zz"), okDoc, 400},
        {"conflict: unknown code", "PUT", accountTarget("conflict", dev, acc, ""), R"({"conflict":9,"choice":0,"doc":{}})", 400},
        {"conflict: unknown choice", "PUT", accountTarget("conflict", dev, acc, ""), R"({"conflict":1,"choice":7})", 400},
        {"conflict: choice as text", "PUT", accountTarget("conflict", dev, acc, ""), R"({"conflict":1,"choice":"0","doc":{}})", 400},
        {"conflict: cloud device id with a slash", "PUT", accountTarget("conflict", dev, acc, ""), R"({"conflict":1,"choice":1,"deviceid":"a/b"})", 400},
        {"conflict: another account's document", "PUT", accountTarget("conflict", dev, acc, ""),
         json{{"conflict", 1}, {"choice", 0}, {"doc", {{"_aid", other}}}}.dump(), 400},
        {"viewdoc: device id not a GUID", "PUT", "/api/clientdata/viewdoc?deviceid=..%2Fx", "{}", 400},
        {"delextdata: no account", "PUT", "/api/serverdata/delextdata", R"({"guid":"gggggggggggggggggggggg"})", 400},
        {"delextdata: grant id of the wrong type", "PUT", "/api/serverdata/delextdata?accountid=" + acc, R"({"guid":5})", 400},
        {"log: not an array", "POST", "/log", R"({"msg":"x"})", 400},
        {"log: a record that is a number", "POST", "/log", "[1]", 400},
        {"log: no device", "POST", "/log", R"([{"msg":"x","meta":{}}])", 400},
        {"log: device id not a GUID", "POST", "/log", R"([{"meta":{"@device_id":"../x"}}])", 400},
        {"log: two devices", "POST", "/log",
         json::array({{{"meta", {{"@device_id", dev}}}}, {{"meta", {{"@device_id", other}}}}}).dump(), 400},
        {"log: body too large", "POST", "/log", "[" + std::string(5 * 1024 * 1024, ' ') + "]", 413},
        {"asset: name with a path", "PUT", "/api/staticasset/config?name=..%2F..%2Fetc", "{}", 400},
        {"asset: no name", "PUT", "/api/staticasset/config", "{}", 400},
        {"wrong method", "GET", sync, "", 405},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the row's label
    // tells which one it was.
    for (const auto& c : cases) {
        auto r = engine::testing::httpRequest(srv.port(), c.method, c.target, c.body);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body.substr(0, 200);
        // The status alone is not enough: the 413 and 405 answers must carry a JSON object with an
        // error as well.
        EXPECT_TRUE(r.json().is_object() && r.json().contains("error")) << c.what << ": " << r.body.substr(0, 200);
    }
    // The snapshots are compared as whole text, so a change in anything the two commands print is
    // noticed, not just in the gold.
    EXPECT_EQ(srv.admin({"account", "show", acc}).output, before);
    EXPECT_EQ(srv.admin({"grant", "list", "--account", acc}).output, grantsBefore);
    EXPECT_EQ(srv.admin({"account", "show", other}).exitCode, 1) << "no account was created by a refused request";
    // The server must still answer after the deep, oversized and broken requests.
    EXPECT_EQ(srv.get("/health").status, 200);
}

} // namespace
