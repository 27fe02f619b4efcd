#pragma once
// Errors of the persistence framework. Every one carries a message that names the value, field or
// record at fault. Thrown to the caller (the framework never swallows them, except where a component
// callback of the engine must not throw: those log the message instead).
#include <stdexcept>
#include <string>

namespace TazuLabs::Serialization {

// The framework's own error type with a message text.
class SerializationException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A value kind the text encoding does not support (message "Type '<full name>' is not supported.").
class NotSupportedException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text that does not read as the expected kind (bool, integer, character, record, vector).
class FormatException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An integer text outside the range of its kind.
class OverflowException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A component the framework needs is not in the scene.
class MissingComponentException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace TazuLabs::Serialization
