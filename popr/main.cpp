/*
 * Passes the command line to RunPopr, whose result becomes the exit status.
 */
#include "translator/driver.h"

int main(int argc, char** argv) { return popr::RunPopr(argc, argv); }
