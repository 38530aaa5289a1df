// The binary sediment result file (unit mod_sed::if70): a header of titled entries in
// 4-byte records, then one block per result step (time, iteration count, the values
// of every section). The first block is written in direct access; from the second
// step header on the file is appended to.
//
//   sed_qw_open            opens the file (direct, 4-byte records, replaced) and sets
//                          mod_sed::is_qw_sed_write, for runs whose file opening does not
//   jobinit_sed_qw         job set-up: the output switches, then the header
//   jobinit_sed_qw_ly      one variable entry of the header and its class entries
//   sed_qw_write_head      the time record of a result step
//   sed_qw_write_xsec      the values of one cross section, in catalogue order
//   sed_qw_write_ly        one variable of one cross section
//   sed_qw_write_record    appends the value buffer of a result step (appending mode)
//   sed_qw_reset           the saved state of the writers back to its start (tests)
//
// Module data: mod_sed::if70, is_qw_sed_write, is_qw_sed_write_seq, qw_sed_nr_start,
// qw_sed_nr_end, sed_qw_write_filename, sed_qw_real_a / num_sed_qw_real (mod_sed_loads),
// mod_sed::sed_qw_real_n (mod_sed.h); mod_data::node_a, reach, job_c_sav (reaches and
// sections of the header), si_feet. Records: integers int32, reals real32, little-endian;
// texts blank-padded. A write or open failure stops the run naming the file.
#pragma once

#include <cstdint>
#include <string>

#include "core/fixed_array.h"
#include "state/mod_sed.h"

namespace wep {

struct sed_c;
struct sed_o;

void sed_qw_open(const std::string& path);
void jobinit_sed_qw(sed_con_rec& con);
void jobinit_sed_qw_ly(const sed_con_rec& con, std::string& title, bool is_cls, const std::string& unit);
void sed_qw_write_head(const sed_con_rec& con);
void sed_qw_write_xsec(const sed_con_rec& con, const sed_i& set, const sed_xs& xs, const sed_c& c, const sed_o& o);
void sed_qw_write_ly(const sed_con_rec& con, float total, const Fixed1<float, num_class_max>& cls, bool is_cls,
                     bool is_vol, float factor);
void sed_qw_write_record();
// A result step of the binary file: by count ((is_qw_step or is_qw_prof) and qw_step_count
// at qw_step_interval) or by time (is_qw_time and time_end at time_qw).
bool sed_qw_is_due_by_count(const sed_con_rec& con);
bool sed_qw_is_due_by_time(const sed_con_rec& con);
inline bool sed_qw_is_due(const sed_con_rec& con) { return sed_qw_is_due_by_count(con) || sed_qw_is_due_by_time(con); }
void sed_qw_reset();

}  // namespace wep
