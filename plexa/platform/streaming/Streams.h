// Byte streams: the reader and writer of form descriptions work on these. Reads take exactly the
// bytes asked for or raise EReadError and leave the position where it was, so a reader never
// works on part of a value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <plexa/platform/core/Errors.h>

namespace cp {

enum TSeekOrigin : uint8_t { soBeginning, soCurrent, soEnd };

class TStream {
 public:
  virtual ~TStream() = default;

  // Reads exactly Count bytes; raises EReadError when fewer remain.
  virtual void Read(void* Buffer, size_t Count) = 0;
  // Writes Count bytes at the position, growing the stream as needed.
  virtual void Write(const void* Buffer, size_t Count) = 0;
  virtual int64_t Position() const = 0;
  // Moves the position; raises EFilerError for a position before the beginning.
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin = soBeginning) = 0;
  virtual int64_t Size() const = 0;

  // The bytes after the position (0 when the position is past the end).
  int64_t Remaining() const;
};

// A stream over a byte vector that it owns.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> Bytes) : FBytes(std::move(Bytes)) {}
  explicit TMemoryStream(std::span<const uint8_t> Bytes) : FBytes(Bytes.begin(), Bytes.end()) {}

  void Read(void* Buffer, size_t Count) override;
  void Write(const void* Buffer, size_t Count) override;
  int64_t Position() const override { return FPosition; }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin = soBeginning) override;
  int64_t Size() const override { return static_cast<int64_t>(FBytes.size()); }

  const std::vector<uint8_t>& Bytes() const { return FBytes; }
  // Hands the bytes over and leaves the stream empty.
  std::vector<uint8_t> TakeBytes();

 private:
  std::vector<uint8_t> FBytes;
  int64_t FPosition = 0;
};

// A read-only stream over bytes that someone else keeps alive (an embedded description).
class TSpanStream : public TStream {
 public:
  explicit TSpanStream(std::span<const uint8_t> Bytes) : FBytes(Bytes) {}

  void Read(void* Buffer, size_t Count) override;
  // Raises EWriteError.
  void Write(const void* Buffer, size_t Count) override;
  int64_t Position() const override { return FPosition; }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin = soBeginning) override;
  int64_t Size() const override { return static_cast<int64_t>(FBytes.size()); }

 private:
  std::span<const uint8_t> FBytes;
  int64_t FPosition = 0;
};

}  // namespace cp
