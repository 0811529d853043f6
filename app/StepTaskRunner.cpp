/*
 * Starts tasks on the application object's runner and remembers their handles, so that stopAll
 * reaches only the tasks started through this list.
 */
#include "app/StepTaskRunner.h"

#include <stdexcept>

#include "app/DravoApp.h"
#include "engine/scene/GameObject.h"

namespace {
engine::TaskRunner& appRunner() {
    auto* app = Pellix::DravoApp::Instance();
    if (!app) throw std::logic_error("StepTaskRunner: there is no application object to run tasks on");
    return app->gameObject().tasks();
}
} // namespace

engine::TaskHandle StepTaskRunner::start(engine::Task task, std::string name) {
    engine::TaskHandle h = appRunner().start(std::move(task), std::move(name));
    _handles.push_back(h);
    return h;
}

void StepTaskRunner::stopAll() {
    // With no application object there is no runner to ask, but the handles are still forgotten.
    if (auto* app = Pellix::DravoApp::Instance()) {
        auto& runner = app->gameObject().tasks();
        for (const auto& h : _handles) runner.stop(h);
    }
    _handles.clear();
}
