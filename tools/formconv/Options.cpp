/*
 * Turns the command line into TOptions, or throws a TUsageError whose message fits on one line.
 * getopt_long splits the arguments; its own messages are turned off, and OptionError rebuilds them
 * from what it leaves behind. An array name passes two tests, first its form and then whether the
 * generated source can use it. Conflicts between -c and a mode are judged after the loop, so the
 * order of the options does not matter.
 */
#include "Options.h"

#include <getopt.h>

#include <string_view>
#include <vector>

#include <plexa/platform/core/Text.h>

#include "CppNames.h"

namespace formconv {

namespace {

// Compares with ASCII ranges, so the locale has no say. Keywords pass here; WhyNotAnArrayName
// refuses them.
bool IsIdentifier(const std::string& S) {
  if (S.empty()) return false;
  for (size_t I = 0; I < S.size(); ++I) {
    char C = S[I];
    bool Letter = (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_';
    if (!Letter && !(I > 0 && C >= '0' && C <= '9')) return false;
  }
  return true;
}

// What is wrong with an option that getopt_long refused: Short is its optopt, Arg the argument
// it took last. glibc's own messages, which opterr turns off, tell an abbreviation of several long
// options and an argument given to one that takes none from a name that matches nothing; so
// does this.
std::string OptionError(const option* Long, const std::string& Arg, int Short) {
  // glibc sets optopt to a long option's val when it was given an unwanted argument: "--force=1"
  // arrives as 'f' and is found in the table. An unknown letter such as -x matches no val.
  if (Short != 0) {
    for (const option* L = Long; L->name; ++L)
      if (L->val == Short) return std::string("option --") + L->name + " takes no argument";
    return "unknown option -" + OneLine(std::string(1, static_cast<char>(Short)));
  }
  if (!Arg.starts_with("--")) return "unknown option " + OneLine(Arg);
  // For "--to=x" the '=' is at 4, so 2 characters are kept: "to". Without '=' the count is huge
  // and substr stops at the end.
  const std::string Name = Arg.substr(2, Arg.find('=') - 2);
  std::vector<std::string> Matches;
  for (const option* L = Long; L->name; ++L)
    if (std::string_view(L->name).starts_with(Name)) Matches.push_back(std::string("--") + L->name);
  // "--to" fits to-text and to-binary and goes on to the ambiguity message; a name that fits
  // nothing ends here.
  if (Matches.size() < 2) return "unknown option " + OneLine(Arg);
  std::string S = "option --" + OneLine(Name) + " is ambiguous: it could be " + Matches[0];
  for (size_t I = 1; I < Matches.size(); ++I)
    S += (I + 1 == Matches.size() ? " or " : ", ") + Matches[I];
  return S;
}

}  // namespace

std::string OneLine(std::string S) { return cp::MaskControlChars(S); }

TCommand ParseOptions(int argc, char** argv, TOptions& O) {
  static const option Long[] = {
      {"to-text", no_argument, nullptr, 't'},
      {"to-binary", no_argument, nullptr, 'b'},
      {"cpp", required_argument, nullptr, 'c'},
      {"links", no_argument, nullptr, 'l'},
      {"graph", no_argument, nullptr, 'g'},
      {"force", no_argument, nullptr, 'f'},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0},
  };
  opterr = 0;  // the messages below say it in this program's words
  optind = 0;  // glibc starts afresh
  // Repeating the same mode is accepted; a second, different one is refused.
  auto SetMode = [&O](char M) {
    if (O.Mode && O.Mode != M)
      throw TUsageError{std::string("-") + O.Mode + " and -" + M + " cannot be combined"};
    O.Mode = M;
  };
  // The leading ':' makes getopt_long answer ':' for a missing argument instead of '?', which
  // keeps the two errors apart.
  for (int C; (C = getopt_long(argc, argv, ":tbc:lgfhV", Long, nullptr)) != -1;) {
    switch (C) {
      case 't':
      case 'b':
      case 'l':
      case 'g':
        SetMode(static_cast<char>(C));
        break;
      case 'c':
        // Must precede WhyNotAnArrayName, which expects an identifier. It also means that the next
        // message can quote the name unmasked.
        if (!IsIdentifier(optarg))
          throw TUsageError{"-c needs the name of the C++ array, not '" + OneLine(optarg) + "'"};
        if (std::string Why = WhyNotAnArrayName(optarg); !Why.empty())
          throw TUsageError{"-c cannot use '" + std::string(optarg) +
                            "' as the name of the array: " + Why};
        O.CppName = optarg;
        break;
      case 'f':
        O.Force = true;
        break;
      // Returns at once: later arguments are not looked at, though an error before this one has
      // already been thrown.
      case 'h':
        return TCommand::Help;
      case 'V':
        return TCommand::Version;
      case ':':
        throw TUsageError{"option " + OneLine(argv[optind - 1]) + " needs an argument"};
      default:
        throw TUsageError{OptionError(Long, argv[optind - 1], optopt)};
    }
  }
  // GNU getopt_long by default moves the file names behind the options, so "in -t out" leaves both
  // files from optind on.
  std::vector<std::string> Files(argv + optind, argv + argc);
  if (Files.size() > 2) throw TUsageError{"at most two files, INPUT and OUTPUT, are given"};
  if (!Files.empty()) O.Input = Files[0];
  if (Files.size() == 2) O.Output = Files[1];
  // -b agrees with -c, and -c alone leaves Mode at 0.
  if (!O.CppName.empty() && O.Mode && O.Mode != 'b')
    throw TUsageError{std::string("-c writes the binary description as C++; it cannot be "
                                  "combined with -") +
                      O.Mode};
  return TCommand::Run;
}

}  // namespace formconv
