/*
 * Provides the in-memory streams: one owns a growing vector, the other views bytes held elsewhere
 * and refuses writes. Both keep their place in FPosition and share two helpers, ReadFrom for
 * checked reads and NewPosition for checked seeks. A seek may go past the end; a read there fails,
 * while a write fills the gap.
 */
#include <plexa/platform/streaming/Streams.h>

#include <cstring>
#include <limits>

#include <plexa/platform/core/Text.h>

namespace cp {

namespace {

int64_t NewPosition(int64_t Offset, TSeekOrigin Origin, int64_t Position, int64_t Size) {
  int64_t Base = Origin == soBeginning ? 0 : Origin == soCurrent ? Position : Size;
  // The second test rearranges the sum so that the check itself cannot overflow.
  if ((Offset < 0 && Base + Offset < 0) ||
      (Offset > 0 && Base > std::numeric_limits<int64_t>::max() - Offset))
    throw EFilerError("Stream position out of range");
  return Base + Offset;
}

void ReadFrom(std::span<const uint8_t> Bytes, int64_t& Position, void* Buffer, size_t Count) {
  int64_t Size = static_cast<int64_t>(Bytes.size());
  // Position > Size comes first, so the difference is not negative when it turns unsigned.
  if (Position > Size || static_cast<uint64_t>(Size - Position) < Count)
    throw EReadError("Stream read error: " + IntToStr(static_cast<int64_t>(Count)) +
                     " bytes wanted at position " + IntToStr(Position) + " of " + IntToStr(Size));
  if (Count) std::memcpy(Buffer, Bytes.data() + Position, Count);
  Position += static_cast<int64_t>(Count);
}

}  // namespace

int64_t TStream::Remaining() const {
  int64_t R = Size() - Position();
  return R > 0 ? R : 0;
}

void TMemoryStream::Read(void* Buffer, size_t Count) {
  ReadFrom(FBytes, FPosition, Buffer, Count);
}

void TMemoryStream::Write(const void* Buffer, size_t Count) {
  if (Count == 0) return;
  // With 4 bytes and position 6, writing 2 bytes resizes to 8 and leaves bytes 4 and 5 zero.
  auto End = static_cast<size_t>(FPosition) + Count;
  if (End > FBytes.size()) FBytes.resize(End);
  std::memcpy(FBytes.data() + FPosition, Buffer, Count);
  FPosition = static_cast<int64_t>(End);
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  return FPosition = NewPosition(Offset, Origin, FPosition, Size());
}

std::vector<uint8_t> TMemoryStream::TakeBytes() {
  std::vector<uint8_t> Taken;
  Taken.swap(FBytes);
  FPosition = 0;
  return Taken;
}

void TSpanStream::Read(void* Buffer, size_t Count) {
  ReadFrom(FBytes, FPosition, Buffer, Count);
}

void TSpanStream::Write(const void*, size_t) {
  throw EWriteError("The stream is read-only");
}

int64_t TSpanStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  return FPosition = NewPosition(Offset, Origin, FPosition, Size());
}

}  // namespace cp
