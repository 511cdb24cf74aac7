/*
 * Ties each record kind to its file extension and record size, and finds the kind again from a
 * name or path. KindName holds the only list of extensions: KindOfFileName cuts the extension off
 * a path, and KindNamed compares it with those texts.
 */
#include "records/kinds.h"

#include "records/layouts.h"

namespace popr {

const char* KindName(RecordKind kind) {
  switch (kind) {
    case RecordKind::Tmz: return "tmz";
    case RecordKind::Tzn: return "tzn";
    case RecordKind::Som: return "som";
  }
  return "";
}

size_t RecordSize(RecordKind kind) {
  switch (kind) {
    case RecordKind::Tmz: return TmzZone::Size;
    case RecordKind::Tzn: return TznZone::Size;
    case RecordKind::Som: return YearRecord::Size;
  }
  return 0;
}

std::optional<RecordKind> KindNamed(std::string_view name) {
  for (RecordKind kind : {RecordKind::Tmz, RecordKind::Tzn, RecordKind::Som}) {
    std::string_view extension = KindName(kind);
    bool same = name.size() == extension.size();
    for (size_t k = 0; same && k < name.size(); ++k) {
      // Lowers ASCII letters only, whatever the locale; KindName's texts are already in lower
      // case.
      char c = name[k] >= 'A' && name[k] <= 'Z' ? static_cast<char>(name[k] - 'A' + 'a') : name[k];
      same = c == extension[k];
    }
    if (same) return kind;
  }
  return std::nullopt;
}

std::optional<RecordKind> KindOfFileName(std::string_view path) {
  size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  // The dot is sought after the last slash only, so dir.tmz/zones has no kind, while old.som.TZN
  // is a TZN file.
  if (dot == std::string_view::npos) return std::nullopt;
  return KindNamed(name.substr(dot + 1));
}

}  // namespace popr
