/*
 * Runs the check and exits with the status that CloseStandardStreams returns.
 */
#include "popr-check/check.h"

#include "cli/program.h"

int main(int argc, char** argv) {
  return popr::cli::CloseStandardStreams("popr-check", popr::check::RunCheck(argc, argv));
}
