#pragma once
// A weak reference to a scene object or a component: it reads as null once
// the object has been destroyed (at the end of the frame in which destroy was
// asked for), so code that caches a lookup can tell when to look again.

#include <memory>

namespace engine {

// Base of GameObject and Component: owns the token that Refs watch.
class Lifetime {
public:
    Lifetime() : _token(std::make_shared<char>(0)) {}
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;
    std::weak_ptr<const void> token() const { return _token; }

private:
    std::shared_ptr<char> _token;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : _ptr(p) {
        if (p) _token = static_cast<const Lifetime*>(p)->token();
    }
    T* get() const { return _token.expired() ? nullptr : _ptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { *this = Ref(); }

private:
    std::weak_ptr<const void> _token;
    T* _ptr = nullptr;
};

} // namespace engine
