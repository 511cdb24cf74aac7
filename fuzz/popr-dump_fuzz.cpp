// Random record files through popr-dump's in-process entry. The first byte
// chooses the kind (tmz, tzn, som), the form (listing, JSON, source),
// whether the same bytes also serve as the --names zones table and whether
// a page is drawn; the rest is the record file. Both standard streams go to
// /dev/null.

#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "popr-dump/dump.h"
#include "tests/support/descriptors.h"
#include "tests/support/temp_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t choice = data[0];
  static const popr::testkit::TempDir dir;
  std::string path =
      dir.Write("records", std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  static const char* const kinds[] = {"tmz", "tzn", "som", "TMZ"};
  static const char* const forms[] = {nullptr, "--json", "--source", "--json"};
  const std::string page = dir.Path("page.html");
  const char* argv[10];
  int argc = 0;
  argv[argc++] = "popr-dump";
  if (const char* form = forms[(choice >> 2) & 3]; form != nullptr) argv[argc++] = form;
  argv[argc++] = "--kind";
  argv[argc++] = kinds[choice & 3];
  if (choice & 0x10) {
    argv[argc++] = "--names";
    argv[argc++] = path.c_str();
  }
  if (choice & 0x20) {
    argv[argc++] = "--html";
    argv[argc++] = page.c_str();
  }
  argv[argc++] = path.c_str();
  argv[argc] = nullptr;
  popr::testkit::Redirect out(1, "/dev/null", O_WRONLY), err(2, "/dev/null", O_WRONLY);
  popr::RunDump(argc, argv);
  return 0;
}
