// The steps of popr's two passes once a pass's table is open, shared by
// popr's run and by the readings of a table that the companion programs make
// (translator/reading.h), which discard the console and write no records.
#pragma once

#include "text/short_string.h"
#include "translator/summer.h"
#include "translator/zones.h"

namespace popr {

// The zones pass from the table's first line on: the format and its console
// line, the zone record file popr_<serial>.tmz or .tzn created (none when
// pass.records is null), "Compile Zones: " and the zones, then the table and
// the record file closed.
void RunZonesPass(ZonesPass& pass, const String& serial);

// The summer pass from its heading on: the .som file popr_<serial>.som
// created (none when pass.records is null), the blocks compiled, then the
// table and the record file closed.
void RunSummerPass(SummerPass& pass, const String& serial);

}  // namespace popr
