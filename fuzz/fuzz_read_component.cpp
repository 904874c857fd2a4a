// Reads a binary description into a form of the streaming tests' component classes. A read
// that fails leaves no component behind; a tree that is read can be written; and writing what
// was read from our own writing gives the same bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <plexa/platform/streaming/FormStreaming.h>
#include <plexa/platform/streaming/tests/TestClasses.h>

using namespace cp;
using namespace cp::streamtest;

namespace {

std::vector<uint8_t> ReadAndWrite(std::span<const uint8_t> Data, bool& Read) {
  auto* Root = TComponent::Create<TTestForm>(nullptr);
  int Before = Alive;
  std::vector<uint8_t> Written;
  Read = false;
  try {
    ReadComponentFromBytes(Root, Data);
    Read = true;
  } catch (const Exception&) {
    if (Root->ComponentCount() != 0 || Alive != Before || Root->IsLoading()) std::abort();
  }
  if (Read) Written = WriteComponentToBytes(Root);  // raises nothing for a tree read
  Root->Free();
  return Written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Registered = (RegisterTestClasses(), true);
  (void)Registered;
  bool Read;
  std::vector<uint8_t> First = ReadAndWrite({Data, Size}, Read);
  if (!Read) return 0;
  // The first tree written may differ from the one read: it may have a shape the description
  // gave and the classes do not keep (a component under a parent it does not take), and then
  // not read again; and values that are not stored (an empty string) come back as the
  // defaults of new objects. What is written from our own writing reads back and is stable.
  std::vector<uint8_t> Second = ReadAndWrite(First, Read);
  if (!Read) return 0;
  std::vector<uint8_t> Third = ReadAndWrite(Second, Read);
  if (!Read || Third != Second) std::abort();
  return 0;
}
