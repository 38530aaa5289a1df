// Standard intervals and time blocks of the time-series store (see intervals.h).
#include "qvx/intervals.h"

#include <algorithm>

#include "core/state_reset.h"
#include "core/text.h"
#include "qvx/pathnames.h"
#include "services/calendar.h"

namespace wep::qvx {

// Finds the interval that a time series' E-part text stands for, or the text for an interval, and
// the calendar block that holds a given day. zgintl addresses the table by row position, so the
// regular intervals must stay in rows 1 to 24. zpseudorts calls zgintl to exchange the E part of a
// pathname, while zbegdt and block_first_day work from dates and minutes without reading the
// table. The row counter of the listing is the only state kept between calls.
const std::array<IntervalRow, num_intervals> interval_table = {{
    {"1YEAR", 525600, 100},      {"1MON", 43200, 120},       {"SEMI-MONTH", 21600, 240},
    {"TRI-MONTH", 14400, 360},   {"1WEEK", 10080, 522},      {"1DAY", 1440, 366},
    {"12HOUR", 720, 62},         {"8HOUR", 480, 93},         {"6HOUR", 360, 124},
    {"4HOUR", 240, 186},         {"3HOUR", 180, 248},        {"2HOUR", 120, 372},
    {"1HOUR", 60, 744},          {"30MIN", 30, 1488},        {"20MIN", 20, 2232},
    {"15MIN", 15, 2976},         {"12MIN", 12, 120},         {"10MIN", 10, 144},
    {"6MIN", 6, 240},            {"5MIN", 5, 288},           {"4MIN", 4, 360},
    {"3MIN", 3, 480},            {"2MIN", 2, 720},           {"1MIN", 1, 1440},
    {"IR-CENTURY", -5, 0},       {"IR-DECADE", -4, 0},       {"IR-YEAR", -3, 0},
    {"IR-MONTH", -2, 0},         {"IR-DAY", -1, 0},
}};

namespace {

// Next row of the table listing (29 down to 1); 0 when the listing is exhausted.
int32_t listing_row = 0;

// First four characters, upper case, blank-padded.
std::string key4(std::string_view t) { return upper(fit(t, 4)); }

// For the table's intervals these limits give the block kinds zbegdt uses for newer files: 12
// minutes falls in a day block, 15 in a month, 1440 in a year, 10080 and 43200 in a decade, 525600
// in a century.
const char* irregular_kind_for(int32_t interval) {
    if (interval <= 14) return "IR-DAY";
    if (interval <= 1439) return "IR-MONTH";
    if (interval <= 10079) return "IR-YEAR";
    if (interval <= 49999) return "IR-DECADE";
    return "IR-CENTURY";
}

}  // namespace

// Mode and status share one argument, so the mode is copied before a result overwrites it. A
// lookup that finds no row sets -1 and leaves the other arguments unchanged.
void zgintl(int32_t& interval, std::string& text, int32_t& nvals, int32_t& mode_status) {
    const int32_t mode = mode_status;
    if (mode == 1) {
        std::string_view t = text;
        const bool tilde = !t.empty() && t.front() == '~';
        if (tilde) t.remove_prefix(1);
        // Four characters decide the match, so "1MONTH" and "1mon" both find 1MON.
        const std::string key = key4(t);
        for (int32_t row = 1; row <= num_intervals; ++row) {
            const IntervalRow& r = interval_table[static_cast<std::size_t>(row - 1)];
            if (key4(r.text) != key) continue;
            interval = r.minutes;
            nvals = r.nvals;
            // "1HOUR" returns 0 and "~1HOUR" returns 1, both with 60 minutes.
            mode_status = (row > num_regular_intervals || tilde) ? 1 : 0;
            return;
        }
        mode_status = -1;
    } else if (mode == 2) {
        for (int32_t row = 1; row <= num_regular_intervals; ++row) {
            const IntervalRow& r = interval_table[static_cast<std::size_t>(row - 1)];
            if (r.minutes != interval) continue;
            text = fit(r.text, text.size());
            nvals = r.nvals;
            mode_status = 0;
            return;
        }
        mode_status = -1;
    } else if (mode == 3 || mode == 4) {
        if (mode == 3) listing_row = num_intervals;
        if (listing_row < 1) {
            text.assign(text.size(), ' ');
            interval = 0;
            nvals = 0;
            mode_status = -1;
            return;
        }
        const IntervalRow& r = interval_table[static_cast<std::size_t>(listing_row - 1)];
        text = fit(r.text, text.size());
        interval = r.minutes;
        nvals = r.nvals;
        --listing_row;
        // Status 4 can be passed straight back as the mode for the next row. Row 1 comes with
        // status 0, and a call after it gives blanks and -1.
        mode_status = listing_row >= 1 ? 4 : 0;
    } else {
        mode_status = -1;
    }
}

void zbegdt(int32_t jul, int32_t interval, int32_t& year, int32_t& month, int32_t& day, int32_t& block_kind,
            int32_t version_code) {
    jliymd(jul, year, month, day);
    if (interval < 15) {
        block_kind = 1;
    } else if (interval < 60) {
        if (version_code <= version_code_day_blocks_15min) {
            block_kind = 1;
        } else {
            block_kind = 2;
            day = 1;
        }
    } else if (interval < 1440) {
        block_kind = 2;
        day = 1;
    } else if (interval < interval_week) {
        // The comparison is strict, so 1440 minutes lands here and 10080 in the decade branch.
        block_kind = 3;
        month = 1;
        day = 1;
    } else if (interval < interval_year) {
        block_kind = 4;
        // Integer division drops the last digit, so 1987 gives 1980; the century branch gives
        // 1900.
        year = (year / 10) * 10;
        month = 1;
        day = 1;
    } else {
        block_kind = 5;
        year = (year / 100) * 100;
        month = 1;
        day = 1;
    }
}

int32_t block_first_day(int32_t year, int32_t month, int32_t day, int32_t interval) {
    int32_t jul = iymdjl(year, month, day);
    // Sunday counts as 1, so a Sunday stays and a Wednesday (4) moves back 3 days, if need be into
    // the previous month.
    if (interval == interval_week) jul -= idaywk(jul) - 1;
    return jul;
}

void zpseudorts(std::string_view path_in, std::string& path_out, int32_t& interval, int32_t mode, int32_t& status) {
    if (mode != 1 && mode != 2) return;
    const PathParts pp = zupath(path_in);
    if (pp.status != 0) {
        status = -1;
        return;
    }
    const auto e_begin = static_cast<std::size_t>(pp.begin[4] - 1);
    const auto e_len = static_cast<std::size_t>(pp.length[4]);
    if (mode == 1 && (e_len == 0 || path_in[e_begin] != '~')) {
        status = -1;
        return;
    }
    // Mode 1 reads the interval from the E part after its '~', mode 2 writes the
    // interval's text: zgintl's own modes 1 and 2.
    std::string text = mode == 1 ? std::string(path_in.substr(e_begin + 1, e_len - 1)) : std::string(10, ' ');
    int32_t nvals = 0;
    int32_t st = mode;
    zgintl(interval, text, nvals, st);
    // path_out stays unwritten here, but in mode 1 interval may already hold an irregular code.
    if (st != 0) {
        status = st;
        return;
    }
    const std::string e_new = mode == 1 ? irregular_kind_for(interval) : "~" + rtrim_blanks(text);
    // The result is built apart from both arguments, so path_in may view the string that path_out
    // refers to.
    std::string out(path_in.substr(0, e_begin));
    out += e_new;
    out += path_in.substr(e_begin + e_len);
    path_out = fit(out, path_out.size());
    status = 0;
}

WEP_KEEP_INITIAL(listing_row);

}  // namespace wep::qvx
