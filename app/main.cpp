// Tesra's start-up hook: reads the flags, makes the engine and starts the game.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <thread>

#include <CLI/CLI.hpp>

#include "app/AppHost.h"
#include "app/AutoPlayer.h"
#include "app/GameApp.h"
#include "app/LoadingScreen.h"
#include "app/SceneSetup.h"
#include "app/Settings.h"
#include "app/TerminalLog.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/storage/DataDirLock.h"
#include "engine/storage/Storage.h"
#include "platform/sdk/CrashReporter.h"

namespace {

struct Flags {
    bool headless = false;
    long frames = -1;
    std::string screenshot;
    double at = -1;
    int width = 540, height = 960;
    int autoplay = 0;
};

// The longest game time a headless run may be asked to reach (a day).
constexpr double kMaxSeconds = 86400;

// A finite number of seconds from 0 to a day: "nan", "inf" and "1e300" would
// make a headless run wait for a moment that never comes.
CLI::Validator seconds() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            char* end = nullptr;
            const double v = std::strtod(text.c_str(), &end);
            if (text.empty() || *end != '\0' || !std::isfinite(v) || v < 0 || v > kMaxSeconds)
                return "expects a number of seconds from 0 to " + std::to_string(static_cast<int>(kMaxSeconds)) +
                       ", not " + text;
            return {};
        },
        "SECONDS");
}

// "WxH" with both sides from 100 to 8192 pixels.
CLI::Validator windowSize(Flags& f) {
    return CLI::Validator(
        [&f](std::string& text) -> std::string {
            int w = 0, h = 0;
            char tail = 0;
            if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 100 || h < 100 || w > 8192 ||
                h > 8192)
                return "expects WxH from 100x100 to 8192x8192, for example 540x960";
            f.width = w;
            f.height = h;
            return {};
        },
        "WxH");
}

Flags parse(int argc, char** argv) {
    Flags f;
    Tesra::Settings& settings = Tesra::Settings::current();
    std::string dataDir, size;
    CLI::App cli("Tesra, a word puzzle game.", "tesra");
    cli.add_flag("--headless", f.headless, "run without a window or sound device");
    cli.add_option("--frames", f.frames, "headless: run N frames and quit")->check(CLI::Range(0L, 1L << 40));
    cli.add_option("--screenshot", f.screenshot, "save a PNG of the screen (at the end, or at --at)");
    cli.add_option("--at", f.at, "when to take the screenshot (game time, seconds)")->check(seconds());
    cli.add_option("--data-dir", dataDir,
                   "keep the player's data in DIR (default $TESRA_DATA_DIR, else $XDG_DATA_HOME/tesra)");
    cli.add_option("--ads", settings.adsMode, "house ads: serve, fail (every ad fails to load) or never (none loads)");
    cli.add_option("--server", settings.serverUrl,
                   "the game server's base URL (default $TESRA_SERVER_URL, else http://127.0.0.1:8787)");
    bool offline = false;
    cli.add_flag("--offline", offline, "play without the game server: no request leaves this machine");
    cli.add_option("--size", size, "window size in pixels (default 540x960)")->check(windowSize(f));
    cli.add_option("--autoplay", f.autoplay,
                   "a built-in player solves N campaign levels through the wheel, then quits "
                   "(with --headless: as fast as it can)")
        ->check(CLI::Range(1, 1000000));
    cli.add_flag("--verbose", settings.verbose, "show the debug lines too");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << cli.help();
        std::exit(0);
    } catch (const CLI::ParseError& e) {
        std::cerr << "tesra: " << e.what() << "\n\n" << cli.help();
        std::exit(2);
    }
    settings.headless = f.headless;
    if (offline) {
        settings.serverUrl = Tesra::Settings::kOfflineServerUrl;
        settings.offline = true;
    }
    if (!dataDir.empty()) engine::Storage::setDataDir(dataDir);
    if (f.headless && f.frames < 0 && f.at < 0 && f.autoplay == 0) f.frames = 120;
    return f;
}

} // namespace

int main(int argc, char** argv) {
    Tesra::Settings::loadEnvironment();
    Flags flags = parse(argc, argv);
    // One game per data folder, for the whole run.
    engine::DataDirLock dataLock;
    try {
        if (!dataLock.acquire(engine::Storage::dataDir())) {
            std::cerr << "Tesra is already running\n";
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "tesra: " << e.what() << "\n";
        return 1;
    }
    // Diagnostics go to the data folder's log; the terminal stays quiet.
    Tesra::TerminalLog log(engine::Storage::dataDir(), Tesra::Settings::current().verbose);
    // OpenAL Soft's own logging, unless asked for (or set by the player).
    if (!Tesra::Settings::current().verbose) ::setenv("ALSOFT_LOGLEVEL", "0", 0);
    try {
        engine::EngineOptions options;
        options.headless = flags.headless;
        options.width = flags.width;
        options.height = flags.height;
        options.icon = "art/logo/icon_tesra.svg";
        engine::Engine engine(options);
        Tesra::AppHost host;
        engine.setApplication(&host);
        GameApp::Create();
        // A fatal signal or an uncaught exception from here on leaves a
        // report in the data folder for the next start.
        Tesra::Sdk::CrashReporter::Install(engine::Storage::dataDir(), GameApp::Instance()->CLIENT_VERSION());
        Tesra::BuildMainScene(engine.world());
        AutoPlayer* autoPlayer = nullptr;
        if (flags.autoplay > 0) {
            autoPlayer = &GameApp::Instance()->gameObject().addComponent<AutoPlayer>();
            autoPlayer->levels = flags.autoplay;
        }

        if (flags.headless) {
            const double dt = 1.0 / 60.0;
            long frame = 0;
            bool shot = false;
            // Headless game time is frames × dt, run as fast as the CPU allows,
            // while the packaged content is read and parsed on other threads in
            // wall time. Until it is in, frames run with no game time passing,
            // so --at and --frames name the same moment on any machine.
            engine::Ref<LoadingScreen> loading;
            if (auto* o = engine.world().find("/CanvasMgr/Loading")) loading = engine::Ref<LoadingScreen>(o->getComponent<LoadingScreen>());
            for (;; ++frame) {
                while (loading && loading->WaitingOnContent() && !engine.quitRequested()) {
                    engine.step(0);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                double t = static_cast<double>(frame) * dt;
                if (!flags.screenshot.empty() && !shot && flags.at >= 0 && t >= flags.at) {
                    engine.screenshot(flags.screenshot);
                    shot = true;
                }
                if (flags.frames >= 0 && frame >= flags.frames) break;
                if (flags.frames < 0 && shot) break;
                if (engine.quitRequested()) break;
                engine.step(dt);
            }
            if (!flags.screenshot.empty() && !shot) engine.screenshot(flags.screenshot);
            host.quit();
        } else {
            engine.run(host);
        }
        if (autoPlayer) {
            if (!autoPlayer->Problem().empty()) return 1;
            std::printf("autoplay: %d levels solved\n", autoPlayer->Solved());
        }
    } catch (const std::exception& e) {
        std::cerr << "tesra: " << e.what() << "\n";
        engine::AtomicFile::syncAll();
        return 1;
    }
    return 0;
}
