#pragma once
// A list of callbacks with ids, as the widgets' notifications (a button's
// onClick, a slider's onValueChanged). Callbacks may add or remove callbacks
// while it is being invoked: removed ones are not called any more, added ones
// are called from the next invocation on.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Signal {
public:
    using Callback = std::function<void(Args...)>;

    // Returns an id for remove().
    int add(Callback cb) {
        _slots.push_back(std::make_unique<Slot>(Slot{++_nextId, std::move(cb)}));
        return _nextId;
    }
    void remove(int id) {
        for (auto& s : _slots)
            if (s->id == id) s->id = 0;
        if (_depth == 0) compact();
    }
    void clear() {
        for (auto& s : _slots) s->id = 0;
        if (_depth == 0) compact();
    }
    size_t size() const {
        size_t n = 0;
        for (auto& s : _slots) n += s->id != 0;
        return n;
    }
    bool empty() const { return size() == 0; }

    void invoke(Args... args) {
        ++_depth;
        size_t n = _slots.size();  // only those present when the call began
        for (size_t i = 0; i < n; ++i) {
            // Slots are heap nodes: adding slots moves the vector, not them,
            // and removed ones are only freed once no invocation runs.
            Slot* s = _slots[i].get();
            if (s->id != 0) s->cb(args...);
        }
        if (--_depth == 0) compact();
    }
    void operator()(Args... args) { invoke(args...); }

private:
    struct Slot {
        int id;
        Callback cb;
    };
    void compact() {
        std::erase_if(_slots, [](const std::unique_ptr<Slot>& s) { return s->id == 0; });
    }
    std::vector<std::unique_ptr<Slot>> _slots;
    int _nextId = 0;
    int _depth = 0;
};

} // namespace engine
