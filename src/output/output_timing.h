// Output clocks of an unsteady run and the longitudinal profile records: the time-series
// and detailed output clocks, the drift-free hour of the day, the detailed-output
// decision and, at a detailed-output time, one stage and one flow profile per reach.
//
//   write_prof(year, month, day)   after each step (and at the run start and each rewind);
//                                  year/month/day: the caller's next monthly output date
//   write_to_qvx(t)                advances the two clocks at simulation time t (h); true
//                                  when an output time was reached at this step
//   wprofile(a, b, c, d, e, f, label_x, label_y, n, stations, values)
//                                  one profile record at the end of the profile file
//   profile_file_name()            the profile record file of the run
//   output_timing_reset()          forgets the open profile file (tests, a new run)
//
// Reads: mod_time clocks and calendar, c_job_cont date and detailed interval, cmain,
// mod_un_con::tabinc_db, mod_hdf_output::ob_a(3).is_write, mod_cbnd reaches, mod_ccomp
// z, q, ch_rmile, mod_data unit factors, rtit short identifier.
// Writes: mod_time output clocks, c_job_cont hour (rounded), the save slots' clocks,
// the profile record file.
// Times in hours.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wep {

// Suffix of the profile record file after the run's base name.
inline constexpr const char* profile_file_suffix = ".profiles";

void write_prof(int32_t& year, int32_t& month, int32_t& day);
bool write_to_qvx(float t);
void wprofile(std::string_view a, std::string_view b, std::string_view c, std::string_view d, std::string_view e,
              std::string_view f, std::string_view label_x, std::string_view label_y, int32_t n,
              const double* stations, float* values);
std::string profile_file_name();
void output_timing_reset();

}  // namespace wep
