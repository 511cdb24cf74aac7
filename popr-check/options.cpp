#include "popr-check/options.h"

#include <string_view>

namespace popr::check {

bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& mistake) {
  bool optionsGo = true;
  TableKind kind = TableKind::Zones;
  for (int k = 1; k < argc; ++k) {
    std::string_view arg = argv[k];
    if (!optionsGo || arg.size() < 2 || arg[0] != '-') {
      options.tables.push_back(Options::Table{std::string(arg), kind});
    } else if (arg == "--") {
      optionsGo = false;
    } else if (arg == "--summer") {
      kind = TableKind::Summer;
    } else if (arg == "--zones") {
      kind = TableKind::Zones;
    } else if (arg == "--ignore" || arg.substr(0, 9) == "--ignore=") {
      std::string_view name;
      if (arg == "--ignore") {
        if (++k == argc) {
          mistake = "--ignore needs the name of a kind of finding";
          return false;
        }
        name = argv[k];
      } else {
        name = arg.substr(9);
      }
      std::optional<FindingKind> ignored = FindingKindNamed(name);
      if (!ignored) {
        mistake = "no kind of finding is named '" + std::string(name) + "'";
        return false;
      }
      options.ignored.insert(*ignored);
    } else if (arg == "--werror") {
      options.werror = true;
    } else if (arg == "-q" || arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "--help") {
      options.help = true;
      return true;
    } else if (arg == "--version") {
      options.version = true;
      return true;
    } else {
      mistake = "unknown option '" + std::string(arg) + "'";
      return false;
    }
  }
  if (options.tables.empty()) {
    mistake = "no table to check";
    return false;
  }
  return true;
}

}  // namespace popr::check
