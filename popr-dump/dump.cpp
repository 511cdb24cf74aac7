#include "popr-dump/dump.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/signals.h"
#include "cli/streams.h"
#include "cli/version.h"
#include "popr-dump/record_checks.h"
#include "popr-dump/writers.h"
#include "popr-dump/zone_names.h"
#include "records/kinds.h"
#include "records/layouts.h"
#include "records/record_reader.h"

namespace popr {

namespace {

using namespace dump;

constexpr char Usage[] =
    "Usage: popr-dump [--json | --source] [--kind tmz|tzn|som] [--names TABLE] FILE...\n"
    "Show the records of popr's record files: .tmz and .tzn zone records, .som summer records.\n"
    "\n"
    "  (default)      a listing: one line per used zone entry or per summer record\n"
    "  --json         JSON Lines: one object per zone entry or per summer record\n"
    "  --source       the tables that popr compiles back into the same bytes\n"
    "  --kind KIND    read every FILE as KIND (tmz, tzn or som) whatever its name;\n"
    "                 otherwise the kind comes from the extension, in any letter case\n"
    "  --names TABLE  name zone record k after the k-th zone header of the zones TABLE\n"
    "  --help         show this text\n"
    "  --version      show the version\n"
    "\n"
    "Exit status: 0 when all went well, 1 when a file could not be read or holds\n"
    "records that popr cannot have made, 2 for a usage mistake.\n";

enum class Form { Listing, Json, Source };

struct Options {
  Form form = Form::Listing;
  std::optional<RecordKind> kind;
  const char* names = nullptr;
  std::vector<const char*> files;
  bool help = false;
  bool version = false;
};

// "popr-dump: " + text on standard error.
void ErrorLine(std::string_view text) {
  cli::ErrorStream err;
  err.Line("popr-dump: " + std::string(text));
}

// A usage mistake: the message and a pointer to --help; status 2.
int UsageError(const std::string& message) {
  ErrorLine(message);
  ErrorLine("try 'popr-dump --help'");
  return 2;
}

// Parses the command line; 0, or the status of a usage mistake.
int ParseOptions(int argc, const char* const* argv, Options& options) {
  bool formGiven = false;
  bool optionsEnd = false;
  for (int k = 1; k < argc; ++k) {
    std::string_view arg = argv[k];
    if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
      options.files.push_back(argv[k]);
      continue;
    }
    if (arg == "--") {
      optionsEnd = true;
      continue;
    }
    std::string_view name = arg;
    std::optional<std::string_view> value;
    if (size_t equals = arg.find('='); equals != std::string_view::npos && arg.starts_with("--")) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    auto needValue = [&]() -> bool {
      if (value) return true;
      if (k + 1 >= argc) return false;
      value = argv[++k];
      return true;
    };
    if (name == "--help" && !value) {
      options.help = true;
    } else if (name == "--version" && !value) {
      options.version = true;
    } else if ((name == "--json" || name == "--source") && !value) {
      Form form = name == "--json" ? Form::Json : Form::Source;
      if (formGiven && form != options.form) return UsageError("--json and --source exclude each other");
      options.form = form;
      formGiven = true;
    } else if (name == "--kind") {
      if (!needValue()) return UsageError("option '--kind' needs tmz, tzn or som");
      options.kind = KindNamed(*value);
      if (!options.kind) return UsageError("unknown kind '" + std::string(*value) + "' (tmz, tzn or som)");
    } else if (name == "--names") {
      if (!needValue()) return UsageError("option '--names' needs a zones table");
      options.names = value->data();
    } else {
      return UsageError("unknown option '" + std::string(arg) + "'");
    }
  }
  if (options.help || options.version) return 0;
  if (options.files.empty()) return UsageError("no record file given");
  if (!options.kind) {
    for (const char* file : options.files) {
      if (!KindOfFileName(file)) {
        return UsageError(std::string(file) +
                          ": the kind is not known from the name (.tmz, .tzn or .som); give --kind");
      }
    }
  }
  return 0;
}

// One dump over the files of the command line.
class Dump {
 public:
  Dump(const Options& options, cli::OutputStream& out, Writer& writer)
      : options_(options), out_(out), writer_(writer) {}

  // Reads the names table when one is given; false when it cannot be read.
  bool ReadNames() {
    if (options_.names == nullptr) return true;
    std::string why;
    if (ReadZoneHeaders(options_.names, headers_, why)) return true;
    Fail(std::string(options_.names) + ": " + why);
    return false;
  }

  void File(const char* name) {
    FileInfo file{name, options_.kind ? *options_.kind : *KindOfFileName(name), 0};
    std::string why;
    if (!reader_.Open(name, RecordSize(file.kind), why)) {
      Fail(file.name + ": " + why);
      return;
    }
    file.size = reader_.Size();
    writer_.BeginFile(file);
    int records = file.kind == RecordKind::Som ? SummerRecords(file) : ZoneRecords(file);
    if (reader_.Failed()) {
      Fail(file.name + ": " + why_);
    } else if (reader_.Leftover() > 0) {
      std::string size = std::to_string(RecordSize(file.kind));
      Fail(file.name + ": " + std::to_string(reader_.Leftover()) +
           (records == 0 ? " bytes, less than one " + size + "-byte record"
                         : " bytes after record " + std::to_string(records) +
                               ": the size is not a whole number of " + size + "-byte records"));
    }
    if (file.kind == RecordKind::Som && records == 0 && !reader_.Failed() && reader_.Leftover() == 0) {
      Fail(file.name + ": no records: a summer file holds its opening and closing records at least");
    }
    if (file.kind != RecordKind::Som && options_.names != nullptr &&
        static_cast<size_t>(records) != headers_.size() && !out_.Failed()) {
      Note(file.name + ": " + std::to_string(records) + " zone records, but " + options_.names +
           " gives " + std::to_string(headers_.size()) + " zones: the names may not belong to them");
    }
    writer_.EndFile(file, records);
    reader_.Close();
  }

  bool Failed() const { return failed_; }

 private:
  template <typename Zone>
  int ZoneRecordsOf(const FileInfo& file) {
    uint8_t bytes[Zone::Size];
    int record = 0;
    while (!out_.Failed() && reader_.Next(bytes, why_)) {
      ++record;
      Zone zone;
      DecodeRecord(bytes, zone);
      ZoneFacts facts = CheckZone(zone, record);
      Report(file, record, facts.problems);
      size_t k = static_cast<size_t>(record - 1);
      writer_.Zone(facts, k < headers_.size() && options_.names != nullptr ? &headers_[k] : nullptr);
    }
    return record;
  }

  int ZoneRecords(const FileInfo& file) {
    return file.kind == RecordKind::Tmz ? ZoneRecordsOf<TmzZone>(file) : ZoneRecordsOf<TznZone>(file);
  }

  // A summer record is handed on when the next one has been read, since the
  // last one must be the closing record.
  int SummerRecords(const FileInfo& file) {
    uint8_t bytes[YearRecord::Size];
    YearRecord held{};
    int record = 0;
    while (!out_.Failed() && reader_.Next(bytes, why_)) {
      if (record > 0) Year(file, held, record, false);
      DecodeRecord(bytes, held);
      ++record;
    }
    if (record > 0 && !out_.Failed()) Year(file, held, record, !reader_.Failed());
    return record;
  }

  void Year(const FileInfo& file, const YearRecord& fields, int record, bool last) {
    YearFacts facts = CheckYear(fields, record, record == 1, last);
    Report(file, record, facts.problems);
    writer_.Year(facts);
  }

  // One line on standard error for a record that popr cannot have made.
  void Report(const FileInfo& file, int record, const std::vector<Problem>& problems) {
    if (problems.empty()) return;
    std::string line = file.name + ": " + Describe(record, problems.front());
    if (problems.size() > 1) {
      line += " (and " + std::to_string(problems.size() - 1) + " more in this record)";
    }
    Fail(line);
  }

  void Fail(const std::string& line) {
    failed_ = true;
    Note(line);
  }

  // Standard output is written out first, so that a message stands after
  // the lines it is about.
  void Note(const std::string& line) {
    out_.Flush();
    ErrorLine(line);
  }

  const Options& options_;
  cli::OutputStream& out_;
  Writer& writer_;
  RecordReader reader_;
  std::vector<std::string> headers_;
  std::string why_;
  bool failed_ = false;
};

}  // namespace

int RunDump(int argc, const char* const* argv) {
  Options options;
  if (int status = ParseOptions(argc, argv, options); status != 0) return status;
  cli::BreakHandling breaks;
  auto out = std::make_unique<cli::OutputStream>(1);
  bool failed = false;
  if (options.help || options.version) {
    out->Put(options.help ? std::string(Usage) : std::string("popr-dump ") + Version + "\n");
  } else {
    std::unique_ptr<Writer> writer = options.form == Form::Json     ? MakeJson(*out)
                                     : options.form == Form::Source ? MakeSource(*out)
                                                                    : MakeListing(*out);
    auto dump = std::make_unique<Dump>(options, *out, *writer);
    if (!dump->ReadNames()) return 1;
    for (const char* file : options.files) {
      if (out->Failed()) break;
      dump->File(file);
    }
    failed = dump->Failed();
  }
  // When the reader of a pipe has gone, the dump ends quietly.
  if (!out->Flush() && out->Error() != EPIPE) {
    ErrorLine(std::string("standard output: ") + std::strerror(out->Error()));
    return 1;
  }
  return failed ? 1 : 0;
}

}  // namespace popr
