// Navigation-dam blocks of the gate section.
//
//   read_nav_dam(f, job, d, next_entry)   reads dam d, gives its gate groups entries from
//                                         next_entry on (advanced past the entries used)
#pragma once

#include <cstdint>

#include "core/field_reader.h"
#include "state/node.h"

namespace wep {

void read_nav_dam(TextFile& f, job_c& job, int32_t d, int32_t& next_entry, int32_t table_size);

}  // namespace wep
