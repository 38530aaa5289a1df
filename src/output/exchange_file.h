// Computation-level exchange file: the 1D network's inner state at every step of a
// chosen time window, in 4-byte records (little-endian, no record markers).
//
//   qw_write_header()         set-up: the self-describing header (when the file is on),
//                             qw_elmin_a, and the per-step value buffer qw_real_a (>= 1)
//   qw_write_to_bin(t, iter_total, iter, matrix)
//                             one time record after an accepted step: completes the
//                             first-record pointer (record 9) at the first record and
//                             the record-length pointer (record 18) at the second
//
// The file is opened on unit 70 by the unsteady-data reader; every entry starts at the
// next free record and short last records are padded with zero bytes. Header layout:
//   1-9 "FIRST TIME SERIES POINTER", 10-18 "TIME SERIES POINTER OFFSET", 19-29 version
//   date, 30-40 start date, 41-49 start time, 50-58 storage areas, 59-67 reaches,
//   68-76 variable groups, 77-85 overall count 12, 86-277 the twelve overall variables,
//   then the storage-area group, the cross-section group, the storage-area, reach and
//   cross-section name entries and "START OF TIME SERIES DATA".
// A time record: REAL8 days, 2 INT4, 2 LOG4 (-1 true), 3 INT4, 4 REAL4 (13 records),
// then qw_real_a (3 per storage area, then NV per cross section).
//
// The 20 matrix values of the segment from cross section k-1 to k of a reach come from
// the network solver through `matrix` (called in section order for each reach); without
// it they are written as undefined (3.4e38).
#pragma once

#include <cstdint>
#include <functional>

namespace wep {

inline constexpr int qw_unit = 70;

void qw_write_header();
using qw_matrix_fn = std::function<void(int32_t reach, int32_t k, float* values)>;
void qw_write_to_bin(float t, int32_t iter_total, int32_t iter, const qw_matrix_fn& matrix = {});

}  // namespace wep
