/*
 * Finds the download folder, exports the data directory there as a zip, and can move the data into
 * a time-stamped folder under SetAside. The export runs the external zip program and waits for it,
 * so the caller blocks until the archive is written or an exception is thrown. Earlier set-aside
 * data stays out of both operations.
 */
#include "ui/PlayerData.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <ctime>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace PlayerData {

namespace {

constexpr const char* kSetAside = "SetAside";

// Local time with the year first and fixed widths, so names sort by time.
std::string stamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// SetAside must be on this list, since a directory cannot be renamed into itself.
bool keptInPlace(const fs::path& name) {
    return name == "tesra.lock" || name == "tesra.log" || name == "tesra.log.1" || name == kSetAside;
}

// XDG_DOWNLOAD_DIR="$HOME/Downloads" from a user-dirs.dirs file.
std::optional<fs::path> fromUserDirs(const fs::path& file, const fs::path& home) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_DOWNLOAD_DIR=";
        if (line.rfind(key, 0) != 0) continue;
        std::string v = line.substr(key.size());
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        // The slash after $HOME is skipped as well, because joining home with a path that starts
        // with a slash would discard home. "$HOME/Downloads" leaves "Downloads".
        if (v.rfind("$HOME", 0) == 0) return home / v.substr(v.size() > 5 && v[5] == '/' ? 6 : 5);
        if (!v.empty() && v.front() == '/') return fs::path(v);
    }
    return std::nullopt;
}

} // namespace

fs::path DownloadsDir() {
    // The environment variable wins over the user-dirs file, and Downloads under home is the last
    // resort. Empty variables count as unset.
    if (const char* d = std::getenv("XDG_DOWNLOAD_DIR"); d && *d) return d;
    const char* h = std::getenv("HOME");
    const fs::path home = h && *h ? fs::path(h) : fs::temp_directory_path();
    const char* c = std::getenv("XDG_CONFIG_HOME");
    const fs::path config = c && *c ? fs::path(c) : home / ".config";
    if (auto p = fromUserDirs(config / "user-dirs.dirs", home)) return *p;
    return home / "Downloads";
}

fs::path ExportZip(const fs::path& dataDir, const fs::path& downloads) {
    fs::create_directories(downloads);
    // Made absolute because zip runs inside dataDir, where a relative path would point elsewhere.
    const fs::path out = fs::absolute(downloads / ("tesra-data-" + stamp() + ".zip"));
    std::vector<std::string> args = {"zip", "-q", "-r", out.string(), "."};
    args.insert(args.end(), {"-x", "tesra.lock", std::string(kSetAside) + "/*"});
    // These pointers reach into the strings of args, so args must not change until the process is
    // spawned.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Changes the directory for the child alone, so entries are stored relative to dataDir and the
    // game's own working directory stays as it is.
    posix_spawn_file_actions_addchdir_np(&actions, dataDir.c_str());
    pid_t pid = 0;
    const int err = posix_spawnp(&pid, "zip", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) throw std::runtime_error("the zip tool could not be started");
    int status = 0;
    // A signal can interrupt the wait, which is then repeated.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !fs::exists(out))
        throw std::runtime_error("the zip tool could not write " + out.string());
    return out;
}

fs::path SetAside(const fs::path& dataDir) {
    const fs::path to = dataDir / kSetAside / stamp();
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(dataDir)) {
        const fs::path name = e.path().filename();
        // Also keeps the loop from moving the destination's own parent folder.
        if (keptInPlace(name)) continue;
        fs::rename(e.path(), to / name);
    }
    return to;
}

} // namespace PlayerData
