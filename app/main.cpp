// Tesra's start-up hook: reads the flags, makes the engine and starts the game.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "app/AppHost.h"
#include "app/AutoPlayer.h"
#include "app/GameApp.h"
#include "app/SceneSetup.h"
#include "app/Settings.h"
#include "engine/scene/Engine.h"
#include "engine/storage/Storage.h"

namespace {

const char* kHelp =
    "Usage: tesra [options]\n"
    "\n"
    "  --help              show this text\n"
    "  --headless          run without a window or sound device\n"
    "  --frames N          headless: run N frames and quit\n"
    "  --screenshot FILE   save a PNG of the screen (at the end, or at --at)\n"
    "  --at SECONDS        when to take the screenshot (game time)\n"
    "  --data-dir DIR      keep the player's data in DIR (default $TESRA_DATA_DIR,\n"
    "                      else $XDG_DATA_HOME/tesra)\n"
    "  --server URL        the game server's base URL (default $TESRA_SERVER_URL,\n"
    "                      else http://127.0.0.1:8787)\n"
    "  --size WxH          window size in pixels (default 540x960)\n"
    "  --autoplay N        a built-in player solves N campaign levels through the\n"
    "                      wheel, then quits (with --headless: as fast as it can)\n";

struct Flags {
    bool headless = false;
    long frames = -1;
    std::string screenshot;
    double at = -1;
    int width = 540, height = 960;
    int autoplay = 0;
};

[[noreturn]] void usage(const std::string& problem) {
    std::cerr << "tesra: " << problem << "\n\n" << kHelp;
    std::exit(2);
}

Flags parse(int argc, char** argv) {
    Flags f;
    auto value = [&](int& i) -> std::string {
        if (i + 1 >= argc) usage(std::string(argv[i]) + " needs a value");
        return argv[++i];
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        try {
            if (a == "--help" || a == "-h") {
                std::cout << kHelp;
                std::exit(0);
            } else if (a == "--headless") {
                f.headless = true;
                Tesra::Settings::current().headless = true;
            } else if (a == "--frames") {
                f.frames = std::stol(value(i));
                if (f.frames < 0) usage("--frames must be 0 or more");
            } else if (a == "--screenshot") {
                f.screenshot = value(i);
            } else if (a == "--at") {
                f.at = std::stod(value(i));
            } else if (a == "--data-dir") {
                engine::Storage::setDataDir(value(i));
            } else if (a == "--server") {
                Tesra::Settings::current().serverUrl = value(i);
            } else if (a == "--autoplay") {
                f.autoplay = std::stoi(value(i));
                if (f.autoplay < 1) usage("--autoplay needs a number of levels, 1 or more");
            } else if (a == "--size") {
                std::string v = value(i);
                if (std::sscanf(v.c_str(), "%dx%d", &f.width, &f.height) != 2 || f.width < 100 || f.height < 100)
                    usage("--size expects WxH, for example 540x960");
            } else {
                usage("unknown option " + a);
            }
        } catch (const std::logic_error&) {
            usage("bad value for " + a);
        }
    }
    if (f.headless && f.frames < 0 && f.at < 0 && f.autoplay == 0) f.frames = 120;
    return f;
}

} // namespace

int main(int argc, char** argv) {
    Tesra::Settings::loadEnvironment();
    Flags flags = parse(argc, argv);
    try {
        engine::EngineOptions options;
        options.headless = flags.headless;
        options.width = flags.width;
        options.height = flags.height;
        engine::Engine engine(options);
        Tesra::AppHost host;
        engine.setApplication(&host);
        GameApp::Create();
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
            for (;; ++frame) {
                double t = frame * dt;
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
