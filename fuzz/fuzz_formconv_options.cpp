// formconv's command line, parsed in the program's own way: the input is the arguments, each
// ended by a zero byte. It is either taken, naming at most one mode, two files and an array name
// that the C++ source can define, or refused with a message of one line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/formconv/CppNames.h"
#include "tools/formconv/Options.h"

namespace {

[[noreturn]] void Fault(const std::string& What) {
  std::fprintf(stderr, "fault: %s\n", What.c_str());
  std::abort();
}

bool IsName(const std::string& S) {
  if (S.empty() || (S[0] >= '0' && S[0] <= '9')) return false;
  for (char C : S)
    if (!((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_'))
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::vector<std::string> Args{"formconv"};
  std::string Arg;
  for (size_t I = 0; I < Size; ++I) {
    if (Data[I] == 0) {
      Args.push_back(std::move(Arg));
      Arg.clear();
    } else {
      Arg += static_cast<char>(Data[I]);
    }
  }
  if (!Arg.empty()) Args.push_back(std::move(Arg));
  // getopt_long may reorder argv; it gets copies it can write.
  std::vector<std::vector<char>> Buffers;
  std::vector<char*> Argv;
  for (const std::string& A : Args) Buffers.emplace_back(A.c_str(), A.c_str() + A.size() + 1);
  for (std::vector<char>& B : Buffers) Argv.push_back(B.data());
  Argv.push_back(nullptr);

  formconv::TOptions O;
  try {
    if (formconv::ParseOptions(static_cast<int>(Args.size()), Argv.data(), O) !=
        formconv::TCommand::Run)
      return 0;
  } catch (const formconv::TUsageError& E) {
    if (E.Message.empty()) Fault("a usage error without a message");
    for (char C : E.Message)
      if (static_cast<unsigned char>(C) < 32 || C == 127)
        Fault("a control character in the message: " + formconv::OneLine(E.Message));
    return 0;
  }
  const std::string Modes = "tblg";
  if (O.Mode != 0 && Modes.find(O.Mode) == std::string::npos) Fault("an unknown mode");
  if (!O.CppName.empty()) {
    if (!IsName(O.CppName)) Fault("-c took " + formconv::OneLine(O.CppName));
    if (!formconv::WhyNotAnArrayName(O.CppName).empty()) Fault("-c took a name it refuses");
    if (O.Mode != 0 && O.Mode != 'b') Fault("-c taken with another mode");
  }
  return 0;
}
