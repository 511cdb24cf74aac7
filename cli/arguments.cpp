/*
 * Recognises "-" among file arguments and words the mistakes about files and kinds; the texts are
 * handed back, not printed, so reporting them is the caller's part.
 */
#include "cli/arguments.h"

#include <algorithm>

namespace popr::cli {

bool IsStandardInput(std::string_view argument) { return argument == "-"; }

std::string ShownName(std::string_view argument) {
  return IsStandardInput(argument) ? "(standard input)" : std::string(argument);
}

std::string StandardInputMistake(const std::vector<std::string_view>& read) {
  // One "-" or an empty list gives no mistake; {"-", "a", "-"} counts 2 and does.
  if (std::count_if(read.begin(), read.end(), IsStandardInput) < 2) return "";
  return "the standard input (-) can be read once only";
}

std::optional<RecordKind> KindOption(std::string_view value, std::string& mistake) {
  std::optional<RecordKind> kind = KindNamed(value);
  if (!kind) mistake = "unknown kind '" + std::string(value) + "' (tmz, tzn or som)";
  return kind;
}

std::string KindNotKnown(std::string_view file) {
  return std::string(file) + ": the kind is not known from the name (.tmz, .tzn or .som); give --kind";
}

}  // namespace popr::cli
