// The exceptions the logic raises; each carries the message the user or the log sees.
#pragma once

#include <stdexcept>
#include <string>

namespace fw {

// Any failure inside the logic; caught at the boundary of each operation (download, scan pass, load, save).
class EError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text that should have been a number was not.
class EConvertError : public EError {
 public:
  using EError::EError;
};

// A file could not be read, created or written.
class EInOutError : public EError {
 public:
  using EError::EError;
};

// An internal consistency check failed.
class EAssertionFailure : public EError {
 public:
  EAssertionFailure() : EError("Assertion failure") {}
  explicit EAssertionFailure(const std::string& detail) : EError("Assertion failure" + detail) {}
};

// The name of an error's kind ("EConvertError", "EInOutError", ...), for the messages that quote it.
std::string ErrorKindName(const std::exception& e);

// Raises EAssertionFailure when the condition does not hold.
void Assert(bool condition);

}  // namespace fw
