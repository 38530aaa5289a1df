// Transport-potential report of a steady sediment-potential run: per flow profile, for
// every parameter set flagged for it, the capacity of each selected transport function
// at every cross section of the set, written into a word-addressed binary file (unit 49)
// and, with a positive output level, a text listing.
//
//   sed_potential      one profile's pass: header block, the sets, the location table
//   sed_pot            one set's pass: gradation statistics, per cross section the
//                      flow distribution, the functions, the text lines and the block
//   sed_pot_op_beg     the header block at the word counter
//   sed_pot_op_end     words 1 and 2 and the location table rewritten
//   sed_op_beg         the set block's two head words
//   sed_op_xsec        one cross-section block: station, cumulative length, flow, and per
//                      reported function slot its total with the subsection and class masks
//   sed_pot_open       opens unit 49 (4-byte direct words, replaced): the run's base name up
//                      to and including its last ".", then "sedpot" and the plan number
//   sed_pot_reset      the kept state back to its start (tests)
//   sed_ad_hoc         an ad hoc transport function of the per-section scheme into slot 7:
//                      per subsection with flow and class present, fraction x sed_ad_hoc2;
//                      classes from 1 (all classes) or from 7; the slot's totals
//                      (no part of the run calls it)
//   sed_ad_hoc2        its kernel: G = 0.001 V^2 / d^1.5 x 86400 / 2000 (tons/day), 0 when
//                      not a positive number (V velocity ft/s, d diameter ft)
//
// Kept state: the location table (set, profile) of first words (0: no block), the word
// counter (next word to write, 1 at the start), the node count of all sets. Words are
// 4 bytes, integers int32 little-endian, reals IEEE single; characters one byte each.
// Capacities in tons/day, flows cfs; a value at or above 1e38 is "not computed".
// Module data: mod_sed::sed_i_a, sed_sta_a, sed_con, class_size_a, sed_cum_length_a;
// mod_data::node_a; mod_profile::prof_name_a; file_set::names.
#pragma once

#include <cstdint>
#include <string>

#include "core/array.h"
#include "state/mod_sed.h"

namespace wep {

struct job_c;
struct node;
struct sed_c;
struct sed_o;

void sed_pot_open(const std::string& path);
void sed_potential(const job_c& job);
void sed_pot(int unit, const job_c& job, sed_i& set);
void sed_pot_op_beg(int unit, const job_c& job);
void sed_pot_op_end(int unit, const job_c& job);
void sed_op_beg(int unit, const sed_i& set);
void sed_op_xsec(int unit, const node& nd, const sed_i& set, const sed_sta& sta, const sed_c& c, const sed_o& o,
                 float distance);
void sed_pot_reset();
float sed_ad_hoc2(float v, float d);
void sed_ad_hoc(const sed_i& set, const sed_sta& sta, const sed_grade& grade, const sed_c& hyd, sed_o& cap,
                const Fixed1<sed_class_size, num_class_max>& class_size);
// The kept state (tests): the word counter and location (set s, profile p).
int32_t sed_pot_word();
int32_t sed_pot_location(int32_t s, int32_t p);

}  // namespace wep
