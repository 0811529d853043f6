// The operator console over HTTP: nothing of it without a session, sign-in
// with the operator token, CSRF token and Origin on every change, and the
// API's events, player lookup and grants on a real server.

#include <gtest/gtest.h>

#include <regex>

#include "tests/server/ServerTestSupport.h"

namespace {

using engine::testing::HttpReply;
using engine::testing::httpRequest;
using nlohmann::json;

// Drives the operator console of a real server over HTTP as a browser would, covering sign-in,
// event changes, player lookup and grants. For a test the fixture starts a server and takes the
// operator token from the admin command. session() trades that token for a cookie, then uses the
// cookie to read the CSRF token out of the events page. Tests take their headers from browser(),
// add X-CSRF-Token themselves and alter single headers to see a request refused. Token, sign-in,
// page and change must follow in that order, because each step uses what the one before returned.
class Console : public ::testing::Test {
protected:
    void SetUp() override {
        srv.start();
        auto r = srv.admin({"token"});
        // A fatal failure in SetUp() keeps the test body from running, so no test goes on with an
        // empty token.
        ASSERT_EQ(r.exitCode, 0) << r.output;
        // The token is the first line of the output. Without a newline, find() gives npos and
        // substr() takes the whole output.
        token = r.output.substr(0, r.output.find('\n'));
    }

    std::string origin() const { return srv.baseUrl(); }
    // Origin and Host as a page served by this server would send them. The map is returned by
    // value, so a test can spoil one header without affecting another request. An empty cookie
    // leaves the Cookie header out instead of sending it blank.
    std::map<std::string, std::string> browser(const std::string& cookie = {}) const {
        std::map<std::string, std::string> h{{"Origin", origin()}, {"Host", "127.0.0.1:" + std::to_string(srv.port())}};
        if (!cookie.empty()) h["Cookie"] = cookie;
        return h;
    }
    // The token goes into the form body without percent-encoding, so a value holding "&", "+" or
    // "%" would not arrive as written.
    HttpReply signIn(const std::string& withToken, std::map<std::string, std::string> headers) const {
        headers["Content-Type"] = "application/x-www-form-urlencoded";
        return httpRequest(srv.port(), "POST", "/console/signin", "token=" + withToken, headers);
    }
    // Signs in; returns the session cookie and reads the page's CSRF token.
    std::string session(std::string& csrf) const {
        auto r = signIn(token, browser());
        // Not an ASSERT, because GoogleTest's fatal assertions need a function that returns void.
        // After a failure the function runs on and still returns a value.
        EXPECT_EQ(r.status, 303);
        const std::string setCookie = r.headers["set-cookie"];
        // Keeps the name=value part: "a=b; HttpOnly" becomes "a=b". The attributes are meant for
        // the browser and do not belong in a Cookie header.
        const std::string cookie = setCookie.substr(0, setCookie.find(';'));
        auto page = httpRequest(srv.port(), "GET", "/console/events", {}, browser(cookie));
        // The match holds iterators into page.body, so page has to stay alive until m[1] has been
        // copied.
        std::smatch m;
        EXPECT_TRUE(std::regex_search(page.body, m, std::regex("name=\"csrf\" content=\"([A-Za-z0-9_-]+)\""))) << page.body;
        // With no match m is empty and csrf becomes "", which a caller can test for.
        csrf = m.size() > 1 ? m[1].str() : "";
        return cookie;
    }
    // Adds nothing but the content type. Cookie, Origin and CSRF token are left to the caller, so
    // the same helper serves refused requests and the game's API, which is called without a
    // session.
    HttpReply post(const std::string& path, const json& body, std::map<std::string, std::string> headers) const {
        headers["Content-Type"] = "application/json";
        return httpRequest(srv.port(), "POST", path, body.dump(), headers);
    }

    engine::testing::TestServer srv;
    // Set once in SetUp(). It keeps the old value when a test has the admin command make a new
    // token.
    std::string token;
};

TEST_F(Console, NothingWithoutASessionAndSignInNeedsTheTokenFromThisOrigin) {
    struct Case {
        const char* method;
        const char* path;
        int status;
    };
    // Pages send the visitor to the sign-in form with 303, while the API, the script and sign-out
    // answer 401.
    for (const Case c : {Case{"GET", "/console/events", 303}, Case{"GET", "/console/telemetry", 303},
                         Case{"GET", "/console/api/events", 401}, Case{"GET", "/console/api/player?q=x", 401},
                         Case{"POST", "/console/api/events", 401}, Case{"POST", "/console/api/grant", 401},
                         Case{"GET", "/console/static/console.js", 401}, Case{"POST", "/console/signout", 401}}) {
        // The cookie is present but unknown, so the session lookup itself is tested. The POSTs
        // carry no CSRF token either, which alone would give 403, so their 401 shows that the
        // session is checked first.
        auto r = httpRequest(srv.port(), c.method, c.path, "{}", browser("tesra_console=madeup"));
        EXPECT_EQ(r.status, c.status) << c.method << " " << c.path;
        EXPECT_EQ(r.body.find("<html"), std::string::npos) << c.path;
        if (c.status == 303) {
            EXPECT_EQ(r.headers["location"], "/console/signin") << c.path;
        }
    }
    auto page = srv.get("/console/signin");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("name=\"token\""), std::string::npos);

    auto wrong = signIn("not-the-token", browser());
    // A wrong token gets 303 just as a right one does. The location and the missing cookie tell
    // the two apart.
    EXPECT_EQ(wrong.status, 303);
    EXPECT_EQ(wrong.headers["location"], "/console/signin?failed=1");
    EXPECT_EQ(wrong.headers.count("set-cookie"), 0u);
    auto elsewhere = browser();
    elsewhere["Origin"] = "http://evil.example";
    // The token is the right one here, so the foreign Origin alone causes the refusal.
    EXPECT_EQ(signIn(token, elsewhere).status, 403);
    EXPECT_EQ(signIn(token, {{"Host", "127.0.0.1"}}).status, 403);  // no Origin

    auto ok = signIn(token, browser());
    EXPECT_EQ(ok.status, 303);
    EXPECT_EQ(ok.headers["location"], "/console/events");
    const std::string cookie = ok.headers["set-cookie"];
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos) << cookie;
    EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos) << cookie;
    EXPECT_EQ(httpRequest(srv.port(), "GET", "/console/api/events", {}, browser(cookie.substr(0, cookie.find(';')))).status,
              200);

    // A new token replaces the old one, which no longer signs in.
    ASSERT_EQ(srv.admin({"token"}).exitCode, 0);
    EXPECT_EQ(signIn(token, browser()).headers["location"], "/console/signin?failed=1");
}

TEST_F(Console, ChangesNeedTheSessionsCsrfTokenAndOriginAndReachTheStore) {
    std::string csrf;
    const std::string cookie = session(csrf);
    ASSERT_FALSE(csrf.empty());
    const json event = {{"eid", "spring"},   {"start", "now"},     {"duration", "2h"},
                        {"looping", false},  {"bracket_size", 10}, {"prizes", {"0:gold=500", "1:random_tip=3"}}};

    // One header map is corrected step by step: CSRF token missing, then wrong, then right with a
    // foreign Origin, then right throughout. Each 403 thus has a single cause.
    auto h = browser(cookie);
    EXPECT_EQ(post("/console/api/events", event, h).status, 403);  // no CSRF token
    h["X-CSRF-Token"] = "wrong";
    EXPECT_EQ(post("/console/api/events", event, h).status, 403);
    h["X-CSRF-Token"] = csrf;
    h["Origin"] = "http://evil.example";
    EXPECT_EQ(post("/console/api/events", event, h).status, 403);
    h["Origin"] = origin();
    auto made = post("/console/api/events", event, h);
    ASSERT_EQ(made.status, 200) << made.body;
    // Prizes go in as "rank:fund=amount" and come back parsed: "0:gold=500" becomes {"0": {"gold":
    // 500}}.
    EXPECT_EQ(made.json()["client_data"]["prizes"], (json{{"0", {{"gold", 500}}}, {"1", {{"random_tip", 3}}}}));

    // The same store the admin command reads.
    EXPECT_NE(srv.admin({"events", "list"}).output.find("\"spring\""), std::string::npos);
    auto list = httpRequest(srv.port(), "GET", "/console/api/events", {}, h).json();
    ASSERT_EQ(list["events"].size(), 1u);
    EXPECT_EQ(list["events"][0]["state"], "running");
    EXPECT_TRUE(list["events"][0]["boards"].is_array());

    // Each body breaks one rule: a space in the id, a duration that is no time span, a prize
    // without rank and amount.
    for (const json& bad : {json{{"eid", "x y"}, {"duration", "2h"}}, json{{"eid", "x"}, {"duration", "soon"}},
                            json{{"eid", "x"}, {"duration", "2h"}, {"prizes", {"gold"}}}}) {
        auto r = post("/console/api/events", bad, h);
        EXPECT_EQ(r.status, 400) << bad.dump();
        EXPECT_TRUE(r.json().contains("error"));
    }

    EXPECT_EQ(post("/console/api/events/end", {{"eid", "spring"}}, h).status, 200);
    // An ended event stays in the list, with its state changed.
    EXPECT_EQ(httpRequest(srv.port(), "GET", "/console/api/events", {}, h).json()["events"][0]["state"], "ended");
    EXPECT_EQ(post("/console/api/events/end", {{"eid", "nosuch"}}, h).status, 404);

    // Signing out ends the session.
    EXPECT_EQ(post("/console/signout", json::object(), h).status, 200);
    // h still carries the old cookie, so the 401 means the server has dropped the session, not
    // that the cookie was missing.
    EXPECT_EQ(httpRequest(srv.port(), "GET", "/console/api/events", {}, h).status, 401);
}

TEST_F(Console, FindsAPlayerByAccountLinkOrTesraIdNameAndGrantsFunds) {
    using tesra::testing::accountTarget;
    const std::string device = "DDDDDDDDDDDDDDDDDDDDDD", account = "ddddddddddddddddddddd1";
    const json id = post("/api/tesraid/register", {{"name", "Wordsmith"}, {"password", "correct horse"}}, {}).json();
    const std::string link = id["linkid"];
    const std::map<std::string, std::string> signedIn{{"Authorization", "Bearer " + id["token"].get<std::string>()}};
    ASSERT_EQ(httpRequest(srv.port(), "PUT", accountTarget("resolve", device, account, link), "{}", signedIn).status, 200);
    // The key "funds.gold" is a path into the document: the lookup below finds 210 under funds,
    // then gold.
    ASSERT_EQ(httpRequest(srv.port(), "PUT", accountTarget("syncdoc", device, account, link),
                          json{{"doc", {{"funds.gold", 210}}}, {"op", "update"}}.dump(), signedIn)
                  .status,
              200);
    std::string csrf;
    auto h = browser(session(csrf));
    h["X-CSRF-Token"] = csrf;
    // The literal is wrapped in std::string because the elements of a braced list in a range-for
    // must share one type.
    for (const std::string& q : {account, link, std::string("Wordsmith")}) {
        auto r = httpRequest(srv.port(), "GET", "/console/api/player?q=" + q, {}, h);
        ASSERT_EQ(r.status, 200) << q << ": " << r.body;
        EXPECT_EQ(r.json()["accountid"], account);
        EXPECT_EQ(r.json()["current_copy"]["funds"]["gold"], 210);
        EXPECT_EQ(r.json()["devices"][0]["deviceid"], device);
    }
    EXPECT_EQ(httpRequest(srv.port(), "GET", "/console/api/player?q=nobody", {}, h).status, 404);

    auto granted = post("/console/api/grant", {{"account", account}, {"fund", "random_tip"}, {"amount", 3}, {"reason", "ticket 7"}}, h);
    ASSERT_EQ(granted.status, 200) << granted.body;
    const auto grants = httpRequest(srv.port(), "GET", "/console/api/player?q=" + account, {}, h).json()["grants"];
    // The grant's reply names its id, which is the key in the player's grants. g refers into the
    // copy held by grants, so that copy must outlive it.
    const json& g = grants[granted.json()["grant"].get<std::string>()];
    EXPECT_EQ(g["doc"], (json{{"funds", {{"random_tip", 3}}}}));
    EXPECT_EQ(g["meta"], (json{{"source", "operator"}, {"reason", "ticket 7"}}));

    // In turn: an unknown fund, a negative amount and an empty reason, with the other fields
    // valid.
    for (const json& bad : {json{{"account", account}, {"fund", "gems"}, {"amount", 3}, {"reason", "r"}},
                            json{{"account", account}, {"fund", "gold"}, {"amount", -5}, {"reason", "r"}},
                            json{{"account", account}, {"fund", "gold"}, {"amount", 5}, {"reason", ""}}})
        EXPECT_EQ(post("/console/api/grant", bad, h).status, 400) << bad.dump();
}

} // namespace
