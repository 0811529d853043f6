#pragma once
// What the request handlers of every area share: the store and the change
// watcher. Built once at start-up by the server process (server/main.cpp) and
// handed to each area's registerXxxRoutes().

namespace tesra::server {

namespace store {
class Store;
}
class ChangeWatcher;

struct Services {
    store::Store& store;
    ChangeWatcher& changes;
};

} // namespace tesra::server
