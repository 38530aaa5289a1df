// Reader driver of the unsteady-flow run file and its run header.
//
//   read_un(job)            reads the whole file (unit 39) section by section, then the
//                           plan HDF5 file (when the job's reading calls ask for it:
//                           job.reading->is_plan_hdf); closes the file unless sediment
//                           data follow
//   read_un_beg(job, f)     the run header H2-H47 with its conditional records and the
//                           values derived from it; echo to the text output
//   rdtwdw(window, job)     parses the time window (80 characters), sets the clock
//                           start, the step count and the run length
//
// A window that cannot be used stops the run through the run's fatal stop of the job's
// reading calls (job.reading->stop_on_error, input/plan_reading.h: the message through the
// run's screen writer); without it two blank lines and the text, then the failure ending.
//
// Module data written: mod_data titles, sftype_sav; c_job_cont, c_iter; mod_tepo::sftype;
// mod_un_con (restart, print, exchange and Froude switches, tabinc_db, qvx_mlevel);
// mod_un_data (time_steps_total, file_name_qvx, size_un.num_reach, reach_un_a, total_un);
// mod_time (date_start, date_end, ch_time_start, ch_time_end, hour_start, month_beg,
// d_time_stop); mod_qvx::ch_hydrograph_out; mod_misc::dz_max_abort; job_c start date
// and reading switch; the values of read_un_values.h.
// Times in hours; the step in seconds where named so.
#pragma once

#include <functional>
#include <string>

#include "core/field_reader.h"
#include "state/node.h"

namespace wep {

void read_un(job_c& job);
void read_un_beg(job_c& job, TextFile& f);
void rdtwdw(const std::string& window, const job_c& job);

}  // namespace wep
