// Bridge records of the geometry/plan run file.
//
//   read_br(job, reach, rs, f, n, nxs, nd, entry, is_q_dist)   one bridge opening: header,
//       method and length records, contracted-opening block, pier coefficients, the
//       bridge's two sections with their clipping ranges, deck sets and pier sections,
//       and the piers turned into pier lines; returns the last cross-section number used
//   clip_normalise(sta_a, sta_b, n)   drops empty ranges, then merges touching or
//       overlapping ones (ranges in file order)
//   check_abutment_types(co, path, reach, rs)   abutment types of a contracted-opening block
//   PierLines / make_pier_line        the two outlines of one bridge face and the pier
//       added to them from its widths and elevations about its centreline
//
// Module data written: mod_data::br_i_a, the cross-section tables, se_pt_ap, clip_a,
// clip_ap, pier_line_a, total.num_xs_pier. Stations and elevations in ft (or m).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/field_reader.h"
#include "state/bridge_culvert_weir.h"
#include "state/node.h"

namespace wep {

// One face's two outlines: line 1 the top of the piers seen from below, line 2 their
// bottom seen from above; points as (station, elevation).
struct PierLines {
    std::vector<float> sta1, el1, sta2, el2;
};

void pier_lines_start(PierLines& pl);
void pier_lines_close(PierLines& pl);
void make_pier_line(const std::vector<float>& width, const std::vector<float>& elev, float cl, PierLines& pl);
int32_t clip_normalise(float* sta_a, float* sta_b, int32_t n);
// The two abutment types of a contracted-opening block (its two integers) must be 1 to 4;
// another value stops the run with a message naming the file, the value, and the bridge's
// river station and reach.
void check_abutment_types(const co_i& co, std::string_view path, std::string_view reach, std::string_view rs);

int32_t read_br(job_c& job, std::string_view reach, std::string_view rs, TextFile& f, int32_t n, int32_t nxs,
                node& nd, ib_br& entry, bool& is_q_dist);

}  // namespace wep
