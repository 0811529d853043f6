#pragma once
// A child process for the tests that kill the game in the middle of its work:
// the child runs a function and reports its progress to the parent over a
// pipe; the parent reads the reports, kills the child with SIGKILL whenever
// it likes, and learns how it ended and what it reported last.
//
//   engine::testing::ForkedChild child([&](engine::testing::ForkedChild::Reporter& r) {
//       for (long i = 0;; ++i) { writeSomething(i); r.send(i); }
//   });
//   long first = *child.receive<long>();     // the first write is done
//   auto end = child.kill();                 // SIGKILL and reap
//   ASSERT_TRUE(end.killed());               // it did not die on its own first
//   long last = child.last<long>().value_or(first);  // what it reported last
//
// The child is a copy of the test process made by fork(): only the calling
// thread exists in it, so it must not wait on the parent's background
// threads (finish their work before forking). It ends with _exit(): 0 when
// the function returns, 3 when it throws. Reports are plain values
// (trivially copyable), each written whole. Header-only and POSIX only.

#include "tests/support/Wait.h"

#include <cerrno>
#include <csignal>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <system_error>
#include <type_traits>
#include <unistd.h>

namespace engine::testing {

class ForkedChild {
public:
    // The child's end of the pipe.
    class Reporter {
    public:
        template <class T>
        void send(const T& value) {
            static_assert(std::is_trivially_copyable_v<T>);
            if (::write(_fd, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) ::_exit(2);
        }

    private:
        friend class ForkedChild;
        explicit Reporter(int fd) : _fd(fd) {}
        int _fd;
    };

    // How the child ended.
    struct Ending {
        int exitCode = -1;  // when it exited on its own
        int signal = 0;     // when a signal ended it
        bool killed() const { return signal == SIGKILL; }
        bool exitedWith(int code) const { return signal == 0 && exitCode == code; }
    };

    template <class Body>
    explicit ForkedChild(Body body) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
        _pid = ::fork();
        if (_pid < 0) throw std::system_error(errno, std::generic_category(), "fork");
        if (_pid == 0) {
            ::close(fds[0]);
            Reporter reporter(fds[1]);
            try {
                body(reporter);
            } catch (...) {
                ::_exit(3);
            }
            ::_exit(0);
        }
        ::close(fds[1]);
        _fd = fds[0];
    }
    ~ForkedChild() {
        if (!_ending) kill();
        if (_fd >= 0) ::close(_fd);
    }
    ForkedChild(const ForkedChild&) = delete;
    ForkedChild& operator=(const ForkedChild&) = delete;

    pid_t pid() const { return _pid; }

    // The next report, waiting for it up to the tests' wait limit (throws
    // WaitTimedOut then); nullopt when the child has gone without sending it.
    template <class T>
    std::optional<T> receive(double limitSeconds = kWaitLimitSeconds) {
        static_assert(std::is_trivially_copyable_v<T>);
        T value;
        auto* out = reinterpret_cast<char*>(&value);
        size_t got = 0;
        while (got < sizeof value) {
            pollfd p{_fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(limitSeconds * 1000));
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0) throw WaitTimedOut("gave up waiting for a report from the child process");
            const ssize_t n = ::read(_fd, out + got, sizeof value - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return std::nullopt;
            got += static_cast<size_t>(n);
        }
        return value;
    }

    // After the child has ended: the last of the reports not received yet
    // (reading them all); nullopt when none was left.
    template <class T>
    std::optional<T> last() {
        std::optional<T> latest;
        while (auto v = receive<T>()) latest = v;
        return latest;
    }

    // SIGKILL (unless it has ended already) and reap.
    Ending kill() {
        if (!_ending) ::kill(_pid, SIGKILL);
        return wait();
    }

    // Waits for the child to end on its own.
    Ending wait() {
        if (_ending) return *_ending;
        int status = 0;
        while (::waitpid(_pid, &status, 0) < 0)
            if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "waitpid");
        Ending e;
        if (WIFEXITED(status)) e.exitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) e.signal = WTERMSIG(status);
        _ending = e;
        return e;
    }

private:
    pid_t _pid = -1;
    int _fd = -1;
    std::optional<Ending> _ending;
};

} // namespace engine::testing
