// Rows of lateral structures in the network matrix.
//
//   latspw(cx, w, ibc, iter, time)   rows of the lateral structure of interior boundary ibc: the
//                             structure's flow at the iteration (with its derivatives by the
//                             headwater and tailwater stages, scaled by the structure's
//                             stability factor) leaves the continuity rows of the headwater
//                             reach segments and enters the rows of the tailwater side (a
//                             storage area, the reach segments of a tailwater reach), or leaves
//                             a headwater storage area's row (into a 2D area, or into the
//                             segments of a tailwater reach); from a 2D headwater it enters the
//                             row of a tailwater storage area or, by tailwater section interval
//                             linearised in the tailwater stages, the tailwater reach segments
//                             (the area gives what these rows took); no rows for a flow of 0 or
//                             above 1e38; at iteration 0 the connection state is recorded
//   storage_to_reach_rows(cx, t, rs)  from a headwater storage area (row rs) into a reach: each
//                             tailwater section interval's flow enters the reach segment it
//                             ends in, linearised in that segment's two stages and the storage
//                             area's stage, and the storage area's outflow (whose own row
//                             latspw writes) is linearised in the same segment stages
//   storage_reach_coupled(cx, t, rs)  whether the matrix profile holds those couplings (also in the
//                             upstream row of a reach starting at the storage area, to which
//                             that area's row is added); the host's
//                             profile gives such a structure the storage area's diagonal alone:
//                             then the storage area's row takes the flow linearised in its own
//                             stage, each segment's row in the segment's stages
//                             (storage_to_reach_uncoupled(cx, t, rs, lin), which keeps the
//                             intervals in lin), and
//   latspw_storage_terms(cx, w)   (after the storage-area rows) the storage area's part through the
//                             segments' right-hand sides, with the correction of the storage area
//                             that its finished row gives by itself; when its row and column hold
//                             nothing else, its stage is eliminated: the segments' rows also take
//                             its outflow's dependence on their stages, and
//   latspw_after_solve(w)     (after each solve) its correction becomes the one its whole row
//                             gives with the solved segment stages, so both ends carry one flow
//   reach_owed_rows(cx, o)    the volumes a structure from a storage area owes its tailwater
//                             reach from the last step enter the reach segments' rows over this
//                             step (the context's step length), as known lateral inflows
//   latspw_step_end(w, fb, dt_sec)   (at the end of a step of dt_sec seconds; fb: the step took
//                             its best iteration) what the
//                             storage area's row of each such structure gave its reach segments
//                             in the accepted iteration beyond what their rows took becomes the
//                             volumes owed for the next step
//   latspw_owed_af(w)         the volume owed to the reaches in all (acre-ft): the storage areas
//                             have given it, the reaches not yet
//   network_env(clock, ibc)   the cross-section properties a structure evaluation reads, and
//                             the share of a storage area's water that interior boundary ibc
//                             may draw (store_water_share)
//   latspw_flow_change(w, k, dq) what the rows of the last assembly carried for each headwater
//                             section interval of lateral structure k beyond its evaluated flow:
//                             the linear terms times the stage corrections of the solve that
//                             followed (cfs, positive out of the reach); from a 2D area into a
//                             reach, per tailwater section interval (positive into the reach);
//                             for a connection between a storage area and a 2D area, one value:
//                             what the storage area's row carried (positive from the headwater
//                             to the tailwater); false, dq empty, when the last assembly formed
//                             no such rows for it
//   latspw_flow_change_taken(w, k)  the linear terms of structure k are taken: until its next
//                             assembly latspw_flow_change reports none
//   latspw_keep_best(w)       (when an iteration becomes the step's best) for every structure
//                             between the network and a 2D area (a 2D tailwater, or a 2D
//                             headwater into a storage area) assembled since its terms were last taken:
//                             its evaluation and what its rows carried beyond it (as
//                             latspw_flow_change), kept as the best iteration's
//   latspw_best_rows(w, k, dq, ics, s)  a step that falls back to its best iteration: structure
//                             k's evaluation of that iteration back into s, its linear terms
//                             times that iteration's corrections in dq and the cross section of
//                             each interval's row in ics; false when none was kept in this step
//   latspw_lateral_sections(w, k, ics)  the cross section whose lateral flow each headwater
//                             interval's row of the last assembly carried
//
// Read through the rows context cx (network/network_rows_context.h): irowz, theta, the step
// clock; written through it: b. Module data read: varo_ibc::ibc_con, mod_data::node_a,
// l_weir_i_a, mod_ccomp (irowzsa, dxequiv, dd), mod_tepo::node2ics; written: the matrix,
// mod_un_data::q_lat_ics_a, the structure's working records and results. The linear terms of
// each structure's headwater rows in the last assembly, and those of the step's best
// iteration, are the caller's lateral_rows_work (network/network_work.h).
// Units: ft, cfs; rows of reach segments divided by the segment length.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "network/network_work.h"

namespace wep {

struct step_clock;
struct rows_context;

struct lw_un_rec;
struct iw_un_env;

// The section properties the network hands a structure's evaluation (areas, top widths and
// velocity coefficients of its cross sections at a stage).
iw_un_env network_env(const step_clock& clock, int32_t ibc = 0);
void storage_to_reach_rows(const rows_context& cx, std::span<const lw_reach_inflow> t, int32_t rs, int32_t store = 0);
bool storage_reach_coupled(const rows_context& cx, std::span<const lw_reach_inflow> t, int32_t rs);
void storage_to_reach_uncoupled(const rows_context& cx, std::span<const lw_reach_inflow> t, int32_t rs,
                                std::vector<uncoupled_interval>& lin, int32_t store = 0);
void reach_owed_rows(const rows_context& cx, const reach_owed& o);
void latspw_storage_terms(const rows_context& cx, lateral_rows_work& w);
void latspw_after_solve(lateral_rows_work& w);
void latspw_step_end(lateral_rows_work& w, bool is_fallback, float dt_sec);
double latspw_owed_af(const lateral_rows_work& w);
// Whether the reach segment that starts at cross section ics gives flow to a lateral structure
// whose tailwater is a 2D area taking the flow the network's rows take (one of the structure's
// headwater section intervals; a stage-form structure gives its area a stage instead).
bool section_feeds_draw_into_2d(int32_t ics);
void latspw(const rows_context& cx, lateral_rows_work& w, int32_t ibc, int32_t iter, double time);
bool latspw_flow_change(const lateral_rows_work& w, int32_t k, std::vector<float>& dq);
void latspw_flow_change_taken(lateral_rows_work& w, int32_t k);
void latspw_keep_best(lateral_rows_work& w);
bool latspw_best_rows(const lateral_rows_work& w, int32_t k, std::vector<float>& dq, std::vector<int32_t>& ics,
                      lw_un_rec& s);
void latspw_lateral_sections(const lateral_rows_work& w, int32_t k, std::vector<int32_t>& ics);

}  // namespace wep
