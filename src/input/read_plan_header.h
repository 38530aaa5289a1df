// Plan header of the geometry/plan run file, read interleaved with the opening
// records of the unsteady-flow run file.
//
//   read_beg(job, geo, un)         the whole header, sections 1 to 18 in file order
//   read_beg_options(job, geo, un) sections 1-9: run options, mixed-flow switch, profile
//                                  count, steady settings, coefficient changes, unsteady
//                                  losses, Modified Puls tables, friction-slope method
//   read_beg_profiles(job, un)     sections 10-11: profiles and discharges, plan roughness
//                                  switches, water-surface changes (read_profiles.cpp)
//   read_beg_junctions(job, geo)   section 12 (read_junctions.cpp)
//   read_beg_reaches(job, geo, un) sections 13-14: reaches, their ends and boundaries,
//                                  nodes to reaches (read_reaches.cpp)
//   read_beg_tables(job, geo, un)  sections 15-18: encroachments, observed water surfaces,
//                                  roughness-adjustment tables, levee breaches (read_encroach.cpp)
//
// A malformed record stops the run with the section's one-line message and a line
// naming the file position; counts and indices are checked against the room of the
// arrays they fill before anything is stored.
//
// Module data written: job_c fields, mod_data (coef_a, coef_node_a, sftype_sav,
// stability factors, is_composite_off, sstep_i_sav, crit_i_sav, ksumtype_sav, q_a,
// q_node_a, q_num_a, wsel_chg_a, wsel_chg_pt_a, reach, junction, ext_rating_curve_a,
// io_encr_a, wsel_obs_a, wsel_obs_rtc_a, the roughness tables, levee_breach_a,
// node_a reach fields), mod_un_data (losses, Modified Puls), mod_profile, mod_cal,
// mod_v_q::is_flow_solve, mod_un_con::is_junction_standard_step.
#pragma once

#include <cstdint>

#include "core/field_reader.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/run_values.h"

namespace wep {

// Values of the plan header that the model-state records have no pinned word for.
// The other header values live in job_c (word 9 the stored field 9, word 77 the run
// counter), mod_data::sstep_i_sav (words 3, 4, 5 the three tolerances, word 9 the
// trials), mod_data::crit_i_sav (word 1 the critical-depth value), mod_data::ksumtype_sav
// and the mod_data stability factors; a junction's length table is junction::length and
// the integer of a reach's upstream storage line is word 18 of the reach record.
// read_beg_values (the step flag, critical-depth options, external rating curves):
// state/run_values.h.

void read_beg(job_c& job, TextFile& geo, TextFile& un);
void read_beg_options(job_c& job, TextFile& geo, TextFile& un);
void read_beg_profiles(job_c& job, TextFile& un);
void read_beg_junctions(job_c& job, TextFile& geo);
void read_beg_reaches(job_c& job, TextFile& geo, TextFile& un);
void read_beg_tables(job_c& job, TextFile& geo, TextFile& un);

}  // namespace wep
