// The summer time compiler: every year block of the summer file (a year line,
// its value, a summer and a winter switch line) becomes one year record,
// between an opening and a closing sentinel.
#pragma once

#include "fileio/record_file.h"
#include "fileio/text_file.h"
#include "text/short_string.h"
#include "translator/observer.h"

namespace popr {

// What the summer pass reads and writes, handed in by the driver.
struct SummerPass {
  TextRec& table;    // f1: the summer file, open at its start
  FileRec* records;  // fs: the .som file, created and empty; null when none is written
  String& lineText;  // s: each line read whole
  TableObserver* observer;  // told what is read and stored; null in popr
};

// Compiles the whole table: one "+" per year record, then "+" and a line end
// for the closing sentinel.
void CompileSummer(SummerPass& pass);

}  // namespace popr
