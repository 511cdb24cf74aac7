#include "cli/options.h"

#include <getopt.h>

#include <cstring>

namespace popr::cli {

namespace {

// The ids of the two options every program has; a program's own ids are
// small numbers.
constexpr int HelpId = 'h';
constexpr int VersionId = 0x10000;

// "--name" of "--name=value", or the argument as it is.
std::string OptionWritten(const char* arg) {
  std::string text = arg;
  size_t equals = text.find('=');
  return text.compare(0, 2, "--") == 0 && equals != std::string::npos ? text.substr(0, equals) : text;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv, int first,
                             const std::vector<OptionSpec>& specs,
                             const std::function<bool(int id, const char* value, std::string& mistake)>& onOption,
                             const std::function<void(const char* operand)>& onOperand) {
  CommandLine line;
  // getopt_long takes argv[0] for the program and may reorder the rest,
  // which belongs to the caller: it works on a copy of the pointers. It
  // never writes the strings, so the values and operands it hands out are
  // the caller's own and live as long as argv.
  std::vector<char*> args = {const_cast<char*>(argc > 0 ? argv[0] : "")};
  for (int k = first; k < argc; ++k) args.push_back(const_cast<char*>(argv[k]));
  args.push_back(nullptr);

  // "-": operands come back in order, as option 1; ":": a missing value is ':'.
  std::string shortOptions = "-:h";
  std::vector<option> longOptions;
  for (const OptionSpec& wanted : specs) {
    longOptions.push_back(option{wanted.name, wanted.takesValue ? required_argument : no_argument, nullptr,
                                 wanted.letter != 0 ? wanted.letter : 0x100 + wanted.id});
    if (wanted.letter != 0) {
      shortOptions += wanted.letter;
      if (wanted.takesValue) shortOptions += ':';
    }
  }
  longOptions.push_back(option{"help", no_argument, nullptr, HelpId});
  longOptions.push_back(option{"version", no_argument, nullptr, VersionId});
  longOptions.push_back(option{nullptr, 0, nullptr, 0});

  int count = static_cast<int>(args.size() - 1);
  optind = 0;  // starts getopt afresh, for a run after another in one process
  opterr = 0;  // its messages are written here, through the program's streams
  for (;;) {
    int c = getopt_long(count, args.data(), shortOptions.c_str(), longOptions.data(), nullptr);
    if (c == -1) break;
    const char* written = args[optind - 1];
    if (c == 1) {
      onOperand(optarg);
    } else if (c == HelpId) {
      line.help = true;
      return line;
    } else if (c == VersionId) {
      line.version = true;
      return line;
    } else if (c == ':') {
      line.mistake = "option '" + OptionWritten(written) + "' needs a value";
      return line;
    } else if (c == '?') {
      std::string option = optopt != 0 && written[1] != '-' ? std::string("-") + static_cast<char>(optopt)
                                                           : OptionWritten(written);
      bool valueGiven = std::strchr(written, '=') != nullptr && optopt != 0;
      line.mistake = valueGiven ? "option '" + option + "' takes no value" : "unknown option '" + option + "'";
      return line;
    } else {
      int id = c;
      for (const OptionSpec& wanted : specs) {
        if ((wanted.letter != 0 && c == wanted.letter) || (wanted.letter == 0 && c == 0x100 + wanted.id)) id = wanted.id;
      }
      if (!onOption(id, optarg, line.mistake)) return line;
    }
  }
  for (int k = optind; k < count; ++k) onOperand(args[k]);
  return line;
}

}  // namespace popr::cli
