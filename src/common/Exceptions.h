#pragma once
// The system's exception types. Each carries the system's own message text; the message loop hands
// every escaped exception to the error hook, which logs `what()`.
#include <stdexcept>
#include <string>

class TException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A reader cannot use what it was given: the stream could not deliver the bytes asked for, or the
// bytes are not a sound file of the reader's format. The message says what was wrong.
class TReadError : public TException {
public:
    using TException::TException;
};

// A text that should be a number is not one.
class TConvertError : public TException {
public:
    using TException::TException;
};
