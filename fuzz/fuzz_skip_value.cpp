// Skipping values against reading them: the input is a run of values, taken once by SkipValue
// and once by the value readers (each kind by its own reader, as the text conversion takes
// them). Both must end each value at the same byte, and fail at the same value with the same
// message.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <plexa/platform/streaming/Reader.h>

namespace {

using namespace cp;

void ReadValue(TReader& R) {
  switch (R.NextValue()) {
    case vaList:
      R.ReadListBegin();
      while (!R.EndOfList()) ReadValue(R);
      R.ReadListEnd();
      return;
    case vaCollection:
      R.ReadCollectionBegin();
      while (!R.EndOfList()) {
        R.ReadItemBegin();
        while (!R.EndOfList()) {
          R.ReadPropName();
          ReadValue(R);
        }
        R.ReadItemEnd();
      }
      R.ReadCollectionEnd();
      return;
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64:
      R.ReadInt64();
      return;
    case vaExtended:
      R.ReadExtended();
      return;
    case vaSingle:
      R.ReadSingle();
      return;
    case vaDouble:
      R.ReadDouble();
      return;
    case vaDate:
      R.ReadDate();
      return;
    case vaCurrency:
      R.ReadCurrency();
      return;
    case vaString:
    case vaLString:
      R.ReadString();
      return;
    case vaUTF8String:
      R.ReadUtf8String();
      return;
    case vaWString:
      R.ReadWideString();
      return;
    case vaBinary:
      R.ReadBinary();
      return;
    case vaSet:
      R.ReadSet();
      return;
    default:  // identifiers, False, True, nil, Null
      R.ReadIdent();
  }
}

// The offsets after each value taken, and the message of the error that stopped it (empty when
// the input ended after a whole value).
struct TWalk {
  std::vector<int64_t> Ends;
  std::string Error;
};

template <class F>
TWalk Walk(const uint8_t* Data, size_t Size, F&& Take) {
  TSpanStream S({Data, Size});
  TReader R(S);
  TWalk W;
  try {
    while (S.Remaining() > 0) {
      Take(R);
      W.Ends.push_back(R.Position());
    }
  } catch (const EReadError& E) {
    W.Error = E.what();
    if (W.Error.empty()) W.Error = "(no message)";
  }
  return W;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const TWalk Skipped = Walk(Data, Size, [](TReader& R) { R.SkipValue(); });
  const TWalk Read = Walk(Data, Size, [](TReader& R) { ReadValue(R); });
  if (Skipped.Ends != Read.Ends || Skipped.Error != Read.Error) {
    std::fprintf(stderr, "skipped: %zu values, \"%s\"\nread: %zu values, \"%s\"\n",
                 Skipped.Ends.size(), Skipped.Error.c_str(), Read.Ends.size(), Read.Error.c_str());
    std::abort();
  }
  return 0;
}
