// popr-tzdb-floor: the floor of popr-tzdb zones. It opens the database as
// popr-tzdb does (its source read) and has CCTZ make the zone of every
// compiled file named, as popr-tzdb makes them, and does nothing more: no
// history of offsets, no table. With --read, the compiled files are only
// read, and no zone is made.
//
//   popr-tzdb-floor [--read] ZONE...
//
// Whatever popr-tzdb zones spends beyond this program is its own work.

#include <cstdio>
#include <cstring>
#include <string>

#include "cli/input.h"
#include "popr-tzdb/database.h"

int main(int argc, char** argv) {
  bool readOnly = argc > 1 && std::strcmp(argv[1], "--read") == 0;
  int first = readOnly ? 2 : 1;
  if (first >= argc) {
    std::fputs("usage: popr-tzdb-floor [--read] ZONE...\n", stderr);
    return 2;
  }
  try {
    popr::tzdb::Database db = popr::tzdb::Database::Open();
    std::string bytes;
    for (int k = first; k < argc; ++k) {
      if (!readOnly) {
        db.CompiledZone(argv[k]);
      } else if (!popr::cli::ReadRegularFile((db.Dir() + "/" + argv[k]).c_str(), bytes).Ok()) {
        std::fprintf(stderr, "popr-tzdb-floor: %s cannot be read\n", argv[k]);
        return 1;
      }
    }
  } catch (const popr::tzdb::Failure& failure) {
    std::fprintf(stderr, "popr-tzdb-floor: %s\n", failure.message.c_str());
    return 1;
  }
  return 0;
}
