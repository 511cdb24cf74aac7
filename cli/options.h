// The command lines of the companion programs, read by getopt_long in one
// way for all: -h and --help, --version, long options with their value
// after "=" or as the next argument, "--" before operands that start with
// "-", and "-" an operand (standard input). Operands come in the order they
// stand among the options, so that an option may apply to the operands
// after it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace popr::cli {

struct OptionSpec {
  const char* name;     // the long name, without "--"
  char letter;          // a short name, or 0
  bool takesValue;
  int id;               // what the program knows the option by
};

struct CommandLine {
  bool help = false;
  bool version = false;
  std::string mistake;  // a usage mistake, for Program::UsageMistake
};

// Reads argv[first..argc). onOption gets each option of specs with its
// value (null for one that takes none) and may refuse it, setting mistake;
// onOperand gets each operand. Stops at the first mistake, and at -h or
// --help, or --version, which it notes.
CommandLine ParseCommandLine(int argc, const char* const* argv, int first,
                             const std::vector<OptionSpec>& specs,
                             const std::function<bool(int id, const char* value, std::string& mistake)>& onOption,
                             const std::function<void(const char* operand)>& onOperand);

}  // namespace popr::cli
