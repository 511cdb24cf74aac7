/*
 * Runs popr-diff and passes its status through the closing of the standard streams.
 */
#include "cli/program.h"
#include "popr-diff/diff.h"

int main(int argc, char** argv) {
  return popr::cli::CloseStandardStreams("popr-diff", popr::RunDiff(argc, argv));
}
