// Flow over a weir crest given as a station-elevation line, and its reduction by tailwater
// submergence. Shared by inline weirs, inline gates, lateral structures, the structures
// between 2D cells, bridge decks and the roads of culvert crossings.
//
//   weir           checks the weir coefficient, integrates the crest, writes the trace line
//   w_xs_i_q       crest integration element by element: the section's properties at the
//                  headwater with one slice per wetted crest segment (the cross-section
//                  hydraulics cut the slices: clipped ranges left out, ineffective water
//                  without flow, held water raising the crest to its elevation); flows by
//                  overbank and channel, flow over a reporting window, flow-weighted
//                  values, and with the "IW_DZ" switch the derivatives dQ/dz of headwater
//                  and tailwater
//   w_c_sub        submergence factor and design-head factor of one crest element (ogee,
//                  sharp-crested and broad-crested forms, energy-ratio blend, exponent)
//   weir_submergence_factor  the broad-crested flow factor of a submergence ratio
//   u_weir_o       the weir output reset to the undefined marker
//   weir_o_words   the 17 words of a weir output as the steady results file holds them
//   weir_line_flow the weir flow over a bare crest line (a section of that line alone)
//   weir_crest_line  the station-elevation line of a section that holds its weir crest
//   weir_clip_list   the clip list that the crest integration of a section applies
//
// Module data read: mod_un_custom ("IW_DZ"), mod_data::weir_c_sta_a
// (breach coefficient over a station range). Written: the weir record's coefficient when a
// sharp-crested coefficient formula applies.
// Symbols: H head of an element above its crest (ft), L element length (ft), C weir
// coefficient (carries the unit system), s submergence factor, f design-head factor,
// Q = C s f L H^1.5 (cfs).
#pragma once

#include <cstdint>

#include "core/markers.h"
#include "hydraulics/hyd_records.h"
#include "hydraulics/steady_output.h"
#include "state/bridge_culvert_weir.h"
#include "state/node.h"
#include "state/xs_record.h"

namespace wep {

// Working values of a weir evaluation (six reals, held by each caller).
struct weir_c {
    float eg_ds = 0.0f;        // downstream energy elevation (ft, input)
    float ws_ds = 0.0f;        // downstream water surface (ft, input)
    float subm = 0.0f;         // submergence ratio of the last element evaluated
    float subm_q_sum = 0.0f;   // sum of element flow x submergence ratio (cfs)
    float sta_win_beg = undefined;  // start station of the reporting window (ft, input)
    float sta_win_end = undefined;  // end station of the reporting window (ft, input)
};

// Results of a weir evaluation (17 words in this order).
struct weir_flow_o {
    float q = 0.0f;          // 1  total weir flow (cfs)
    float q_lob = 0.0f;      // 2  flow over the left overbank
    float q_ch = 0.0f;       // 3  flow over the main channel
    float q_rob = 0.0f;      // 4  flow over the right overbank
    float eg = 0.0f;         // 5  energy elevation of the evaluation (set by the callers, ft)
    float length = 0.0f;     // 6  flowing crest length (ft)
    float area = 0.0f;       // 7  flow area over the crest (ft2)
    float sta_wet_beg = 0.0f;  // 8  first wetted station (ft)
    float sta_wet_end = 0.0f;  // 9  last wetted station (ft)
    float depth_max = 0.0f;  // 10 greatest depth over the crest (ft)
    float depth_avg = 0.0f;  // 11 average depth: area / flowing length (ft)
    float head_diff = 0.0f;  // 12 flow-weighted head difference (ft)
    float subm = 0.0f;       // 13 flow-weighted submergence ratio
    float coef = 0.0f;       // 14 flow-weighted coefficient (C f)
    float q_win = 0.0f;      // 15 flow over the reporting window (cfs)
    float vel_win = 0.0f;    // 16 velocity over the reporting window (ft/s)
    float area_win = 0.0f;   // 17 flow area of the reporting window (ft2)
};

// Every word of the weir output undefined (3.4e38).
void u_weir_o(weir_flow_o& wo);

// The weir output as the 17 words of the results file's weir record, in the record's order.
weir_o_rec weir_o_words(const weir_flow_o& wo);

// Factors of one crest element.
struct weir_factors {
    float s = 1.0f;  // submergence factor (0..1)
    float f = 1.0f;  // design-head factor
};

// Submergence and design-head factors for crest elevation z, head h (headwater energy above
// the crest) and headwater hw; the downstream values come from wc, whose ratio field is set.
// A sharp-crested coefficient formula rewrites w.coef. A head that is not positive takes
// the limit of the ratios as the head falls to zero.
weir_factors w_c_sub(weir_i& w, weir_c& wc, float z, float h, float hw);

// Broad-crested submergence: 1 below a ratio of 0.76, 0 at 1 (within 0.0001) and above,
// interpolated in the table between.
float weir_submergence_factor(float r);
// That factor's slope with the ratio (per unit ratio, not positive): 0 below 0.76, the table's
// segment's from there, and its last segment's at 1 and above (the drowned limit, where the
// factor is nought, the slope it falls with just short of it).
float weir_submergence_slope(float r);

// The station-elevation line of the crest: the third stored set when the section has three
// sets, else the working line.
const se_line& weir_crest_line(const xs_i& xs);
se_line& weir_crest_line(xs_i& xs);

// The clip list that the crest integration applies: the section's second list when the crest
// is its third set (the hydraulics leave the first list, a lid's, out of that set), else the
// first.
clip& weir_clip_list(xs_i& xs);

// Derivatives of the weir flow (accumulated with the "IW_DZ" switch only, else 0).
struct weir_dq {
    float dz_up = 0.0f;  // dQ/d(headwater)
    float dz_dn = 0.0f;  // dQ/d(tailwater)
};

// Crest integration for headwater hw (energy or water surface) over the section's crest; xo
// receives the crest section's properties at the headwater. The section's conveyance options
// are changed for the call and put back.
weir_dq w_xs_i_q(float hw, xs_i& xs, weir_i& w, weir_c& wc, weir_flow_o& wo, xs_o& xo);

// The weir entry: a coefficient below 0.001 or above 3e38 stops the run naming the node.
weir_dq weir(const job_c& jc, float hw, xs_i& xs, weir_i& w, weir_c& wc, weir_flow_o& wo);

// Weir flow over the crest line (sta, el)(1..n) with coefficient coef for headwater hw and
// tailwater tw (water surfaces), broad-crested, stab_exp applied to the submergence factor
// when above 1 and below 1e38.
float weir_line_flow(const float* sta, const float* el, int32_t n, float coef, float hw, float tw, float stab_exp);

}  // namespace wep
