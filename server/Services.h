#pragma once
// What the request handlers of every area share: the store and the change
// watcher. Built once at start-up by the server process (server/main.cpp) and
// handed to each area's registerXxxRoutes().

#include <filesystem>

namespace tesra::server {

namespace store {
class Store;
}
class ChangeWatcher;

struct Services {
    store::Store& store;
    ChangeWatcher& changes;
    // The operator console's built pages, scripts and styles (empty: the
    // console answers that it is not installed).
    std::filesystem::path consoleDir = {};
};

} // namespace tesra::server
