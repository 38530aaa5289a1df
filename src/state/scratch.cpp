// Scratch buffers, routine names for diagnostics and the export message buffer.

#include "state/scratch.h"

#include <algorithm>
#include <initializer_list>

#include "core/output_sink.h"
#include "core/text.h"
#include "core/state_reset.h"

namespace wep {

namespace mod_qvx {
std::array<int32_t, 1200> ifltab{};
std::string qvx_filename;
std::string qvx_filename_simple;
std::string ch_hydrograph_out;
int32_t iyr_write_qvx = 0, mo_write_qvx = 0, iday_write_qvx = 0;
Array1<float> r1_a, r1b_a, d1_a, d1b_a, d1c_a;
Array1<double> dd1_a;
Array1<int32_t> i1_a;
Array2<float> d2_a;
int32_t num_r1 = 0, num_r1b = 0, num_dd1 = 0, num_d1 = 0, num_db = 0, num_dc = 0, num_i1 = 0;

namespace {
// Grow-only request: keep the array when it is allocated with a count of at least n;
// otherwise record n and allocate max(n, 0) elements.
template <class T>
void grow_only(Array1<T>& a, int32_t& count, int32_t n) {
    if (a.allocated() && count >= n) return;
    count = n;
    a.allocate(std::max<int32_t>(n, 0));
}
}  // namespace

void mqvx_init_r1(int32_t n) { grow_only(r1_a, num_r1, n); }
void mqvx_init_r1b(int32_t n) { grow_only(r1b_a, num_r1b, n); }
void mqvx_init_dd1(int32_t n) { grow_only(dd1_a, num_dd1, n); }
void mqvx_init_d1(int32_t n) { grow_only(d1_a, num_d1, n); }
void mqvx_init_d1b(int32_t n) { grow_only(d1b_a, num_db, n); }
void mqvx_init_d1c(int32_t n) { grow_only(d1c_a, num_dc, n); }
void mqvx_init_i1(int32_t n) { grow_only(i1_a, num_i1, n); }
void mqvx_init_d2(int32_t n, int32_t m) { d2_a.allocate(std::max<int32_t>(n, 0), std::max<int32_t>(m, 0)); }
}  // namespace mod_qvx

namespace mod_debug {
std::string asub(64, ' ');
std::string bsub(80, '\0');
int32_t num_iter = 0;
int32_t num_iter_prev = 0;

namespace {
// dst becomes the parts joined, cut or blank-padded to n characters, written into the
// string's own storage (n characters from the start, so it never grows).
void fill_fixed(std::string& dst, std::size_t n, std::initializer_list<std::string_view> parts) {
    dst.resize(n);
    std::size_t k = 0;
    for (std::string_view part : parts) {
        const std::size_t m = std::min(part.size(), n - k);
        part.copy(dst.data() + k, m);
        k += m;
    }
    std::fill(dst.begin() + static_cast<std::ptrdiff_t>(k), dst.end(), ' ');
}
}  // namespace

void set_name(std::string_view name) { fill_fixed(asub, 64, {name}); }
void set_nameb(std::string_view a, std::string_view b, std::string_view c) { fill_fixed(bsub, 80, {a, b, c}); }
void set_iter(int32_t i) { num_iter = i; }
}  // namespace mod_debug

namespace mod_wrt_hdf {
std::array<std::string, num_lines> line_a;

namespace {
void print_lines(int32_t n) {
    const int32_t last = std::min<int32_t>(n, num_lines);
    for (int32_t k = 1; k <= last; ++k) host_line(rtrim(cut(line(k), line_len)));
}
}  // namespace

void mwr_line(int32_t n) { print_lines(n); }
void mwr_l_all(int32_t n) { print_lines(n); }
}  // namespace mod_wrt_hdf

}  // namespace wep

namespace wep::mod_qvx {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(num_r1, r1_a, num_r1b, r1b_a, dd1_a, num_dd1, num_d1, d1_a, num_db, d1b_a, num_dc, d1c_a, i1_a, num_i1,
                 d2_a, mod_debug::num_iter, mod_debug::asub, mod_debug::bsub, mod_wrt_hdf::line_a, qvx_filename,
                 qvx_filename_simple, ch_hydrograph_out, mod_debug::num_iter_prev, iday_write_qvx, mo_write_qvx,
                 iyr_write_qvx, ifltab);
}  // namespace wep::mod_qvx
