// Exceptions raised by the component platform. Every platform error derives from Exception,
// which is a std::exception carrying a readable message.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace cp {

class Exception : public std::exception {
 public:
  explicit Exception(std::string Message) : FMessage(Message), FProblem(std::move(Message)) {}
  const char* what() const noexcept override { return FMessage.c_str(); }
  // The whole message: "Line L, column C: " and the problem once a place in a text is known.
  const std::string& Message() const noexcept { return FMessage; }
  // The message without the place in a text.
  const std::string& Problem() const noexcept { return FProblem; }
  // The place in a text that the error is about, counted from 1 (columns count bytes); 0 when
  // the error names none.
  int32_t Line() const noexcept { return FLine; }
  int32_t Column() const noexcept { return FColumn; }

  // Whoever learns where the error arose adds it to the object that was raised and rethrows
  // that same object, so that the error keeps its class. Placed tells that it has been done.
  void SetProblem(std::string Problem) {
    FProblem = std::move(Problem);
    Compose();
  }
  void SetTextPlace(int32_t Line, int32_t Column) {
    FLine = Line;
    FColumn = Column;
    Compose();
  }
  bool Placed() const noexcept { return FPlaced; }
  void SetPlaced() noexcept { FPlaced = true; }

 private:
  void Compose() {
    FMessage = FLine > 0 ? "Line " + std::to_string(FLine) + ", column " + std::to_string(FColumn) +
                               ": " + FProblem
                         : FProblem;
  }
  std::string FMessage;
  std::string FProblem;
  int32_t FLine = 0;
  int32_t FColumn = 0;
  bool FPlaced = false;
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
