// The three kinds of record file: the zone records of a TMZ or a TZN zones
// table (.tmz, .tzn) and the year records of a summer table (.som).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace popr {

enum class RecordKind : uint8_t { Tmz, Tzn, Som };

// "tmz", "tzn" or "som": the extension of the kind's files.
const char* KindName(RecordKind kind);
// The size of one record of the kind.
size_t RecordSize(RecordKind kind);
// The kind that name stands for ("tmz", "TZN", ...), in any letter case.
std::optional<RecordKind> KindNamed(std::string_view name);
// The kind of a file by the extension of its name (the part of the path
// after the last "/"), in any letter case.
std::optional<RecordKind> KindOfFileName(std::string_view path);

}  // namespace popr
