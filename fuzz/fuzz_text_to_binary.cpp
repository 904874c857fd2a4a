// Text to binary: any text that converts gives a binary whose text converts back to the very
// same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <plexa/platform/streaming/FormStreaming.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::vector<uint8_t> Binary;
  try {
    Binary = cp::ObjectTextToBinary(std::string_view(reinterpret_cast<const char*>(Data), Size));
  } catch (const cp::EReadError&) {
    return 0;
  }
  std::string Text = cp::ObjectBinaryToText(Binary);  // raises nothing for our own binary
  if (cp::ObjectTextToBinary(Text) != Binary) std::abort();
  return 0;
}
