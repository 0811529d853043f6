/*
 * Gathers the log, audio and scene warning lines into one file and passes a limited share to the
 * terminal. The constructor opens the file and installs three hooks that all lead to write; the
 * destructor removes them.
 */
#include "app/TerminalLog.h"

#include "platform/sdk/CrashReporter.h"

#include "core/Log.h"
#include "engine/audio/AudioLog.h"
#include "engine/scene/SceneWarnings.h"

#include <atomic>
#include <system_error>

namespace Tesra {

namespace {
std::atomic<TerminalLog*> g_current{nullptr};
} // namespace

TerminalLog::TerminalLog(const std::filesystem::path& dataDir, bool verbose, std::FILE* terminal)
    : _path(dataDir / FILE_NAME), _terminal(terminal), _verbose(verbose) {
    // Errors go into ec instead of being thrown, so a directory that cannot be made does not stop
    // the program.
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    // Keeps one earlier log: the last run's file takes the ".1" name, replacing the one before.
    if (std::filesystem::exists(_path, ec)) std::filesystem::rename(_path, dataDir / (std::string(FILE_NAME) + ".1"), ec);
    _file = std::fopen(_path.c_str(), "w");
    g_current = this;
    Pellix::Log::setHook([this](Pellix::Log::Level level, std::string_view m) {
        write(m, level == Pellix::Log::Level::Warning ? Kind::Warning : Kind::Debug);
    });
    engine::setAudioLogSink([this](engine::AudioLogLevel level, std::string_view m) {
        write("[audio] " + std::string(m), level == engine::AudioLogLevel::Notice ? Kind::Notice : Kind::Debug);
    });
    engine::setSceneWarningSink([this](std::string_view m) { write("[scene] " + std::string(m), Kind::Warning); });
}

TerminalLog::~TerminalLog() {
    // The hooks capture this object, so they go before the file is closed.
    engine::setSceneWarningSink({});
    engine::setAudioLogSink({});
    Pellix::Log::setHook({});
    g_current = nullptr;
    if (_file) std::fclose(_file);
}

bool TerminalLog::Installed() { return g_current.load() != nullptr; }

void TerminalLog::write(std::string_view line, Kind kind) {
    // The last lines go with a crash report.
    Tesra::Sdk::CrashReporter::RecordLogLine(line);
    std::lock_guard lock(_mutex);
    if (_file) {
        std::fwrite(line.data(), 1, line.size(), _file);
        std::fputc('\n', _file);
        // Flushed per line, so lines already written survive a crash.
        std::fflush(_file);
    }
    if (!_terminal) return;
    if (_verbose) {
        std::fprintf(_terminal, "%.*s\n", static_cast<int>(line.size()), line.data());
    } else if (kind == Kind::Notice && _shown < TERMINAL_LINES) {
        ++_shown;
        std::fprintf(_terminal, "%.*s\n", static_cast<int>(line.size()), line.data());
    } else if (kind == Kind::Warning && !_pointed) {
        _pointed = true;
        std::fprintf(_terminal, "tesra: warnings are written to %s (--verbose shows them here)\n", _path.c_str());
    }
}

} // namespace Tesra
