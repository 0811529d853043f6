// The real `tesra` binary: flag values it refuses, and one game per data
// folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/storage/DataDirLock.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

namespace fs = std::filesystem;

namespace {

// The game runs against a loopback address where no game server answers.
[[maybe_unused]] const int kNoServer = ::setenv("TESRA_SERVER_URL", "http://127.0.0.1:1", 0);

struct Outcome {
    int status = -1;
    std::string err;
};

// Runs the game with `args`, capturing stderr. It is stopped after the shared
// wait limit: on a machine short of memory and cores even the start of the
// sanitized binary has taken over a minute.
Outcome tesra(const std::string& args, const fs::path& dir) {
    const fs::path err = dir / "stderr.txt";
    const std::string cmd = "timeout " + std::to_string(static_cast<int>(engine::testing::kWaitLimitSeconds)) + " " +
                            std::string(TESRA_BINARY) + " " + args + " >/dev/null 2>" + err.string();
    Outcome r;
    const int rc = std::system(cmd.c_str());
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    std::ifstream in(err);
    std::ostringstream s;
    s << in.rdbuf();
    r.err = s.str();
    return r;
}

} // namespace

TEST(CommandLine, BadFlagValuesEndWithAUsageMessage) {
    engine::testing::TempDir temp("cli-flags");
    const fs::path& dir = temp.path();
    const std::string base = "--headless --data-dir " + (dir / "data").string() + " ";
    const std::string shot = "--screenshot " + (dir / "x.png").string() + " ";
    const char* bad[] = {"--at nan", "--at inf", "--at 1e300", "--at -2", "--at 1s", "--frames -1", "--frames 1e3x",
                         "--size 10x10", "--size 540x", "--autoplay 0", "--autoplay many", "--frames", "--unknown"};
    for (const char* flags : bad) {
        SCOPED_TRACE(flags);
        const Outcome r = tesra(base + shot + flags, dir);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find("Usage: tesra"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(dir / "x.png")) << "no run started";
    const Outcome help = tesra("--help", dir);
    EXPECT_EQ(help.status, 0);
}

TEST(CommandLine, ASecondGameOnTheSameDataFolderSaysSoAndLeaves) {
    engine::testing::TempDir temp("cli-lock");
    const fs::path& dir = temp.path();
    const fs::path data = dir / "data";
    engine::testing::ForkedChild first([&](engine::testing::ForkedChild::Reporter&) {
        ::execl(TESRA_BINARY, TESRA_BINARY, "--headless", "--frames", "100000000", "--data-dir", data.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    });
    // The first game has the folder once it has written the account (it
    // takes the lock before anything else). Probing the lock itself here
    // could take it from the game while it starts.
    engine::testing::waitUntil(
        "the first game to write its account", [&] { return fs::exists(data / "Account"); }, [] { ::usleep(20000); });
    {
        engine::DataDirLock probe;
        EXPECT_FALSE(probe.acquire(data)) << "the running game holds the folder";
    }
    const Outcome second = tesra("--headless --frames 1 --data-dir " + data.string(), dir);
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("Tesra is already running"), std::string::npos) << second.err;
    EXPECT_TRUE(first.kill().killed());
    // The kernel let go of the lock with the process.
    const Outcome third = tesra("--headless --frames 1 --data-dir " + data.string(), dir);
    EXPECT_EQ(third.status, 0) << third.err;
}

TEST(CommandLine, TheTerminalStaysQuietAndTheLogFileKeepsEveryLine) {
    engine::testing::TempDir temp("cli-quiet");
    const fs::path& dir = temp.path();
    const fs::path data = dir / "data";
    // A short session that saves the board many times.
    const Outcome quiet = tesra("--headless --autoplay 3 --data-dir " + data.string(), dir);
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    int lines = 0;
    for (char c : quiet.err) lines += c == '\n';
    EXPECT_LE(lines, 3) << quiet.err;
    EXPECT_EQ(quiet.err.find("BEFORE ACCOUNT IS RESOLVED"), std::string::npos) << quiet.err;
    std::ifstream in(data / "tesra.log");
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_NE(log.str().find("DravoApp.OneTimeAppInit"), std::string::npos) << log.str();

    // --verbose shows the debug lines on the terminal; the last run's log is kept.
    const Outcome verbose = tesra("--headless --frames 30 --verbose --data-dir " + data.string(), dir);
    ASSERT_EQ(verbose.status, 0) << verbose.err;
    EXPECT_NE(verbose.err.find("DravoApp.OneTimeAppInit"), std::string::npos) << verbose.err;
    EXPECT_TRUE(fs::exists(data / "tesra.log.1"));
}
