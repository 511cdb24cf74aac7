/*
 * The status RunDump returns passes through CloseStandardStreams before it becomes the exit code.
 */
#include "popr-dump/dump.h"

#include "cli/program.h"

int main(int argc, char** argv) {
  return popr::cli::CloseStandardStreams("popr-dump", popr::RunDump(argc, argv));
}
