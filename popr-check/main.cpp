#include "popr-check/check.h"

int main(int argc, char** argv) { return popr::check::RunCheck(argc, argv); }
