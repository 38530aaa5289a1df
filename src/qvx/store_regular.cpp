// Regular-interval series of the time-series store (see store_regular.h).
#include "qvx/store_regular.h"

#include <algorithm>
#include <exception>
#include <bit>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "qvx/compression.h"
#include "qvx/intervals.h"
#include "qvx/pathnames.h"
#include "qvx/series_work.h"
#include "qvx/store_buffers.h"
#include "qvx/store_catalogue.h"
#include "qvx/store_drivers.h"
#include "qvx/store_layout.h"
#include "qvx/store_listing.h"
#include "qvx/store_locking.h"
#include "qvx/store_params.h"
#include "qvx/store_records.h"
#include "qvx/time_offsets.h"
#include "services/calendar.h"
#include "services/char_lib.h"

namespace wep::qvx {

namespace {

int32_t last_nonblank(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
    return static_cast<int32_t>(n);
}

std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

std::string part_of(const std::string& path, const PathParts& p, int i) {
    const auto k = static_cast<std::size_t>(i);
    if (p.length[k] <= 0) return "";
    return path.substr(static_cast<std::size_t>(p.begin[k] - 1), static_cast<std::size_t>(p.length[k]));
}

bool is_missing(float v) { return v == series_missing || v == series_missing_alt; }

float word_float(int32_t w) { return std::bit_cast<float>(w); }
int32_t float_word(float v) { return std::bit_cast<int32_t>(v); }

double block_double_at(std::span<const int32_t> b, int32_t i) {  // value i (1-based) of a double block
    double d = 0.0;
    std::memcpy(&d, &b[static_cast<std::size_t>(2 * i - 2)], sizeof d);
    return d;
}
void set_block_double(std::span<int32_t> b, int32_t i, double d) {
    std::memcpy(&b[static_cast<std::size_t>(2 * i - 2)], &d, sizeof d);
}

// Fills a block of n values with missing values and flags 0 in its layout.
void fill_missing(std::span<int32_t> b, int32_t n, bool dbl, bool flg) {
    for (int32_t i = 1; i <= n; ++i) {
        if (dbl) {
            set_block_double(b, i, static_cast<double>(series_missing));
            if (flg) b[static_cast<std::size_t>(2 * n + i - 1)] = 0;
        } else if (flg) {
            b[static_cast<std::size_t>(2 * i - 2)] = float_word(series_missing);
            b[static_cast<std::size_t>(2 * i - 1)] = 0;
        } else {
            b[static_cast<std::size_t>(i - 1)] = float_word(series_missing);
        }
    }
}

int32_t block_words(int32_t n, bool dbl, bool flg) { return n * (dbl ? 2 : 1) + (flg ? n : 0); }

// Whether every value of a block (no flags) is -901 exactly.
bool all_missing(std::span<const int32_t> b, int32_t n, bool dbl) {
    for (int32_t i = 1; i <= n; ++i) {
        if (dbl ? block_double_at(b, i) != static_cast<double>(series_missing)
                : word_float(b[static_cast<std::size_t>(i - 1)]) != series_missing)
            return false;
    }
    return true;
}

void lines(int32_t level, std::initializer_list<std::string> texts) {
    if (!at_level(level)) return;
    for (const std::string& s : texts) zmessage(s);
}

// The one-shot settings of a store call, reset on every way out.
void reset_one_shot() {
    zqvxlz.zone_offset = -1;
    zqvxlz.zone_name = std::string(24, ' ');
    zqvxlz.tolerance_on = false;
}

// Writes the information block held in the library's information buffer.
void write_info_block(std::span<int32_t> ifltab) {
    zptrec(ifltab, std::span<const int32_t>(zqvxib.block.data(), zqvxib.block.size()), info::words(zqvxib.npathw),
           zqvxib.address, false);
}

// What the information block of a stored record says of its block.
struct StoredRecord {
    bool dbl = false;            // double values (data type 105)
    bool flags = false;          // quality flags stored
    int32_t method = 0;          // compression method
    int32_t ihead = 0;           // internal header length
    int32_t uhead = 0, uhead_addr = 0;  // user header length, address
    int32_t data = 0, data_addr = 0;    // data length, address
    int32_t chead = 0, chead_addr = 0;  // compression header length, address
};

StoredRecord stored_record(int32_t w) {
    StoredRecord r;
    r.dbl = zqvxib.at(info::type(w)) == type_regular_double;
    r.ihead = zqvxib.at(info::ihead_len(w));
    r.method = zqvxib.at(info::compression(w));
    r.flags = zqvxib.at(info::quality(w)) > 0;
    r.uhead = zqvxib.at(info::uhead_len(w));
    r.uhead_addr = zqvxib.at(info::uhead_addr(w));
    r.data = zqvxib.at(info::data_len(w));
    r.data_addr = zqvxib.at(info::data_addr(w));
    r.chead = zqvxib.at(info::chead_len(w));
    r.chead_addr = zqvxib.at(info::chead_addr(w));
    return r;
}

// Reads the stored block of nb values into the front of the work area in its own layout
// (a compressed one decoded; slots the record does not hold missing). The lengths were
// compared with their room before. Returns 0, 51 (not decodable) or the file's status.
int32_t read_stored_block(std::span<int32_t> ifltab, const StoredRecord& r, int32_t nb, std::span<int32_t> buffer) {
    FileTable t(ifltab);
    const bool swapped = t.swapped();
    fill_missing(buffer, nb, r.dbl, r.flags);
    if (r.method == 0) {
        const int32_t nread = std::min(r.data, block_words(nb, r.dbl, r.flags));
        if (nread > 0) zgtrec(ifltab, buffer, nread, r.data_addr, false);
        if (r.dbl && swapped) zdswap(buffer, 2 * nb);
    } else {
        std::span<int32_t> cdata = zqvxts.compressed();
        if (r.chead > 0) zgtrec(ifltab, zqvxts.header, r.chead, r.chead_addr, false);
        if (r.data > 0) zgtrec(ifltab, cdata, r.data, r.data_addr, false);
        if (t(ft::status) != 0) return t(ft::status);
        std::vector<float> decoded(static_cast<std::size_t>(nb), series_missing);
        int32_t ndec = 0;
        int32_t ds = 0;
        dureal(decoded, nb, 1, ndec, cdata, r.data, zqvxts.header, r.chead, ds, swapped);
        if (ds != 0) return 51;
        for (int32_t i = 0; i < nb; ++i) buffer[static_cast<std::size_t>(i)] = float_word(decoded[static_cast<std::size_t>(i)]);
    }
    return t(ft::status);
}

// Compresses the nb single values at the front of the work area into its second half
// and its header area; a failure of methods 3 and 5 is retried once with method 1
// (`method` changes then). `status` 0 on success.
void compress_block(std::span<const int32_t> buffer, int32_t nb, int32_t& method, float base, bool base_given,
                    bool high, int32_t prec, bool swapped, int32_t& ncomp, int32_t& nchead, int32_t& status) {
    std::vector<float> vals(static_cast<std::size_t>(nb));
    for (int32_t i = 0; i < nb; ++i) vals[static_cast<std::size_t>(i)] = word_float(buffer[static_cast<std::size_t>(i)]);
    auto attempt = [&](int32_t m) {
        int32_t size = (m == 2 || m == 3) ? (high ? 2 : 0) : (m == 1 ? 0 : 2);
        float b = base;
        zqvxts.header.fill(0);
        dcreal(vals, nb, m, b, base_given, size, prec, zqvxts.compressed(), ncomp, series_block_room, zqvxts.header,
               nchead, series_header_room, status, swapped);
    };
    attempt(method);
    if (status != 0 && (method == 3 || method == 5)) {
        method = 1;
        attempt(method);
    }
}

// Whether a stored block (old precision and flags) is started afresh instead of merged
// with new values of the given precision and flags.
bool starts_afresh(bool new_double, bool new_flags, bool old_double, bool old_flags) {
    if (!new_double && !new_flags) return old_double && old_flags;
    if (!new_double && new_flags) return old_double;
    if (new_double && !new_flags) return old_flags;
    return !(old_double && old_flags);
}

// The 24-word internal header of a block.
std::array<int32_t, series_ihead_words> internal_header(int32_t offset, std::string_view cunits, std::string_view ctype,
                                                         const std::array<double, 3>& coords, int32_t ncoords,
                                                         const std::array<int32_t, 6>& icdesc, int32_t ncdesc,
                                                         bool swapped) {
    std::array<int32_t, series_ihead_words> ihead{};
    ihead[0] = offset;
    pack_text(std::string(cunits.substr(0, std::min<std::size_t>(cunits.size(), 8))), std::span<int32_t>(&ihead[1], 2),
              swapped);
    pack_text(std::string(ctype.substr(0, std::min<std::size_t>(ctype.size(), 8))), std::span<int32_t>(&ihead[3], 2),
              swapped);
    const bool zone_set = zqvxlz.zone_offset != -1 && !(zqvxlz.zone_offset == 0 && last_nonblank(zqvxlz.zone_name) == 0);
    ihead[5] = zone_set ? zqvxlz.zone_offset : -1;
    pack_text(zqvxlz.zone_name.substr(0, 24), std::span<int32_t>(&ihead[6], 6), swapped);
    if (ncoords > 0) {
        for (int32_t i = 0; i < ncoords; ++i) {
            std::memcpy(&ihead[static_cast<std::size_t>(12 + 2 * i)], &coords[static_cast<std::size_t>(i)], sizeof(double));
            if (swapped) std::swap(ihead[static_cast<std::size_t>(12 + 2 * i)], ihead[static_cast<std::size_t>(13 + 2 * i)]);
        }
        for (int32_t i = 0; i < std::min(ncdesc, 6); ++i) ihead[static_cast<std::size_t>(18 + i)] = icdesc[static_cast<std::size_t>(i)];
    }

    return ihead;
}

}  // namespace

void value_time(int32_t jul, int32_t minutes, int32_t interval, int32_t offset, int32_t& jul_out,
                int32_t& minutes_out) {
    jul_out = jul;
    minutes_out = minutes;
    if (offset == 0) return;
    int32_t j = 0;
    int32_t m = 0;
    inctim(interval, 0, -1, jul, minutes, j, m);
    datcll(j, m + offset, jul_out, minutes_out);
}

void zsrts(std::span<int32_t> ifltab, std::string_view cpath, std::string_view cdate, std::string_view ctime,
           int32_t nvals, std::span<const float> values, std::string_view cunits, std::string_view ctype, int32_t iplan,
           int32_t& istat) {
    const std::array<double, 3> coords{};
    const std::array<int32_t, 6> desc{};
    zsrtsi(ifltab, cpath, cdate, ctime, nvals, false, values, {}, {}, false, cunits, ctype, {}, -1, coords, 0, desc, 0,
           iplan, 0, 0.0f, false, false, 0, istat);
}

void zsrtsx(std::span<int32_t> ifltab, std::string_view cpath, std::string_view cdate, std::string_view ctime,
            int32_t nvals, std::span<const float> values, std::span<const int32_t> flags, bool lflags,
            std::string_view cunits, std::string_view ctype, std::span<const int32_t> uhead, int32_t nuhead,
            int32_t iplan, int32_t jcomp, float basev, bool lbasev, bool ldhigh, int32_t nprec, int32_t& istat) {
    const std::array<double, 3> coords{};
    const std::array<int32_t, 6> desc{};
    zsrtsi(ifltab, cpath, cdate, ctime, nvals, false, values, {}, flags, lflags, cunits, ctype, uhead, nuhead, coords,
           0, desc, 0, iplan, jcomp, basev, lbasev, ldhigh, nprec, istat);
}

void zsrtsc(std::span<int32_t> ifltab, std::string_view cpath, std::string_view cdate, std::string_view ctime,
            int32_t nvals, bool ldouble, std::span<const float> values, std::span<const double> dvalues,
            std::span<const int32_t> flags, bool lflags, std::string_view cunits, std::string_view ctype,
            const std::array<double, 3>& coords, int32_t ncoords, const std::array<int32_t, 6>& icdesc,
            int32_t ncdesc, std::string_view csupp, int32_t itzone, std::string_view ctzone, int32_t iplan,
            int32_t jcomp, float basev, bool lbasev, bool ldhigh, int32_t nprec, int32_t& istat) {
    // The user-header text, 4 characters a word, at most 1000 words, the last word blank-filled.
    FileTable t(ifltab);
    const int32_t nchars = std::min(last_nonblank(csupp), 4000);
    const int32_t nuhead = nchars > 0 ? (nchars - 1) / 4 + 1 : 0;
    std::vector<int32_t> uhead(static_cast<std::size_t>(std::max(nuhead, 1)), 0);
    if (nuhead > 0)
        pack_text(csupp.substr(0, static_cast<std::size_t>(nchars)), std::span<int32_t>(uhead.data(), uhead.size()),
                  t.swapped());
    zqvxlz.zone_offset = itzone;
    std::string zone(ctzone.substr(0, std::min<std::size_t>(ctzone.size(), 24)));
    zone.resize(24, ' ');
    zqvxlz.zone_name = zone;
    zsrtsi(ifltab, cpath, cdate, ctime, nvals, ldouble, values, dvalues, flags, lflags, cunits, ctype, uhead, nuhead,
           coords, ncoords, icdesc, ncdesc, iplan, jcomp, basev, lbasev, ldhigh, nprec, istat);
}

void zsrtsi(std::span<int32_t> ifltab, std::string_view cpath, std::string_view cdate, std::string_view ctime,
            int32_t nvals, bool ldouble, std::span<const float> values, std::span<const double> dvalues,
            std::span<const int32_t> flags, bool lflags, std::string_view cunits, std::string_view ctype,
            std::span<const int32_t> uhead, int32_t nuhead, const std::array<double, 3>& coords, int32_t ncoords,
            const std::array<int32_t, 6>& icdesc, int32_t ncdesc, int32_t iplan, int32_t jcomp, float basev,
            bool lbasev, bool ldhigh, int32_t nprec, int32_t& istat) {
    FileTable t(ifltab);
    istat = 0;
    zqvxlz.quality = 0;
    struct OneShot {  // one-shot settings reset on every way out
        ~OneShot() { reset_one_shot(); }
    } one_shot;

    if (t(ft::version) != table_version) {
        zerror(ifltab, 5, "ZSRTSX", "", "", 0);
        istat = t(ft::status) != 0 ? t(ft::status) : 5;
        return;
    }
    const int32_t npath_in = last_nonblank(cpath);
    const std::string path_in(cpath.substr(0, static_cast<std::size_t>(npath_in)));
    if (t(ft::read_only) == 1) {
        lines(1, {" -----QVX---ZSRTSX:  ERROR;  File has Read Access Only", " Pathname: " + path_in});
        istat = 30;
        return;
    }
    PathParts parts = zupath(path_in);
    if (npath_in > max_pathname || npath_in < 2 || path_in[0] != '/' || parts.status != 0) {
        lines(1, {" *****QVX*** ZSRTS:  ERROR  - ILLEGAL PATHNAME OR PATHAME LENGTH", " Length: " + fmt_i(npath_in, 5),
                  " Pathname: " + path_in});
        istat = 24;
        return;
    }
    // The values, flags and user header must be as long as their counts say.
    const bool short_input = nvals > 0 && ((ldouble ? dvalues.size() : values.size()) < static_cast<std::size_t>(nvals) ||
                                           (lflags && flags.size() < static_cast<std::size_t>(nvals)));
    if (ncoords > 3) {
        lines(1, {" *****QVX*** ZSRTS:  ERROR  - More than 3 coordinates:" + fmt_i(ncoords, 6), " Pathname: " + path_in});
        istat = 53;
        return;
    }
    std::array<std::string, 6> ptext;
    for (int i = 0; i < 6; ++i) ptext[static_cast<std::size_t>(i)] = part_of(path_in, parts, i);
    // File default compression settings, matched by the pathname's parts.
    int32_t default_method = 0;
    float default_base = basev;
    bool default_base_set = lbasev;
    bool default_high = ldhigh;
    int32_t default_prec = nprec;
    if (jcomp == 0) {
        float b = 0.0f;
        bool bs = false;
        bool hp = false;
        int32_t pr = 0;
        int32_t m = 0;
        zgetci(ifltab, ptext, m, b, bs, hp, pr);
        if (m != 0) {
            default_method = m;
            default_base = b;
            default_base_set = bs;
            default_high = hp;
            default_prec = pr;
        }
    }
    // The interval of the E part (a leading "~" dropped), then its standard text.
    std::string epart = upper(ptext[4]);
    if (!epart.empty() && epart[0] == '~') epart.erase(0, 1);
    int32_t interval = 0;
    int32_t nblock_max = 0;
    int32_t mode = 1;
    std::string etext = epart;
    zgintl(interval, etext, nblock_max, mode);
    if (mode != 0 || interval <= 0) {
        lines(1, {" *****QVX*** ZSRTS:  ERROR  - NON-STANDARD TIME INTERVAL",
                  " Interval: " + epart + fmt_i(interval, 10), " Pathname: " + path_in});
        istat = 12;
        return;
    }
    {
        std::string standard(12, ' ');
        int32_t n = 0;
        int32_t m2 = 2;
        zgintl(interval, standard, n, m2);
        ptext[4] = standard.substr(0, static_cast<std::size_t>(last_nonblank(standard)));
    }
    if (nvals < 1 || short_input) {
        lines(1, {" *****QVX*** ZSRTS:  ERROR  - NUMBER OF VALUES TO STORE IS LESS THAN 1",
                  " NVALS: " + fmt_i(nvals, 8), " Pathname: " + path_in});
        istat = 11;
        return;
    }
    if (upper(ptext[3].substr(0, std::min<std::size_t>(ptext[3].size(), 3))) == "TS-") {
        if (ldouble) {
            lines(1, {" -----QVX---ZSRTSX:  ERROR;  Unable to store time pattern data in double precision.",
                      " Pathname: " + path_in});
            istat = 30;
            return;
        }
        zsrtpa(ifltab, path_in, values, nvals, cunits, ctype, uhead, nuhead, iplan, istat);
        return;
    }
    int32_t jul = 0;
    int32_t st = 0;
    datjul(cdate, jul, st);
    if (st != 0) {
        lines(1, {" *****QVX*** ZSRTS:  ERROR  - ILLEGAL STARTING DATE SPECIFIED",
                  " Date: " + std::string(cdate) + fmt_i(jul, 10), " Pathname: " + path_in});
        istat = 15;
        return;
    }
    int32_t minutes = ihm2m(ctime);
    if (minutes < 0 || minutes > 1440) {
        lines(1, {" *****QVX*** ZSRTS:  ERROR  - ILLEGAL STARTING TIME SPECIFIED",
                  " Time: " + std::string(ctime) + fmt_i(minutes, 10), " Pathname: " + path_in});
        istat = 15;
        return;
    }
    if (minutes == 0) {
        minutes = 1440;
        jul -= 1;
    }

    // Time window: the start moved to the next standard time; its offset kept in the header.
    int32_t offset = 0;
    zofset(jul, minutes, interval, 1, offset);
    if (offset < 0) offset = 0;
    int32_t jul_end = 0;
    int32_t min_end = 0;
    inctim(interval, 0, nvals - 1, jul, minutes, jul_end, min_end);
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t kind = 0;
    zbegdt(jul, interval, year, month, day, kind, t(ft::version_code));
    int32_t ly = 0;
    int32_t lm = 0;
    int32_t ld = 0;
    int32_t lkind = 0;
    zbegdt(jul_end, interval, ly, lm, ld, lkind, t(ft::version_code));
    const int32_t last_first = block_first_day(ly, lm, ld, interval);
    const int32_t plan_code = iplan == 1 ? -1 : (iplan == 4 ? -4 : 1);

    const bool swapped = t.swapped();
    BlockMergeSettings merge;
    merge.quality_protect = zqvxlz.quality_protect;
    merge.tolerance_on = zqvxlz.tolerance_on;
    merge.tolerance = zqvxlz.tolerance;
    merge.message_level = zqvxmz.level;
    merge.out = [](const std::string& s) { zmessage(s); };

    zmultu(ifltab, true, true);
    struct Unlock {  // the file is released on every way out of the block loop
        std::span<int32_t> ft;
        ~Unlock() {
            zqvxhz.writing = false;
            // Leaving through the error stop (a run stop under way): the program is ending,
            // and the write-back of the release would meet the failed file again and stop a
            // second time from inside this unwinding; the lock goes with the process.
            if (std::uncaught_exceptions() > 0) return;
            zmultu(ft, false, true);
        }
    } unlock{ifltab};
    zqvxhz.writing = true;

    auto store_failed = [&](int32_t status) {
        istat = status;
        lines(1, {" *****QVX*** ZSRTS:  ERROR  - UNABLE TO  STORE DATA", " Status: " + fmt_i(status, 6),
                  " Pathname: " + path_in});
    };

    std::span<int32_t> buffer = zqvxts.block();
    int32_t position = 1;
    while (true) {
        // The block's D part, pathname and first day; the next block's first day.
        std::string dtext(20, ' ');
        int32_t nd = 0;
        ymddat(year, month, day, 104, dtext, nd, st);
        if (st != 0 || nd < 1) {
            lines(1, {" *****QVX*** ZSRTS:  ERROR  - UNABLE TO GENERATE BLOCK DATE",
                      " Date: " + dtext + fmt_i(year, 6) + fmt_i(month, 4) + fmt_i(day, 4)});
            istat = 15;
            return;
        }
        const int32_t first = block_first_day(year, month, day, interval);
        std::string path(max_pathname + 8, ' ');
        int32_t npath = 0;
        zpath(ptext[0], ptext[1], ptext[2], dtext.substr(0, static_cast<std::size_t>(nd)), ptext[4], ptext[5], path,
              npath);
        path.resize(static_cast<std::size_t>(std::clamp(npath, 0, max_pathname)));
        int32_t ny = year;
        int32_t nm = month;
        int32_t nday = day;
        int32_t next_jul = 0;
        zincbk(kind, next_jul, ny, nm, nday);
        const int32_t next_first = block_first_day(ny, nm, nday, interval);

        const bool need_read = !(jul < first && jul_end > next_first && iplan == 0 && !zqvxlz.quality_protect &&
                                 !zqvxlz.tolerance_on);
        int32_t n = npath;
        int32_t stored_uhead = 0;
        int32_t stored_data = 0;
        bool found = false;
        t(ft::status) = 0;
        zcheck(ifltab, path, n, stored_uhead, stored_data, found);
        if (t(ft::status) != 0) {
            store_failed(t(ft::status));
            return;
        }
        const int32_t w = pathname_words(n);
        StoredRecord stored;
        if (found) {
            int32_t uh = 0;
            int32_t ndt = 0;
            int32_t rs = 0;
            zrdinf(ifltab, path, uh, ndt, rs);
            if (rs != 0 && rs != 3) {
                istat = t(ft::status) != 0 ? t(ft::status) : 11;
                return;
            }
            stored = stored_record(w);
        }
        const bool old_double = stored.dbl;
        const bool old_flags = stored.flags;
        const int32_t old_method = stored.method;
        const int32_t old_ihead = stored.ihead;
        const int32_t old_uhead = stored.uhead;
        const int32_t old_data = stored.data;
        const int32_t old_chead = stored.chead;

        // Compression method of this block: only single blocks without flags are compressed.
        int32_t method = jcomp != 0 ? jcomp : (old_method != 0 ? old_method : default_method);
        float base = jcomp != 0 ? basev : default_base;
        const bool base_given = jcomp != 0 ? lbasev : default_base_set;
        const bool high = jcomp != 0 ? ldhigh : default_high;
        const int32_t prec = jcomp != 0 ? nprec : default_prec;
        if (lflags || old_flags || ldouble || old_double) method = 0;
        const int32_t nb = nopers(interval, 0, first, 0, next_first, 0);
        if (nb < 1 || nb > series_block_room) {
            if (method != 0 && nb > series_block_room)
                lines(2, {" -----QVX---ZSRTSX:  Unable to compress data with this time interval;", " Pathname: " + path});
            istat = 16;
            return;
        }

        const bool in_place = found && old_method == 0 && method == 0 && lflags == old_flags && !ldouble &&
                              !old_double && iplan == 0 && (nuhead == -1 || nuhead == old_uhead) &&
                              old_ihead == series_ihead_words && !(zqvxlz.quality_protect && old_flags) &&
                              old_data == block_words(nb, false, lflags);

        // How the stored block combines with the new values.
        const bool afresh = found && starts_afresh(ldouble, lflags, old_double, old_flags);
        const bool merged = found && !afresh;
        const bool bdouble = ldouble || (merged && old_double);
        const bool bflags = lflags || (merged && old_flags);
        const int32_t nwords = block_words(nb, bdouble, bflags);

        int32_t nchead = 0;
        int32_t ncomp = 0;
        std::vector<int32_t> kept_uhead;
        if (!in_place) {
            if (need_read && merged) {
                // The stored block, each length compared with its room before it is read.
                const bool too_long = old_data < 0 || old_data > series_block_room ||
                                      (old_method != 0 && (old_chead < 0 || old_chead > series_header_room));
                if (too_long) {
                    lines(1, {" *****QVX*** ZSRTS:  ERROR  - Insufficent internal memory to store data",
                              " NVALS: " + fmt_i(nvals, 8), " Pathname: " + path});
                    istat = 16;
                    return;
                }
                const int32_t rs = read_stored_block(ifltab, stored, nb, buffer);
                if (rs == 51) {
                    lines(1, {" *** ERROR:  ZSRTSX;  Illegal Data compression scheme",
                              " Setting:" + fmt_i(old_method, 4) + ";  Min Allowed: 0,  Max: 5"});
                    istat = 51;
                    return;
                }
                if (rs != 0) {
                    store_failed(rs);
                    return;
                }
                // Spread a single block into value/flag pairs, or widen it to double.
                if (bflags && !old_flags && !bdouble) {
                    for (int32_t i = nb; i >= 1; --i) {
                        buffer[static_cast<std::size_t>(2 * i - 1)] = 0;
                        buffer[static_cast<std::size_t>(2 * i - 2)] = buffer[static_cast<std::size_t>(i - 1)];
                    }
                } else if (bdouble && !old_double) {
                    for (int32_t i = nb; i >= 1; --i)
                        set_block_double(buffer, i, static_cast<double>(word_float(buffer[static_cast<std::size_t>(i - 1)])));
                }
            } else {
                fill_missing(buffer, nb, bdouble, bflags);
            }
            // The stored user header, kept when -1 is passed.
            if (found && nuhead == -1 && old_uhead > 0) {
                if (old_uhead > 100000) {
                    istat = 16;
                    return;
                }
                kept_uhead.resize(static_cast<std::size_t>(old_uhead));
                zgtrec(ifltab, kept_uhead, old_uhead, stored.uhead_addr, false);
            }
            int32_t ms = 0;
            zmovbk(values, dvalues, ldouble, bdouble, flags, lflags, bflags, position, nvals, jul, minutes, interval,
                   buffer, nb, first, plan_code, ms, merge);
            if (ms >= 10) {
                istat = ms;
                return;
            }
            if (ms != 0) istat = ms;

            // Compression.
            if (method != 0) {
                if (method > 5 || method < 0) {
                    lines(1, {" *** ERROR:  ZSRTSX;  Illegal Data compression scheme",
                              " Setting:" + fmt_i(method, 4) + ";  Min Allowed: 0,  Max: 5"});
                    istat = 51;
                    return;
                }
                if ((method == 2 || method == 3) && (prec < -6 || prec > 6)) {
                    lines(1, {" *** ERROR:  ZSRTSX;  Illegal Data Compression Precision Value",
                              " Value:" + fmt_i(prec, 4) + ";  Min Allowed: -6,  Max: 6"});
                    istat = 52;
                    return;
                }
                int32_t cs = 0;
                compress_block(buffer, nb, method, base, base_given, high, prec, swapped, ncomp, nchead, cs);
                if (cs != 0 || ncomp < 1 || nchead + ncomp >= nb) {
                    lines(2, {" -----QVX---ZSRTSX;  WARNING:  Unable to Compress Data.  Status:" +
                                  fmt_i(cs != 0 ? cs : -1, 5),
                              " Pathname: " + path});
                    method = 0;
                    nchead = 0;
                    ncomp = 0;
                }
            }
        }
        const bool compressed = method != 0 && !in_place;
        const int32_t uh_len = nuhead == -1 ? static_cast<int32_t>(kept_uhead.size()) : std::max(nuhead, 0);
        const int32_t ndata = compressed ? ncomp : nwords;

        const std::array<int32_t, series_ihead_words> ihead =
            internal_header(offset, cunits, ctype, coords, ncoords, icdesc, ncdesc, swapped);

        bool write = true;
        if (iplan == 3 && !compressed && !bflags && !found && all_missing(buffer, nb, bdouble)) {
            lines(3, {" -----QVX---ZSRTS: All values set to missing", " Pathname: " + path});
            write = false;
        }
        if (write && found && (zqvxlz.protect || (!lflags && old_flags && zqvxlz.quality_protect))) {
            lines(2, {" -----QVX---ZSRTSX:  Write Protection for Existing Record (no data written)", " Pathname: " + path});
            write = false;
        }
        if (write) {
            if (found && lflags && !old_flags)
                lines(3, {" -----QVX---ZSRTS: Caution:  Writing flags to an existing data set that does not have flags."});
            if (found && !lflags && old_flags && !zqvxlz.quality_protect)
                lines(3, {" -----QVX---ZSRTS: Caution:  Writing data without flags to an existing data set that has flags."});
            if (in_place) {
                int32_t us = 0;
                zuprts(ifltab, jul, minutes, interval, first, position, nb, nvals, values, flags, lflags, 0, us);
                if (us != 0) {
                    istat = us;
                    return;
                }
            } else {
                zqvxlz.data_type = bdouble ? type_regular_double : type_regular;
                zqvxib.compression = compressed ? method : 0;
                zqvxlz.quality = bflags ? 1 : 0;
                zqvxib.logical_set = true;
                zqvxib.logical = nb;
                if (merged) zowrit(ifltab, path, n, series_ihead_words, nchead, uh_len, ndata);
                else znwrit(ifltab, path, n, series_ihead_words, nchead, uh_len, ndata);
                if (t(ft::status) != 0) {
                    store_failed(t(ft::status));
                    return;
                }
            }
            zptrec(ifltab, ihead, series_ihead_words, zqvxib.at(info::ihead_addr(w)), false);
            if (!in_place) {
                if (nchead > 0) zptrec(ifltab, zqvxts.header, nchead, zqvxib.at(info::chead_addr(w)), false);
                if (uh_len > 0) {
                    if (nuhead > 0) zptrec(ifltab, uhead, uh_len, zqvxib.at(info::uhead_addr(w)), false);
                    else if (!kept_uhead.empty())
                        zptrec(ifltab, kept_uhead, uh_len, zqvxib.at(info::uhead_addr(w)), false);
                }
                if (compressed) {
                    zptrec(ifltab, zqvxts.compressed(), ncomp, zqvxib.at(info::data_addr(w)), false);
                } else if (bdouble && swapped) {
                    std::vector<int32_t> copy(buffer.begin(), buffer.begin() + nwords);
                    zdswap(copy, 2 * nb);
                    zptrec(ifltab, copy, nwords, zqvxib.at(info::data_addr(w)), false);
                } else {
                    zptrec(ifltab, buffer, nwords, zqvxib.at(info::data_addr(w)), false);
                }
            }
            if (t(ft::status) != 0) {
                store_failed(t(ft::status));
                return;
            }
            // Plan 3: an existing block left entirely missing is deleted.
            if (iplan == 3 && found && !compressed && !bflags) {
                bool empty = false;
                if (in_place) {
                    std::vector<int32_t> back(static_cast<std::size_t>(nb));
                    zgtrec(ifltab, back, nb, zqvxib.at(info::data_addr(w)), false);
                    empty = all_missing(back, nb, false);
                } else {
                    empty = all_missing(buffer, nb, bdouble);
                }
                if (empty) {
                    bool deleted = false;
                    zdelet(ifltab, path, n, deleted);
                    lines(3, {" -----QVX---ZSRTS: All values set to missing", " Pathname: " + path});
                }
            }
            if (at_level(3))
                zmessage(" -----QVX---ZWRITE Unit" + fmt_i(t(ft::unit), 5) + "; Vers." +
                         fmt_i(zqvxib.at(info::version(w)), 5) + ":  " + path);
        }
        if (!write && in_place) {
            // The values of a block left unwritten are passed over all the same.
            const int32_t pos = nopers(interval, 0, first, 0, jul, minutes) + position - 1;
            position += std::max(std::min(nb - pos + 1, nvals - position + 1), 0);
        }
        reset_record_parameters();
        if (position > nvals || next_first > last_first) break;
        zbdump(ifltab, 1);
        year = ny;
        month = nm;
        day = nday;
    }
}

void zuprts(std::span<int32_t> ifltab, int32_t jul_start, int32_t min_start, int32_t interval, int32_t jul_block,
            int32_t& position, int32_t nblock, int32_t nvals, std::span<const float> values,
            std::span<const int32_t> flags, bool lflags, int32_t plan, int32_t& istat) {
    FileTable t(ifltab);
    istat = 0;
    const int32_t w = zqvxib.npathw;
    const bool sw = t.swapped();
    // The stored areas are used only when they lie in the file (a damaged block may hold
    // any addresses and lengths).
    if (!record_area_ok(t, w)) {
        zerror(ifltab, 11, "ZUPRTS", "record area of the information block at " + std::to_string(zqvxib.address), "", 0);
        istat = 11;
        return;
    }
    if (!record_version_ok(w)) {
        zerror(ifltab, 11, "ZUPRTS", "version of the information block at " + std::to_string(zqvxib.address), "", 0);
        istat = 11;
        return;
    }
    // The information block: write date and time as the library holds them, version,
    // precision and program.
    pack_text(zqvxcz.date.substr(0, 7), std::span<int32_t>(&zqvxib.at(info::date(w)), 2), sw);
    pack_text(zqvxcz.time.substr(0, 8), std::span<int32_t>(&zqvxib.at(info::time(w)), 2), sw);
    zqvxib.at(info::version(w)) = std::min(zqvxib.at(info::version(w)) + 1, 999);
    zqvxib.at(info::precision(w)) = zqvxlz.precision;
    pack_text(zqvxcz.program.substr(0, std::min<std::size_t>(zqvxcz.program.size(), 6)),
              std::span<int32_t>(&zqvxib.at(info::program(w)), 2), sw);
    write_info_block(ifltab);

    const int32_t pos = nopers(interval, 0, jul_block, 0, jul_start, min_start) + position - 1;
    if (pos < 1) {
        zmessage(" ****ERROR - ZUPRTS:  Illegal starting date/time");
        zmessage(fmt_i(jul_start, 10) + fmt_i(min_start, 10));
        istat = 1;
        return;
    }
    const int32_t count = std::min(nblock - pos + 1, nvals - position + 1);
    if (count < 1) return;
    const int32_t data = zqvxib.at(info::data_addr(w));
    if ((lflags ? 2 : 1) * (int64_t{pos} - 1 + count) > int64_t{zqvxib.at(info::data_len(w))}) {
        zerror(ifltab, 11, "ZUPRTS", "data area of the information block at " + std::to_string(zqvxib.address), "", 0);
        istat = 11;
        return;
    }
    const auto n = static_cast<std::size_t>(count);
    if (!lflags) {
        std::vector<int32_t> stretch(n);
        const bool compare = zqvxlz.tolerance_on || plan < 0;
        if (compare) zgtrec(ifltab, stretch, count, data + pos - 1, false);
        for (std::size_t k = 0; k < n; ++k) {
            const float nv = values[static_cast<std::size_t>(position - 1) + k];
            const float ov = word_float(stretch[k]);
            bool store = true;
            if (compare) {
                if (plan == -1) store = is_missing(ov);
                else if (plan == -4) store = !is_missing(nv);
                if (store && zqvxlz.tolerance_on) store = !leqner(ov, nv, zqvxlz.tolerance);
            }
            if (store) stretch[k] = float_word(nv);
        }
        zptrec(ifltab, stretch, count, data + pos - 1, false);
    } else {
        std::vector<int32_t> stretch(2 * n);
        for (std::size_t k = 0; k < n; ++k) {
            stretch[2 * k] = float_word(values[static_cast<std::size_t>(position - 1) + k]);
            stretch[2 * k + 1] = flags[static_cast<std::size_t>(position - 1) + k];
        }
        zptrec(ifltab, stretch, 2 * count, data + 2 * pos - 2, false);
    }
    position += count;
}

void zsrtpa(std::span<int32_t> ifltab, std::string_view cpath, std::span<const float> values, int32_t nvals,
            std::string_view cunits, std::string_view ctype, std::span<const int32_t> uhead, int32_t nuhead,
            [[maybe_unused]] int32_t iplan, int32_t& istat) {
    // One record replaced as a whole: the plan codes of a series do not apply.
    FileTable t(ifltab);
    const bool sw = t.swapped();
    std::array<int32_t, 5> ihead{};
    pack_text(std::string(cunits.substr(0, std::min<std::size_t>(cunits.size(), 8))), std::span<int32_t>(&ihead[1], 2), sw);
    pack_text(std::string(ctype.substr(0, std::min<std::size_t>(ctype.size(), 8))), std::span<int32_t>(&ihead[3], 2), sw);
    const int32_t nu = std::clamp(nuhead, 0, static_cast<int32_t>(uhead.size()));
    std::vector<int32_t> uh(uhead.begin(), uhead.begin() + nu);
    std::vector<int32_t> data(static_cast<std::size_t>(std::max(nvals, 0)));
    for (std::size_t i = 0; i < data.size() && i < values.size(); ++i) data[i] = float_word(values[i]);
    const std::string path(cpath);
    bool found = false;
    int32_t status = 0;
    zwritx(ifltab, path, static_cast<int32_t>(path.size()), ihead, 5, {}, 0, uh, nu, data,
           static_cast<int32_t>(data.size()), type_time_pattern, 0, status, found);
    istat = status;
}

}  // namespace wep::qvx

namespace wep::qvx {

void zptdts(std::span<int32_t> ifltab, std::string_view cpa, int32_t npa, std::string_view cpb, int32_t npb,
            std::string_view cpc, int32_t npc, std::string_view cpf, int32_t npf, int32_t jul_start,
            int32_t min_start, int32_t jul_end, int32_t min_end, int32_t interval, std::span<const int32_t> header,
            int32_t nheader, [[maybe_unused]] int32_t unused, std::span<const float> values, int32_t& nvals,
            std::string_view cunits, std::string_view ctype, int32_t& istat) {
    // A status of -1 .. -4 on entry asks for plan 1 .. 4.
    const int32_t plan = istat <= -1 && istat >= -4 ? -istat : 0;
    nvals = 0;
    std::string etext(12, ' ');
    int32_t nblock = 0;
    int32_t mode = 2;
    zgintl(interval, etext, nblock, mode);
    if (mode != 0) {
        zmessage(" -----QVX---ZPTDTS;  ERROR:  Unrecognizable Time Interval");
        zmessage(" Interval:" + fmt_i(interval, 10));
        istat = 12;
        return;
    }
    auto when = [](int32_t jul, int32_t minutes) {
        std::string date(12, ' ');
        int32_t nc = 0;
        juldat(jul, 104, date, nc);
        std::string hm(4, ' ');
        m2ihm(minutes, hm);
        return std::make_pair(date.substr(0, static_cast<std::size_t>(std::max(nc, 0))), hm);
    };
    const int32_t count = nopers(interval, 0, jul_start, min_start, jul_end, min_end) + 1;
    if (count < 1) {
        const auto [d1, t1] = when(jul_start, min_start);
        const auto [d2, t2] = when(jul_end, min_end);
        zmessage(" -----QVX---ZPTDTS;  ERROR:  Illegal Time Window Given");
        zmessage(" Number of values:" + fmt_i(count, 10));
        zmessage(" Start: " + d1 + "  " + t1 + ";  End: " + d2 + "  " + t2);
        istat = 15;
        return;
    }
    nvals = count;
    std::string path(max_pathname + 8, ' ');
    int32_t npath = 0;
    const int32_t ne = last_nonblank(etext);
    zfpn(cpa, npa, cpb, npb, cpc, npc, "", 0, etext, ne, cpf, npf, path, npath);
    path.resize(static_cast<std::size_t>(std::max(npath, 0)));
    const auto [date, hm] = when(jul_start, min_start);
    // The header words after the 21st are the user header.
    const int32_t nh = std::clamp(nheader, 0, static_cast<int32_t>(header.size()));
    const std::span<const int32_t> uh = nh > 21 ? header.subspan(21, static_cast<std::size_t>(nh - 21))
                                                : std::span<const int32_t>();
    zsrtsx(ifltab, path, date, hm, count, values, {}, false, cunits, ctype, uh, static_cast<int32_t>(uh.size()), plan,
           0, 0.0f, false, false, 0, istat);
}

}  // namespace wep::qvx
