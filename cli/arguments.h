// What the companions' command lines name beside their options: files, one
// of which may be the standard input, and the kind of record files.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/kinds.h"

namespace popr::cli {

// "-" names the standard input wherever a program reads a file.
bool IsStandardInput(std::string_view argument);

// How the messages name the file argument: the standard input as
// "(standard input)", any other as given.
std::string ShownName(std::string_view argument);

// The standard input holds one stream, and a second reading of it finds
// nothing: the usage mistake when more than one of the files a command line
// names to be read is "-", or empty.
std::string StandardInputMistake(const std::vector<std::string_view>& read);

// The kind that the value of --kind names, or nothing with the usage
// mistake.
std::optional<RecordKind> KindOption(std::string_view value, std::string& mistake);

// The usage mistake for a record file whose name does not tell its kind.
std::string KindNotKnown(std::string_view file);

}  // namespace popr::cli
