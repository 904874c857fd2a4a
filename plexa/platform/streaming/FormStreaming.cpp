/*
 * Runs the reader and the writer over descriptions held in memory, and builds text errors that
 * already carry their place.
 */
#include <plexa/platform/streaming/FormStreaming.h>

#include <plexa/platform/core/Text.h>
#include <plexa/platform/streaming/Reader.h>
#include <plexa/platform/streaming/Writer.h>

namespace cp {

EParserError::EParserError(std::string Problem, int32_t Line, int32_t Column)
    : EReadError(std::move(Problem)) {
  SetTextPlace(Line, Column);
  // Keeps TReader::Place from adding a second place.
  SetPlaced();
}

void ReadComponentFromBytes(TComponent* Root, std::span<const uint8_t> Bytes) {
  TSpanStream Stream(Bytes);
  TReader Reader(Stream);
  // Bytes left over after the root object then raise an error.
  Reader.FWholeStream = true;
  Reader.ReadRootComponent(Root);
}

std::vector<uint8_t> WriteComponentToBytes(TComponent* Root) {
  TMemoryStream Stream;
  TWriter Writer(Stream);
  Writer.WriteRootComponent(Root);
  return Stream.TakeBytes();
}

}  // namespace cp
