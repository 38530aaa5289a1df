// Scratch buffers, routine names for diagnostics and the export message buffer.
//
// Modules and routines:
//   mod_qvx      store file table and names, date of the last profile write, scratch arrays
//     mqvx_init_r1/r1b/dd1/d1/d1b/d1c/i1(n)  grow-only: keep the array when its count >= n
//     mqvx_init_d2(n, m)                      reallocated on every call
//   mod_debug    name of the running matrix/boundary routine, iteration counts
//     set_name(text), set_nameb(text...), set_iter(i)   names filled in place (no allocation)
//   mod_wrt_hdf  20 message lines of 100 characters
//     mwr_line(n), mwr_l_all(n)               print lines 1..n, trailing blanks removed
//
// A scratch array may be borrowed by any routine: its contents do not survive calls
// of other routines.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/array.h"

namespace wep {

namespace mod_qvx {
extern std::array<int32_t, 1200> ifltab;  // open-file table of the store file
extern std::string qvx_filename;          // (511) project store file
extern std::string qvx_filename_simple;   // (511) base name of the run's files
extern std::string ch_hydrograph_out;     // (16) hydrograph output interval text
extern int32_t iyr_write_qvx, mo_write_qvx, iday_write_qvx;  // date of the last profile write
extern Array1<float> r1_a;
extern Array1<float> r1b_a;
extern Array1<double> dd1_a;
extern Array1<float> d1_a;
extern Array1<float> d1b_a;
extern Array1<float> d1c_a;
extern Array1<int32_t> i1_a;
extern Array2<float> d2_a;
extern int32_t num_r1, num_r1b, num_dd1, num_d1, num_db, num_dc, num_i1;

void mqvx_init_r1(int32_t n);
void mqvx_init_r1b(int32_t n);
void mqvx_init_dd1(int32_t n);
void mqvx_init_d1(int32_t n);
void mqvx_init_d1b(int32_t n);
void mqvx_init_d1c(int32_t n);
void mqvx_init_i1(int32_t n);
void mqvx_init_d2(int32_t n, int32_t m);
}  // namespace mod_qvx

namespace mod_debug {
extern std::string asub;  // (64) routine now running (matrix, storage area)
extern std::string bsub;  // (80) routine now running (boundary, matrix building)
extern int32_t num_iter;       // iteration of the current step
extern int32_t num_iter_prev;  // iteration count of the previous step

void set_name(std::string_view name);
// The texts one after the other, cut or padded to the 80 characters.
void set_nameb(std::string_view a, std::string_view b = {}, std::string_view c = {});
void set_iter(int32_t i);
}  // namespace mod_debug

namespace mod_wrt_hdf {
inline constexpr int num_lines = 20;
inline constexpr int line_len = 100;
extern std::array<std::string, num_lines> line_a;  // lines 1..20 at index 0..19

// 1-based access to a buffer line.
inline std::string& line(int k) { return line_a[static_cast<std::size_t>(k - 1)]; }
void mwr_line(int32_t n);
void mwr_l_all(int32_t n);
}  // namespace mod_wrt_hdf

}  // namespace wep
