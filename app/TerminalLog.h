#pragma once
// Where the game's diagnostic lines go when it runs from a terminal. Every
// line (debug lines, warnings, the audio layer's and the scene's) is written
// to "tesra.log" in the data folder, the previous run's kept as
// "tesra.log.1". The terminal sees only what is meant for the player (the
// sound device's state, at most a few such lines) and, at the first
// warning, one line saying where it is; with --verbose it sees every line.
//
//   Tesra::TerminalLog log(engine::Storage::dataDir(), settings.verbose);
//   ... the game runs ...
//   (the destructor puts the default outputs back)

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace Tesra {

class TerminalLog {
public:
    static constexpr const char* FILE_NAME = "tesra.log";
    // Player notices shown on the terminal, at most.
    static constexpr int TERMINAL_LINES = 3;
    enum class Kind { Debug, Warning, Notice };

    TerminalLog(const std::filesystem::path& dataDir, bool verbose, std::FILE* terminal = stderr);
    ~TerminalLog();
    TerminalLog(const TerminalLog&) = delete;
    TerminalLog& operator=(const TerminalLog&) = delete;

    // Whether one is in force (debug lines are kept only then).
    static bool Installed();
    const std::filesystem::path& path() const { return _path; }

    // One line: into the file, and onto the terminal when the rules above let it.
    void write(std::string_view line, Kind kind);

private:
    std::filesystem::path _path;
    std::FILE* _file = nullptr;
    std::FILE* _terminal;
    bool _verbose;
    int _shown = 0;
    bool _pointed = false;
    std::mutex _mutex;
};

} // namespace Tesra
