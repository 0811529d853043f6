#pragma once
// A headless game for the UI tests: the engine on a manual clock, the
// application object with its account in a fresh data folder, a silent audio
// root whose starts can be read, and the popup layer (assets/layouts/popups.json).

#include "app/GameApp.h"
#include "app/SceneSetup.h"
#include "app/Settings.h"
#include "audio/content/Main.h"
#include "engine/audio/SilentAudioDevice.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/storage/Storage.h"
#include "engine/time/FrameServices.h"
#include "engine/time/Time.h"
#include "tests/support/Driver.h"
#include "tests/support/TempDir.h"
#include "ui/PopupManager.h"
#include "ui/ToastMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace uitest {

namespace fs = std::filesystem;


// Writes an int account value. (GCC 12 at -O1 with the sanitizers reports
// the Value's variant as maybe uninitialised here, wrongly.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
inline void setAccountValue(Pellix::AccountManager& account, const std::string& key, long long v) {
    account.SetValue(key, Pellix::Value(v), nullptr);
}
#pragma GCC diagnostic pop

// The audio root on a silent device, its clips made of silence at once.
struct SilentAudio {
    engine::SilentAudioDevice device;
    std::unique_ptr<Audio::Main> main;
    int service = 0;
    SilentAudio() {
        Audio::Services s;
        s.loadClip = [](const std::string& name) {
            auto r = std::make_shared<engine::ClipRequest>(name);
            r->complete(engine::AudioClip::silence(name, 0.2, 1000));
            return r;
        };
        s.accountInt = [](const std::string& key) -> std::optional<long long> {
            auto* app = GameApp::Instance();
            if (!app || !app->Account().IsLoaded() || app->Account().GetValue(key).isNull()) return std::nullopt;
            return app->Account().GetValue<long long>(key, 1);
        };
        s.setAccountInt = [](const std::string& key, long long v) {
            if (auto* app = GameApp::Instance()) setAccountValue(app->Account(), key, v);
        };
        main = std::make_unique<Audio::Main>(device, s);
        main->Initialize();
        service = engine::FrameServices::add("test audio", [this] {
            float dt = static_cast<float>(engine::Time::unscaledDeltaTime);
            main->Update(dt);
            device.update(dt);
        });
    }
    ~SilentAudio() { engine::FrameServices::remove(service); }
    // Clips started whose names begin with `prefix`.
    int started(const std::string& prefix) const {
        int n = 0;
        for (auto& r : device.started()) n += r.clip.rfind(prefix, 0) == 0;
        return n;
    }
};

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        Tesra::RegisterGameComponents();
        engine::Storage::setDataDir(dataDir);
        driver = std::make_unique<engine::testing::Driver>();
        startApp();
        audio = std::make_unique<SilentAudio>();
        world().loadLayout("popups");
        d().frame();
    }
    void TearDown() override {
        driver.reset();
        audio.reset();
    }

    void startApp() {
        // No test talks to a game server it did not start.
        if (Tesra::Settings::current().serverUrl == Tesra::Settings().serverUrl)
            Tesra::Settings::current().serverUrl = "http://127.0.0.1:1";
        GameApp::Create();
    }

    // The process ends and starts again on the same data folder.
    void restart() {
        driver.reset();
        audio.reset();
        driver = std::make_unique<engine::testing::Driver>();
        startApp();
        audio = std::make_unique<SilentAudio>();
        world().loadLayout("popups");
        d().frame();
    }

    engine::testing::Driver& d() { return *driver; }
    engine::World& world() { return driver->world(); }
    PopupManager& pm() {
        PopupManager* p = PopupManager::Find(world());
        if (!p) throw std::runtime_error("no PopupManager");
        return *p;
    }
    ToastMgr& toasts() { return *pm().GetToastMgr(); }
    Pellix::AccountManager& account() { return GameApp::Instance()->Account(); }

    // Children of the popup canvas, by name, in drawing order.
    std::vector<std::string> canvasChildren() {
        std::vector<std::string> out;
        auto& holder = world().require("PopupsCanvas");
        for (auto& c : holder.children())
            if (!c->destroyed()) out.push_back(c->name());
        return out;
    }

    // A data folder of its own for every test.
    engine::testing::TempDir temp{"ui"};
    fs::path dataDir = temp.path();
    std::unique_ptr<engine::testing::Driver> driver;
    std::unique_ptr<SilentAudio> audio;
};

} // namespace uitest
