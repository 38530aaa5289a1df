// Water surfaces of 2D points to a store file (routines listed in q2d_qvx_out.h).
#include "coupling/q2d_qvx_out.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/fortran_format.h"
#include "core/state_reset.h"
#include "core/text.h"
#include "qvx/store_wrappers.h"
#include "state/mod_data.h"

namespace wep {

namespace {

std::array<int32_t, 1200> ifltab{};  // file table of the 2D point store file
bool is_first = true;                // no call has opened the file yet (or it was closed)
std::string store_name;              // name of the store file of the run

// A coordinate truncated toward zero, in `w` columns (asterisks when it does not fit,
// also when it is not a number or lies beyond what a 4-byte integer holds).
std::string coord_field(double v, int w) {
    const double t = std::trunc(v);
    if (!(std::fabs(t) <= static_cast<double>(std::numeric_limits<int32_t>::max()))) return std::string(w, '*');
    return fmt::I(static_cast<long>(t), w);
}

}  // namespace

std::string q2d_qvx_out_filename(const std::string& fname_bin_op) {
    std::string name = rtrim(fname_bin_op);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot + 1 < name.size()) name[dot + 1] = 'P';
    return name + ".q2d.qvx";
}

void q2d_qvx_out_write(std::span<const double> ws, std::span<const double> x, std::span<const double> y, int32_t n,
                       float interval, std::string_view date, std::string_view time, bool is_close) {
    // 1: the store file, at the first call of the run
    if (is_first) {
        store_name = q2d_qvx_out_filename(mod_data::fname_bin_op);
        int32_t status = 0;
        jov_zopen(ifltab, store_name, status);
    }
    // 2: the interval text of the E part
    int32_t minutes = static_cast<int32_t>(std::lround(std::fabs(static_cast<double>(interval)) * 60.0));
    std::string e_part(8, ' ');  // the store fits its interval text into the text it is given
    int32_t nvals = 1000, status = 2;
    jov_zgintl(minutes, e_part, nvals, status);
    e_part = rtrim(e_part);
    const std::string f_part = rtrim(mod_data::op_name.substr(0, std::min<std::size_t>(12, mod_data::op_name.size())));
    // 3: one value per point; only the points all three arrays hold
    const int32_t np = std::min({n, static_cast<int32_t>(ws.size()), static_cast<int32_t>(x.size()),
                                 static_cast<int32_t>(y.size())});
    for (int32_t i = 1; i <= np; ++i) {
        const std::size_t k = static_cast<std::size_t>(i - 1);
        const std::string a = fmt::I(i, 8);
        const std::string b = "X" + coord_field(x[k], 12) + "      Y" + coord_field(y[k], 12);
        std::string path(511, ' ');
        int32_t npath = 0;
        jov_zpath(a, b, "STAGE", "", e_part, f_part, path, npath);
        const float value = static_cast<float>(ws[k]);
        int32_t st = 0;
        jov_zsrts(ifltab, path.substr(0, static_cast<std::size_t>(std::clamp<int32_t>(npath, 0, 511))), date, time, 1,
                  std::span<const float>(&value, 1), "STAGE", "INST-VAL", 0, st);
    }
    // 4: a closed file is opened again by the next call
    is_first = false;
    if (is_close) {
        jov_zclose(ifltab);
        is_first = true;
    }
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(ifltab, is_first, store_name);
}  // namespace wep
