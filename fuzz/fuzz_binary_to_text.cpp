// Binary to text: any description that converts gives a text that converts back, to a binary
// whose text is the same again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <plexa/platform/streaming/FormStreaming.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::string Text;
  try {
    Text = cp::ObjectBinaryToText({Data, Size});
  } catch (const cp::EReadError&) {
    return 0;
  }
  std::vector<uint8_t> Back = cp::ObjectTextToBinary(Text);  // raises nothing for our own text
  if (cp::ObjectBinaryToText(Back) != Text) std::abort();
  return 0;
}
