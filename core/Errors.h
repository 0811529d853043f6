#pragma once
// The error types of the game's core. Every error carries its message; the
// kinds are distinct types so that a caller can tell them apart:
//
//   catch (const Pellix::OverflowError&)  — a number does not fit the target
//   catch (const Pellix::FormatError&)    — text that is not a number / bool /
//                                           valid Base64
//   catch (const Pellix::TypeError&)      — a value of the wrong kind (a
//                                           document asked for as an int, a
//                                           path through a scalar...)
//   catch (const Pellix::InvalidOperationError&) — an operation that is not
//                                           allowed in the object's state
//   catch (const Pellix::Error&)          — any of the above
//
// All derive from std::runtime_error, so `what()` is the message.

#include <stdexcept>
#include <string>

namespace Pellix {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A value is not of the kind the operation needs (an invalid cast).
class TypeError : public Error {
public:
    using Error::Error;
};

// Text that does not have the expected format (numbers, booleans, Base64).
class FormatError : public Error {
public:
    using Error::Error;
};

// A number outside the range of the requested type.
class OverflowError : public Error {
public:
    using Error::Error;
};

// The operation is not valid in the object's current state.
class InvalidOperationError : public Error {
public:
    using Error::Error;
};

// An argument that the operation refuses (for example a file name that is not
// a bare name).
class ArgumentError : public Error {
public:
    using Error::Error;
};

// An operation that is deliberately not supported.
class NotImplementedError : public Error {
public:
    NotImplementedError() : Error("The method or operation is not implemented.") {}
    using Error::Error;
};

} // namespace Pellix
