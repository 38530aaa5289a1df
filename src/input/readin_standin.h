// Hooks for the readers of node types and hand-offs that other work provides.
// Each default stops the run with a message naming the node, so a plan holding a
// node type this build cannot read is refused rather than misread.
//
//   read_br       the records of one bridge of an internal-boundary node; returns the
//                 last cross-section number used and sets its flow-distribution switch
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

using BridgeReader = std::function<int32_t(job_c& job, std::string_view reach, std::string_view rs, TextFile& geo,
                                           int32_t n, int32_t nxs, node& nd, ib_br& entry, bool& is_q_dist)>;

extern BridgeReader read_br;
extern std::function<void(job_c& job, std::string_view reach, std::string_view rs, TextFile& geo, int32_t n,
                          node& nd, int32_t rule_set)>
    read_rule_pump;
extern std::function<void(job_c&)> read_sed;
extern std::function<void(job_c&, int32_t& n)> read_end_lw;

// Restores every default.
void reset();

}  // namespace wep::readin_hooks
