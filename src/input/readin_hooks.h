// Hooks of the readers to work of other layers; the defaults do nothing.
//
//   read_sed      sediment data after the nodes (the sediment layer connects its reader
//                 at start-up; default: nothing to read)
//   read_end_lw   set-up of one lateral structure at the end of reading (installed by
//                 the structures layer; default: nothing)
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/field_reader.h"
#include "state/bridge_culvert_weir.h"
#include "state/node.h"

namespace wep::readin_hooks {


extern std::function<void(job_c&)> read_sed;
extern std::function<void(job_c&, int32_t& n)> read_end_lw;

// Restores every default.
void reset();

}  // namespace wep::readin_hooks
