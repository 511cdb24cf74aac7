// Opening the file that a bound name stands for, shared by text input,
// console output to a named file and record files.
#pragma once

#include <cstdint>

#include "fileio/errors.h"
#include "text/short_string.h"

namespace popr {

// Opens name for reading (SysOp::OpenInput) or creates or empties it for
// writing (SysOp::Create). Gives 0 and the handle, or the error number: 3 for
// a name that was cut on its way here, which is not the name the user gave,
// so nothing is opened or created under it.
int16_t OpenNamedFile(const String& name, SysOp op, int& handle);

}  // namespace popr
