#pragma once
// Pellix::UniqueString — an immutable text whose identity is the object, not
// the text: two tokens with the same text are different tokens. Used for
// fixed context tokens that are compared by identity (the account store's
// "CONTEXT_CREATE", "CONTEXT_LOAD", "CONTEXT_OVERWRITE").
//
// Tokens cannot be copied (a copy would be a different token); pass them by
// reference or pointer, e.g. as an Object holding a `const UniqueString*`.

#include <ostream>
#include <string>
#include <string_view>

namespace Pellix {

class UniqueString {
public:
    explicit UniqueString(std::string value) : _value(std::move(value)) {}
    UniqueString(const UniqueString&) = delete;
    UniqueString& operator=(const UniqueString&) = delete;

    const std::string& value() const noexcept { return _value; }
    const std::string& toString() const noexcept { return _value; }

    // Identity: the same object.
    friend bool operator==(const UniqueString& a, const UniqueString& b) noexcept { return &a == &b; }

    friend std::ostream& operator<<(std::ostream& os, const UniqueString& s) { return os << s._value; }

private:
    const std::string _value;
};

} // namespace Pellix
