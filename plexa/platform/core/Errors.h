/// @file
/// Exceptions raised by the component platform. Every platform error derives from Exception,
/// which is a std::exception carrying a readable message; the pin framework raises none of its
/// own and lets these pass to its caller.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace cp {

/// The base of every platform error: a std::exception with a readable message and, for errors
/// in a text description, the line and column they are about.
class Exception : public std::exception {
 public:
  /// An error saying Message, about no place in a text.
  explicit Exception(std::string Message) : FMessage(Message), FProblem(std::move(Message)) {}
  /// The whole message, as Message().
  const char* what() const noexcept override { return FMessage.c_str(); }
  /// The whole message: "Line L, column C: " and the problem once a place in a text is known.
  const std::string& Message() const noexcept { return FMessage; }
  /// The message without the place in a text.
  const std::string& Problem() const noexcept { return FProblem; }
  /// The line in a text that the error is about, counted from 1; 0 when the error names none.
  int32_t Line() const noexcept { return FLine; }
  /// The column in that line, counted from 1 in bytes; 0 when the error names no place.
  int32_t Column() const noexcept { return FColumn; }

  /// @name Adding the place
  /// Whoever learns where the error arose adds it to the object that was raised and rethrows
  /// that same object, so that the error keeps its class. Placed tells that it has been done.
  /// @{

  /// Replaces the problem (the message without its place).
  void SetProblem(std::string Problem) {
    FProblem = std::move(Problem);
    Compose();
  }
  /// Sets the place in a text, and the message to name it.
  void SetTextPlace(int32_t Line, int32_t Column) {
    FLine = Line;
    FColumn = Column;
    Compose();
  }
  /// Whether the place has been added (by SetPlaced).
  bool Placed() const noexcept { return FPlaced; }
  /// Notes that the place has been added, so that an outer handler does not add its own.
  void SetPlaced() noexcept { FPlaced = true; }
  /// @}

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

/// A list or string-list position outside 0 .. Count - 1.
class EListError : public Exception {
 public:
  using Exception::Exception;  ///< Takes the message, as Exception does.
};

/// A value that cannot be converted or assigned (text to GUID, Assign between unrelated classes).
class EConvertError : public Exception {
 public:
  using Exception::Exception;  ///< Takes the message, as Exception does.
};

/// A class name that no registry or form field knows.
class EClassNotFound : public Exception {
 public:
  using Exception::Exception;  ///< Takes the message, as Exception does.
};

/// Invalid or duplicate component names, bad ownership operations.
class EComponentError : public Exception {
 public:
  using Exception::Exception;  ///< Takes the message, as Exception does.
};

/// An error reading or writing a form description.
class EFilerError : public Exception {
 public:
  using Exception::Exception;  ///< Takes the message, as Exception does.
};

/// A description that cannot be read: a bad value, an unknown property, bytes that end early.
class EReadError : public EFilerError {
 public:
  using EFilerError::EFilerError;  ///< Takes the message, as Exception does.
};

/// A component tree that cannot be written so that it reads back the same.
class EWriteError : public EFilerError {
 public:
  using EFilerError::EFilerError;  ///< Takes the message, as Exception does.
};

/// A named resource (an embedded form description, an icon) that the program does not carry.
class EResNotFound : public Exception {
 public:
  using Exception::Exception;  ///< Takes the message, as Exception does.
};

/// An operation that is not allowed in the object's current state.
class EInvalidOperation : public Exception {
 public:
  using Exception::Exception;  ///< Takes the message, as Exception does.
};

}  // namespace cp
