// The library wrappers: pass-through calls into the calendar, character and
// store library, and the few wrappers that add something (see store_wrappers.h).
#include "services/store_wrappers.h"

#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "services/store_standin.h"
#include "services/calendar.h"
#include "services/char_lib.h"

namespace wep {

void jov_upcase(std::string& text) { upcase(text); }
float jov_xreal(std::string_view text, int32_t ibeg, int32_t nchar, int32_t& status) {
    return xreal(text, ibeg, nchar, status);
}
void jov_chrlnb(std::string_view text, int32_t& last) { chrlnb(text, last); }
void jov_ljstr(std::string_view text, int32_t ibeg, int32_t nchar, std::string& out, int32_t obeg) {
    ljstr(text, ibeg, nchar, out, obeg);
}

void jov_datjul(std::string_view text, int32_t& jul, int32_t& status) { datjul(text, jul, status); }
void jov_datymd(std::string_view text, int32_t& year, int32_t& month, int32_t& day, int32_t& status) {
    datymd(text, year, month, day, status);
}
void jov_ymddat(int32_t year, int32_t month, int32_t day, int32_t style, std::string& text, int32_t& nchar,
                int32_t& status) {
    ymddat(year, month, day, style, text, nchar, status);
}
void jov_getime(std::string_view text, int32_t first, int32_t nchar, int32_t& jul_start, int32_t& min_start,
                int32_t& jul_end, int32_t& min_end, int32_t& status) {
    getime(text, first, nchar, jul_start, min_start, jul_end, min_end, status);
}
void jov_juldat(int32_t jul, int32_t style, std::string& text, int32_t& nchar) { juldat(jul, style, text, nchar); }
int32_t ijov_idaywk(int32_t jul) { return idaywk(jul); }
void ijov_inctim(int32_t interval, int32_t unit_flag, int32_t n, int32_t jul_start, int32_t min_start,
                 int32_t& jul_end, int32_t& min_end) {
    inctim(interval, unit_flag, n, jul_start, min_start, jul_end, min_end);
}
int32_t ijov_iymdjl(int32_t year, int32_t month, int32_t day) { return iymdjl(year, month, day); }
int32_t ijov_jliymd(int32_t jul, int32_t& year, int32_t& month, int32_t& day) {
    return jliymd(jul, year, month, day);
}
int32_t ijov_ihm2m(std::string_view text) { return ihm2m(text); }

int32_t ijov_m2ihm(int32_t minutes, std::string& text) {
    if (minutes == 1440) {
        text = fit("2400", text.size());
        return 2400;
    }
    return m2ihm(minutes, text);
}

void jov_curtim(int32_t& jul, int32_t& minutes) { curtim(jul, minutes); }

void jov_when(std::string& date_text, std::string& time_text) {
    // The library writes a 7-character date and an 8-character time into the
    // front of the caller's texts; a shorter caller's text takes what fits.
    std::string d(7, ' '), t(8, ' ');
    when(d, t);
    date_text.replace(0, std::min(d.size(), date_text.size()), d.substr(0, std::min(d.size(), date_text.size())));
    time_text.replace(0, std::min(t.size(), time_text.size()), t.substr(0, std::min(t.size(), time_text.size())));
}

void jov_when_full(std::string& date_text, std::string& time_text) {
    int32_t jul, minutes, nchar;
    curtim(jul, minutes);
    std::string d(9, ' ');
    juldat(jul, 104, d, nchar);
    std::string short_date(7, ' '), t(8, ' ');
    when(short_date, t);
    date_text = fit(d, date_text.size());
    time_text = fit(t, time_text.size());
}

void jov_zset(std::string_view keyword, std::string_view cvalue, int32_t ivalue) { zset(keyword, cvalue, ivalue); }
void jov_zopen(std::span<int32_t> ifltab, std::string_view filename, int32_t& status) {
    zopen(ifltab, filename, status);
}
void jov_zclose(std::span<int32_t> ifltab) { zclose(ifltab); }
void jov_zgintl(int32_t& minutes, std::string& interval_text, int32_t& nvals, int32_t& status) {
    zgintl(minutes, interval_text, nvals, status);
}

void jov_zpath(std::string_view a, std::string_view b, std::string_view c, std::string_view d, std::string_view e,
               std::string_view f, std::string& pathname, int32_t& npath) {
    std::string work(511, ' ');
    zpath(a, b, c, d, e, f, work, npath);
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max<int32_t>(npath, 0)),
                                                std::min(work.size(), pathname.size()));
    std::fill(pathname.begin(), pathname.end(), ' ');
    pathname.replace(0, n, work.substr(0, n));
}

void jov_zsrts(std::span<int32_t> ifltab, std::string_view pathname, std::string_view start_date,
               std::string_view start_time, int32_t nvals, std::span<const float> values, std::string_view units,
               std::string_view type, int32_t plan, int32_t& status) {
    zsrts(ifltab, pathname, start_date, start_time, nvals, values, units, type, plan, status);
}
void jov_zsits(std::span<int32_t> ifltab, std::string_view pathname, std::span<const int32_t> times,
               std::span<const float> values, int32_t npts, int32_t base_day, std::string_view units,
               std::string_view type, int32_t insert, int32_t& status) {
    zsits(ifltab, pathname, times, values, npts, base_day, units, type, insert, status);
}
void jov_zsitsxd(std::span<int32_t> ifltab, std::string_view pathname, std::span<const int32_t> times,
                 std::span<const double> values, int32_t npts, int32_t base_day, std::span<const int32_t> flags,
                 bool flags_given, std::string_view units, std::string_view type,
                 std::span<const int32_t> user_header, int32_t nuhead, int32_t insert, int32_t& status) {
    zsitsxd(ifltab, pathname, times, values, npts, base_day, flags, flags_given, units, type, user_header, nuhead,
            insert, status);
}
void jov_zspd(std::span<int32_t> ifltab, std::string_view pathname, int32_t nord, int32_t ncurve, int32_t ihoriz,
              std::string_view x_units, std::string_view x_type, std::string_view y_units, std::string_view y_type,
              std::span<const float> values, std::span<const std::string> labels, bool label_switch,
              std::span<const int32_t> user_header, int32_t nuhead, int32_t plan, int32_t& status) {
    zspd(ifltab, pathname, nord, ncurve, ihoriz, x_units, x_type, y_units, y_type, values, labels, label_switch,
         user_header, nuhead, plan, status);
}
void jov_zptpfd(std::span<int32_t> ifltab, std::string_view pathname, int32_t npath, int32_t nord, int32_t ncurve,
                int32_t ihoriz, std::string_view x_units, std::string_view y_units, std::string_view x_type,
                std::string_view y_type, std::span<const std::string> labels, int32_t nlabels,
                std::span<const float> values, int32_t plan, int32_t& status) {
    zptpfd(ifltab, pathname, npath, nord, ncurve, ihoriz, x_units, y_units, x_type, y_type, labels, nlabels, values,
           plan, status);
}
void jov_zchkpn(std::string_view pathname, int32_t npath, int32_t& status) { zchkpn(pathname, npath, status); }
void jov_zdtype(std::span<int32_t> ifltab, std::string_view pathname, int32_t& nvals, bool& exists,
                std::string& type_text, int32_t& itype) {
    zdtype(ifltab, pathname, nvals, exists, type_text, itype);
}

bool jov_isnan(float value) { return !std::isfinite(value); }

}  // namespace wep
