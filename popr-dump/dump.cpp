/*
 * Runs one popr-dump command: the command line is parsed into Options, a Writer is chosen for the
 * form, and a Dump takes the files through it one after another. For each file, records are read,
 * decoded, checked into facts, reported when they have problems and handed to the writer. With
 * --html the same facts are also collected per file and drawn on a page, which is written after
 * the last file. The names table must be read before the first file, since records find their
 * names by position in it. The Program gathers the messages and the exit status along the way.
 */
#include "popr-dump/dump.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "charts/page.h"
#include "cli/arguments.h"
#include "cli/options.h"
#include "cli/program.h"
#include "popr-dump/record_checks.h"
#include "popr-dump/writers.h"
#include "cli/streams.h"
#include "cli/zone_names.h"
#include "records/kinds.h"
#include "records/layouts.h"
#include "records/record_reader.h"
#include "records/record_rules.h"
#include "records/record_set.h"
#include "translator/table_text.h"

namespace popr {

namespace {

using namespace dump;

constexpr char Usage[] =
    "Usage: popr-dump [--json | --source] [--kind tmz|tzn|som] [--names TABLE]\n"
    "                 [--html PAGE] FILE...\n"
    "Show the records of popr's record files: .tmz and .tzn zone records, .som summer records.\n"
    "FILE - is the standard input (give --kind).\n"
    "\n"
    "  (default)      a listing: one line per used zone entry or per summer record\n"
    "  --json         JSON Lines: one object per zone entry or per summer record\n"
    "  --source       the tables that popr compiles back into the same bytes\n"
    "  --kind KIND    read every FILE as KIND (tmz, tzn or som) whatever its name;\n"
    "                 otherwise the kind comes from the extension, in any letter case\n"
    "  --names TABLE  name zone record k after the k-th zone header of the zones TABLE\n"
    "  --html PAGE    also draw the records, a chart for each zone and one for the\n"
    "                 summer records, on one page written to PAGE\n"
    "  -h, --help     show this text\n"
    "      --version  show the version\n"
    "\n"
    "Exit status: 0 when all went well, 1 when a file holds records that popr cannot\n"
    "have made, 2 when a file could not be read or for a usage mistake, 130 interrupted.\n";

enum class Form { Listing, Json, Source };

// The char pointers are kept as the parser hands them over, without a copy of the text.
struct Options {
  Form form = Form::Listing;
  std::optional<RecordKind> kind;
  const char* names = nullptr;
  const char* html = nullptr;
  std::vector<const char*> files;
};

// The ids tie the rows of Specs to the branches in ParseOptions; the third field of a row tells
// whether the option takes a value.
enum OptionId { JsonForm, SourceForm, KindOption, NamesOption, HtmlOption };

const std::vector<cli::OptionSpec> Specs = {
    {"json", 0, false, JsonForm},
    {"source", 0, false, SourceForm},
    {"kind", 0, true, KindOption},
    {"names", 0, true, NamesOption},
    {"html", 0, true, HtmlOption},
};

// Parses the command line; the usage mistake, or empty.
cli::CommandLine ParseOptions(int argc, const char* const* argv, Options& options) {
  // Needed because form starts as Listing: without it a first --json would already differ from
  // options.form and count as a conflict. With it, --json twice passes, while --json then --source
  // is refused.
  bool formGiven = false;
  cli::CommandLine line = cli::ParseCommandLine(
      argc, argv, 1, Specs,
      [&](int id, const char* value, std::string& mistake) {
        if (id == JsonForm || id == SourceForm) {
          Form form = id == JsonForm ? Form::Json : Form::Source;
          if (formGiven && form != options.form) {
            mistake = "--json and --source exclude each other";
            return false;
          }
          options.form = form;
          formGiven = true;
        } else if (id == KindOption) {
          // The cli:: is required here, since KindOption alone is the enumerator of OptionId. The
          // function gives the mistake its text when the value is no kind.
          options.kind = cli::KindOption(value, mistake);
          if (!options.kind) return false;
        } else if (id == NamesOption) {
          options.names = value;
        } else {
          // What is left is HtmlOption, so a new id needs a branch of its own above, or its value
          // would be taken for the page.
          options.html = value;
        }
        return true;
      },
      [&](const char* operand) { options.files.push_back(operand); });
  if (!line.mistake.empty() || line.help || line.version) return line;
  if (options.files.empty()) {
    line.mistake = "no record file given";
    return line;
  }
  // The names table is counted with the record files, because the standard input can be read once
  // only, whichever of them is given as "-".
  std::vector<std::string_view> read(options.files.begin(), options.files.end());
  if (options.names != nullptr) read.push_back(options.names);
  for (const char* file : options.files) {
    if (!options.kind && !KindOfFileName(file)) {
      line.mistake = cli::KindNotKnown(file);
      return line;
    }
  }
  line.mistake = cli::StandardInputMistake(read);
  return line;
}

// One dump over the files of the command line.
class Dump {
 public:
  Dump(const Options& options, cli::Program& program, Writer& writer)
      : options_(options), program_(program), out_(program.Out()), writer_(writer) {
    if (options.html != nullptr) {
      std::string title = "popr-dump:";
      for (const char* file : options.files) title += " " + cli::ShownName(file);
      page_ = std::make_unique<charts::Page>(title, charts::Today());
    }
  }

  // Writes the page of --html, unless a file could not be read.
  void WritePage() {
    if (page_ == nullptr || program_.Status() == cli::Trouble || program_.BreakCame()) return;
    int error = cli::WriteFile(options_.html, [this](cli::OutputStream& out) { page_->Write(out); });
    if (error != 0 && !program_.BreakCame()) program_.FileTrouble(options_.html, std::strerror(error));
  }

  // Reads the names table when one is given; false when it cannot be read.
  bool ReadNames() {
    if (options_.names == nullptr) return true;
    namesFile_ = cli::TableFileName(options_.names);
    std::string why;
    if (cli::ReadZoneHeaders(namesFile_.c_str(), headers_, why)) return true;
    if (!program_.BreakCame()) program_.FileTrouble(cli::ShownName(namesFile_.c_str()), why);
    return false;
  }

  // Takes one file through open, BeginFile, its records, EndFile and close. A file that cannot be
  // opened returns before BeginFile, so the writer never hears of it, and the run goes on with the
  // next.
  void File(const char* name) {
    HeldConversion conversion;
    bool standardInput = cli::IsStandardInput(name);
    // The name's kind is used without a test, which relies on ParseOptions having refused each
    // file whose kind is neither given nor known from its name.
    FileInfo file{cli::ShownName(name), options_.kind ? *options_.kind : *KindOfFileName(name), 0};
    std::string why;
    if (!(standardInput ? reader_.OpenStandardInput(RecordSize(file.kind), why)
                        : reader_.Open(name, RecordSize(file.kind), why))) {
      out_.Flush();
      if (!program_.BreakCame()) program_.FileTrouble(file.name, why);
      return;
    }
    file.size = reader_.Size();
    writer_.BeginFile(file);
    int records = file.kind == RecordKind::Som ? SummerRecords(file) : ZoneRecords(file);
    // A failed read is told instead of leftover bytes, as the end of the file was not reached. The
    // text in why_ comes from the reader_.Next call that ended the record loop.
    if (reader_.Failed()) {
      out_.Flush();
      if (!program_.BreakCame()) program_.FileTrouble(file.name, why_);
    } else if (reader_.Leftover() > 0) {
      Fail(file.name + ": " + WhyNotWholeRecords(reader_.Leftover(), records, RecordSize(file.kind)));
    }
    // Leftover bytes already had their message above, so a summer file of 7 bytes is reported
    // once, and this line is for one that is empty.
    if (file.kind == RecordKind::Som && records == 0 && !reader_.Failed() && reader_.Leftover() == 0) {
      Fail(file.name + ": " + WhyNoSummerRecords());
    }
    // A file read only in part has no count of records to compare.
    if (file.kind != RecordKind::Som && options_.names != nullptr && !reader_.Failed() &&
        static_cast<size_t>(records) != headers_.size() && !out_.Failed()) {
      Note(file.name + ": " + std::to_string(records) + " zone records, but " + cli::ShownName(namesFile_.c_str()) +
           " gives " + std::to_string(headers_.size()) + " zones: the names may not belong to them");
    }
    // Tells the writer whether it saw the file to its end; a failed read, an interrupt or failed
    // output each make it false.
    bool whole = !reader_.Failed() && !program_.BreakCame() && !out_.Failed();
    std::string refused = writer_.EndFile(file, records, whole);
    if (!refused.empty()) Trouble(file.name, refused);
    reader_.Close();
    if (page_ != nullptr) Draw(file, records);
  }

 private:
  // Reads to the end, a failure, an interrupt or failed output, and returns how many records were
  // read. The output and the interrupt are tested before Next, so that no further record is read
  // once nothing can be shown.
  template <typename Zone>
  int ZoneRecordsOf(const FileInfo& file) {
    uint8_t bytes[Zone::Size];
    int record = 0;
    while (!out_.Failed() && !program_.BreakCame() && reader_.Next(bytes, why_)) {
      ++record;
      Zone zone;
      DecodeRecord(bytes, zone);
      ZoneFacts facts = CheckZone(zone, record);
      Report(file, record, facts.problems);
      size_t k = static_cast<size_t>(record - 1);
      // Record 1 takes headers_[0]. The pointer is null without a table or past its last header,
      // so a short table leaves the later records unnamed. headers_ does not change after
      // ReadNames, so the pointer holds.
      writer_.Zone(facts, k < headers_.size() && options_.names != nullptr ? &headers_[k] : nullptr);
      if (page_ != nullptr) Keep(facts, file.kind);
    }
    return record;
  }

  // What the page draws of a zone: its used entries with a number for a
  // value.
  void Keep(const ZoneFacts& facts, RecordKind kind) {
    ZoneEntries zone;
    zone.record = facts.record;
    zone.steps.reserve(static_cast<size_t>(facts.used));
    for (int k = 0; k < facts.used; ++k) {
      const EntryFacts& entry = facts.entry[k];
      if (!entry.finite) continue;
      zone.steps.push_back(ZoneStep{entry.day, kind == RecordKind::Tmz ? entry.single
                                                                       : static_cast<float>(entry.whole)});
    }
    zones_.push_back(std::move(zone));
  }

  // Draws what the last file left in zones_ and years_ and empties both, or the next file's charts
  // would hold this file's records too.
  void Draw(const FileInfo& file, int records) {
    const char* what = file.kind == RecordKind::Som ? "summer" : file.kind == RecordKind::Tmz ? "TMZ zone" : "TZN zone";
    page_->Heading(file.name + ": " + std::to_string(records) + " " + what + (records == 1 ? " record" : " records"));
    if (file.kind == RecordKind::Som) {
      page_->SummerChart("summer time of " + file.name + ", each year", nullptr, years_);
    }
    for (ZoneEntries& zone : zones_) {
      // A zone whose used entries all lack a finite value has nothing to draw and gets no chart.
      if (zone.steps.empty()) continue;
      size_t k = static_cast<size_t>(zone.record - 1);
      std::string name = options_.names != nullptr && k < headers_.size() ? cli::ZoneName(headers_[k]) : "";
      page_->ZoneChart(name.empty() ? "record " + std::to_string(zone.record) : name, nullptr,
                       std::move(zone.steps), {});
    }
    zones_.clear();
    years_.clear();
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
    while (!out_.Failed() && !program_.BreakCame() && reader_.Next(bytes, why_)) {
      // Must come before DecodeRecord overwrites held, and before the count goes up: record is
      // still the number of the held one. With three records, 1 and 2 are handed on here as not
      // last, and 3 after the loop.
      if (record > 0) Year(file, held, record, false);
      DecodeRecord(bytes, held);
      ++record;
    }
    // After a failed read the held record need not be the file's last, so it is not checked as the
    // closing one.
    if (record > 0 && !out_.Failed()) Year(file, held, record, !reader_.Failed());
    return record;
  }

  // Record 1 is checked as the opening record. The opening and closing records reach the writer
  // but not years_, so the chart has the years alone.
  void Year(const FileInfo& file, const YearRecord& fields, int record, bool last) {
    YearFacts facts = CheckYear(fields, record, record == 1, last);
    Report(file, record, facts.problems);
    writer_.Year(facts);
    if (page_ != nullptr && facts.kind == YearKind::Year) years_.push_back(facts.fields);
  }

  // One line on standard error for a record that popr cannot have made.
  void Report(const FileInfo& file, int record, const std::vector<Problem>& problems) {
    if (!problems.empty()) Fail(file.name + ": " + Describe(record, problems));
  }

  // A file that the form could not show.
  void Trouble(const std::string& file, const std::string& why) {
    out_.Flush();
    program_.FileTrouble(file, why);
  }

  // Records that popr cannot have made.
  void Fail(const std::string& line) {
    // The first call marks the outcome that popr cannot have made the records; the second is this
    // class's own Note, which prints the line. Calling Note alone leaves the exit status as it is,
    // as the zone count message needs.
    program_.Note(cli::Found);
    Note(line);
  }

  // Standard output is written out first, so that a message stands after
  // the lines it is about.
  void Note(const std::string& line) {
    out_.Flush();
    program_.Message(line);
  }

  // These four are references, so the objects must outlive the Dump; RunDump declares them before
  // it.
  const Options& options_;
  cli::Program& program_;
  cli::OutputStream& out_;
  Writer& writer_;
  RecordReader reader_;
  std::vector<std::string> headers_;
  std::string namesFile_;  // the names table as popr opens it
  // Why the last Next failed; a member because the record loops meet the failure and File tells
  // it.
  std::string why_;
  std::unique_ptr<charts::Page> page_;
  std::vector<ZoneEntries> zones_;  // of the file being read, for the page
  std::vector<YearRecord> years_;
};

}  // namespace

int RunDump(int argc, const char* const* argv) {
  auto program = std::make_unique<cli::Program>("popr-dump");
  Options options;
  cli::CommandLine line = ParseOptions(argc, argv, options);
  if (!line.mistake.empty()) return program->UsageMistake(line.mistake);
  if (line.help || line.version) {
    program->Out().Put(line.help ? std::string(Usage) : program->VersionLine());
    return program->Finish(cli::Done);
  }
  std::unique_ptr<Writer> writer = options.form == Form::Json     ? MakeJson(program->Out())
                                   : options.form == Form::Source ? MakeSource(program->Out())
                                                                  : MakeListing(program->Out());
  auto dump = std::make_unique<Dump>(options, *program, *writer);
  // Without a readable names table no file is shown; WritePage is still called, and the trouble
  // already noted keeps it from writing.
  if (dump->ReadNames()) {
    for (const char* file : options.files) {
      // Ends the run between files once the output has failed or an interrupt came; Finish then
      // settles the exit status.
      if (program->Out().Failed() || program->BreakCame()) break;
      dump->File(file);
    }
  }
  dump->WritePage();
  return program->Finish();
}

}  // namespace popr
