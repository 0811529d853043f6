#pragma once
// Pellix::EventBus<T> — the game's one publish/subscribe mechanism.
//
//   EventBus<std::string> updateEvent;
//   updateEvent.on(EventBus<std::string>::Cb(this, &Board::onUpdate));          // every firing
//   updateEvent.on(EventBus<std::string>::Cb(this, &Board::lateSetup), true, 1); // once, on the 2nd firing
//   updateEvent.off(EventBus<std::string>::Cb(this, &Board::onUpdate));          // a fresh callback finds it
//   updateEvent.fire(label);
//
// Subscribers are kept in subscription order (duplicates allowed). The list
// is immutable once built and replaced as a whole on every change with an
// atomic compare-and-swap, so concurrent on/off never lose an entry and a
// firing calls a snapshot of the list:
//   - a subscriber added during a firing is first called in the next firing;
//   - a subscriber removed during a firing is still called in that firing if
//     it was in the snapshot.
//
// on(cb, once, delay):
//   - once, delay 0: called in the next firing, removed at the end of it
//     (subscribed from inside a firing, it waits for the following firing);
//   - once, delay N >= 1: passed over in the next N firings, called in firing
//     N+1 and removed at its end;
//   - not once, delay N >= 1: passed over in N firings, then called in every
//     later one;
//   - not once, delay 0: called in every firing until off().
//   A delayed subscription is held through a wrapper that is not equal to
//   `cb`, so off(cb) cannot remove it. A negative delay counts as 0.
//
// off(cb) removes the last subscription equal to cb (Callback identity);
// nothing happens when there is none.
//
// fire(e) calls every subscriber of the snapshot with e, in order, then
// carries out the one-shot removals due in this firing. It catches nothing:
// a subscriber's exception propagates to the caller of fire and the later
// subscribers are not called in that firing. The one-shot removals of
// subscribers that were called (including the one that threw) are still
// carried out; the removals of subscribers the firing did not reach are kept
// for the end of the next firing, so no one-shot subscriber is lost or
// turned persistent by someone else's error.
//
// A subscriber may destroy the bus (or its owner) from inside a firing: the
// firing keeps the bus's state alive until it returns. The payload passed to
// fire must stay alive for the whole firing, so do not pass a member of an
// object a subscriber may destroy; copy it first.
//
// Threads: on and off may be called from any thread. fire, and one-shot
// subscriptions, belong to one thread (the main thread in this game).
//
// Cost: a firing with persistent subscribers allocates nothing; one-shot
// subscriptions allocate their removal entries.

#include <atomic>
#include <cstddef>
#include <exception>
#include <memory>
#include <vector>

#include "core/Callback.h"

namespace Pellix {

template <class T>
class EventBus {
public:
    using Cb = Callback<const T&>;

    EventBus() : _state(std::make_shared<State>()) {}
    EventBus(const EventBus&) = delete;
    EventBus& operator=(const EventBus&) = delete;

    void on(Cb cb, bool once = false, int delay = 0) { _state->on(std::move(cb), once, delay); }
    void off(const Cb& cb) { _state->off(cb); }

    void fire(const T& e) {
        std::shared_ptr<State> keep = _state;  // a subscriber may destroy this bus
        keep->fire(e);
    }

    // Number of subscriptions currently held (a delayed one counts once).
    std::size_t size() const {
        auto list = _state->event.load();
        return list ? list->size() : 0;
    }

private:
    using List = std::vector<Cb>;

    struct State {
        std::atomic<std::shared_ptr<const List>> event;  // null: no subscribers
        List remove;                                      // one-shot removals due at the end of the next firing

        void on(Cb cb, bool once, int delay) {
            Cb entry = delay >= 1 ? Delayed::make(std::move(cb), once, delay, this) : std::move(cb);
            std::shared_ptr<const List> cur = event.load();
            for (;;) {
                auto next = std::make_shared<List>();
                next->reserve((cur ? cur->size() : 0) + 1);
                if (cur) next->insert(next->end(), cur->begin(), cur->end());
                next->push_back(entry);
                if (event.compare_exchange_weak(cur, std::shared_ptr<const List>(std::move(next)))) break;
            }
            if (once && delay < 1) remove.push_back(std::move(entry));
        }

        void off(const Cb& cb) {
            std::shared_ptr<const List> cur = event.load();
            for (;;) {
                if (!cur) return;
                std::size_t i = cur->size();
                while (i > 0 && !((*cur)[i - 1] == cb)) --i;
                if (i == 0) return;
                std::shared_ptr<const List> next;
                if (cur->size() > 1) {
                    auto list = std::make_shared<List>();
                    list->reserve(cur->size() - 1);
                    list->insert(list->end(), cur->begin(), cur->begin() + static_cast<std::ptrdiff_t>(i - 1));
                    list->insert(list->end(), cur->begin() + static_cast<std::ptrdiff_t>(i), cur->end());
                    next = std::move(list);
                }
                if (event.compare_exchange_weak(cur, next)) return;
            }
        }

        void fire(const T& e) {
            List removals;
            removals.swap(remove);
            std::shared_ptr<const List> snapshot = event.load();
            std::size_t reached = 0;
            if (snapshot) {
                try {
                    for (const Cb& cb : *snapshot) {
                        ++reached;
                        cb(e);
                    }
                } catch (...) {
                    afterError(removals, *snapshot, reached);
                    throw;
                }
            }
            for (const Cb& cb : removals) off(cb);
        }

        // A subscriber threw after `reached` entries were called: remove the
        // one-shot subscribers that were called, keep the others' removals.
        void afterError(List& removals, const List& snapshot, std::size_t reached) {
            List keep;
            for (Cb& cb : removals) {
                bool called = false;
                for (std::size_t i = 0; i < reached && !called; ++i) called = snapshot[i] == cb;
                if (called) off(cb);
                else keep.push_back(std::move(cb));
            }
            keep.insert(keep.end(), remove.begin(), remove.end());
            remove.swap(keep);
        }
    };

    // The wrapper that holds a delayed subscription: passes over `countdown`
    // firings, then calls the subscriber's callback.
    struct Delayed : std::enable_shared_from_this<Delayed> {
        Cb cb;
        bool once;
        int countdown;
        State* bus;  // the state outlives every firing that calls this wrapper

        Delayed(Cb c, bool o, int d, State* b) : cb(std::move(c)), once(o), countdown(d), bus(b) {}

        static Cb make(Cb cb, bool once, int delay, State* bus) {
            auto w = std::make_shared<Delayed>(std::move(cb), once, delay, bus);
            Delayed* raw = w.get();
            return Cb(raw, &kTag, std::move(w));
        }

        void operator()(const T& e) {
            if (countdown > 0) {
                --countdown;
                if (once && countdown == 0) bus->remove.push_back(Cb(this, &kTag, this->shared_from_this()));
                return;
            }
            cb(e);
        }

        static constexpr char kTag = 0;
    };

    std::shared_ptr<State> _state;
};

} // namespace Pellix
