// popr-update: a new set of record files for TALVIK, made from the time zone
// database (or the site's hand-kept tables), reviewed, and put in place in
// the folder TALVIK reads whole or not at all, with the sets before it kept
// to go back to.
#pragma once

namespace popr {

// The whole program: arguments as main has them. Returns the exit status:
// 0 done, 1 a plan with changes (plan) or files in use that are not the
// generation's (status), 2 trouble, 130 after a keyboard break.
int RunUpdate(int argc, const char* const* argv);

}  // namespace popr
