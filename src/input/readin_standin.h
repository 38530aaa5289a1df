// Hooks for the readers that other work provides. The pump-rule default stops the run
// naming the station, so a plan whose pump rules cannot be read is refused rather than
// misread; the sediment and lateral set-up defaults do nothing.
//
//   read_rule_pump  the operation rules of one pump station (rule set number given)
//   read_sed      sediment data after the nodes (default: nothing to read)
//   read_end_lw   set-up of one lateral structure at the end of reading (default: nothing)
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/field_reader.h"
#include "state/bridge_culvert_weir.h"
#include "state/node.h"

namespace wep::readin_hooks {


extern std::function<void(job_c& job, std::string_view reach, std::string_view rs, TextFile& geo, int32_t n,
                          node& nd, int32_t rule_set)>
    read_rule_pump;
extern std::function<void(job_c&)> read_sed;
extern std::function<void(job_c&, int32_t& n)> read_end_lw;

// Restores every default.
void reset();

}  // namespace wep::readin_hooks
