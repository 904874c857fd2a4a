// formconv: converts form descriptions between the binary and the text format, writes them as
// C++ source for embedding, and shows the links they store. See Help below.

#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include <plexa/platform/forms/Forms.h>
#include <plexa/platform/streaming/FormStreaming.h>
#include <plexa/testcomponents/STestComponent.h>

#include "CppNames.h"
#include "FormOutline.h"
#include "StreamLabels.h"

#ifndef PLX_VERSION
#define PLX_VERSION "unknown"
#endif

namespace {

constexpr const char* Usage = "Usage: formconv [OPTION]... [--] [INPUT [OUTPUT]]";

constexpr const char* Help =
    R"(Converts a form description between the binary and the text format, writes it
as C++ source for embedding in a program, or shows the links stored in it.

  -t, --to-text      convert a binary description to text
  -b, --to-binary    convert a text description to binary
  -c, --cpp=NAME     write the binary description as C++ source that defines the
                     array NAME and its length NAME_Size; the input may be text or
                     binary (binary input is checked, then embedded as it is)
  -l, --links        list the components of the form and the links it stores
                     (source pin -> sink pin); a stored name that matches no
                     component of the form, or a link that the classes formconv
                     knows could never make, is reported and makes the exit
                     status 1
  -g, --graph        write the link graph in Graphviz DOT: one node per pin,
                     grouped by component, one edge from source pin to sink pin,
                     labelled by stream type for the component classes formconv
                     knows; names that match no component are drawn in red
                     (render it with: dot -Tpng -o links.png)
  -f, --force        write binary output even when it would go onto a terminal
  -h, --help         show this help and exit
  -V, --version      show the version and exit

INPUT and OUTPUT are files, or "-" (the default) for standard input and output;
write "--" before a file name that starts with "-". Without -t or -b, an input that
starts with the signature TPF0 is converted to text and any other input to binary.
The output is written only when the input has been read without error.

Errors in a text description are reported as FILE:LINE:COLUMN: message, errors in
a binary one name the byte offset.

Exit status: 0 on success; 1 when the input cannot be read or is not a valid
description, when the output cannot be written, or when --links finds stored names
that match no component; 2 on wrong usage.
)";

struct TFailure {
  std::string Message;
};

// A failure to write the output; the message names it.
struct TWriteFailure {
  std::string Message;
};

// A usage error: exit status 2.
struct TUsageError {
  std::string Message;
};

// Messages may quote names from the input; they stay on one line.
std::string OneLine(std::string S) {
  for (char& C : S)
    if (static_cast<unsigned char>(C) < 32 || C == 127) C = '?';
  return S;
}

std::string ErrnoText() {
  return std::strerror(errno);
}

std::string ReadInput(const std::string& Name) {
  int Fd = Name == "-" ? STDIN_FILENO : ::open(Name.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) throw TFailure{"cannot open: " + ErrnoText()};
  std::string Data;
  char Buf[65536];
  for (;;) {
    ssize_t N = ::read(Fd, Buf, sizeof Buf);
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) {
      std::string Reason = ErrnoText();
      if (Fd != STDIN_FILENO) ::close(Fd);
      throw TFailure{"cannot read: " + Reason};
    }
    if (N == 0) break;
    Data.append(Buf, static_cast<size_t>(N));
  }
  if (Fd != STDIN_FILENO) ::close(Fd);
  return Data;
}

// Writes Data to the file Name ("-": standard output). A failure names the output and the
// reason.
void WriteOutput(const std::string& Name, const std::string& Shown, const std::string& Data) {
  int Fd = Name == "-" ? STDOUT_FILENO
                       : ::open(Name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (Fd < 0) throw TWriteFailure{Shown + ": cannot open for writing: " + ErrnoText()};
  size_t Done = 0;
  while (Done < Data.size()) {
    ssize_t N = ::write(Fd, Data.data() + Done, Data.size() - Done);
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) {
      std::string Reason = ErrnoText();
      if (Fd != STDOUT_FILENO) ::close(Fd);
      throw TWriteFailure{Shown + ": cannot write: " + Reason};
    }
    Done += static_cast<size_t>(N);
  }
  if (Fd != STDOUT_FILENO && ::close(Fd) != 0)
    throw TWriteFailure{Shown + ": cannot write: " + ErrnoText()};
}

bool IsIdentifier(const std::string& S) {
  if (S.empty()) return false;
  for (size_t I = 0; I < S.size(); ++I) {
    char C = S[I];
    bool Letter = (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_';
    if (!Letter && !(I > 0 && C >= '0' && C <= '9')) return false;
  }
  return true;
}

std::string CppSource(const std::vector<uint8_t>& Bytes, const std::string& Name,
                      const std::string& From) {
  std::string S = "// Generated by formconv from " + OneLine(From) +
                  "; do not edit.\n"
                  "#include <cstddef>\n#include <cstdint>\n\n"
                  "extern const std::uint8_t " +
                  Name +
                  "[];\n"
                  "extern const std::size_t " +
                  Name +
                  "_Size;\n\n"
                  "const std::uint8_t " +
                  Name + "[] = {";
  char Buf[8];
  for (size_t I = 0; I < Bytes.size(); ++I) {
    S += I % 16 == 0 ? "\n   " : "";
    std::snprintf(Buf, sizeof Buf, " 0x%02X,", Bytes[I]);
    S += Buf;
  }
  S += "\n};\nconst std::size_t " + Name + "_Size = sizeof " + Name + ";\n";
  return S;
}

std::span<const uint8_t> AsBytes(const std::string& S) {
  return {reinterpret_cast<const uint8_t*>(S.data()), S.size()};
}

bool IsBinary(const std::string& Data) {
  return Data.compare(0, 4, "TPF0") == 0;
}

// What the classes of the project's own components tell about stored links.
struct TClassKnowledge {
  TClassKnowledge() {
    plexa::RegisterTestComponents();
    plexa::RegisterStreamName(plexa::IIntegerStream::IID, "IIntegerStream");
    plexa::RegisterStreamName(plexa::IFloatStream::IID, "IFloatStream");
  }
  cp::TUnitScope Units{&cp::FormsUnit, &plexa::PlexaPinsUnit, &plexa::PlexaBasicStreamTypesUnit,
                       &plexa::STestComponentUnit};
  formconv::TClassStreamLabeler Labeler;  // freed before the units end
};

// The ends of L as (class, pin below the component), when both are components of the form.
bool Ends(const formconv::TOutline& O, const formconv::TStoredLink& L, std::string_view Classes[2],
          std::string_view Pins[2]) {
  const std::string* Paths[2] = {&L.SourcePin(), &L.SinkPin()};
  const formconv::TOutlineComponent* Components[2] = {O.SourceComponent(L), O.SinkComponent(L)};
  for (int I = 0; I < 2; ++I) {
    const formconv::TOutlineComponent* C = Components[I];
    if (!C) return false;
    Classes[I] = C->ClassName;
    Pins[I] = std::string_view(*Paths[I]).substr(C->Name.size() + 1);
  }
  return true;
}

struct TOptions {
  char Mode = 0;  // 't', 'b', 'l' (links), 'g' (graph), or 0: the direction follows the input
  std::string CppName;
  bool Force = false;
  std::string Input = "-", Output = "-";
};

// What is wrong with an option that getopt_long refused: Short is its optopt, Arg the argument
// it took last. glibc's own messages, which opterr turns off, tell an abbreviation of several long
// options and an argument given to one that takes none from a name that matches nothing; so
// does this.
std::string OptionError(const option* Long, const std::string& Arg, int Short) {
  if (Short != 0) {
    for (const option* L = Long; L->name; ++L)
      if (L->val == Short) return std::string("option --") + L->name + " takes no argument";
    return "unknown option -" + OneLine(std::string(1, static_cast<char>(Short)));
  }
  if (!Arg.starts_with("--")) return "unknown option " + OneLine(Arg);
  const std::string Name = Arg.substr(2, Arg.find('=') - 2);
  std::vector<std::string> Matches;
  for (const option* L = Long; L->name; ++L)
    if (std::string_view(L->name).starts_with(Name)) Matches.push_back(std::string("--") + L->name);
  if (Matches.size() < 2) return "unknown option " + OneLine(Arg);
  std::string S = "option --" + OneLine(Name) + " is ambiguous: it could be " + Matches[0];
  for (size_t I = 1; I < Matches.size(); ++I)
    S += (I + 1 == Matches.size() ? " or " : ", ") + Matches[I];
  return S;
}

// Answers false when the program is done (help, version).
bool ParseOptions(int argc, char** argv, TOptions& O) {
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
  auto SetMode = [&O](char M) {
    if (O.Mode && O.Mode != M)
      throw TUsageError{std::string("-") + O.Mode + " and -" + M + " cannot be combined"};
    O.Mode = M;
  };
  for (int C; (C = getopt_long(argc, argv, ":tbc:lgfhV", Long, nullptr)) != -1;) {
    switch (C) {
      case 't':
      case 'b':
      case 'l':
      case 'g':
        SetMode(static_cast<char>(C));
        break;
      case 'c':
        if (!IsIdentifier(optarg))
          throw TUsageError{"-c needs the name of the C++ array, not '" + OneLine(optarg) + "'"};
        if (std::string Why = formconv::WhyNotAnArrayName(optarg); !Why.empty())
          throw TUsageError{"-c cannot use '" + std::string(optarg) +
                            "' as the name of the array: " + Why};
        O.CppName = optarg;
        break;
      case 'f':
        O.Force = true;
        break;
      case 'h':
        std::fputs(Usage, stdout);
        std::fputs("\n", stdout);
        std::fputs(Help, stdout);
        return false;
      case 'V':
        std::printf("formconv (Plexa) %s\n", PLX_VERSION);
        return false;
      case ':':
        throw TUsageError{"option " + OneLine(argv[optind - 1]) + " needs an argument"};
      default:
        throw TUsageError{OptionError(Long, argv[optind - 1], optopt)};
    }
  }
  std::vector<std::string> Files(argv + optind, argv + argc);
  if (Files.size() > 2) throw TUsageError{"at most two files, INPUT and OUTPUT, are given"};
  if (!Files.empty()) O.Input = Files[0];
  if (Files.size() == 2) O.Output = Files[1];
  if (!O.CppName.empty() && O.Mode && O.Mode != 'b')
    throw TUsageError{std::string("-c writes the binary description as C++; it cannot be "
                                  "combined with -") +
                      O.Mode};
  return true;
}

// "FILE:LINE:COLUMN: problem" for a place in a text, else "formconv: FILE: message".
std::string Located(const std::string& Shown, const cp::Exception& E) {
  if (E.Line() > 0)
    return OneLine(Shown) + ":" + std::to_string(E.Line()) + ":" + std::to_string(E.Column()) +
           ": " + OneLine(E.Problem());
  return "formconv: " + OneLine(Shown) + ": " + OneLine(E.Message());
}

int Run(const TOptions& O) {
  const std::string Shown = O.Input == "-" ? "<stdin>" : O.Input;
  const std::string ShownOut = O.Output == "-" ? "standard output" : O.Output;
  std::string Data;
  try {
    Data = ReadInput(O.Input);
  } catch (const TFailure& F) {
    std::fprintf(stderr, "formconv: %s: %s\n", OneLine(Shown).c_str(), OneLine(F.Message).c_str());
    return 1;
  }
  const bool Binary = IsBinary(Data);
  const char Mode = O.Mode ? O.Mode : !O.CppName.empty() ? 'b' : Binary ? 't' : 'b';
  const bool BinaryOut = Mode == 'b' && O.CppName.empty();
  if (BinaryOut && O.Output == "-" && !O.Force && ::isatty(STDOUT_FILENO)) {
    std::fprintf(stderr,
                 "formconv: binary output is not written onto a terminal; name an OUTPUT file, "
                 "redirect it, or give --force\n%s\n",
                 Usage);
    return 2;
  }
  try {
    std::string Result;
    int Status = 0;
    if (Mode == 'l' || Mode == 'g') {
      cp::TTextMap Map(Data);
      std::vector<uint8_t> Bytes;
      if (!Binary) Bytes = cp::ObjectTextToBinary(Data, Map);
      formconv::TOutline Outline =
          Binary ? formconv::ReadOutline(AsBytes(Data)) : formconv::ReadOutline(Bytes, &Map);
      TClassKnowledge Classes;
      if (Mode == 'g') {
        Result = formconv::LinkGraphDot(
            Outline, [&Classes](const std::string& SourceClass, const std::string& SourcePin,
                                const std::string& SinkClass, const std::string& SinkPin) {
              return Classes.Labeler.Label(SourceClass, SourcePin, SinkClass, SinkPin);
            });
      } else {
        Result = formconv::OutlineListing(Outline);
        for (const formconv::TStoredLink& L : Outline.Links) {
          std::string Problem = formconv::MatchProblem(L);
          std::string_view Class[2], Pin[2];
          if (Problem.empty() && Ends(Outline, L, Class, Pin))
            if (const std::string& Why = Classes.Labeler.Check(Class[0], Pin[0], Class[1], Pin[1]);
                !Why.empty())
              Problem = L.HolderPin + " names " + L.Name + ", but " + Why;
          if (Problem.empty()) continue;
          Status = 1;
          if (L.Place.Line > 0)
            std::fprintf(stderr, "%s:%d:%d: %s\n", OneLine(Shown).c_str(), L.Place.Line,
                         L.Place.Column, OneLine(Problem).c_str());
          else
            std::fprintf(stderr, "formconv: %s: %s (at byte %lld)\n", OneLine(Shown).c_str(),
                         OneLine(Problem).c_str(), static_cast<long long>(L.Place.Offset));
        }
      }
    } else if (Mode == 't') {
      Result = cp::ObjectBinaryToText(AsBytes(Data));
    } else if (Binary) {
      // Already binary: checked, then taken as it is.
      cp::ObjectBinaryToText(AsBytes(Data));
      if (O.CppName.empty() && O.Mode == 'b')
        throw TFailure{"already a binary form description (-b converts text)"};
      Result = O.CppName.empty() ? Data : CppSource({Data.begin(), Data.end()}, O.CppName, Shown);
    } else {
      std::vector<uint8_t> Bytes = cp::ObjectTextToBinary(Data);
      Result = O.CppName.empty() ? std::string(Bytes.begin(), Bytes.end())
                                 : CppSource(Bytes, O.CppName, Shown);
    }
    WriteOutput(O.Output, ShownOut, Result);
    return Status;
  } catch (const TWriteFailure& F) {
    std::fprintf(stderr, "formconv: %s\n", OneLine(F.Message).c_str());
  } catch (const TFailure& F) {
    std::fprintf(stderr, "formconv: %s: %s\n", OneLine(Shown).c_str(), OneLine(F.Message).c_str());
  } catch (const cp::Exception& E) {  // the read and write errors of the conversion
    std::fprintf(stderr, "%s\n", Located(Shown, E).c_str());
  } catch (const std::exception& E) {
    std::fprintf(stderr, "formconv: %s: %s\n", OneLine(Shown).c_str(), OneLine(E.what()).c_str());
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  TOptions Options;
  try {
    if (!ParseOptions(argc, argv, Options)) return 0;
  } catch (const TUsageError& E) {
    std::fprintf(stderr, "formconv: %s\n%s\nTry 'formconv --help' for more information.\n",
                 E.Message.c_str(), Usage);
    return 2;
  }
  return Run(Options);
}
