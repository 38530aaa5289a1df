// A lateral structure in the unsteady network: its set-up at the end of reading, the water
// surfaces along it at an iteration, one evaluation of its component flows, and the structure
// at one Newton iteration with derivatives by stage perturbation where its own are not usable.
//
//   lw_un_records      the working records of a structure from its finished set-up
//   lw_un_setup        set-up of one lateral structure at the end of reading (the geometry
//                      reader's hook) along a reach, between a storage area and a 2D area, from
//                      a storage area or a 2D area into a reach, or inside one 2D area
//                      (connections between two 2D areas run through the areas' own set-up):
//                      the set-up's stationing and crest
//                      become the structure's working records for the run; after the last
//                      structure a failed set-up stops the run; an old-river structure must
//                      have the segments and headwater cells its flow is stored in
//   wl_un_get_wsel     headwater and tailwater values of each side's sections (1D unknowns,
//                      storage areas, or the lowest crest for an outside tailwater), the line of
//                      each stationing segment, and the values at every station
//   wl_un2             one evaluation: highest values, resets, crest lines, lowest elevations,
//                      the components in their order (outlet rating curve; then, unless the
//                      curve stands alone, weir, culverts with their flap gates, rules at
//                      iteration 0, gates, flow series; a crest the 2D equations carry has no
//                      crest lines and no weir), the sums, inside one 2D area the velocity
//                      across the crest at each segment, and whether the derivatives
//                      the components wrote may be used (not after culvert flow, a gate or a
//                      submerged weir whose own are not valid)
//   wl_un              the structure at one iteration (with its tailwater 2D cells capped, only
//                      the last flows summed under the caps): record update, river flows, water
//                      surfaces, base evaluation, the perturbation stage, warm-up blending
//                      toward the flows the starting profile gave the structure (taken at its
//                      first call; none when the profile did not split the structure's flow),
//                      the storage-area limit, results; returns the total flow
//   lw_un_store_limit  the flow out of a storage-area side (headwater, or tailwater when the
//                      flow runs back) held to what the area held at the start of the step
//                      above its lowest elevation and above the level it drains to through
//                      the structure (the other side's water surface, a reach's or a storage
//                      area's; out of the model a weir alone's lowest crest), over the step,
//                      its share of that water when others draw from the area too
//                      (env.store_water): scaled down, its derivatives scaled with it where
//                      that level lies above the area's lowest elevation (else cleared); true
//                      when it was held
//   lw_un_remote_limit the flow out of the remote 2D cells of the structure's upstream ends (the
//                      remote part of its flow, when positive) or of its downstream ends (when
//                      negative) held to the water that can reach those cells within the step
//                      (s.st.c.remote_vol_us, remote_vol_ds): the whole evaluation scaled down,
//                      without derivatives; true when it was held
//   lw_un_perturb      the perturbation stage alone (one-sided with "LW_DZ", else centred); its
//                      first call, perturbing or not, sizes the perturbation work records
//   lw_stage_flows     a structure that gives its 2D tailwater a stage: its segment flows are
//                      what is in flight from the steps before, spread over the step, and the
//                      area's take in the step, following the free weir's flow at the
//                      segment's headwater stage
//   lw_stage_take      the same structure after a 2D step: the area's flows become its own
//   lw_un_results      the result records from the working records
//   lw_un_pack_info    what the packing of the result record reads of the structure
//   lw_un_crest_lines, lw_un_weir_data   the crest lines and the weir's view of a structure
//
// Name map to the records of the hydraulics (lateral_records.h): a "cell" of the structure is
// a stationing segment (q_sta, dqdz_hw_sta, dqdz_tw_sta), the per-section sums are the cell
// sums hw_cell_q, hw_cell_dq_hw, hw_cell_dq_tw (tw_cell_* on the tailwater side); the section
// values are hw_xs_head / tw_xs_head, the station values ws_sta_hw / ws_sta_tw.
// Module data read: mod_ccomp::z, dz, q, dq; mod_storage::zsa, dzsa; mod_tepo::node2ics;
// mod_time (warm-up ratio); mod_un_custom ("LW_DZ"); mod_data::l_weir_i_a, weir_i_a,
// node_a, reach, store_a. Written: mod_lw_un (the working records), mod_qvx_best::ibc_qvx_a.
// Units: ft, cfs, derivatives cfs/ft; time h; step s.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "state/bridge_culvert_weir.h"
#include "structures/inline_unsteady.h"
#include "structures/lateral_gate_rules.h"
#include "structures/lateral_gates.h"
#include "structures/lateral_outlets.h"
#include "structures/lateral_pack.h"
#include "structures/lateral_records.h"
#include "structures/lateral_setup.h"
#include "structures/lateral_weir.h"

namespace wep {

struct l_weir_i;

inline bool operator==(const lw_line& a, const lw_line& b) { return a.a == b.a && a.c == b.c; }
inline bool operator==(const lw_seg_lines& a, const lw_seg_lines& b) {
    return a.ws_hw == b.ws_hw && a.eg_hw == b.eg_hw && a.ws_tw == b.ws_tw;
}

enum class lw_un_side { reach, storage_area, area_2d, outside };

// Computation state of one lateral structure: what one evaluation reads and writes, saved and
// put back whole around the perturbed evaluations.
struct lw_un_state {
    lw_calc c;                       // per-segment flows, station and section values, sums
    std::vector<lw_seg_lines> lines; // per stationing segment: headwater, energy, tailwater lines
    std::vector<lw_line> crest;      // per working-crest segment: its line (a = 3.4e38: a step)
    std::vector<float> hw_eg;        // headwater energy of each section
    float elmin = undefined;         // lowest flow elevation left by the last evaluation
    float elmin_weir = undefined;    // lowest crest elevation of the last evaluation
    std::vector<float> vel_crest;    // inside one 2D area, crest on the structure's own equations:
                                     // flow over flow area of each headwater segment (0 without area)
    bool operator==(const lw_un_state&) const = default;
};

// A structure that gives its 2D tailwater a stage: the 2D area decides the flow, and the river
// gives up in each step the volume the area took through the structure's faces in the step
// before (per stationing segment, positive from the river into the area). Whatever the river
// has not given up yet stays in flight: after a step, what was in flight when it began, less
// what the river gave up in it, plus what the area took in it (a step the 1D/2D redo solves
// again with an assumed volume keeps the difference for the next step).
struct lw_stage_2d {
    std::vector<double> vol;      // volume in flight after the 2D solve of the step that ends at t_end (ft^3)
    double t_beg = -1.0e30;       // start of that 1D step (h)
    double t_end = -1.0e30;       // end of that 1D step (h)
    std::vector<double> vol_owed; // volume in flight when that step began (ft^3)
    std::vector<double> vol_took; // volume the area took in that step's 2D solve (ft^3)
    double dt_took = 0.0;         // time of the 2D sub-steps that took vol_took so far (s)
    std::vector<float> q_mean;    // per stationing segment: vol_took over dt_took (cfs)
    std::vector<double> vol_use;  // volume the river gives up in the step starting at t_use (ft^3)
    double t_use = -1.0e30;       // start of the step vol_use belongs to (h)
    // The river's part of the step the area takes in the same step: a segment's flow moves
    // with its headwater stage as the structure's weir moves (the area's stage behind it held
    // where the step starts), scaled by the share of that weir's flow the area took, so that
    // the river gives up in each step what the area is to take at the stage the step ends with
    // (given wholly a step late, the volume the area took drove the river's stage below what it
    // would take, and over a crest several feet under water the two swung from step to step
    // and grew). The take, its share and the area's stage are decided where the step starts;
    // through the step the flow follows the weir at each iterate, with its slope there.
    std::vector<float> take_q;    // per segment: the area's mean flow of its last solve (cfs)
    std::vector<float> take_r;    // per segment: the share of the weir's flow change the take follows
    std::vector<float> take_free; // per segment: the weir's flow at take_ws and take_tw (cfs)
    std::vector<float> take_ws;   // per segment: the headwater stage that solve was given (ft)
    std::vector<float> take_tw;   // per segment: the area's stage behind it where that solve ended (ft)
    // per segment: where the weir's change with the headwater, times the share, is steeper than
    // the area can fill over the step (its wet plan area over the step, the segment's part of it),
    // the take's change with the headwater stage instead (cfs/ft); 0: the take follows the weir
    std::vector<float> take_fill;
    double t_take = -1.0e30;      // start of the step the six belong to (h)
    bool is_assumed = false;      // the 1D/2D redo assumes the step's volume: no part of the take
    std::vector<double> vol_ahead;  // volume the river gave up of the take in the step at t_use (ft^3)
    std::vector<float> ws_seg;    // start-of-solve scratch: the segments' headwater stages
    // Scratch of the weir at the river's iterate (and at the raised and lowered headwater),
    // sized at first use.
    std::vector<lw_seg_lines> it_lines;
    lw_calc it_c, it_c_up;
    lw_weir_out it_wo;
    std::vector<float> it_area;
    std::vector<float> q_seg;     // flow of each stationing segment after the last 2D step (cfs)
    std::vector<float> area_seg;  // flow area over the crest of each stationing segment at the last
                                  // start-of-step stage (ft^2): the weights that share a tailwater
                                  // cell's flow among its segments
    std::vector<float> start;     // per tailwater segment: the warm-up start stage (ft), filled once
    bool is_start = false;        // start holds the warm-up start stages
    // Scratch of the start-of-step weir evaluation, sized at first use.
    std::vector<lw_seg_lines> lines;
    lw_calc c;
    lw_out o;
    std::vector<double> area_tw;  // flow area per tailwater segment (ft^2)
};

// Working records of one lateral structure for the run.
struct lw_un_rec {
    bool is_set_up = false;          // the set-up ran for this structure
    lw_setup_in in;                  // the set-up's input (from the structure record)
    lw_setup_out su;                 // the set-up: stationing, sections, working crest
    lw_layout l;                     // the stationing the hydraulics reads
    lw_un_state st;                  // computation state
    lw_out o;                        // results of the current evaluation
    weir_i weir{};                   // the structure's weir record (working copy)
    std::vector<float> q_ref;        // per segment: flow at the start of the run
    std::vector<std::vector<float>> q_ref_clv;  // per culvert group: barrel flows at the start
    bool is_ref_taken = false;       // the start flows were taken from the starting profile
    std::vector<lw_gate_group> gates;  // gate groups with their stations (working stationing)
    clip clips{};                    // the gate openings cut out of the crest, sorted
    lw_components comp;              // culverts, outlet rating curve, flow-series outlet
    lw_un_side hw = lw_un_side::reach, tw = lw_un_side::outside;
    bool is_tw_weighted = false;     // one tailwater weighted between the first two sections
    // The crest of a storage area joined to reaches by two or more structures alone (set by the
    // network's rows, once a step): its segments split where the two levels cross and its
    // changes where it drowns follow the submergence table's slope (lw_weir_data::is_pond_weir).
    bool is_pond_weir = false;
    // A structure from a reach whose draw at the step's first iteration exceeded the flow the
    // reach brings it (reach_draw_limit of the network's rows, set once a step): it takes the
    // whole flow, and the dry sections below it hold their floor through the step.
    bool is_whole_draw = false;
    bool is_use_ws = true;           // works on water surfaces (false: energies)
    float ratio_tw = 1.0f;           // weight of the first tailwater section
    float el_crest_min = undefined;  // lowest crest
    float el_outside = undefined;    // lowest opening (crest, gate sill, culvert): the level of an outside tailwater
    lw_cell_state rule_saved;        // storage the gate rules keep the cell state in
    // Work records of the derivatives by perturbation, sized at the structure's first
    // evaluation (perturbed or not) and kept, so that later evaluations allocate nothing, also
    // when the first perturbed one comes late in the run: the base evaluation's state and
    // results, put back after each perturbed evaluation, and the segment flows of up to four
    // of them.
    bool is_perturb_sized = false;
    lw_un_state st_base;
    lw_out o_base;
    std::array<std::vector<float>, 4> q_shift;
    lw_stage_2d stage;               // stage form onto a 2D tailwater (in.is_lat_stage)
    bool is_2d_domain = false;       // inside one 2D area: the area's own equations carry the
                                     // crest through its faces (the weir passes nothing)
    iw_un_env env;                   // section properties of the latest evaluation
    // The links of the structure's openings to remote 2D cells and the cells of its 2D areas
    // (set by the 2D coupling at job start; empty: no remote ends).
    lw_opening_env remote;
};

namespace mod_lw_un {
extern std::vector<lw_un_rec> rec_a;  // per lateral structure (structure k: element k - 1)
extern lw_setup_ctx setup_ctx;        // run-wide state of the set-up
extern int32_t num_set_up;            // structures set up so far
}  // namespace mod_lw_un

// The structure's working records (k from 1); stops the run when it was never set up.
lw_un_rec& lw_un_rec_of(int32_t k);
// The same, null when the structure was never set up for the unsteady network (a connection
// between two 2D areas, which the areas compute).
lw_un_rec* lw_un_rec_if_set_up(int32_t k);

void lw_un_setup(job_c& job, int32_t node_num);
// The working records from a finished set-up (s.in, s.su) and the structure record.
void lw_un_records(const l_weir_i& rec, lw_un_rec& s);

// Stage offsets dz_us / dz_ds are added to the values the routine computes itself.
void wl_un_get_wsel(float theta, float dz_us, float dz_ds, const l_weir_i& rec, lw_un_rec& s, const iw_un_env& env);

struct wl_un2_result {
    float qcalc = 0.0f;       // total flow
    float q_weir = 0.0f;      // weir flow
    float q_gate = 0.0f;      // sum of the positive gate-group flows
    float eg_diff = 0.0f;     // highest headwater less highest tailwater value, as a spread
    bool is_d_qz_ds_valid = true;  // the components' derivatives may be used
};
wl_un2_result wl_un2(int32_t iter, float q_riv, float dt, l_weir_i& rec, lw_un_rec& s, const step_clock& clock);

// The per-segment derivatives of s by perturbed evaluations; s ends as the base evaluation left
// it except the derivatives and the sums formed from them. Returns whether a scheme ran.
bool lw_un_perturb(float theta, int32_t iter, float q_riv, float dt, float qcalc, const wl_un2_result& base,
                   l_weir_i& rec, lw_un_rec& s, const iw_un_env& env);

struct wl_un_args {
    int32_t nsec = 0;        // structure node
    int32_t ibc = 0;         // its interior boundary (0: none)
    float time = 0.0f;       // time of the iteration (h)
    int32_t iter = 0;        // iteration of the step
    float theta = 1.0f;      // time weighting
    float dt = 0.0f;         // step (s)
};
float wl_un(job_c& jc, const wl_un_args& a, l_weir_i& rec, lw_un_rec& s, const iw_un_env& env, float qcalc_in);

// A connection between two different 2D areas: set up and evaluated as a lateral structure of
// both areas (its weir, gates, culverts, outlet rating curve, flow series and breach).
bool lw_is_between_2d_areas(const l_weir_i& rec);

// A structure that gives its 2D tailwater a stage and has openings whose flows follow the
// stages (gates, culverts, an outlet rating curve): the river's rows carry their linear terms,
// and the area takes what the rows took (q2d_lat_accept_1d).
bool lw_stage_with_openings(const lw_un_rec& s);

// The crest line of each working-crest segment and the lowest crest (into s.st).
void lw_un_crest_lines(lw_un_rec& s);
// What the weir reads of the structure for its lines `lines` (the weir computation's view).
lw_weir_data lw_un_weir_data(const l_weir_i& rec, const lw_un_rec& s, std::span<const lw_seg_lines> lines);
// Stage form: the segment flows the river gives up in the step [t_beg, t_beg + dt/3600]: the
// volume the 2D area took in the step that ended at t_beg, spread over dt seconds (the volume
// kept from the first evaluation of the step when the step is solved again), and, once the
// area's take of the step is decided, that take as it moves with the headwater stages, with
// its change with them. The tailwater side takes nothing (the area has the water already).
void lw_stage_flows(const l_weir_i& rec, lw_un_rec& s, double t_beg, float dt);
// Stage form: structure u's weir at e_max with the tailwater held at the lowest crest (free
// flow, lines its working lines, c and wo its results, c's segment slopes the free flow's
// change with a uniform rise of the headwater): the flow area over the crest of each
// stationing segment (none where the set-up blocks the segment).
void lw_stage_free_weir(const l_weir_i& rec, lw_un_rec& u, float e_max, std::vector<lw_seg_lines>& lines,
                        lw_calc& c, lw_weir_out& wo, std::vector<float>& area_seg);
// The same weir with the tailwater of each stationing segment at tw_seg (undefined or none: the
// lowest crest) and the headwater raised by dz_hw (ft).
void lw_stage_weir(const l_weir_i& rec, lw_un_rec& u, float e_max, std::span<const float> tw_seg, float dz_hw,
                   std::vector<lw_seg_lines>& lines, lw_calc& c, lw_weir_out& wo, std::vector<float>& area_seg);
// The weir of lw_stage_weir with the area's stage tw_seg behind it at the headwater stages it
// reads: its segment flows in g.it_c, their change with the headwater stage (a centred
// difference) in g.it_c_up.dqdz_hw_sta.
void lw_stage_weir_slope(const l_weir_i& rec, lw_un_rec& u, float e_max, std::span<const float> tw_seg);
// Whether the step starting at t_beg has the area's take decided (and the redo assumes no volume).
bool lw_stage_take_live(const lw_stage_2d& g, double t_beg);
// The headwater stage of stationing segment k: the mean of its two stations (undefined: none).
float lw_stage_seg_ws(const lw_calc& c, std::size_t k);
// The largest headwater stage of c's stations (-3.4028235e38 where there is none).
float lw_stage_hw_max(const lw_calc& c);
// Stage form, after a 2D step: the segment flows q_seg the area took become the structure's
// flows and sums (its other components as the last evaluation left them).
void lw_stage_take(const l_weir_i& rec, lw_un_rec& s, std::span<const float> q_seg);
// The structure's current and best result records, and its interior boundary's (ibc, 0: none),
// from its working records; q_tw_us the flow of a tailwater reach at the structure's upstream end.
void lw_un_results(job_c& jc, int32_t ibc, const l_weir_i& rec, const lw_un_rec& s, float q_tw_us);
// dt: the step (s). Not in the finite-volume network, whose storage areas are region cells.
bool lw_un_store_limit(float dt, const iw_un_env& env, lw_un_rec& s);
// dt: the step (s).
bool lw_un_remote_limit(float dt, lw_un_rec& s);
// What the result record's packing reads of the structure besides its working records.
lw_pack_info lw_un_pack_info(const l_weir_i& rec, const lw_un_rec& s);

}  // namespace wep
