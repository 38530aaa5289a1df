// Volume caps of a lateral structure on the 2D cells it draws from, after a 2D solve.
//
//   q2d_lat_vol_caps(dt, vol_imbalance, cell_vol_imbalance, is_vol_check, seg_cells, is_hw, c)
//       one side of a flow-form structure whose cells lie in the area just solved: the side's
//       segment flags are cleared (the stage refresh sets them again); when the solve left
//       cells below their bottom (vol_imbalance < 0, dt > 0) every cap of the side is lifted
//       (3.4e38), and then, with the area's boundary volume check, each segment whose
//       boundary cell lacks a volume V > 0 is capped at max(q - V / dt, 0), q the flow the
//       segment drew from the cell, and the side is marked capped; a solve that left no cell
//       below its bottom keeps the caps as they were. Returns whether a segment was capped
//       (the area's "a structure drew more than a cell held").
//   q2d_solve_area_end_lat_caps(dt, r, a, st, links, n)
//       the caps of flow-form structure n on each side it has in area a, from the engine's
//       imbalances of the solve just made (the region's cell_work holds each boundary cell's
//       share after the solve); a capped side marks the area's state is_vol_short. Structures
//       in stage form or inside one area are left alone.
//   q2d_lat_side_reach(r, links, lat, is_hw, c, drain)
//       before each evaluation of a connection between two areas, and after each solve of an
//       area for a connection between it and a storage area (and for the tailwater side of
//       a structure from a reach into it, without the area's volume check): for each segment of its
//       side in area r, the water that can reach the segment's cell within the step, as the
//       cells hold it at the surfaces the area's next solve starts from (the step-start copy
//       of a repeated solve): the cell's own and that of the cells sharing a face with it
//       (only what stands above the level drain, ft: the level that water drains to through
//       the structure; by default all of it), each of those counted once over the side, shared equally by the cells it touches behind the
//       sides of every structure in the area (the links' other sides: a cell behind another
//       side is that side's, not a cell beside this one)
//       (c.hw_draw.share or c.tw_draw.share with the cells' numbers; the evaluation scales down what
//       it would draw beyond that, lw_q_sum_cell_vol)
//   q2d_lat_side_deficits(r, a, links)
//       after a solve of area a: the water that the cells behind the flow-form structures'
//       sides in the area could not give (the engine raised them to their bottoms, and
//       cell_work holds each boundary cell's shortfall, ft^3 <= 0) is taken out of the wet
//       cells around each such cell, ring by ring and in proportion to their water, so that
//       the area loses what the structures passed; nothing changes where no cell fell short.
//       A cell that fell short bounds what the structure's next evaluations draw from it to the
//       water then held by it and the cells that share a face with it (c.hw_draw.share or
//       c.tw_draw.share with the cells' numbers; undefined, no bound, at every other cell; not
//       with the 1D/2D redo, whose repeated solves start from the step's start)
//   q2d_lat_side_share(links, nqd)
//       the water that can reach a cell of area nqd from which the sides of several structures
//       draw, shared among them in proportion to what each side's latest evaluation would draw
//       from it (c.hw_draw.q_want or c.tw_draw.q_want): each side's bound (c.hw_draw.share or
//       c.tw_draw.share) becomes its share of the water found for it (c.hw_draw.reach or
//       c.tw_draw.reach, which q2d_lat_side_reach and q2d_lat_side_deficits write beside the
//       bound); a cell one side alone draws from keeps all of it
//   q2d_lat_remote_reach(r_hw, r_tw, n, u)
//       before each evaluation of connection n between two areas: the water that can reach
//       the remote cells of its upstream ends in its headwater area r_hw, and of its downstream
//       ends in its tailwater area r_tw, within the step (those cells' own and that of the
//       cells sharing a face with them, each counted once, at the surfaces the area's next
//       solve starts from; u.st.c.remote_vol_us, remote_vol_ds, undefined where there are no
//       remote ends): the evaluation scales down what its remote ends would draw beyond that
//       (lw_un_remote_limit)
//   q2d_lat_draw_bounds(r_hw, r_tw, links, lat, n, u, drain_tw)
//       the bounds on what structure n may draw from the 2D cells behind its sides, applied in
//       their order: the water that can reach each side's cells in the area given for the side
//       (r_hw, r_tw; nullptr: the side is left as it is; q2d_lat_side_reach; on the tailwater
//       side only the water above drain_tw), that water shared
//       among the structures drawing from the same cells in each of those areas
//       (q2d_lat_side_share), and, with both sides given (a connection between two areas), the
//       water of the cells of its remote ends (q2d_lat_remote_reach). Before each evaluation of
//       a connection between two areas, and after each solve of an area for a connection
//       between it and a storage area and for the tailwater side of a structure from a reach
//       into it (without the area's volume check).
//   q2d_cell_change_volume(r, c, dv, min_area, w)
//       changes the water of cell c of area r by dv (ft^3) at once, over c and the rings of
//       cells around it until they cover min_area (ft^2 of plan area; at least the cells
//       sharing a face with c): a gain raises them alike (each by its plan area); a loss is
//       taken from their water in proportion to it, what they lack from the area's wet cells
//       in proportion to theirs. Returns the loss no cell held (ft^3, >= 0). The engine's cell
//       state is marked for renewal.
//   q2d_lat_caps_clear()
//       every lateral structure's cap flags cleared (hw_draw.is_q_max, tw_draw.is_q_max, is_q_limited),
//       when a redo step is over
//
// Module data: none (the cell lists the bounds work with are kept in links.draw_work, which
// holds nothing from one call to the next). Reads the engine's imbalance of the step (vol_imbalance, ft^3, <= 0) and
// of each boundary cell (cell_vol_imbalance, ft^3, <= 0, by region cell). Writes the side's
// per-segment caps (hw_draw.q_max or tw_draw.q_max, cfs), the side's cap flag (hw_draw.is_q_max or
// tw_draw.is_q_max; the tailwater flag sends the structure's later evaluations of the step down the
// capped path of wl_un) and the side's segment flags (is_hw_bad or is_tw_bad).
#pragma once

#include <cstdint>
#include <vector>

#include "core/array.h"
#include "structures/lateral_records.h"

namespace wep {

namespace solverregion2d {
struct SolverRegion2D;
}
struct q2d_area;
struct q2d_area_state;
struct q2d_links;
struct q2d_lat_draw_work;
struct q2d_lat_link;
struct lw_un_rec;

bool q2d_lat_vol_caps(double dt, double vol_imbalance, const Array1<double>& cell_vol_imbalance, bool is_vol_check,
                      const std::vector<int32_t>& seg_cells, bool is_hw, lw_calc& c);
void q2d_solve_area_end_lat_caps(double dt, const solverregion2d::SolverRegion2D& r, const q2d_area& a,
                                 q2d_area_state& st, const q2d_links& links, int32_t n);
void q2d_lat_side_reach(const solverregion2d::SolverRegion2D& r, const q2d_links& links, const q2d_lat_link& lat,
                        bool is_hw, lw_calc& c, double drain = -3.4e38);
void q2d_lat_side_deficits(solverregion2d::SolverRegion2D& r, const q2d_area& a, const q2d_links& links);
void q2d_lat_side_share(const q2d_links& links, int32_t nqd);
void q2d_lat_remote_reach(const solverregion2d::SolverRegion2D& r_hw, const solverregion2d::SolverRegion2D& r_tw,
                          int32_t n, lw_un_rec& u);
void q2d_lat_draw_bounds(const solverregion2d::SolverRegion2D* r_hw, const solverregion2d::SolverRegion2D* r_tw,
                         const q2d_links& links, const q2d_lat_link& lat, int32_t n, lw_un_rec& u, double drain_tw = -3.4e38);
void q2d_lat_caps_clear();
double q2d_cell_change_volume(solverregion2d::SolverRegion2D& r, int32_t c, double dv, double min_area,
                              q2d_lat_draw_work& w);

}  // namespace wep
