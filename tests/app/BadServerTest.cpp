// The game against a game server that answers badly: a loopback server
// stages each answer to "resolve". The game logs what was wrong,
// keeps the player's account as it was, and plays on.

#include "tests/app/AppTestSupport.h"

#include <mutex>

#include "core/Log.h"
#include "tests/support/ScriptedHttpServer.h"

#include <gtest/gtest.h>

using namespace apptest;

namespace {

// Each case starts its own loopback server, which gives the same canned body with status 200 to
// every request, and then runs a whole game against it. While the game is up, the test compares
// the Account file with its bytes from before the start and looks at which account requests the
// server saw. The warnings are collected through a log hook and searched only after the game has
// ended and the earlier hook is back.
TEST(BadServer, ABadAnswerIsLoggedTheAccountIsKeptAndTheGamePlaysOn) {
    const struct {
        const char* what;
        std::string body;
        const char* logged;
    } cases[] = {
        {"not JSON", "<html><body>Bad gateway</body></html>", "is not a JSON object"},
        {"wrong types", R"({"result":"conflict","conflict":"three","deviceid":7})", "not an integer"},
        {"a conflict without a device id", R"({"result":"conflict","conflict":2})", "without the device"},
        {"a 20 MB answer", R"({"result":"OK","conflict":0,"pad":")" + std::string(20u << 20, 'x') + "\"}", "more than the"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string body = c.body;
        engine::testing::ScriptedHttpServer server(
            [body](int, const engine::testing::ScriptedHttpServer::Seen&) { return engine::testing::ScriptedHttpServer::Answer{200, 0, body}; });
        fs::path dir = freshDir("badserver");
        writeAccount(dir, 3, 3);
        // Taken before the game starts, so the later comparison covers the start-up and the bad
        // answer together.
        const std::string before = readAll(dir / "Account");
        std::mutex m;
        std::vector<std::string> warnings;
        Pellix::Log::Hook previous = Pellix::Log::setHook([&](Pellix::Log::Level level, std::string_view line) {
            std::lock_guard lk(m);
            if (level == Pellix::Log::Level::Warning) warnings.emplace_back(line);
        });
        Tesra::Settings::current().serverUrl = server.url("");
        {
            Game g(dir);
            g.waitFor("Title");
            EXPECT_EQ(readAll(dir / "Account"), before);
            EXPECT_EQ(g.app().Account().GetValue<int>("funds.gold", 0), 500);
            EXPECT_FALSE(g.app().Account().IsResolved());
            // Nothing followed the bad answer.
            std::vector<std::string> account;
            // The query is cut off before comparing, so "/api/clientdata/resolve?accountid=..."
            // counts as "/api/clientdata/resolve". Targets outside "/api/clientdata/" are ignored.
            for (const auto& r : server.requests())
                if (r.target.rfind("/api/clientdata/", 0) == 0) account.push_back(r.target.substr(0, r.target.find('?')));
            EXPECT_EQ(account, std::vector<std::string>{"/api/clientdata/resolve"});
        }
        // The settings outlive this case, so the default address is put back before the local
        // server goes away.
        Tesra::Settings::current().serverUrl = Tesra::Settings().serverUrl;
        Pellix::Log::setHook(std::move(previous));
        bool found = false;
        // One matching warning is enough; others may come before or after it.
        for (const std::string& w : warnings) found = found || w.find(c.logged) != std::string::npos;
        EXPECT_TRUE(found) << (warnings.empty() ? std::string("no warning") : warnings.front());
    }
}

} // namespace
