// Tesra ID sign-in on a real server: an ID is created and signed in to
// again, a session token opens the ID's account link and nothing else
// does, and bad input is refused without storing anything.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "server/Ids.h"
#include "server/store/SqliteStore.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestServer.h"

namespace {

using engine::testing::HttpReply;
using engine::testing::TestServer;
using nlohmann::json;
using tesra::server::newCompactGuid;

// Drives the Tesra ID endpoints over HTTP, each test on a server of its own, so names and sessions
// do not carry over from one test to the next. Registering or signing in gives a link id and a
// session token; the token then goes back as a bearer header to sign out or to open the account
// behind the link. Where a reply cannot show what was stored, a test reads the database itself or
// writes to it.
HttpReply post(const TestServer& srv, const std::string& target, const json& body, const std::string& token = {}) {
    std::map<std::string, std::string> headers;
    if (!token.empty()) headers["Authorization"] = "Bearer " + token;
    return engine::testing::httpRequest(srv.port(), "POST", target, body.dump(), headers);
}

// An empty token sends no Authorization header at all, which is a different case from a wrong
// token. Each call uses a new device id, so no call can lean on a device the server has met
// before.
HttpReply resolve(const TestServer& srv, const std::string& account, const std::string& link, const std::string& token) {
    std::map<std::string, std::string> headers;
    if (!token.empty()) headers["Authorization"] = "Bearer " + token;
    return engine::testing::httpRequest(srv.port(), "PUT",
                                        "/api/clientdata/resolve?deviceid=" + newCompactGuid() + "&accountid=" + account +
                                            "&linkid=" + link,
                                        "{}", headers);
}

// The database's bytes, its write-ahead log included (on PostgreSQL: every
// row of every table, as text).
std::string databaseBytes(const TestServer& srv) {
    if (engine::testing::testingOnPostgres()) return engine::testing::testDatabaseText(srv.db());
    std::string all;
    // In write-ahead mode SQLite keeps recent commits in the "-wal" file until a checkpoint, so
    // the main file alone could miss the row just written.
    for (const char* suffix : {"", "-wal"}) {
        // A file that does not exist adds nothing, so a missing log is no error.
        std::ifstream in(srv.dbFile().string() + suffix, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        all += s.str();
    }
    return all;
}

TEST(TesraId, RegisterThenSignInAgainGivesTheSameIdWithANewSession) {
    TestServer srv;
    srv.start();
    auto made = post(srv, "/api/tesraid/register", {{"name", "Wordsmith"}, {"password", "correct horse"}, {"picture", "avatar_6"}});
    ASSERT_EQ(made.status, 200) << made.body;
    const json id = made.json();
    EXPECT_EQ(id["name"], "Wordsmith");
    EXPECT_EQ(id["picture"], "avatar_6");
    EXPECT_TRUE(tesra::server::isCompactGuid(id["linkid"].get<std::string>()));

    // Names are matched without regard to case, and the reply gives the spelling used at
    // registration, not the one typed now.
    auto again = post(srv, "/api/tesraid/login", {{"name", "wordSMITH"}, {"password", "correct horse"}});
    ASSERT_EQ(again.status, 200) << again.body;
    EXPECT_EQ(again.json()["linkid"], id["linkid"]);
    EXPECT_EQ(again.json()["name"], "Wordsmith");
    // Each sign-in makes a new token, and the earlier one stays valid beside it, as the sign-outs
    // below show.
    EXPECT_NE(again.json()["token"], id["token"]);

    // A wrong password and an unknown name get the same status, so it does not tell which of the
    // two was wrong.
    EXPECT_EQ(post(srv, "/api/tesraid/login", {{"name", "Wordsmith"}, {"password", "wrong horse"}}).status, 401);
    EXPECT_EQ(post(srv, "/api/tesraid/login", {{"name", "Nobody"}, {"password", "correct horse"}}).status, 401);
    // A name that differs only in case counts as taken.
    EXPECT_EQ(post(srv, "/api/tesraid/register", {{"name", "WORDSMITH"}, {"password", "another one"}}).status, 409);

    // The password is kept only as an Argon2id hash.
    const std::string db = databaseBytes(srv);
    EXPECT_EQ(db.find("correct horse"), std::string::npos);
    // Finding the hash also shows that the bytes searched really hold the stored ID; without it,
    // the missing password would prove little.
    EXPECT_NE(db.find("$argon2id$"), std::string::npos);

    // Signing out ends that session only.
    const std::string token = id["token"];
    // The second call fails because the first ended that session. The third uses the token of the
    // later sign-in, which must still work.
    EXPECT_EQ(post(srv, "/api/tesraid/logout", json::object(), token).status, 200);
    EXPECT_EQ(post(srv, "/api/tesraid/logout", json::object(), token).status, 401);
    EXPECT_EQ(post(srv, "/api/tesraid/logout", json::object(), again.json()["token"]).status, 200);
}

TEST(TesraId, AnIdsLinkOpensItsAccountOnlyWithOneOfItsSessions) {
    TestServer srv;
    srv.start();
    const json a = post(srv, "/api/tesraid/register", {{"name", "Ana"}, {"password", "password-a"}}).json();
    // A second ID gives a token that is valid but belongs to someone else, so the check must tie
    // the session to the link and not merely find one.
    const json b = post(srv, "/api/tesraid/register", {{"name", "Bea"}, {"password", "password-b"}}).json();
    const std::string link = a["linkid"], account = newCompactGuid();
    // The account and link stay the same in these four calls and only the token changes. The
    // refusals come first, so none of them can profit from a link that is already open.
    EXPECT_EQ(resolve(srv, account, link, "").status, 401);
    EXPECT_EQ(resolve(srv, account, link, b["token"]).status, 401);
    EXPECT_EQ(resolve(srv, account, link, "made-up-token").status, 401);
    EXPECT_EQ(resolve(srv, account, link, a["token"]).status, 200);
    // A link id that is no Tesra ID's needs no session (another sign-in's).
    EXPECT_EQ(resolve(srv, newCompactGuid(), "other-link-1", "").status, 200);
}

// IDs whose pictures were stored under the first set's names ("avatar-1" to
// "avatar-6") keep their animal; a game that still sends such a name gets
// the current one stored.
TEST(TesraId, OlderPictureNamesReadAsTheAvatarOfTheSameAnimal) {
    TestServer srv;
    srv.start();
    // The old and new numbers do not match up: "avatar-5" is now "avatar_2", and "avatar-3" below
    // is "avatar_6". Swapping the dash for an underscore would give the wrong animal.
    const json fox = post(srv, "/api/tesraid/register", {{"name", "Foxy"}, {"password", "password-f"}, {"picture", "avatar-5"}}).json();
    EXPECT_EQ(fox["picture"], "avatar_2");
    // No picture is sent, so this ID gets the default, "avatar_0".
    const json frog = post(srv, "/api/tesraid/register", {{"name", "Froggy"}, {"password", "password-g"}}).json();
    EXPECT_EQ(frog["picture"], "avatar_0");
    // The server is stopped while the row is changed from here, and after the restart it has to
    // read the picture from the database.
    srv.stop();
    {
        // The block closes the write and the database before the server starts again.
        auto db = tesra::server::store::openDb(srv.db());
        tesra::server::store::Db::Write w(*db);
        // Registering with an old name stores the current one, so a row that still has an old name
        // can only be made by writing it directly.
        w.prepare("UPDATE tesra_ids SET picture = 'avatar-3' WHERE link_id = ?1").bind(1, frog["linkid"].get<std::string>()).run();
        w.commit();
    }
    srv.start();
    const json again = post(srv, "/api/tesraid/login", {{"name", "Froggy"}, {"password", "password-g"}}).json();
    EXPECT_EQ(again["picture"], "avatar_6");
    // Signing in and reading the profile are two ways to the same picture, and both have to
    // translate the old name.
    const auto shown = engine::testing::httpRequest(srv.port(), "GET", "/api/tesraid/profile?linkid=" + frog["linkid"].get<std::string>(), "");
    ASSERT_EQ(shown.status, 200) << shown.body;
    // The whole reply is compared, so a further field in this public answer would fail the test.
    EXPECT_EQ(shown.json(), (json{{"linkid", frog["linkid"]}, {"name", "Froggy"}, {"picture", "avatar_6"}}));
}

// Another player's profile is public (a leaderboard shows it); only a link
// id of the right form is looked up.
TEST(TesraId, AnotherPlayersProfileIsAnsweredByItsLinkId) {
    TestServer srv;
    srv.start();
    const json a = post(srv, "/api/tesraid/register", {{"name", "Ana"}, {"password", "password-a"}, {"picture", "avatar_8"}}).json();
    // The status tells the cases apart: 200 for a known ID, 404 for a link id of the right form
    // that nobody has, 400 for a wrong form or none.
    const struct {
        std::string linkid;
        int status;
    } cases[] = {{a["linkid"], 200}, {newCompactGuid(), 404}, {"../TesraID", 400}, {"", 400}};
    for (const auto& c : cases) {
        auto r = engine::testing::httpRequest(srv.port(), "GET", "/api/tesraid/profile?linkid=" + c.linkid, "");
        EXPECT_EQ(r.status, c.status) << c.linkid << ": " << r.body;
        if (c.status == 200) EXPECT_EQ(r.json(), (json{{"linkid", a["linkid"]}, {"name", "Ana"}, {"picture", "avatar_8"}}));
        else EXPECT_TRUE(r.json().contains("error")) << r.body;
    }
}

TEST(TesraId, BadInputIsRefusedWithAClearErrorAndStoresNothing) {
    TestServer srv;
    srv.start();
    // The body is ready text, so that one case can send something that is not JSON. The last field
    // is a part of the expected error message, and an empty one matches any message. The literal
    // "Ali\x01" "ce" is split because c and e are hex digits and would otherwise belong to the
    // escape.
    const struct {
        const char* what;
        std::string body;
        int status;
        const char* says;
    } cases[] = {
        {"a 10 MB password", json{{"name", "Alice"}, {"password", std::string(10 << 20, 'p')}}.dump(), 413, "large"},
        {"a control character in the name", json{{"name", "Ali\x01" "ce"}, {"password", "long enough"}}.dump(), 400, "control"},
        {"a newline in the name", json{{"name", "Ali\nce"}, {"password", "long enough"}}.dump(), 400, "control"},
        {"a name of 2,000 characters", json{{"name", std::string(2000, 'n')}, {"password", "long enough"}}.dump(), 400, "3 to 24"},
        {"a name of two characters", json{{"name", "Al"}, {"password", "long enough"}}.dump(), 400, "3 to 24"},
        {"a short password", json{{"name", "Alice"}, {"password", "short"}}.dump(), 400, "8 to 128"},
        {"a password of 200 characters", json{{"name", "Alice"}, {"password", std::string(200, 'p')}}.dump(), 400, "8 to 128"},
        {"a picture with a path", json{{"name", "Alice"}, {"password", "long enough"}, {"picture", "../x"}}.dump(), 400, "picture"},
        {"a picture of no avatar", json{{"name", "Alice"}, {"password", "long enough"}, {"picture", "avatar_10"}}.dump(), 400, "picture"},
        {"no password", json{{"name", "Alice"}}.dump(), 400, "password"},
        {"not JSON", "name=Alice", 400, ""},
    };
    for (const auto& c : cases) {
        // Sent without post(), which would turn the text into a JSON string.
        auto r = engine::testing::httpRequest(srv.port(), "POST", "/api/tesraid/register", c.body);
        // A refusal from the length may cut the upload off: no answer is a refusal too.
        if (c.status == 413 && r.status == 0) continue;
        // The reply is cut to 200 characters to keep a failure readable.
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body.substr(0, 200);
        // A reply without "error" reads as an empty string here, so it fails the cases that expect
        // certain words.
        EXPECT_NE(r.json().value("error", std::string()).find(c.says), std::string::npos) << c.what << ": " << r.body;
    }
    // None of them took the name.
    auto ok = post(srv, "/api/tesraid/register", {{"name", "Alice"}, {"password", "long enough"}});
    // Most of the refused bodies used this very name with a valid spelling. Had one of them been
    // stored, the answer would be 409, as for any name that is taken.
    EXPECT_EQ(ok.status, 200) << ok.body;
}

} // namespace
