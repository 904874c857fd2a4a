// formconv's command line: the options and files it names, or why it is wrong.
#pragma once

#include <string>

namespace formconv {

struct TOptions {
  char Mode = 0;  // 't', 'b', 'l' (links), 'g' (graph), or 0: the direction follows the input
  std::string CppName;
  bool Force = false;
  std::string Input = "-", Output = "-";
};

// A usage error: exit status 2. The message is one line.
struct TUsageError {
  std::string Message;
};

enum class TCommand { Run, Help, Version };

// Reads the options and files of argv into O (GNU getopt_long, from argv[1] on at each call);
// answers what the program is asked to do. Raises TUsageError.
TCommand ParseOptions(int argc, char** argv, TOptions& O);

// S with its control characters shown as '?': messages may quote names from the input, and they
// stay on one line.
std::string OneLine(std::string S);

}  // namespace formconv
