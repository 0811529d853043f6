/*
 * Runs the tesra-server binary as a child process, once as a long-lived server and, for admin
 * commands, as short runs whose output is collected. start() spawns the server, learns its port
 * from a file and polls until it is ready; stop() and kill() signal it and collect its exit
 * status. The process id is above 0 just while a child is waiting to be reaped, and the other
 * methods decide by it. Port, database and log file outlast a single run, so a restarted server
 * continues where the last one ended.
 */
#include "tests/support/TestServer.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

#include "tests/support/TestDatabase.h"
#include "tests/support/Wait.h"

#ifndef TESRA_SERVER_BIN
#error "CMake passes the path of tesra-server as TESRA_SERVER_BIN"
#endif

namespace engine::testing {

namespace {

// The pointers lead into the strings of `args`, which must stay alive and unchanged until execv;
// the closing null marks the end of the list.
std::vector<char*> argvOf(std::vector<std::string>& args) {
    std::vector<char*> out;
    for (auto& a : args) out.push_back(a.data());
    out.push_back(nullptr);
    return out;
}

// fork + exec with stdout and stderr on `outFd`; stdin from /dev/null.
pid_t spawn(std::vector<std::string> args, int outFd) {
    // Built before the fork, so that the child makes nothing but plain system calls until it
    // execs. Allocating there could hang if another thread held the heap's lock at the fork.
    auto argv = argvOf(args);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::system_error(errno, std::generic_category(), "fork");
    if (pid == 0) {
        const int devNull = ::open("/dev/null", O_RDONLY);
        if (devNull >= 0) ::dup2(devNull, 0);
        ::dup2(outFd, 1);
        ::dup2(outFd, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// An exit with code 3 gives 3 and a death by SIGKILL gives -9. 127 can also mean that the binary
// could not be executed, see spawn().
int exitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    return -1;
}

// A missing file reads as empty text, which start() relies on while the port file does not exist
// yet.
std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

// _dir is declared before _db, so the folder exists by the time the database is made in it.
TestServer::TestServer() : _db(freshTestDatabase(_dir.path())) {}

TestServer::TestServer(std::string db) : _db(std::move(db)) {}

TestServer::~TestServer() {
    if (_pid > 0) kill();
}

std::string TestServer::binary() { return TESRA_SERVER_BIN; }

std::string TestServer::log() const { return readText(_dir / "server.log"); }

void TestServer::start(const std::vector<std::string>& extraArgs) {
    if (_pid > 0) throw std::logic_error("TestServer::start: already running");
    const auto portFile = _dir / "port";
    // The port file of an earlier run would otherwise be taken at once for the new server's.
    std::filesystem::remove(portFile);
    // _port is 0 before the first start, which lets the system pick a free port; later starts pass
    // the number read back then.
    std::vector<std::string> args{binary(), "--db", _db, "--listen",
                                  "127.0.0.1:" + std::to_string(_port), "--port-file", portFile.string(),
                                  "--threads", "4"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // Appending keeps the lines of earlier runs. The close-on-exec flag drops this descriptor in
    // the server, while the copies made by dup2 stay open as its stdout and stderr.
    const int logFd = ::open((_dir / "server.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (logFd < 0) throw std::system_error(errno, std::generic_category(), "open server.log");
    _pid = spawn(args, logFd);
    ::close(logFd);

    // Ends the wait at once when the server dies early, with its log in the message, rather than
    // after the full time limit. waitpid has reaped the child by then, so _pid is cleared to keep
    // the destructor from signalling a process id that may be in use again.
    auto exited = [this] {
        int status = 0;
        if (::waitpid(_pid, &status, WNOHANG) == _pid) {
            _pid = -1;
            throw std::runtime_error("tesra-server exited with " + std::to_string(exitCodeOf(status)) +
                                     " while starting:\n" + log());
        }
    };
    waitUntil("tesra-server to write its port file", [&] {
        exited();
        const std::string text = readText(portFile);
        // The newline marks a complete number: "345" read from a half-written "34567\n" would be a
        // wrong port.
        if (text.empty() || text.back() != '\n') return false;
        _port = static_cast<uint16_t>(std::stoul(text));
        return true;
    });
    // A server given a certificate speaks only TLS: its port file is the
    // sign that it listens, and the test makes its own TLS requests.
    if (std::find(extraArgs.begin(), extraArgs.end(), "--tls-cert") != extraArgs.end()) return;
    waitUntil("tesra-server to answer GET /health", [&] {
        exited();
        return get("/health").status == 200;
    });
}

// Blocks until the child has ended, retrying when a signal interrupts the wait. Clearing _pid
// allows the next start().
int TestServer::reap() {
    int status = 0;
    while (::waitpid(_pid, &status, 0) < 0)
        if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "waitpid");
    _pid = -1;
    return exitCodeOf(status);
}

// Returns -1 when no server is running.
int TestServer::stop() {
    if (_pid <= 0) return -1;
    ::kill(_pid, SIGTERM);
    return reap();
}

void TestServer::kill() {
    if (_pid <= 0) return;
    ::kill(_pid, SIGKILL);
    reap();
}

TestServer::AdminResult TestServer::admin(const std::vector<std::string>& args) const {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
    std::vector<std::string> full{binary(), "admin", "--db", _db};
    full.insert(full.end(), args.begin(), args.end());
    // The parent has to close its own write end after this, or the read loop below would never see
    // the end of the output.
    const pid_t pid = spawn(full, fds[1]);
    ::close(fds[1]);
    AdminResult result;
    char buf[4096];
    // Reads to the end before waiting for the exit: a child that filled the pipe would block, and
    // waiting first would then hang both.
    for (;;) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        result.output.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "waitpid");
    result.exitCode = exitCodeOf(status);
    return result;
}

} // namespace engine::testing
