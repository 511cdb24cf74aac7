#include "popr-dump/dump.h"

int main(int argc, char** argv) { return popr::RunDump(argc, argv); }
