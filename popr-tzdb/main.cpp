#include "popr-tzdb/tzdb.h"

int main(int argc, char** argv) { return popr::tzdb::RunTzdb(argc, argv); }
