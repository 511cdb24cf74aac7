/*
 * Runs the tool to its end, then returns the stream-closing call's result as exit status.
 */
#include "popr-tzdb/tzdb.h"

#include "cli/program.h"

int main(int argc, char** argv) {
  return popr::cli::CloseStandardStreams("popr-tzdb", popr::tzdb::RunTzdb(argc, argv));
}
