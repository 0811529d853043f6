#pragma once
// StepTaskRunner — a list of stepwise tasks started on the application
// object (resumed once per frame by the engine), so that the owner can stop
// all of them at once.
//
//   StepTaskRunner tasks;
//   tasks.start(board.OutlineRoutine());
//   tasks.stopAll();   // stops them in the order started, and forgets them

#include <string>
#include <vector>

#include "engine/tasks/Task.h"
#include "engine/tasks/TaskRunner.h"

class StepTaskRunner {
public:
    // Starts the task on the application object and keeps its handle.
    // Throws std::logic_error when there is no application object.
    engine::TaskHandle start(engine::Task task, std::string name = {});
    // Stops every task it started that still runs, in the order started, and
    // empties the list.
    void stopAll();
    size_t size() const { return _handles.size(); }

private:
    std::vector<engine::TaskHandle> _handles;
};
