#include "engine/time/FrameServices.h"

#include <algorithm>
#include <vector>

namespace engine {

namespace {
struct Entry {
    int id;
    std::string name;
    FrameServices::Pump pump;
};
std::vector<Entry>& entries() {
    static std::vector<Entry> e;
    return e;
}
int g_nextId = 1;
} // namespace

int FrameServices::add(std::string name, Pump pump) {
    entries().push_back({g_nextId, std::move(name), std::move(pump)});
    return g_nextId++;
}

void FrameServices::remove(int id) {
    auto& e = entries();
    e.erase(std::remove_if(e.begin(), e.end(), [id](const Entry& x) { return x.id == id; }), e.end());
}

void FrameServices::pumpAll() {
    // A pump may add or remove services: iterate over a copy of the ids. The
    // copy reuses one buffer, so a steady frame allocates nothing (a nested
    // pumpAll() from inside a pump gets its own).
    static std::vector<int> scratch;
    static int depth = 0;
    std::vector<int> nested;
    std::vector<int>& ids = depth == 0 ? scratch : nested;
    ids.clear();
    for (auto& x : entries()) ids.push_back(x.id);
    struct Depth {
        Depth() { ++depth; }
        ~Depth() { --depth; }
    } inPump;
    for (size_t i = 0; i < ids.size(); ++i) {
        const int id = ids[i];
        auto& e = entries();
        auto it = std::find_if(e.begin(), e.end(), [id](const Entry& x) { return x.id == id; });
        if (it != e.end()) {
            auto pump = it->pump;
            pump();
        }
    }
}

} // namespace engine
