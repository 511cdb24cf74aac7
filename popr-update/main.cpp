/*
 * Runs popr-update, then closes the standard streams for the exit status.
 */
#include "cli/program.h"
#include "popr-update/update.h"

int main(int argc, char** argv) {
  return popr::cli::CloseStandardStreams("popr-update", popr::RunUpdate(argc, argv));
}
