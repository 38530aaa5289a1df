// Steady output of a node and the stop on a missing coefficient.
//
//   s_stop         stops the run on a missing coefficient or an inconsistent method
//                  choice (codes 3-8), with the separator and texts in the trace
//   steady_trace   a line of the trace unit when the run's trace level exceeds a threshold
//
// The node records go to the steady results file through output_standin
// (steady_hooks_standin.h) until the results file exists.
#pragma once

#include <string_view>

#include "state/node.h"

namespace wep {

[[noreturn]] void s_stop(const job_c& jc, int code);
void steady_trace(const job_c& jc, int threshold, std::string_view line);

}  // namespace wep
