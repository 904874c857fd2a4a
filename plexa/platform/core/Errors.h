// Exceptions raised by the component platform. Every platform error derives from Exception,
// which is a std::exception carrying a readable message.
#pragma once

#include <exception>
#include <string>

namespace cp {

class Exception : public std::exception {
 public:
  explicit Exception(std::string Message) : FMessage(std::move(Message)) {}
  const char* what() const noexcept override { return FMessage.c_str(); }
  const std::string& Message() const noexcept { return FMessage; }

 private:
  std::string FMessage;
};

// A list or string-list position outside 0 .. Count - 1.
class EListError : public Exception {
 public:
  using Exception::Exception;
};

// A value that cannot be converted or assigned (text to GUID, Assign between unrelated classes).
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A class name that no registry or form field knows.
class EClassNotFound : public Exception {
 public:
  using Exception::Exception;
};

// Invalid or duplicate component names, bad ownership operations.
class EComponentError : public Exception {
 public:
  using Exception::Exception;
};

// Form-description streaming.
class EFilerError : public Exception {
 public:
  using Exception::Exception;
};

class EReadError : public EFilerError {
 public:
  using EFilerError::EFilerError;
};

class EWriteError : public EFilerError {
 public:
  using EFilerError::EFilerError;
};

// A named resource (an embedded form description, an icon) that the program does not carry.
class EResNotFound : public Exception {
 public:
  using Exception::Exception;
};

// An operation that is not allowed in the object's current state.
class EInvalidOperation : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace cp
