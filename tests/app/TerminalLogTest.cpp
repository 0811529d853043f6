// The game's diagnostics: every line into the data folder's log, the terminal
// only what is meant for the player, and the sound libraries' chatter routed
// into the log instead of onto the terminal.

#include "app/TerminalLog.h"
#include "core/Log.h"
#include "engine/audio/AudioLog.h"
#include "engine/scene/SceneWarnings.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Stands for one run of the game: a scratch data folder named after the process id, emptied on
// entry, and an anonymous temp file in place of the terminal. The destructor closes that file, so
// a TerminalLog given it must be gone first, which the tests ensure by building each log in an
// inner scope.
struct Session {
    fs::path dir = fs::temp_directory_path() / ("tesra-log-" + std::to_string(::getpid()));
    std::FILE* terminal = std::tmpfile();
    Session() {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Session() {
        std::fclose(terminal);
        fs::remove_all(dir);
    }
    // Reads from the start of the temp file whatever the current position is, and appends block by
    // block, so output longer than the 4096-byte buffer comes back whole.
    std::string shown() {
        std::fflush(terminal);
        std::rewind(terminal);
        std::string s;
        char buf[4096];
        while (size_t n = std::fread(buf, 1, sizeof buf, terminal)) s.append(buf, n);
        return s;
    }
    // A file that cannot be opened gives an empty string, so a missing log shows up as a count of
    // 0 and not as an error.
    std::string file(const char* name = Tesra::TerminalLog::FILE_NAME) {
        std::ifstream in(dir / name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A session's worth of lines of every kind.
    static void chatter() {
        // The lines add up to 50 + 1 + 1 + 5 + 1 = 58; changing a count here changes what the
        // tests below expect.
        for (int i = 0; i < 50; ++i) Pellix::Log::Warning("AccountManager.SetValue(x) BEFORE ACCOUNT IS RESOLVED");
        Pellix::Log::Debug("a debug line");
        engine::sceneWarning("a scene warning");
        for (int i = 0; i < 5; ++i) engine::audioLog("notice " + std::to_string(i));
        engine::audioLog("library chatter", engine::AudioLogLevel::Detail);
    }
};

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(TerminalLog, TheTerminalGetsAFewNoticesAndOnePointerTheFileEverything) {
    Session run;
    {
        Tesra::TerminalLog log(run.dir, false, run.terminal);
        EXPECT_TRUE(Tesra::TerminalLog::Installed());
        Session::chatter();
    }
    EXPECT_FALSE(Tesra::TerminalLog::Installed());
    const std::string shown = run.shown(), file = run.file();
    // The notices alone fill the quota and the one extra line is the pointer to tesra.log, so the
    // 50 warnings must not use up any of it.
    EXPECT_EQ(count(shown, "\n"), Tesra::TerminalLog::TERMINAL_LINES + 1) << shown;
    EXPECT_EQ(count(shown, "[audio] notice"), Tesra::TerminalLog::TERMINAL_LINES) << shown;
    EXPECT_EQ(count(shown, "tesra.log"), 1) << shown;
    EXPECT_EQ(count(file, "BEFORE ACCOUNT IS RESOLVED"), 50);
    for (const char* line : {"a debug line", "[scene] a scene warning", "[audio] notice 4", "[audio] library chatter"})
        EXPECT_EQ(count(file, line), 1) << line;
}

TEST(TerminalLog, VerboseShowsEveryLineAndTheLastRunsFileIsKept) {
    Session run;
    { Tesra::TerminalLog first(run.dir, false, run.terminal); Pellix::Log::Warning("first run"); }
    std::rewind(run.terminal);
    {
        // Starting a second log on the same folder is what moves the first run's file to
        // tesra.log.1.
        Tesra::TerminalLog log(run.dir, true, run.terminal);
        Session::chatter();
    }
    EXPECT_EQ(count(run.shown(), "\n"), 50 + 1 + 1 + 5 + 1);
    EXPECT_EQ(count(run.file("tesra.log.1"), "first run"), 1);
    EXPECT_EQ(count(run.file(), "first run"), 0);
}

TEST(TerminalLog, AlsaErrorsGoToTheLogNotTheTerminal) {
    Session run;
    engine::routeAlsaErrors();
    {
        Tesra::TerminalLog log(run.dir, false, run.terminal);
        snd_pcm_t* pcm = nullptr;
        // ALSA reports failure as a negative value; no handle was opened, so there is none to
        // close.
        EXPECT_LT(snd_pcm_open(&pcm, "no_such_device_for_tesra", SND_PCM_STREAM_PLAYBACK, 0), 0);
    }
    EXPECT_EQ(run.shown(), "");
    EXPECT_NE(run.file().find("[audio] ALSA"), std::string::npos) << run.file();
}

} // namespace
