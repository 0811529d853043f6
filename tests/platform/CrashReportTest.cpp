// The crash reporter on the real game: the `tesra` binary, made to crash by
// the test hook, leaves a report with a symbolised stack; the next start
// sends it to a real tesra-server with the telemetry and tells the player;
// the start after that sends nothing and says nothing.

#include "tests/app/AppTestSupport.h"
#include "tests/platform/PlatformRecords.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/PellixCrashlytics.h"
#include "platform/sdk/CrashReporter.h"
#include "tests/support/TestServer.h"

using namespace apptest;
using Tesra::Sdk::CrashReporter;
using platformtest::storedChunks;

namespace {

std::vector<nlohmann::json> storedCrashReports(const fs::path& db) {
    return platformtest::storedRecords(db, Pellix::PellixCrashlytics::EVENT);
}

// Runs the real game on `data` with the crash hook set to `how`; how it ended.
int runCrashing(const fs::path& data, const std::string& server, const std::string& how) {
    // The crash happens in a child process, so the test survives it and can inspect how it ended.
    // The environment changes also stay in the child, and exec passes them on to the game.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv(CrashReporter::TEST_CRASH_ENV, how.c_str(), 1);
        ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        // Kept in a named string because execl needs the pointer to stay valid during the call.
        const std::string dataArg = data.string();
        ::execl(TESRA_BINARY, TESRA_BINARY, "--headless", "--frames", "600", "--data-dir", dataArg.c_str(), "--server",
                server.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // This is the raw wait status, to be read with the W... macros. If exec fails, the child exits
    // with 127, which is a normal exit, so the callers' WIFSIGNALED check catches it.
    return status;
}

bool showsCrashMessage(Game& g) {
    for (const auto& popup : platformtest::questionPopups(g))
        if (popup.body == Pellix::PellixCrashlytics::CRASH_MESSAGE) return true;
    return false;
}

} // namespace

TEST(CrashReport, EachFatalEndLeavesAReportWithASymbolisedStack) {
    struct Case {
        const char* how;
        int signal;      // what ends the process
        // The kind is not always the signal's name: an uncaught exception also ends in SIGABRT but
        // is reported as "terminate".
        const char* kind;
    };
    const Case cases[] = {{"segv", SIGSEGV, "SIGSEGV"}, {"abort", SIGABRT, "SIGABRT"}, {"throw", SIGABRT, "terminate"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const fs::path data = freshDir(std::string("crash-") + c.how);
        // With no server to send to, the report stays in the folder for the checks below.
        const int status = runCrashing(data, kNoServer, c.how);
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), c.signal);
        ASSERT_TRUE(fs::exists(data / CrashReporter::REPORT_FILE));
        // No temporary file may be left beside the finished report.
        EXPECT_FALSE(fs::exists(data / (std::string(CrashReporter::REPORT_FILE) + ".tmp")));

        const auto report = CrashReporter::Pending(data);
        ASSERT_TRUE(report);
        EXPECT_EQ(report->kind, c.kind);
        EXPECT_EQ(report->version, 53);
        EXPECT_EQ(report->buildId.size(), 40u) << report->buildId;
        // The expected id comes from the account file the crashed process itself left in the
        // folder.
        EXPECT_EQ(report->userId, nlohmann::json::parse(readAll(data / "Account")).at("_aid").get<std::string>());
        if (std::string(c.how) == "throw") {
            EXPECT_NE(report->reason.find("a test asked for an uncaught exception"), std::string::npos);
        }
        // The stack names the game's own functions, with their files.
        std::string stack;
        for (const std::string& f : report->stack) stack += f + "\n";
        // The two signal cases must show the function that crashed and its caller in the update
        // loop. For the exception, the terminate handler is the frame looked for.
        if (std::string(c.how) != "throw") {
            EXPECT_NE(stack.find("CrashReporter::CrashIfAsked() at "), std::string::npos) << stack;
            EXPECT_NE(stack.find("GameApp::OnUpdate"), std::string::npos) << stack;
        } else {
            EXPECT_NE(stack.find("onTerminate"), std::string::npos) << stack;
        }
        // And the last lines of the log, the hook's own warning last.
        ASSERT_FALSE(report->log.empty());
        EXPECT_NE(report->log.back().find("crashing as the test asks"), std::string::npos) << report->log.back();
    }
}

TEST(CrashReport, TheNextStartSendsTheReportOnceAndTellsThePlayerOnce) {
    ::setenv("no_proxy", "127.0.0.1", 1);
    engine::testing::TestServer server;
    server.start();
    const fs::path data = freshDir("crash-upload");
    ASSERT_TRUE(WIFSIGNALED(runCrashing(data, server.baseUrl(), "segv")));
    ASSERT_TRUE(fs::exists(data / CrashReporter::REPORT_FILE));

    // The crash ran in a separate process with its server given as an argument. The games below
    // run inside the test and take it from the shared settings, which are put back at the end.
    Tesra::Settings::current().serverUrl = server.baseUrl();
    {
        Game game(data, {}, Game::Tutorials::None);
        game.load();
        game.d().waitUntil("the crash message", [&] { return showsCrashMessage(game); });
        // By the time the player sees the message, the report file is gone from the folder, so a
        // later start has nothing left to find.
        EXPECT_FALSE(fs::exists(data / CrashReporter::REPORT_FILE));
        // Storage on the server happens some time after the message, so it is waited for
        // separately.
        game.d().waitUntil("the report on the server", [&] { return !storedCrashReports(server.dbFile()).empty(); });
        const auto stored = storedCrashReports(server.dbFile());
        ASSERT_EQ(stored.size(), 1u);
        const auto& meta = stored[0].at("meta");
        EXPECT_EQ(meta.at("Kind"), "SIGSEGV");
        EXPECT_EQ(meta.at("Version"), 53);
        // Turned into text so the function name can be searched without relying on the shape of
        // the stack value.
        std::string stack = meta.at("Stack").dump();
        EXPECT_NE(stack.find("CrashIfAsked"), std::string::npos) << stack;
    }
    {
        Game game(data, {}, Game::Tutorials::None);
        game.load();
        // Leaves time for a message to appear, since an immediate check would prove little.
        game.d().seconds(2);
        EXPECT_FALSE(showsCrashMessage(game));
        // To show that something was not sent, the test first waits until newer records have
        // arrived. Only then does a count of still one report mean that this start sent none.
        const size_t before = storedChunks(server.dbFile());
        game.app().LogStream().Flush();
        game.d().waitUntil("the second start's records", [&] { return storedChunks(server.dbFile()) > before; });
        EXPECT_EQ(storedCrashReports(server.dbFile()).size(), 1u);
    }
    // A default-constructed Settings supplies the original address, so later tests do not talk to
    // a server that is gone.
    Tesra::Settings::current().serverUrl = Tesra::Settings().serverUrl;
}
