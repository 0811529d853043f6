/*
 * Turns a crash into a report file and reads it back on a later start. Install prepares fixed
 * buffers, the signal handlers and the terminate handler; SetUserId and RecordLogLine keep the
 * buffers current while the program runs. On a crash, writeReport puts out the header, frames,
 * memory map and log. Later, Pending parses those parts in the same order, Symbolise turns the
 * addresses into names, and Discard deletes the file. The text format is shared by formatHeader,
 * writeReport and Pending, so a change to it has to be made in all three.
 */
#include "platform/sdk/CrashReporter.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "core/Log.h"

// Handed to addr2line when it is started, so it runs with this program's environment.
extern char** environ;

namespace Tesra::Sdk {

namespace {

// ---- the state the handler reads, prepared before any crash ----

constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr size_t kPathMax = 4096;
constexpr size_t kHeaderMax = 2048;
constexpr size_t kReasonMax = 512;

// Plain arrays filled ahead of time: a crash can strike inside the allocator, so the handler must
// not need it to find its paths and texts.
char g_path[kPathMax];
char g_tmpPath[kPathMax];
// Two headers: SetUserId formats the one not in use, then switches.
char g_header[2][kHeaderMax];
std::atomic<int> g_activeHeader{0};
char g_reason[kReasonMax];

// A ring: line number i lives in slot i % LOG_LINES, and g_nextLine counts the lines recorded so
// far, not the slots.
char g_lines[CrashReporter::LOG_LINES][CrashReporter::LOG_LINE_CHARS];
std::atomic<size_t> g_lineLen[CrashReporter::LOG_LINES];
std::atomic<unsigned> g_nextLine{0};
std::mutex g_lineMutex;

std::atomic<int> g_crashing{0};
bool g_installed = false;
int g_version = 0;
std::string g_userId;
std::string g_buildId;

// The handler's own stack, so that it can still run when an overflow has used up the normal one.
alignas(16) char g_altStack[64 * 1024];

const char* signalName(int sig) {
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGABRT: return "SIGABRT";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    default: return "SIGNAL";
    }
}

// ---- async-signal-safe writing ----

void put(int fd, const char* text, size_t n) {
    // write may take only part of the data or be interrupted by a signal, so the loop goes on with
    // the rest. On another error the remainder is dropped.
    while (n > 0) {
        const ssize_t w = ::write(fd, text, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        text += w;
        n -= static_cast<size_t>(w);
    }
}
void put(int fd, const char* text) { put(fd, text, std::strlen(text)); }

void putHex(int fd, std::uint64_t v) {
    char buf[2 + 16];
    buf[0] = '0';
    buf[1] = 'x';
    // Takes four bits at a time from the top: i = 0 shifts by 60 and i = 15 by 0, so 42 becomes
    // 0x000000000000002a.
    for (int i = 0; i < 16; ++i) buf[2 + i] = "0123456789abcdef"[(v >> (60 - 4 * i)) & 15];
    put(fd, buf, sizeof buf);
}

void putDecimal(int fd, std::int64_t v) {
    char buf[24];
    size_t i = sizeof buf;
    const bool negative = v < 0;
    // Plain -v would overflow for the lowest value, so one is added before the sign change and
    // given back as unsigned: for -5, -(-4) + 1 = 5.
    std::uint64_t u = negative ? static_cast<std::uint64_t>(-(v + 1)) + 1 : static_cast<std::uint64_t>(v);
    // The last digit comes out first, so the buffer is filled from its end. The longest value
    // takes 20 of the 24 characters, sign included.
    do {
        buf[--i] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (negative) buf[--i] = '-';
    put(fd, buf + i, sizeof buf - i);
}

// The report: header, frames, memory map, the log to the end of the file.
void writeReport(int sig, const char* reason) {
    // Written under a temporary name and renamed after fsync, so a process that dies while writing
    // leaves no half report under the name Pending reads. Mode 0600 limits access to the owner, as
    // the file holds the user ID and log lines.
    const int fd = ::open(g_tmpPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    put(fd, g_header[g_activeHeader.load()]);
    put(fd, "kind ");
    put(fd, sig == 0 ? CrashReporter::TERMINATE : signalName(sig));
    put(fd, "\nsignal ");
    putDecimal(fd, sig);
    put(fd, "\nreason ");
    if (reason) {
        // The format has one entry per line, so a line break in the reason would start a false
        // entry.
        for (const char* p = reason; *p; ++p) put(fd, *p == '\n' ? " " : p, 1);
    }
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    put(fd, "\ntime ");
    putDecimal(fd, static_cast<std::int64_t>(now.tv_sec));
    put(fd, "\nframes\n");
    void* frames[CrashReporter::MAX_FRAMES];
    const int n = ::backtrace(frames, CrashReporter::MAX_FRAMES);
    for (int i = 0; i < n; ++i) {
        putHex(fd, reinterpret_cast<std::uintptr_t>(frames[i]));
        put(fd, "\n");
    }
    // Load addresses can differ from run to run; the map lets Symbolise turn a frame into a module
    // and an offset later.
    put(fd, "maps\n");
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps >= 0) {
        char buf[4096];
        for (;;) {
            const ssize_t r = ::read(maps, buf, sizeof buf);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            put(fd, buf, static_cast<size_t>(r));
        }
        ::close(maps);
    }
    // Pending takes this line as the sign that everything before the log is there, so it must stay
    // after the map.
    put(fd, "log\n");
    const unsigned next = g_nextLine.load();
    const unsigned count = next < CrashReporter::LOG_LINES ? next : static_cast<unsigned>(CrashReporter::LOG_LINES);
    // Oldest line first. If LOG_LINES were 100 and next 105, i would run from 5 to 104: slots 5 to
    // 99, then 0 to 4.
    for (unsigned i = next - count; i != next; ++i) {
        const unsigned slot = i % CrashReporter::LOG_LINES;
        put(fd, g_lines[slot], g_lineLen[slot].load());
        put(fd, "\n");
    }
    ::fsync(fd);
    ::close(fd);
    ::rename(g_tmpPath, g_path);
}

// Puts the default action back and raises the signal again, so the process still ends by the
// signal that hit it and its parent sees the real cause. A signal carries no text, so the reason
// stays empty.
void onSignal(int sig, siginfo_t*, void*) {
    // Only the first crash writes (a terminate that aborts, a fault inside
    // the handler); the rest fall through to the default action.
    if (g_crashing.exchange(1) == 0) writeReport(sig, nullptr);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    // Delivered with the default action once the handler returns (a fault
    // also happens again at the same instruction).
    ::raise(sig);
}

void onTerminate() {
    // Taking the flag here keeps the SIGABRT from the abort() below from writing a second report
    // over this one.
    if (g_crashing.exchange(1) == 0) {
        const char* what = "no exception";
        std::string text;
        // terminate can also be called with no exception in flight; the pointer is then null and
        // the text stays "no exception". Rethrowing is what gives access to what().
        if (std::exception_ptr e = std::current_exception()) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                text = std::string("uncaught exception: ") + ex.what();
            } catch (...) {
                text = "uncaught exception of an unknown type";
            }
            what = text.c_str();
        }
        std::strncpy(g_reason, what, kReasonMax - 1);
        g_reason[kReasonMax - 1] = '\0';
        writeReport(0, g_reason);
    }
    std::abort();
}

// Called by dl_iterate_phdr, where a non-zero return ends the walk; both returns give 1, so no
// later object is looked at. The ID stays empty when no build-id note is found.
int findBuildId(dl_phdr_info* info, size_t, void* out) {
    // The first object is the program itself.
    auto& id = *static_cast<std::string*>(out);
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_NOTE) continue;
        const char* p = reinterpret_cast<const char*>(info->dlpi_addr + ph.p_vaddr);
        const char* end = p + ph.p_memsz;
        while (p + sizeof(ElfW(Nhdr)) <= end) {
            const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(p);
            const char* name = p + sizeof(ElfW(Nhdr));
            // Name and contents are each padded to a multiple of 4 bytes: 4 stays 4, while 5
            // becomes (5 + 3) & ~3 = 8.
            const char* desc = name + ((note->n_namesz + 3u) & ~3u);
            if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
                for (ElfW(Word) b = 0; b < note->n_descsz; ++b) {
                    const auto byte = static_cast<unsigned char>(desc[b]);
                    id += "0123456789abcdef"[byte >> 4];
                    id += "0123456789abcdef"[byte & 15];
                }
                return 1;
            }
            p = desc + ((note->n_descsz + 3u) & ~3u);
        }
    }
    return 1;
}

// Keeps `text` (without line breaks) in a fixed buffer.
void copyLine(char* to, size_t cap, std::string_view text) {
    size_t n = 0;
    for (char c : text) {
        if (n + 1 >= cap) break;
        to[n++] = (c == '\n' || c == '\r') ? ' ' : c;
    }
    to[n] = '\0';
}

void formatHeader() {
    // With header 0 active, header 1 is filled and then made active, so a crash in between still
    // finds the finished header 0.
    const int next = 1 - g_activeHeader.load();
    std::string h = "TESRA-CRASH 1\nbuild-id " + g_buildId + "\nversion " + std::to_string(g_version) + "\nuser ";
    for (char c : g_userId) h += (c == '\n' || c == '\r') ? ' ' : c;
    h += "\n";
    std::strncpy(g_header[next], h.c_str(), kHeaderMax - 1);
    g_header[next][kHeaderMax - 1] = '\0';
    g_activeHeader.store(next);
}

void setPath(char* to, const std::filesystem::path& p) {
    const std::string s = p.string();
    // A shortened path would name another file, so Install fails instead.
    if (s.size() >= kPathMax) throw std::length_error("CrashReporter: the data folder's path is too long");
    std::memcpy(to, s.c_str(), s.size() + 1);
}

// ---- reading a report (next start, ordinary code) ----

struct Mapping {
    std::uint64_t start = 0, end = 0, offset = 0;
    std::string path;
};

// Reads lines such as "5000-6000 r-xp 2000 08:01 77 /lib/x.so". Anonymous memory and entries such
// as [heap] have no file to look up and are skipped. The path is read to the end of the line,
// since it may hold spaces.
std::vector<Mapping> parseMaps(const std::string& maps) {
    std::vector<Mapping> out;
    std::istringstream in(maps);
    for (std::string line; std::getline(in, line);) {
        std::istringstream ls(line);
        std::string range, perms, offset, dev, inode, path;
        if (!(ls >> range >> perms >> offset >> dev >> inode)) continue;
        std::getline(ls >> std::ws, path);
        const size_t dash = range.find('-');
        if (dash == std::string::npos || path.empty() || path[0] != '/') continue;
        try {
            out.push_back({std::stoull(range.substr(0, dash), nullptr, 16), std::stoull(range.substr(dash + 1), nullptr, 16),
                           std::stoull(offset, nullptr, 16), path});
        } catch (const std::exception&) {
        }
    }
    return out;
}

std::string hexText(std::uint64_t v) {
    std::ostringstream s;
    s << "0x" << std::hex << v;
    return s.str();
}

// addr2line's two lines (function, file:line) per address; empty when it
// cannot run.
std::vector<std::string> addr2line(const std::string& module, const std::vector<std::uint64_t>& offsets) {
    std::vector<std::string> args = {"addr2line", "-C", "-f", "-e", module};
    for (std::uint64_t o : offsets) args.push_back(hexText(o));
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change from here until the spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    // O_CLOEXEC closes both pipe ends in the child; the copy that dup2 puts on its standard output
    // stays open.
    if (::pipe2(out, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, "addr2line", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The parent's write end had to be closed first, or the read loop would never see the end of
    // the output.
    std::string text;
    if (rc == 0) {
        char buf[4096];
        for (;;) {
            const ssize_t r = ::read(out[0], buf, sizeof buf);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            text.append(buf, static_cast<size_t>(r));
        }
        // Waits for the child to end, or it would stay behind as a zombie.
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    ::close(out[0]);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Symbolise indexes the result in pairs, two lines per address, so any other count is treated
    // as a failure.
    if (lines.size() != 2 * offsets.size()) return {};
    return lines;
}

} // namespace

void CrashReporter::Install(const std::filesystem::path& dataDir, int clientVersion) {
    setPath(g_path, dataDir / REPORT_FILE);
    setPath(g_tmpPath, dataDir / (std::string(REPORT_FILE) + ".tmp"));
    g_version = clientVersion;
    if (g_buildId.empty()) ::dl_iterate_phdr(findBuildId, &g_buildId);
    formatHeader();
    // A further call renews the paths, version and header, but sets the handlers only once.
    if (g_installed) return;
    g_installed = true;
    // backtrace() loads its unwinder on first use: do that now, not in a
    // handler.
    void* warm[2];
    (void)::backtrace(warm, 2);
    stack_t alt{};
    alt.ss_sp = g_altStack;
    alt.ss_size = sizeof g_altStack;
    ::sigaltstack(&alt, nullptr);
    for (int sig : kSignals) {
        struct sigaction sa {};
        sa.sa_sigaction = onSignal;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        ::sigemptyset(&sa.sa_mask);
        ::sigaction(sig, &sa, nullptr);
    }
    std::set_terminate(onTerminate);
}

bool CrashReporter::Installed() { return g_installed; }

void CrashReporter::SetUserId(std::string_view userId) {
    // Kept even before Install, whose own formatHeader call then includes it.
    g_userId = std::string(userId);
    if (g_installed) formatHeader();
}

void CrashReporter::RecordLogLine(std::string_view line) {
    // Guards writers against each other. The handler does not take it, since the crashed thread
    // might be holding it.
    std::lock_guard lock(g_lineMutex);
    const unsigned slot = g_nextLine.load() % LOG_LINES;
    copyLine(g_lines[slot], LOG_LINE_CHARS, line);
    g_lineLen[slot].store(std::strlen(g_lines[slot]));
    // Moved on last, so a new line is not counted before its text and length are in place.
    g_nextLine.fetch_add(1);
}

const std::string& CrashReporter::BuildId() {
    if (g_buildId.empty()) ::dl_iterate_phdr(findBuildId, &g_buildId);
    return g_buildId;
}

std::vector<std::string> CrashReporter::Symbolise(const std::vector<std::uint64_t>& frames, const std::string& mapsText) {
    const std::vector<Mapping> maps = parseMaps(mapsText);
    // Each frame's module and its address there; the call site of a return
    // address is the byte before it.
    struct Where {
        const Mapping* map = nullptr;
        std::uint64_t offset = 0;
    };
    std::vector<Where> where(frames.size());
    // Grouped so that addr2line runs once per module; the stored indices lead each answer back to
    // its frame.
    std::map<std::string, std::vector<size_t>> byModule;
    for (size_t i = 0; i < frames.size(); ++i) {
        // A return address of 0x5235 gives 0x5234; in a mapping that starts at 0x5000 with offset
        // 0x2000, the result is 0x5234 - 0x5000 + 0x2000 = 0x2234.
        const std::uint64_t pc = i == 0 ? frames[i] : frames[i] - 1;
        for (const Mapping& m : maps) {
            if (pc < m.start || pc >= m.end) continue;
            where[i] = {&m, pc - m.start + m.offset};
            byModule[m.path].push_back(i);
            break;
        }
    }
    std::vector<std::string> out(frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
        out[i] = where[i].map ? where[i].map->path + "+" + hexText(where[i].offset) : hexText(frames[i]);
    for (const auto& [module, indices] : byModule) {
        std::vector<std::uint64_t> offsets;
        for (size_t i : indices) offsets.push_back(where[i].offset);
        const std::vector<std::string> lines = addr2line(module, offsets);
        // These frames keep their module+offset text, so the stack can still be read where
        // addr2line cannot run.
        if (lines.empty()) continue;
        for (size_t k = 0; k < indices.size(); ++k) {
            const std::string& function = lines[2 * k];
            const std::string& place = lines[2 * k + 1];
            if (function == "??") continue;
            std::string text = function;
            if (place.rfind("??", 0) != 0) text += " at " + place;
            out[indices[k]] = text + " (" + out[indices[k]] + ")";
        }
    }
    return out;
}

bool CrashReporter::HasPending(const std::filesystem::path& dataDir) {
    std::error_code ec;
    return std::filesystem::exists(dataDir / REPORT_FILE, ec);
}

// Gives nothing when the file is absent, has another first line or ends before the log part.
// Reading does not remove the file, so HasPending stays true until Discard.
std::optional<CrashReporter::Report> CrashReporter::Pending(const std::filesystem::path& dataDir) {
    std::ifstream in(dataDir / REPORT_FILE, std::ios::binary);
    if (!in) return std::nullopt;
    Report r;
    std::vector<std::uint64_t> frames;
    std::string maps;
    enum { Header, Frames, Maps, LogLines } part = Header;
    std::string line;
    if (!std::getline(in, line) || line != "TESRA-CRASH 1") {
        Pellix::Log::Warning("CrashReporter: " + (dataDir / REPORT_FILE).string() + " is not a crash report");
        return std::nullopt;
    }
    bool complete = false;
    while (std::getline(in, line)) {
        if (part == Header) {
            // Splits at the first space only, so a reason or user ID keeps its own spaces.
            const size_t sp = line.find(' ');
            const std::string key = line.substr(0, sp), value = sp == std::string::npos ? "" : line.substr(sp + 1);
            // A number that cannot be read leaves its field unchanged, and the rest of the report
            // is still used.
            try {
                if (key == "build-id") r.buildId = value;
                else if (key == "version") r.version = std::stoi(value);
                else if (key == "user") r.userId = value;
                else if (key == "kind") r.kind = value;
                else if (key == "signal") r.signal = std::stoi(value);
                else if (key == "reason") r.reason = value;
                else if (key == "time") r.time = std::stoll(value);
                else if (key == "frames") part = Frames;
            } catch (const std::exception&) {
            }
        } else if (part == Frames) {
            if (line == "maps") {
                part = Maps;
                continue;
            }
            try {
                frames.push_back(std::stoull(line, nullptr, 16));
            } catch (const std::exception&) {
            }
        } else if (part == Maps) {
            if (line == "log") {
                part = LogLines;
                complete = true;
                continue;
            }
            maps += line + "\n";
        } else {
            r.log.push_back(line);
        }
    }
    if (!complete || r.kind.empty()) {
        Pellix::Log::Warning("CrashReporter: " + (dataDir / REPORT_FILE).string() + " is cut short");
        return std::nullopt;
    }
    // The program's own frames are symbolised only against the same build.
    if (!r.buildId.empty() && r.buildId != BuildId()) Pellix::Log::Debug("CrashReporter: the report comes from another build");
    r.stack = Symbolise(frames, maps);
    return r;
}

void CrashReporter::Discard(const std::filesystem::path& dataDir) {
    std::error_code ec;
    std::filesystem::remove(dataDir / REPORT_FILE, ec);
    // Left behind when the process died before writeReport reached its rename.
    std::filesystem::remove(dataDir / (std::string(REPORT_FILE) + ".tmp"), ec);
}

Pellix::Document CrashReporter::Report::ToDocument() const {
    Pellix::Document d;
    d.set("Kind", kind);
    d.set("Signal", signal);
    d.set("Reason", reason);
    d.set("BuildID", buildId);
    d.set("Version", version);
    d.set("UserID", userId);
    d.set("CrashTime", static_cast<long long>(time));
    d.set("Stack", Pellix::Value(Pellix::JsonNode(stack)));
    d.set("Log", Pellix::Value(Pellix::JsonNode(log)));
    return d;
}

// Once Install has run, "segv" and "abort" test the path through onSignal and "throw" the one
// through onTerminate. Other values are logged and do nothing more.
void CrashReporter::CrashIfAsked() {
    const char* how = std::getenv(TEST_CRASH_ENV);
    if (!how) return;
    const std::string_view h(how);
    Pellix::Log::Warning(std::string("CrashReporter: crashing as the test asks (") + how + ")");
    if (h == "segv") ::raise(SIGSEGV);
    else if (h == "abort") std::abort();
    // Thrown on a thread of its own, so nothing catches it.
    else if (h == "throw") std::thread([] { throw std::runtime_error("a test asked for an uncaught exception"); }).join();
}

} // namespace Tesra::Sdk
