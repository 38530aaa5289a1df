// The library wrappers: pass-through calls into the calendar and character
// library, and the few wrappers that add something (see store_wrappers.h).
#include "services/store_wrappers.h"

#include <algorithm>
#include <cmath>

#include "core/text.h"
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

// The hour-minute form comes back twice, as the integer result and as digits in text, whose size
// on entry sets the width.
int32_t ijov_m2ihm(int32_t minutes, std::string& text) {
    // Only the exact end of the day is caught here: 1440 gives 2400, while 1439, 0 and anything
    // above 1440 go on to the library.
    if (minutes == 1440) {
        text = fit("2400", text.size());
        return 2400;
    }
    return m2ihm(minutes, text);
}

void jov_curtim(int32_t& jul, int32_t& minutes) { curtim(jul, minutes); }

// Only the front of each text is overwritten and neither changes its size: a 10-character date
// text keeps its last 3 characters, a 5-character one receives 15DEC.
void jov_when(std::string& date_text, std::string& time_text) {
    // The library writes a 7-character date and an 8-character time into the
    // front of the caller's texts; a shorter caller's text takes what fits.
    std::string d(7, ' '), t(8, ' ');
    when(d, t);
    // The same minimum bounds the part replaced and the part inserted; if the two differed,
    // replace would lengthen or shorten the caller's text.
    date_text.replace(0, std::min(d.size(), date_text.size()), d.substr(0, std::min(d.size(), date_text.size())));
    time_text.replace(0, std::min(t.size(), time_text.size()), t.substr(0, std::min(t.size(), time_text.size())));
}

// Unlike jov_when, this assigns both texts as a whole, so nothing of their former content stays
// behind the date or the time.
void jov_when_full(std::string& date_text, std::string& time_text) {
    // minutes and nchar are here only because the calls need somewhere to put them; the time comes
    // from when further down.
    int32_t jul, minutes, nchar;
    curtim(jul, minutes);
    // Nine characters hold the date with its four-digit year, as in 15DEC2026.
    std::string d(9, ' ');
    juldat(jul, 104, d, nchar);
    // short_date only takes the date that when writes along with the time; it is then dropped in
    // favour of d.
    std::string short_date(7, ' '), t(8, ' ');
    when(short_date, t);
    date_text = fit(d, date_text.size());
    time_text = fit(t, time_text.size());
}

// The test is wider than the name: infinities, such as the result of a single-precision overflow,
// count as well as NaN.
bool jov_isnan(float value) { return !std::isfinite(value); }

}  // namespace wep
