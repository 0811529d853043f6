// tesra-server: the game server. `tesra-server --db FILE|postgresql://...`
// serves; `tesra-server admin --db ... ...` runs one operator command.

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>

#include "engine/storage/Storage.h"
#include "server/ChangeWatcher.h"
#include "server/Listener.h"
#include "server/Router.h"
#include "server/Routes.h"
#include "server/ServerLog.h"
#include "server/Services.h"
#include "server/admin/Admin.h"
#include "server/store/Store.h"

namespace {

using namespace tesra::server;

// "HOST:PORT" or "[V6]:PORT" into the config; an error text, or "".
std::string parseListen(const std::string& text, ListenConfig& config) {
    // Splits at the last colon because an IPv6 host has colons of its own: "[::1]:8787" gives
    // "[::1]" and "8787".
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon + 1 == text.size()) return "expects HOST:PORT, for example 127.0.0.1:8787";
    std::string host = text.substr(0, colon);
    // The size test keeps a lone "[" from matching as both brackets. "[]" becomes an empty host,
    // which the next check refuses.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const std::string portText = text.substr(colon + 1);
    // Digits only and at most five of them, so std::stol below can neither throw nor overflow;
    // 99999 still gets through to the range check.
    if (host.empty() || portText.find_first_not_of("0123456789") != std::string::npos || portText.size() > 5)
        return "expects HOST:PORT, for example 127.0.0.1:8787";
    const long port = std::stol(portText);
    // Without this the cast to uint16_t would wrap, turning 65536 into port 0.
    if (port > 65535) return "the port must be 0 to 65535";
    // The config is written only once every check has passed, so an error leaves it as it was.
    config.host = host;
    config.port = static_cast<uint16_t>(port);
    return {};
}

// The console's files: next to the binary in the build ("console/"), or
// where the install puts them ("../share/tesra/console").
std::filesystem::path defaultConsoleDir() {
    std::error_code ec;
    // The link names the running binary whatever the working directory is. The error_code overload
    // reports failure without throwing, and the result is then an empty path.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    // For /usr/bin/tesra-server this tries /usr/bin/console, then /usr/share/tesra/console. A
    // directory counts only if it holds signin.html.
    for (const auto& dir : {exe.parent_path() / "console", exe.parent_path().parent_path() / "share/tesra/console"})
        if (std::filesystem::is_regular_file(dir / "signin.html", ec)) return dir;
    return {};
}

int serve(const std::string& db, const ListenConfig& config, const std::string& portFile,
          const std::filesystem::path& consoleDir) {
    // The store is opened first because the watcher and the services are built on it, and it must
    // be closed last.
    auto store = store::openStore(db);
    ChangeWatcher watcher(store->changes());
    Services services{*store, watcher, consoleDir.empty() ? defaultConsoleDir() : consoleDir};
    Router router;
    registerRoutes(router, services);
    {
        // The inner scope destroys the listener before the watcher stops and the store closes.
        Listener listener(config, router);
        // Written after the listener exists, because with port 0 the real number is known only
        // from listener.port().
        if (!portFile.empty()) engine::AtomicFile::write(portFile, std::to_string(listener.port()) + "\n");
        log::info("listening on " + config.host + ":" + std::to_string(listener.port()) +
                  (config.tlsCert.empty() ? "" : " (TLS)") + ", database " + store::describeDatabase(db) + ", " +
                  std::to_string(config.threads) + " threads");
        listener.run(true);
    }
    watcher.stop();
    // From here the reference in `services` dangles, so nothing may route a request any more.
    store.reset();
    log::info("stopped; database closed");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    engine::AtomicFile::setBackgroundSync(false);
    CLI::App cli("Tesra's game server: accounts, telemetry, static assets and the realtime connection.",
                 "tesra-server");
    std::string dbFile, listen = "127.0.0.1:8787", portFile;
    ListenConfig config;
    // hardware_concurrency() may return 0 when it can't tell, which becomes 2 threads; 32 cores
    // become 8. --threads can still set up to 256.
    config.threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
    bool quiet = false;
    cli.add_option("--db", dbFile, "the database: an SQLite file (created when missing) or a PostgreSQL URL, "
                   "postgresql://USER@HOST:PORT/DBNAME (shared by several server processes)");
    cli.add_option("--listen", listen, "address to listen on, HOST:PORT (default 127.0.0.1:8787; port 0 picks one)");
    cli.add_option("--threads", config.threads, "worker threads")->check(CLI::Range(1, 256));
    cli.add_option("--tls-cert", config.tlsCert, "PEM certificate chain: serve HTTPS and WSS")->check(CLI::ExistingFile);
    cli.add_option("--tls-key", config.tlsKey, "PEM private key of --tls-cert")->check(CLI::ExistingFile);
    std::string consoleDir;
    cli.add_option("--console-dir", consoleDir, "the operator console's files (default: found next to the binary)")
        ->check(CLI::ExistingDirectory);
    cli.add_option("--port-file", portFile, "write the bound port to this file once listening");
    cli.add_flag("--quiet", quiet, "no info lines (one per request), only warnings");

    admin::AdminContext adminContext(std::cout, std::cerr);
    auto* adminCmd = cli.add_subcommand("admin", "run one operator command on the database (see admin --help)");
    admin::addAdminCommands(*adminCmd, adminContext);
    // Having no subcommand means serving, so none is required.
    cli.require_subcommand(0, 1);

    try {
        // CLI11 takes the arguments last first.
        std::vector<std::string> args = admin::keepDashedIds({argv + 1, argv + argc});
        std::reverse(args.begin(), args.end());
        cli.parse(args);
    } catch (const CLI::ParseError& e) {
        // --help also arrives as a ParseError; exit() prints the fitting text and returns the
        // code, 0 for help.
        return cli.exit(e);
    }
    // Has to come before the --db check below, which concerns serving only.
    if (adminCmd->parsed()) return admin::runAdmin(adminContext);

    if (dbFile.empty()) {
        std::cerr << "tesra-server: --db FILE or --db postgresql://... is required (see --help)\n";
        return 2;
    }
    if (const std::string error = parseListen(listen, config); !error.empty()) {
        std::cerr << "tesra-server: --listen " << error << "\n";
        return 2;
    }
    // True when exactly one of the two was given.
    if (config.tlsCert.empty() != config.tlsKey.empty()) {
        std::cerr << "tesra-server: --tls-cert and --tls-key go together\n";
        return 2;
    }
    log::setInfoEnabled(!quiet);
    // Failures while starting or serving end with 1, unlike the 2 for bad arguments above.
    try {
        return serve(dbFile, config, portFile, consoleDir);
    } catch (const std::exception& e) {
        log::warning(std::string("tesra-server: ") + e.what());
        return 1;
    }
}
