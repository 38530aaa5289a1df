// Start values of a lateral structure before a steady profile (or the 2D initial conditions),
// and the values read back from an earlier unsteady run's results in the plan HDF5 file.
//
//   lw_beg                 the start state: breach edges cleared; a breach that has started
//                          takes the earlier run's secondary opening at the profile's time and
//                          cuts its open opening(s) into the structure's crest (the working
//                          crest, its crossing stations as the breach edges, the stretch the
//                          breach coefficient covers); piping invert, lowest culvert,
//                          rating-curve, crest and gate elevations and the lowest of all,
//                          cleared flow arrays, the bracket of the steady outflow trials, the
//                          structure's initial flow spread over its segments, the crest lines
//   lw_beg_record          lw_beg for a structure's record as a working record is loaded
//                          (installed as structure_hooks::lw_beg): the lowest rating-curve and
//                          gate elevations into the record, the start elevations into the
//                          computation state's words (lw_c_word), the steady computation state
//                          started when the structure has been set up for the profile
//   lw_time_stamp_search   the earlier run's output time of a profile ("2400" is hour 0000 of
//                          the next day), searched from the current index on
//   lw_q_beg_breach_hdf    the secondary breach opening at the profile's time
//   lw_q_beg_hdf           the 2D cell water surfaces of the earlier run (profile 1: the highest
//                          of the run; later profiles: the row of their time), carried to the
//                          stations (lw_q_beg_hdf_pack)
//
// Datasets (rows = output times): "Water Surface HW Cells" (rows x headwater cells),
// "Water Surface TW Cells" (rows x tailwater cells), "Breaching Variables" (rows x 9, 10, 13 or
// 15 columns: stage HW, stage TW, bottom width, bottom elevation, left and right side slope,
// breach flow, velocity, flow area; top elevation of a piping breach; the secondary opening's
// bottom width, bottom elevation, side slopes and, for a piping breach, top elevation). A
// dataset of another rank or shape stops the run through the HDF failure path, naming the file
// and the dataset. Lengths in the file are in the plan's units and are divided by
// mod_data::si_feet; side slopes are ratios. Module state read: mod_lw::prof_hdf_name_a,
// num_time_date, ntd_pt (the current time index, 1-based).
#pragma once

#include <hdf5.h>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "state/inline_structure.h"
#include "state/lateral_state.h"
#include "state/rules.h"
#include "structures/lateral_records.h"
#include "structures/lateral_weir_breach.h"

namespace wep {
struct node;
struct l_weir_i;
struct l_weir_c;
}  // namespace wep

namespace wep {

// What the start state reads of the structure and the run.
struct lw_start_in {
    bool is_unsteady = false, is_unsteady_ic = false;
    int32_t n_trial = 0;          // trial of the steady network iteration (0 before the first)
    int32_t npr = 0;              // profiles of the run
    float flow = 0.0f;            // flow at the structure's node in the profile
    bool is_tw_reach = false;
    float flow_tw_us = 0.0f;      // flow at the tailwater reach's section upstream of the structure
    float q_init = 0.0f;          // initial flow (0 or >= 1e38: none)
    bool is_brch_on = false, is_brch_pipe = false, is_brch_mult = false;
    float brch_el_bot = 0.0f, brch_el_bot_mult = 0.0f;
    std::span<const float> clv_inv_in, clv_inv_out;  // per culvert group (empty: no culverts)
    bool is_lrc = false, is_lrc_stage = false;
    float lrc_stage_first = 0.0f;  // lowest stage of the outlet rating curve
    std::span<const float> gate_inv;                 // per gate group (empty: no gates)
    std::span<const float> wcrest_sta, wcrest_el;    // working crest
    const rule_con* rule = nullptr;                  // the structure's rule set (null: none)
    // The breach step. `breach` is the structure's breach block (null: the structure has no
    // breach; the switches above then stand for it); when it has started, the earlier run's
    // datasets (null: none) give its secondary opening at profile n_prof (named prof_name),
    // and its open opening(s), centred at breach->sta_cl - sta_offset, are cut into base (the
    // structure's crest before any opening, working stationing) with the interior stations of
    // the sections (hw_sta, and tw_sta of a reach or 2D tailwater) put back.
    breach_i* breach = nullptr;
    const l_weir_hdf_c* earlier = nullptr;
    int32_t n_prof = 0;
    std::string_view prof_name;
    std::span<const float> base_sta, base_el;
    std::span<const float> hw_sta, tw_sta;
    float sta_offset = 0.0f;
    const lw_breach_ground* ground = nullptr;  // the ground the opening cannot cut below (null: none)
};

// The crest lines (elevation = a x + c; a = 3.4e38 for a vertical or undefined segment), kept
// when the crest is not recomputed, and the lowest gate invert.
struct lw_start_out {
    std::vector<float> crest_a, crest_c;
    float elmin_gate = undefined;
    // The crest cut by a breach that has started (the crest lines are then its own), and the
    // stretch where it lies below the structure's crest (the breach coefficient's range).
    bool is_crest_cut = false;
    std::vector<float> wcrest_sta, wcrest_el;
    bool is_brch_span = false;
    float brch_sta1 = 0.0f, brch_sta2 = 0.0f;
};

void lw_beg(const lw_start_in& in, const lw_layout& l, lw_calc& c, lw_start_out& out);

// The start input from a structure's record: the run control of mod_data::job_c_sav, the node's
// flow, the tailwater reach's upstream flow, the breach, the culvert groups' effective inverts,
// the outlet rating curve (stage-keyed by the rating-curve line's switch), the gate groups'
// inverts and the crest in use (the crest as read before the set-up made one). The input's spans
// point into the lists of the same lw_start_rec.
struct lw_start_rec {
    std::vector<float> inv_in, inv_out, gate_inv, sta, el;
    lw_start_in in;
    lw_start_rec() = default;
    lw_start_rec(const lw_start_rec&) = delete;
    lw_start_rec& operator=(const lw_start_rec&) = delete;
};
void lw_start_in_of(const l_weir_i& rec, const node& nd, int npr, lw_start_rec& r);
// The breach switches of the start input from the structure's breach state.
void lw_start_breach(const breach_i& br, lw_start_in& in);

// lw_beg on the record of structure rec.nlw (nsec is not used).
void lw_beg_record(int nsec, const node& nd, l_weir_i& rec, l_weir_c& lwc, int npr);

// True when the earlier run has an output time named like profile prof_name (its first 15
// characters); the search starts at ntd_pt and leaves it at the match, or at num_time_date + 1.
bool lw_time_stamp_search(std::string_view prof_name, int32_t& ntd_pt);

// Sets the secondary opening of breach b (width_2, elev_2, ss_left_2, ss_right_2,
// elev_pipe_top_2, is_second; is_piping when its top is stored) from the breach dataset's row of
// profile n_prof (nothing for profile 1, a dataset without the secondary columns or a time not
// in the results).
void lw_q_beg_breach_hdf(int32_t n_prof, std::string_view prof_name, const l_weir_hdf_c& ids, breach_i& b);

// Cell water surfaces of the 2D sides from the earlier run, then carried to the stations.
void lw_q_beg_hdf(int32_t n_prof, std::string_view prof_name, const l_weir_hdf_c& ids, const lw_layout& l,
                  lw_calc& c);
void lw_q_beg_hdf_pack(const lw_layout& l, lw_calc& c);

}  // namespace wep
