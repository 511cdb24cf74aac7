// popr-diff: what new record files change in the corrections, against the
// files in use: the runs of days on which two zones' corrections differ,
// the summer years that differ, in a listing, as JSON Lines or in a page of
// charts.
#pragma once

namespace popr {

// The whole program: arguments as main has them. Returns the exit status:
// 0 no difference, 1 differences, 2 trouble (a file that cannot be read,
// files of two kinds, a record that popr cannot have made, a usage
// mistake), 130 after a keyboard break.
int RunDiff(int argc, const char* const* argv);

}  // namespace popr
