// Pass-through wrappers of the time-series store (see store_wrappers.h).
#include "qvx/store_wrappers.h"

#include <algorithm>

#include "qvx/intervals.h"
#include "qvx/pathnames.h"
#include "qvx/store_irregular.h"
#include "qvx/store_open.h"
#include "qvx/store_paired.h"
#include "qvx/store_params.h"
#include "qvx/store_records.h"
#include "qvx/store_regular.h"

namespace wep {

// Hands calls on to the store routines in qvx and keeps no state of its own; results come back
// through the caller's references. The file table travels as a span over the caller's own words,
// so one table has to serve from jov_zopen, through the calls that store or query records, to
// jov_zclose. Only the pathname build and the pathname check do work here, each putting a local
// text between caller and store.
void jov_zset(std::string_view keyword, std::string_view cvalue, int32_t ivalue) { qvx::zset(keyword, cvalue, ivalue); }
void jov_zopen(std::span<int32_t> ifltab, std::string_view filename, int32_t& status) {
    qvx::zopen(ifltab, filename, status);
}
void jov_zclose(std::span<int32_t> ifltab) { qvx::zclose(ifltab); }
// `minutes`, `interval_text` and `nvals` are all references, so pass variables that may be
// overwritten.
void jov_zgintl(int32_t& minutes, std::string& interval_text, int32_t& nvals, int32_t& status) {
    qvx::zgintl(minutes, interval_text, nvals, status);
}

void jov_zpath(std::string_view a, std::string_view b, std::string_view c, std::string_view d, std::string_view e,
               std::string_view f, std::string& pathname, int32_t& npath) {
    // A full-length blank text, so that the build does not depend on the length of the caller's
    // text.
    std::string work(511, ' ');
    qvx::zpath(a, b, c, d, e, f, work, npath);
    // A negative length counts as 0, and the copy is cut to the shorter text: with `npath` 40 and
    // a caller's text of 30, 30 characters are copied while `npath` still returns 40.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max<int32_t>(npath, 0)),
                                                std::min(work.size(), pathname.size()));
    // The caller's text keeps its own length. Blanking it first clears what an earlier, longer
    // pathname left behind the new one.
    std::fill(pathname.begin(), pathname.end(), ' ');
    pathname.replace(0, n, work.substr(0, n));
}

// `nvals` goes on without being compared here with the size of `values`.
void jov_zsrts(std::span<int32_t> ifltab, std::string_view pathname, std::string_view start_date,
               std::string_view start_time, int32_t nvals, std::span<const float> values, std::string_view units,
               std::string_view type, int32_t plan, int32_t& status) {
    qvx::zsrts(ifltab, pathname, start_date, start_time, nvals, values, units, type, plan, status);
}
void jov_zsits(std::span<int32_t> ifltab, std::string_view pathname, std::span<const int32_t> times,
               std::span<const float> values, int32_t npts, int32_t base_day, std::string_view units,
               std::string_view type, int32_t insert, int32_t& status) {
    qvx::zsits(ifltab, pathname, times, values, npts, base_day, units, type, insert, status);
}
void jov_zsitsxd(std::span<int32_t> ifltab, std::string_view pathname, std::span<const int32_t> times,
                 std::span<const double> values, int32_t npts, int32_t base_day, std::span<const int32_t> flags,
                 bool flags_given, std::string_view units, std::string_view type,
                 std::span<const int32_t> user_header, int32_t nuhead, int32_t insert, int32_t& status) {
    qvx::zsitsxd(ifltab, pathname, times, values, npts, base_day, flags, flags_given, units, type, user_header, nuhead,
            insert, status);
}
void jov_zspd(std::span<int32_t> ifltab, std::string_view pathname, int32_t nord, int32_t ncurve, int32_t ihoriz,
              std::string_view x_units, std::string_view x_type, std::string_view y_units, std::string_view y_type,
              std::span<const float> values, std::span<const std::string> labels, bool label_switch,
              std::span<const int32_t> user_header, int32_t nuhead, int32_t plan, int32_t& status) {
    qvx::zspd(ifltab, pathname, nord, ncurve, ihoriz, x_units, x_type, y_units, y_type, values, labels, label_switch,
         user_header, nuhead, plan, status);
}
// Both units come before both types here, while jov_zspd pairs units and type per axis. All four
// are string views, so the compiler does not notice a swap.
void jov_zptpfd(std::span<int32_t> ifltab, std::string_view pathname, int32_t npath, int32_t nord, int32_t ncurve,
                int32_t ihoriz, std::string_view x_units, std::string_view y_units, std::string_view x_type,
                std::string_view y_type, std::span<const std::string> labels, int32_t nlabels,
                std::span<const float> values, int32_t plan, int32_t& status) {
    qvx::zptpfd(ifltab, pathname, npath, nord, ncurve, ihoriz, x_units, y_units, x_type, y_type, labels, nlabels, values,
           plan, status);
}
void jov_zchkpn(std::string_view pathname, int32_t npath, int32_t& status) {
    // zchkpn gets a copy, so nothing it does to the text reaches the caller; only `status` comes
    // back.
    std::string work(pathname);
    qvx::zchkpn(work, npath, status);
}
void jov_zdtype(std::span<int32_t> ifltab, std::string_view pathname, int32_t npath, int32_t& type,
                std::string& type_name) {
    qvx::zdtype(ifltab, pathname, npath, type, type_name);
}

}  // namespace wep
