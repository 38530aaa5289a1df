// Remote outlets of structures into 2D cells: a culvert barrel, gate opening or outlet (rating
// curve, flow series) whose end lies at a run of 2D cells elsewhere in an area (the plan's
// structure links, state/struc_links.h) draws its flow from, or delivers it to, those cells.
//
//   q2d_remote_spread(c, is_us, q, z0, bottom)
//       one end of element c (is_us: its upstream end, else its downstream end) with flow q
//       (positive from the upstream to the downstream end): while water leaves the structure
//       at this end (upstream end q < 0, downstream end q > 0) the end's cell weights are made
//       anew from its water level h (wsel_hw upstream, wsel_tw downstream) and invert z0: over
//       the cells whose bottom lies below h, L the length of their stretches and WD the sum of
//       (h - z0) times each stretch, each such cell takes its stretch over L when WD and L are
//       positive, else every cell takes 1 / (number of cells); otherwise the weights stay as
//       the structure's last evaluation left them (the cell-group water surface of the end,
//       lw_q_q2d_group_wsel, sets them while water is drawn). Each cell's share weight * q is
//       kept in q_us / q_ds. An end of fewer than two stations takes nothing.
//   q2d_remote_cells(c, is_us)
//       the cells of one end with their stored shares (what the end adds to its cells'
//       internal flows: out of the cells at an upstream end, into them at a downstream end)
//
// The weights are single precision as the links keep them; bottom holds the area's cell
// bottom elevations (double, by cell). Units: ft, ft^3/s.
#pragma once

#include <cstdint>
#include <vector>

#include "core/array.h"
#include "state/struc_links.h"

namespace wep {

void q2d_remote_spread(lw_conn& c, bool is_us, float q, float z0, const Array1<double>& bottom);

struct q2d_remote_share {
    int32_t cell = 0;  // the 2D cell
    float q = 0.0f;    // its share of the end's flow
};
std::vector<q2d_remote_share> q2d_remote_cells(const lw_conn& c, bool is_us);

}  // namespace wep
