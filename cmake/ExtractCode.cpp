// extract_code GUIDE.md OUT.cpp: writes the C++ blocks of a Markdown file (fences opened by
// ```cpp or ```c++), in their order, as one source file. Each block is preceded by a #line
// directive, so that the compiler reports faults at the guide's own lines.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

std::string Trimmed(const std::string& S) {
  const size_t B = S.find_first_not_of(" \t\r");
  if (B == std::string::npos) return {};
  return S.substr(B, S.find_last_not_of(" \t\r") - B + 1);
}

bool IsFence(const std::string& Line) {
  return Trimmed(Line).rfind("```", 0) == 0;
}

bool IsCppFence(const std::string& Line) {
  std::string Info = Trimmed(Trimmed(Line).substr(3));
  Info = Info.substr(0, Info.find_first_of(" \t{"));
  std::transform(Info.begin(), Info.end(), Info.begin(),
                 [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
  return Info == "cpp" || Info == "c++" || Info == "cxx";
}

// The path as a C string literal.
std::string Quoted(const std::string& S) {
  std::string R = "\"";
  for (char C : S) {
    if (C == '"' || C == '\\') R += '\\';
    R += C;
  }
  return R + '"';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: extract_code GUIDE.md OUT.cpp\n";
    return 2;
  }
  const std::string From = argv[1];
  std::ifstream In(From);
  if (!In) {
    std::cerr << From << ": cannot be read\n";
    return 1;
  }
  std::ostringstream Out;
  Out << "// Generated from " << From << "; do not edit.\n";
  std::string Line;
  int LineNo = 0;
  int Opened = 0;  // line of the open fence; 0 outside a block
  bool Cpp = false;
  while (std::getline(In, Line)) {
    ++LineNo;
    if (IsFence(Line)) {
      if (!Opened) {
        Opened = LineNo;
        Cpp = IsCppFence(Line);
        if (Cpp) Out << "#line " << LineNo + 1 << ' ' << Quoted(From) << '\n';
      } else {
        Opened = 0;
      }
      continue;
    }
    if (Opened && Cpp) Out << Line << '\n';
  }
  if (Opened) {
    std::cerr << From << ':' << Opened << ": code block never closed\n";
    return 1;
  }
  // Written only when complete, so that a failed run leaves no half file for the build to use.
  std::ofstream File(argv[2]);
  File << Out.str();
  if (!File.flush()) {
    std::cerr << argv[2] << ": cannot be written\n";
    return 1;
  }
  return 0;
}
