#pragma once
// Pellix::Callback<Args...> — a callable with an identity.
//
// The game compares callbacks: an owner subscribes `this->onUpdate` to a bus
// and later unsubscribes with a callback made anew for the same member
// function on the same object, and that must find the first one. A
// std::function cannot do that, so every place that compares callbacks (event
// bus `off`, account watches, feed definitions...) uses this type.
//
// A callback is one of four kinds; equality (operator==) compares identities,
// never the callable's state:
//
//   Callback<int>(this, &Board::onGuess)
//       A member function on an object. Identity: (object, member function).
//       Two callbacks made separately for the same member function on the same
//       object are equal. No allocation. Spell the member function the same
//       way both times (&Base::f and &Derived::f are different operations).
//       Const member functions work with a const object pointer.
//
//   Callback<int>(&freeFunction)
//       A free (or static member) function. Identity: (no target, function).
//
//   Callback<int>(this, &kTag, [this](int v) { ... })
//       Any callable with an explicit identity (target, tag): `tag` is any
//       address that names the operation (a static variable, a member's
//       address). Equal to every callback with the same (target, tag),
//       whatever its callable. The callable is stored on the heap and shared
//       by copies.
//
//   Callback<int>([](int v) { ... })
//       Any callable with an identity of its own: equal only to itself and its
//       copies. Keep a copy to unsubscribe later.
//
// A default-constructed callback is empty (operator bool is false); calling it
// raises InvalidOperationError. Empty callbacks are equal to each other.
//
// The callable's return value, if any, is discarded. Copies are cheap (a
// shared pointer at most) and calling never allocates.

#include <atomic>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "core/Errors.h"

namespace Pellix {

namespace detail {
// Kinds of identity that are not tied to a function's own address.
inline constexpr char kTaggedCallback = 0;
inline constexpr char kUniqueCallback = 0;
inline std::atomic<std::uint64_t> g_nextCallbackId{1};
} // namespace detail

template <class... Args>
class Callback {
public:
    Callback() noexcept = default;

    // Member function `method` of `target` (a C, or an object derived from C).
    template <class O, class C, class M>
        requires std::is_function_v<M> && std::is_base_of_v<C, std::remove_const_t<O>> &&
                 std::is_invocable_v<M C::*, O*, Args...>
    Callback(O* target, M C::*method) noexcept {
        using Ptr = M C::*;
        static_assert(sizeof(Ptr) <= sizeof(_op), "member function pointer too large");
        C* obj = const_cast<C*>(static_cast<const C*>(target));
        _target = obj;
        _invoke = &invokeMember<C, Ptr>;
        _kind = reinterpret_cast<const void*>(&invokeMember<C, Ptr>);
        std::memcpy(_op, &method, sizeof(Ptr));
    }

    // Free function.
    template <class R, class... P>
        requires std::is_invocable_v<R (*)(P...), Args...>
    Callback(R (*fn)(P...)) noexcept {
        using Ptr = R (*)(P...);
        static_assert(sizeof(Ptr) <= sizeof(_op));
        _invoke = &invokeFree<Ptr>;
        _kind = reinterpret_cast<const void*>(&invokeFree<Ptr>);
        std::memcpy(_op, &fn, sizeof(Ptr));
    }

    // Any callable, identified by (target, tag).
    template <class F>
        requires std::is_invocable_v<std::decay_t<F>&, Args...>
    Callback(const void* target, const void* tag, F&& fn)
        : Callback(target, tag, std::make_shared<std::decay_t<F>>(std::forward<F>(fn))) {}

    // Same, with a callable that is already shared (copies of the callback and
    // the caller share it).
    template <class F>
        requires std::is_invocable_v<F&, Args...>
    Callback(const void* target, const void* tag, std::shared_ptr<F> fn) noexcept {
        _target = target;
        _kind = &detail::kTaggedCallback;
        std::memcpy(_op, &tag, sizeof(tag));
        _fn = std::move(fn);
        _invoke = &invokeOwned<F>;
    }

    // Any callable, with an identity of its own (equal only to its copies).
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, Callback>) &&
                (!std::is_pointer_v<std::decay_t<F>> || !std::is_function_v<std::remove_pointer_t<std::decay_t<F>>>) &&
                std::is_invocable_v<std::decay_t<F>&, Args...>
    Callback(F&& fn) {
        using Fn = std::decay_t<F>;
        std::uint64_t id = detail::g_nextCallbackId.fetch_add(1, std::memory_order_relaxed);
        _kind = &detail::kUniqueCallback;
        std::memcpy(_op, &id, sizeof(id));
        _fn = std::make_shared<Fn>(std::forward<F>(fn));
        _invoke = &invokeOwned<Fn>;
    }

    void operator()(Args... args) const {
        if (!_invoke) throw InvalidOperationError("Callback is empty");
        _invoke(*this, std::forward<Args>(args)...);
    }

    explicit operator bool() const noexcept { return _invoke != nullptr; }

    // Identity comparison (see the kinds above).
    friend bool operator==(const Callback& a, const Callback& b) noexcept {
        return a._target == b._target && a._kind == b._kind && std::memcmp(a._op, b._op, sizeof(a._op)) == 0;
    }

    // The object a member-function or tagged callback is bound to; null for
    // free functions and self-identified callables.
    const void* target() const noexcept { return _target; }

    // A hash consistent with operator== (for maps keyed by callbacks).
    std::size_t hash() const noexcept {
        std::size_t h = std::hash<const void*>{}(_target);
        auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
        mix(std::hash<const void*>{}(_kind));
        std::uint64_t w[2];
        std::memcpy(w, _op, sizeof(w));
        mix(std::hash<std::uint64_t>{}(w[0]));
        mix(std::hash<std::uint64_t>{}(w[1]));
        return h;
    }

private:
    using Invoker = void (*)(const Callback&, Args...);

    template <class C, class Ptr>
    static void invokeMember(const Callback& self, Args... args) {
        Ptr method;
        std::memcpy(&method, self._op, sizeof(Ptr));
        std::invoke(method, static_cast<C*>(const_cast<void*>(self._target)), std::forward<Args>(args)...);
    }

    template <class Ptr>
    static void invokeFree(const Callback& self, Args... args) {
        Ptr fn;
        std::memcpy(&fn, self._op, sizeof(Ptr));
        std::invoke(fn, std::forward<Args>(args)...);
    }

    template <class F>
    static void invokeOwned(const Callback& self, Args... args) {
        std::invoke(*static_cast<F*>(self._fn.get()), std::forward<Args>(args)...);
    }

    const void* _target = nullptr;  // bound object (member) or identity target (tagged)
    const void* _kind = nullptr;    // which operation family: an invoker's address or a tag kind
    alignas(std::uint64_t) unsigned char _op[16] = {};  // member/free function pointer, tag or unique id
    Invoker _invoke = nullptr;
    std::shared_ptr<void> _fn;      // owned callable (tagged and self-identified kinds)
};

} // namespace Pellix

template <class... Args>
struct std::hash<Pellix::Callback<Args...>> {
    std::size_t operator()(const Pellix::Callback<Args...>& cb) const noexcept { return cb.hash(); }
};
