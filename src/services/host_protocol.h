// The host protocol: every line the program reports on standard output.
//
// Status routines (one line "<blank><KEYWORD>= <value>", sent only when it differs
// from the last line the same routine sent; the two profile routines always send):
//   wepappsetsimtime, wepappsetabsdate, wepappsetabstime, wepappsetiter,
//   wepappset2diter, wepappsimulation, wepappsetnodetype, wepappsetriver,
//   wepappsetreach, wepappsetrs, wepappsetiboper, wepappsetib      text values
//   wepappsetprogress                   real in general editing of minimal width
//   wepappsetsimprogress, wepappsetpfprogress   real in 6 columns, 3 decimals
//   wepappsetsimulation(i, n)           "i/n"
//   wepappsetprofile, wepappsetprofileoperation   "PROFNAME= ", "PROFDESCR= " (132-character buffer)
// Message routines (text sent as it stands, trailing blanks removed):
//   wepapplines(n)      lines 1..n of the message buffer mod_writ::line_a
//   wepappwrite(text)   one line (taken as 132 characters)
//   wepapperror(lines)  lines of 80 characters, each with a leading blank, trailing blanks kept
// End of a failed run:
//   wepappfinished(is_ok, message)  closes the run's files, re-sends line 1 of the
//                                   buffer, then the red failure ending; returns
//   wepapp_is_finishing()           whether the failure ending is under way (its file closing)
//   reset_host_protocol()           forgets every routine's last line (tests)
//
// Lines go through wep::host_line (core/output_sink.h).
#pragma once

#include <functional>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace wep {

inline constexpr int status_line_width = 80;    // buffer of a status routine
inline constexpr int profile_line_width = 132;  // buffer of the two profile routines

void wepappsetsimtime(std::string_view text);
void wepappsetabsdate(std::string_view text);
void wepappsetabstime(std::string_view text);
void wepappsetiter(std::string_view text);
void wepappset2diter(std::string_view text);
void wepappsimulation(std::string_view text);
void wepappsetprogress(float value);
void wepappsetsimprogress(float value);
void wepappsetpfprogress(float value);
void wepappsetsimulation(int32_t i, int32_t n);
void wepappsetnodetype(std::string_view text);
void wepappsetriver(std::string_view text);
void wepappsetreach(std::string_view text);
void wepappsetrs(std::string_view text);
void wepappsetiboper(std::string_view text);
void wepappsetib(std::string_view text);
void wepappsetprofile(std::string_view name);
void wepappsetprofileoperation(std::string_view description);

void wepapplines(int n);
void wepappwrite(std::string_view text);
void wepapperror(std::span<const std::string> lines);

void wepappfinished(bool is_ok, std::string_view message);
// Whether wepappfinished is closing the run's files: a close that fails then reports its lines
// and leaves the ending to it.
bool wepapp_is_finishing();

// The run's file closing lives above this layer (the run's units: model_services/close_files.h,
// which installs it when linked in; the HDF5 result file with them once a run has started:
// run/run_sequence.cpp hands over output/hdf_file.h's close), so the failure ending, which
// every layer reaches, closes the files before it sends its lines.
namespace host_hooks {
inline std::function<void()> close_run_files;
}

void reset_host_protocol();

// The value texts of the real-valued status lines (exposed for tests and callers
// that build the same form): general editing of minimal width, and 6 columns with
// 3 decimals ("******" when the value does not fit).
std::string general_real_text(float value);
std::string f6_3_text(float value);

}  // namespace wep
