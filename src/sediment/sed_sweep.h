// The sweep of one transport segment in one sediment step: sections from upstream to
// downstream, the load leaving each section entering the next.
//
//   sed_seg        sweeps one segment: per section the averaged hydraulics of the
//                  window, the neighbours, the bed update, the bed change applied to the
//                  geometry, the movable-bed limits for the results, the store output,
//                  the lateral-structure diversion and the hand-over of the load; at the
//                  end the segment's outflow goes to the junction below. Its cursors, window,
//                  bed-update records and kept section records are the working records'
//                  (sed_work.h); a trial pass (work.is_trial) packs no store output and
//                  writes no result record
//   sed_xsec       bed update of one section: increment start, bed shear, equilibrium
//                  depth, then the update of the run's sorting method
//   sed_seg_end    adds the 20 class masses of the outflow to the downstream junction
//   sed_window_fill_section   the sweep's window fill: the section hydraulics at the
//                  profile water surface and node flow, then the section's bed widths
//
// Module data read and written: mod_sed::sed_con, sed_i_a, sed_xs_a, sed_sta_a,
// sed_t_mass, sed_junction_a, the lateral-structure and extra-mass maps, the sediment
// result buffers; mod_data::se_data_a and wsprof through the bed adjustment.
// Masses in tons, lengths in ft; result values times mod_data::si_feet.
#pragma once

#include <cstdint>
#include <vector>

#include "core/array.h"
#include "sediment/bed_adjust.h"
#include "hydraulics/hyd_records.h"
#include "state/mod_sed.h"
#include "sediment/sed_cursor.h"
#include "sediment/sed_formula_records.h"
#include "sediment/sed_window.h"
#include "sediment/sed_work.h"

namespace wep {

struct job_c;
struct sed_qw_xs;

void sed_seg(sed_work& work, job_c& job, xs_i& xs, xs_o& o, sed_con_rec& con, const sed_tran& tran,
             int32_t num_sed_c_max, flag_set& f);
void sed_xsec(sed_grade& grade, sed_con_rec& con, const sed_t_ct& ct, const sed_i& set, sed_c& sed_c_adj, sed_o& res, sed_xs& sx,
              sed_sta& st, sed_t_mass_rec& mass, flag_set& f, sed_qw_xs& qw_xs);
// Step 10 of the sweep: the load handed to the next section (the outflow, or through the
// suspended-sediment solver the section's net supply as a source and what the solver's row
// passes as the carried mass; outside the trial pass (is_trial: the first of a step's two
// passes) the row first takes its concentration from what the section lets pass), the
// concentration total, mass_out cleared.
void sed_seg_hand_over(const sed_con_rec& con, const sed_xs& sx, sed_t_mass_rec& tm, bool is_trial = false);
void sed_seg_end(const job_c& job, const sed_con_rec& con, const sed_tran& tran, const sed_t_mass_rec& mass);
sed_window_fill sed_window_fill_section(sed_work& w, job_c& job, const sed_tran& tran);

// The section records the window fill builds, kept for the same section's bed adjustment so
// that each section's record is built once per sweep. A record is kept for a cross section
// built from its stored ground lines alone (no movable-bed roughness method, no flow-
// distribution request, no pier debris), and taken only while those lines are, bit for bit,
// the ones it was built from; the fill's hydraulics put back all they change in it but the
// flow-distribution stations, which the take sets as a new build leaves them. The records are
// the working records' (w.kept).
//   sed_kept_forget(n)       forgets every kept record (each segment's sweep starts without),
//                            with room for the n records of the window and one more
//   sed_kept_fill_begin(ct)  the record the fill builds ct's section into when it can be kept
//                            (nullptr: the fill's own record), its lines taken first
//   sed_kept_fill_end(ct, r) after the fill: record r kept for ct unless the build changed the
//                            stored lines or the record takes pier debris
//   sed_kept_section(ct, xs) ct's record for the bed adjustment: the kept one, or ct's record
//                            built into xs
void sed_kept_forget(sed_work& w, int32_t num_sed_c_max);
xs_i* sed_kept_fill_begin(sed_work& w, const sed_t_ct& ct);
void sed_kept_fill_end(sed_work& w, const sed_t_ct& ct, const xs_i* xs);
xs_i& sed_kept_section(sed_work& w, const sed_t_ct& ct, xs_i& xs);
// The section record of ct's bed adjustment: sed_kept_section's, or, when no record is kept
// and the window fill took the section's values without building one (sed_fill_unbuilt), a
// record built into xs at the adjustment's first use of it.
sed_adj_section sed_adj_section_of(sed_work& w, const sed_t_ct& ct, xs_i& xs);

// The computational cross sections whose sections hand their load over in the sweep (the rows
// of the concentration solver that sections supply).
std::vector<int32_t> sed_solver_rows();

}  // namespace wep
