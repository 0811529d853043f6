/*
 * Hands a URL to a spawned child process and leaves a detached thread to collect it, so the caller
 * does not wait for the handler.
 */
#include "app/UrlOpener.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>
#include <vector>

extern char** environ;

namespace Tesra {

bool UrlOpener::Open(const std::string& url) {
    // "-" first would read as an option of xdg-open.
    if (url.empty() || url.front() == '-') return false;
    std::string program = "xdg-open";
    std::string argument = url;
    std::vector<char*> argv{program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0) return false;
    // Without a waitpid the ended child would stay a zombie; EINTR only means a signal cut the
    // wait short.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

} // namespace Tesra
