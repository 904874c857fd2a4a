// Text to binary: any text that converts gives a binary whose text converts back to the very
// same bytes. Noting the places of the text changes nothing in the bytes, and every byte is
// placed inside the text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <plexa/platform/streaming/FormStreaming.h>
#include <plexa/platform/streaming/Reader.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view Input(reinterpret_cast<const char*>(Data), Size);
  std::vector<uint8_t> Binary;
  try {
    Binary = cp::ObjectTextToBinary(Input);
  } catch (const cp::EReadError&) {
    return 0;
  }
  cp::TTextMap Map(Input);
  if (cp::ObjectTextToBinary(Input, Map) != Binary) std::abort();
  const auto [LastLine, LastColumn] = cp::TextPlace(Input, Input.size());
  for (size_t I = 0; I < Binary.size(); ++I) {
    const auto [Line, Column] = Map.PlaceOf(static_cast<int64_t>(I));
    if (Line < 1 || Line > LastLine || Column < 1 || (Line == LastLine && Column > LastColumn))
      std::abort();
  }
  std::string Text = cp::ObjectBinaryToText(Binary);  // raises nothing for our own binary
  if (cp::ObjectTextToBinary(Text) != Binary) std::abort();
  return 0;
}
