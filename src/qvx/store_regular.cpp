// Regular-interval series of the time-series store (see store_regular.h).
#include "qvx/store_regular.h"

#include <algorithm>
#include <exception>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "core/text.h"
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
        if (ds != 0) return regular_status::bad_compression;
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
    const bool zone_set = zqvxlz.zone_offset != -1 && !(zqvxlz.zone_offset == 0 && is_blank(zqvxlz.zone_name));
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
    const int32_t nchars = std::min(static_cast<int32_t>(len_trim(csupp)), 4000);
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

namespace {

// Compression settings of a block: method 0 none, 1 repeat, 2 and 3 significant digits
// (with repeats for 3), 4 delta, 5 delta with repeats; the base value (when given), the
// two-byte size flag and the precision of the significant-digit methods.
struct CompressionSettings {
    int32_t method = 0;
    float base = 0.0f;
    bool base_given = false;
    bool high = false;
    int32_t prec = 0;
};

// What a call of zsrtsi asks for, its switches named.
struct RegularRequest {
    std::string_view cpath, cdate, ctime;
    int32_t nvals = 0;                      // values to store (the spans hold at least as many)
    bool ldouble = false;                   // double values given
    std::span<const float> values;          // single values
    std::span<const double> dvalues;        // double values
    bool lflags = false;                    // quality flags given
    std::span<const int32_t> flags;         // the flags
    std::string_view cunits, ctype;         // units and type texts (8 characters kept)
    std::span<const int32_t> uhead;         // user header
    int32_t nuhead = -1;                    // its length; -1 keeps the stored one
    const std::array<double, 3>* coords = nullptr;  // coordinates
    int32_t ncoords = 0;
    const std::array<int32_t, 6>* icdesc = nullptr;  // coordinate descriptors
    int32_t ncdesc = 0;
    int32_t iplan = 0;                      // plan code
    CompressionSettings compression;        // the call's request; method 0 asks the file
};

// The series of a call once its input is checked: pathname parts, interval, time window.
struct RegularSeries {
    std::string path_in;                      // the pathname given
    std::array<std::string, 6> ptext;         // its parts, E the interval's standard text
    CompressionSettings file_default;         // the file's settings for the parts
    int32_t interval = 0;                     // interval (min)
    int32_t jul = 0, minutes = 0;             // first value, moved to a standard time
    int32_t offset = 0;                       // the time offset kept in the header (min)
    int32_t jul_end = 0, min_end = 0;         // last value
    int32_t year = 0, month = 0, day = 0;     // first block's date
    int32_t kind = 0;                         // block kind of the interval
    int32_t last_first = 0;                   // first day of the last block
    int32_t plan_code = 0;                    // the plan as zmovbk takes it
};

// One block of the loop: its record, what the file holds for it, what is written.
struct RegularBlock {
    std::string path;                  // block pathname (D part the block's date)
    int32_t npath = 0;                 // its length as the catalogue gives it back
    int32_t first = 0;                 // first day of the block
    int32_t ny = 0, nm = 0, nday = 0;  // next block's date
    int32_t next_first = 0;            // first day of the next block
    bool found = false;                // a stored record exists
    int32_t w = 0;                     // pathname words of the information block
    StoredRecord stored;               // what its information block says
    int32_t nb = 0;                    // values of the block
    int32_t method = 0;                // compression method of the block
    bool in_place = false;             // the stored block is updated where it lies
    bool merged = false;               // the stored block combines with the new values
    bool bdouble = false, bflags = false;  // layout of the block written
    int32_t nwords = 0;                // its uncompressed words
    int32_t nchead = 0, ncomp = 0;     // compression header and compressed words
    std::vector<int32_t> kept_uhead;   // the stored user header, kept
};

// The writer's message lines, all in one place.
namespace say {
void read_only(const std::string& path) {
    lines(1, {" -----QVX---ZSRTSX:  ERROR;  File has Read Access Only", " Pathname: " + path});
}
void bad_pathname(int32_t n, const std::string& path) {
    lines(1, {" *****QVX*** ZSRTS:  ERROR  - ILLEGAL PATHNAME OR PATHAME LENGTH", " Length: " + fmt_i(n, 5),
              " Pathname: " + path});
}
void too_many_coordinates(int32_t n, const std::string& path) {
    lines(1, {" *****QVX*** ZSRTS:  ERROR  - More than 3 coordinates:" + fmt_i(n, 6), " Pathname: " + path});
}
void bad_interval(const std::string& epart, int32_t interval, const std::string& path) {
    lines(1, {" *****QVX*** ZSRTS:  ERROR  - NON-STANDARD TIME INTERVAL", " Interval: " + epart + fmt_i(interval, 10),
              " Pathname: " + path});
}
void too_few_values(int32_t nvals, const std::string& path) {
    lines(1, {" *****QVX*** ZSRTS:  ERROR  - NUMBER OF VALUES TO STORE IS LESS THAN 1", " NVALS: " + fmt_i(nvals, 8),
              " Pathname: " + path});
}
void double_pattern(const std::string& path) {
    lines(1, {" -----QVX---ZSRTSX:  ERROR;  Unable to store time pattern data in double precision.",
              " Pathname: " + path});
}
void bad_date(std::string_view cdate, int32_t jul, const std::string& path) {
    lines(1, {" *****QVX*** ZSRTS:  ERROR  - ILLEGAL STARTING DATE SPECIFIED", " Date: " + std::string(cdate) + fmt_i(jul, 10),
              " Pathname: " + path});
}
void bad_time(std::string_view ctime, int32_t minutes, const std::string& path) {
    lines(1, {" *****QVX*** ZSRTS:  ERROR  - ILLEGAL STARTING TIME SPECIFIED",
              " Time: " + std::string(ctime) + fmt_i(minutes, 10), " Pathname: " + path});
}
void bad_block_date(const std::string& dtext, int32_t year, int32_t month, int32_t day) {
    lines(1, {" *****QVX*** ZSRTS:  ERROR  - UNABLE TO GENERATE BLOCK DATE",
              " Date: " + dtext + fmt_i(year, 6) + fmt_i(month, 4) + fmt_i(day, 4)});
}
void store_failed(int32_t status, const std::string& path) {
    lines(1, {" *****QVX*** ZSRTS:  ERROR  - UNABLE TO  STORE DATA", " Status: " + fmt_i(status, 6), " Pathname: " + path});
}
void cannot_compress_interval(const std::string& path) {
    lines(2, {" -----QVX---ZSRTSX:  Unable to compress data with this time interval;", " Pathname: " + path});
}
void no_room(int32_t nvals, const std::string& path) {
    lines(1, {" *****QVX*** ZSRTS:  ERROR  - Insufficent internal memory to store data", " NVALS: " + fmt_i(nvals, 8),
              " Pathname: " + path});
}
void bad_method(int32_t method) {
    lines(1, {" *** ERROR:  ZSRTSX;  Illegal Data compression scheme",
              " Setting:" + fmt_i(method, 4) + ";  Min Allowed: 0,  Max: 5"});
}
void bad_precision(int32_t prec) {
    lines(1, {" *** ERROR:  ZSRTSX;  Illegal Data Compression Precision Value",
              " Value:" + fmt_i(prec, 4) + ";  Min Allowed: -6,  Max: 6"});
}
void not_compressed(int32_t status, const std::string& path) {
    lines(2, {" -----QVX---ZSRTSX;  WARNING:  Unable to Compress Data.  Status:" + fmt_i(status, 5),
              " Pathname: " + path});
}
void all_missing_values(const std::string& path) {
    lines(3, {" -----QVX---ZSRTS: All values set to missing", " Pathname: " + path});
}
void write_protected(const std::string& path) {
    lines(2, {" -----QVX---ZSRTSX:  Write Protection for Existing Record (no data written)", " Pathname: " + path});
}
void flags_added() {
    lines(3, {" -----QVX---ZSRTS: Caution:  Writing flags to an existing data set that does not have flags."});
}
void flags_dropped() {
    lines(3, {" -----QVX---ZSRTS: Caution:  Writing data without flags to an existing data set that has flags."});
}
void written(int32_t unit, int32_t version, const std::string& path) {
    zmessage(" -----QVX---ZWRITE Unit" + fmt_i(unit, 5) + "; Vers." + fmt_i(version, 5) + ":  " + path);
}
}  // namespace say

// Check phase: the file, the pathname and the counts, the interval of the E part, the
// start date and time; the file's compression settings for the parts. A time pattern
// (D part "TS-") is stored here as one record (`pattern` true). Returns 0 or the status.
int32_t check_request(std::span<int32_t> ifltab, const RegularRequest& rq, RegularSeries& s, bool& pattern,
                      int32_t& istat) {
    FileTable t(ifltab);
    pattern = false;
    if (t(ft::version) != table_version) {
        zerror(ifltab, 5, "ZSRTSX", "", "", 0);
        return t(ft::status) != 0 ? t(ft::status) : regular_status::not_opened;
    }
    const auto npath_in = static_cast<int32_t>(len_trim(rq.cpath));
    s.path_in = std::string(rq.cpath.substr(0, static_cast<std::size_t>(npath_in)));
    const std::string& path_in = s.path_in;
    if (t(ft::read_only) == 1) {
        say::read_only(path_in);
        return regular_status::read_only;
    }
    const PathParts parts = zupath(path_in);
    if (npath_in > max_pathname || npath_in < 2 || path_in[0] != '/' || parts.status != 0) {
        say::bad_pathname(npath_in, path_in);
        return regular_status::bad_pathname;
    }
    // The values, flags and user header must be as long as their counts say.
    const bool short_input =
        rq.nvals > 0 && ((rq.ldouble ? rq.dvalues.size() : rq.values.size()) < static_cast<std::size_t>(rq.nvals) ||
                         (rq.lflags && rq.flags.size() < static_cast<std::size_t>(rq.nvals)));
    if (rq.ncoords > 3) {
        say::too_many_coordinates(rq.ncoords, path_in);
        return regular_status::too_many_coordinates;
    }
    for (int i = 0; i < 6; ++i) s.ptext[static_cast<std::size_t>(i)] = part_of(path_in, parts, i);
    // File default compression settings, matched by the pathname's parts.
    s.file_default = rq.compression;
    s.file_default.method = 0;
    if (rq.compression.method == 0) {
        CompressionSettings f;
        zgetci(ifltab, s.ptext, f.method, f.base, f.base_given, f.high, f.prec);
        if (f.method != 0) s.file_default = f;
    }
    // The interval of the E part (a leading "~" dropped), then its standard text.
    std::string epart = upper(s.ptext[4]);
    if (!epart.empty() && epart[0] == '~') epart.erase(0, 1);
    int32_t nblock_max = 0;
    int32_t mode = 1;
    std::string etext = epart;
    zgintl(s.interval, etext, nblock_max, mode);
    if (mode != 0 || s.interval <= 0) {
        say::bad_interval(epart, s.interval, path_in);
        return regular_status::bad_interval;
    }
    {
        std::string standard(12, ' ');
        int32_t n = 0;
        int32_t m2 = 2;
        zgintl(s.interval, standard, n, m2);
        s.ptext[4] = rtrim(standard);
    }
    if (rq.nvals < 1 || short_input) {
        say::too_few_values(rq.nvals, path_in);
        return regular_status::too_few_values;
    }
    if (upper(cut(s.ptext[3], 3)) == "TS-") {
        if (rq.ldouble) {
            say::double_pattern(path_in);
            return regular_status::double_pattern;
        }
        pattern = true;
        zsrtpa(ifltab, path_in, rq.values, rq.nvals, rq.cunits, rq.ctype, rq.uhead, rq.nuhead, rq.iplan, istat);
        return istat;
    }
    int32_t st = 0;
    datjul(rq.cdate, s.jul, st);
    if (st != 0) {
        say::bad_date(rq.cdate, s.jul, path_in);
        return regular_status::bad_time;
    }
    s.minutes = ihm2m(rq.ctime);
    if (s.minutes < 0 || s.minutes > 1440) {
        say::bad_time(rq.ctime, s.minutes, path_in);
        return regular_status::bad_time;
    }
    if (s.minutes == 0) {
        s.minutes = 1440;
        s.jul -= 1;
    }
    return regular_status::ok;
}

// Window phase: the start moved to the next standard time (its offset kept in the
// header), the last value's time, the first and the last block.
void time_window(FileTable& t, const RegularRequest& rq, RegularSeries& s) {
    zofset(s.jul, s.minutes, s.interval, 1, s.offset);
    if (s.offset < 0) s.offset = 0;
    inctim(s.interval, 0, rq.nvals - 1, s.jul, s.minutes, s.jul_end, s.min_end);
    zbegdt(s.jul, s.interval, s.year, s.month, s.day, s.kind, t(ft::version_code));
    int32_t ly = 0;
    int32_t lm = 0;
    int32_t ld = 0;
    int32_t lkind = 0;
    zbegdt(s.jul_end, s.interval, ly, lm, ld, lkind, t(ft::version_code));
    s.last_first = block_first_day(ly, lm, ld, s.interval);
    s.plan_code = rq.iplan == 1 ? -1 : (rq.iplan == 4 ? -4 : 1);
}

// Path phase: the block's D part and pathname, its first day, the next block's date.
int32_t block_path(const RegularSeries& s, int32_t year, int32_t month, int32_t day, RegularBlock& b) {
    std::string dtext(20, ' ');
    int32_t nd = 0;
    int32_t st = 0;
    ymddat(year, month, day, 104, dtext, nd, st);
    if (st != 0 || nd < 1) {
        say::bad_block_date(dtext, year, month, day);
        return regular_status::bad_time;
    }
    b.first = block_first_day(year, month, day, s.interval);
    b.path.assign(max_pathname + 8, ' ');
    b.npath = 0;
    zpath(s.ptext[0], s.ptext[1], s.ptext[2], dtext.substr(0, static_cast<std::size_t>(nd)), s.ptext[4], s.ptext[5],
          b.path, b.npath);
    b.path.resize(static_cast<std::size_t>(std::clamp(b.npath, 0, max_pathname)));
    b.ny = year;
    b.nm = month;
    b.nday = day;
    int32_t next_jul = 0;
    zincbk(s.kind, next_jul, b.ny, b.nm, b.nday);
    b.next_first = block_first_day(b.ny, b.nm, b.nday, s.interval);
    return regular_status::ok;
}

// Header phase: the catalogue entry and information block of the stored record, the
// block's size and compression method, how the stored block combines with the values.
int32_t block_header(std::span<int32_t> ifltab, const RegularRequest& rq, const RegularSeries& s, RegularBlock& b) {
    FileTable t(ifltab);
    int32_t stored_uhead = 0;
    int32_t stored_data = 0;
    t(ft::status) = 0;
    b.found = false;
    zcheck(ifltab, b.path, b.npath, stored_uhead, stored_data, b.found);
    if (t(ft::status) != 0) {
        say::store_failed(t(ft::status), s.path_in);
        return t(ft::status);
    }
    b.w = pathname_words(b.npath);
    b.stored = StoredRecord{};
    if (b.found) {
        int32_t uh = 0;
        int32_t ndt = 0;
        int32_t rs = 0;
        zrdinf(ifltab, b.path, uh, ndt, rs);
        if (rs != 0 && rs != 3) return t(ft::status) != 0 ? t(ft::status) : regular_status::damaged;
        b.stored = stored_record(b.w);
    }
    const StoredRecord& old = b.stored;

    // Compression method of this block: only single blocks without flags are compressed.
    const CompressionSettings& c = rq.compression.method != 0 ? rq.compression : s.file_default;
    b.method = rq.compression.method != 0 ? rq.compression.method : (old.method != 0 ? old.method : c.method);
    if (rq.lflags || old.flags || rq.ldouble || old.dbl) b.method = 0;
    b.nb = nopers(s.interval, 0, b.first, 0, b.next_first, 0);
    if (b.nb < 1 || b.nb > series_block_room) {
        if (b.method != 0 && b.nb > series_block_room) say::cannot_compress_interval(b.path);
        return regular_status::too_long;
    }

    b.in_place = b.found && old.method == 0 && b.method == 0 && rq.lflags == old.flags && !rq.ldouble && !old.dbl &&
                 rq.iplan == 0 && (rq.nuhead == -1 || rq.nuhead == old.uhead) && old.ihead == series_ihead_words &&
                 !(zqvxlz.quality_protect && old.flags) && old.data == block_words(b.nb, false, rq.lflags);

    // How the stored block combines with the new values.
    const bool afresh = b.found && starts_afresh(rq.ldouble, rq.lflags, old.dbl, old.flags);
    b.merged = b.found && !afresh;
    b.bdouble = rq.ldouble || (b.merged && old.dbl);
    b.bflags = rq.lflags || (b.merged && old.flags);
    b.nwords = block_words(b.nb, b.bdouble, b.bflags);
    b.nchead = 0;
    b.ncomp = 0;
    b.kept_uhead.clear();
    return regular_status::ok;
}

// Values phase (a block not updated in place): the stored block read or a missing one
// laid out, the kept user header, the new values merged in, the block compressed when
// asked. `istat` takes a merge warning. Returns 0 or the status that ends the call.
int32_t block_values(std::span<int32_t> ifltab, const RegularRequest& rq, const RegularSeries& s, RegularBlock& b,
                     int32_t& position, const BlockMergeSettings& merge, int32_t& istat) {
    FileTable t(ifltab);
    const StoredRecord& old = b.stored;
    std::span<int32_t> buffer = zqvxts.block();
    const bool need_read = !(s.jul < b.first && s.jul_end > b.next_first && rq.iplan == 0 &&
                             !zqvxlz.quality_protect && !zqvxlz.tolerance_on);
    if (need_read && b.merged) {
        // The stored block, each length compared with its room before it is read.
        const bool too_long = old.data < 0 || old.data > series_block_room ||
                              (old.method != 0 && (old.chead < 0 || old.chead > series_header_room));
        if (too_long) {
            say::no_room(rq.nvals, b.path);
            return regular_status::too_long;
        }
        const int32_t rs = read_stored_block(ifltab, old, b.nb, buffer);
        if (rs == regular_status::bad_compression) {
            say::bad_method(old.method);
            return regular_status::bad_compression;
        }
        if (rs != 0) {
            say::store_failed(rs, s.path_in);
            return rs;
        }
        // Spread a single block into value/flag pairs, or widen it to double.
        if (b.bflags && !old.flags && !b.bdouble) {
            for (int32_t i = b.nb; i >= 1; --i) {
                buffer[static_cast<std::size_t>(2 * i - 1)] = 0;
                buffer[static_cast<std::size_t>(2 * i - 2)] = buffer[static_cast<std::size_t>(i - 1)];
            }
        } else if (b.bdouble && !old.dbl) {
            for (int32_t i = b.nb; i >= 1; --i)
                set_block_double(buffer, i, static_cast<double>(word_float(buffer[static_cast<std::size_t>(i - 1)])));
        }
    } else {
        fill_missing(buffer, b.nb, b.bdouble, b.bflags);
    }
    // The stored user header, kept when -1 is passed.
    if (b.found && rq.nuhead == -1 && old.uhead > 0) {
        if (old.uhead > 100000) return regular_status::too_long;
        b.kept_uhead.resize(static_cast<std::size_t>(old.uhead));
        zgtrec(ifltab, b.kept_uhead, old.uhead, old.uhead_addr, false);
    }
    int32_t ms = 0;
    zmovbk(rq.values, rq.dvalues, rq.ldouble, b.bdouble, rq.flags, rq.lflags, b.bflags, position, rq.nvals, s.jul,
           s.minutes, s.interval, buffer, b.nb, b.first, s.plan_code, ms, merge);
    if (ms >= 10) return ms;
    if (ms != 0) istat = ms;

    if (b.method == 0) return regular_status::ok;
    const CompressionSettings& c = rq.compression.method != 0 ? rq.compression : s.file_default;
    if (b.method > 5 || b.method < 0) {
        say::bad_method(b.method);
        return regular_status::bad_compression;
    }
    if ((b.method == 2 || b.method == 3) && (c.prec < -6 || c.prec > 6)) {
        say::bad_precision(c.prec);
        return regular_status::bad_precision;
    }
    int32_t cs = 0;
    compress_block(buffer, b.nb, b.method, c.base, c.base_given, c.high, c.prec, t.swapped(), b.ncomp, b.nchead, cs);
    if (cs != 0 || b.ncomp < 1 || b.nchead + b.ncomp >= b.nb) {
        say::not_compressed(cs != 0 ? cs : -1, b.path);
        b.method = 0;
        b.nchead = 0;
        b.ncomp = 0;
    }
    return regular_status::ok;
}

// Write phase: the block written (updated in place, or as a new or rewritten record
// with its headers and data), unless write protection or plan 3 leaves it out; under
// plan 3 a stored block left entirely missing is deleted. `written` false when nothing
// was written. Returns 0 or the status that ends the call.
int32_t write_block(std::span<int32_t> ifltab, const RegularRequest& rq, const RegularSeries& s, RegularBlock& b,
                    int32_t& position, bool& written) {
    FileTable t(ifltab);
    const StoredRecord& old = b.stored;
    std::span<int32_t> buffer = zqvxts.block();
    const bool swapped = t.swapped();
    const bool compressed = b.method != 0 && !b.in_place;
    const int32_t uh_len = rq.nuhead == -1 ? static_cast<int32_t>(b.kept_uhead.size()) : std::max(rq.nuhead, 0);
    const int32_t ndata = compressed ? b.ncomp : b.nwords;
    const std::array<int32_t, series_ihead_words> ihead =
        internal_header(s.offset, rq.cunits, rq.ctype, *rq.coords, rq.ncoords, *rq.icdesc, rq.ncdesc, swapped);

    written = false;
    if (rq.iplan == 3 && !compressed && !b.bflags && !b.found && all_missing(buffer, b.nb, b.bdouble)) {
        say::all_missing_values(b.path);
        return regular_status::ok;
    }
    if (b.found && (zqvxlz.protect || (!rq.lflags && old.flags && zqvxlz.quality_protect))) {
        say::write_protected(b.path);
        return regular_status::ok;
    }
    written = true;
    if (b.found && rq.lflags && !old.flags) say::flags_added();
    if (b.found && !rq.lflags && old.flags && !zqvxlz.quality_protect) say::flags_dropped();
    if (b.in_place) {
        int32_t us = 0;
        zuprts(ifltab, s.jul, s.minutes, s.interval, b.first, position, b.nb, rq.nvals, rq.values, rq.flags, rq.lflags, 0,
               us);
        if (us != 0) return us;
    } else {
        zqvxlz.data_type = b.bdouble ? type_regular_double : type_regular;
        zqvxib.compression = compressed ? b.method : 0;
        zqvxlz.quality = b.bflags ? 1 : 0;
        zqvxib.logical_set = true;
        zqvxib.logical = b.nb;
        if (b.merged) zowrit(ifltab, b.path, b.npath, series_ihead_words, b.nchead, uh_len, ndata);
        else znwrit(ifltab, b.path, b.npath, series_ihead_words, b.nchead, uh_len, ndata);
        if (t(ft::status) != 0) {
            say::store_failed(t(ft::status), s.path_in);
            return t(ft::status);
        }
    }
    const int32_t w = b.w;
    zptrec(ifltab, ihead, series_ihead_words, zqvxib.at(info::ihead_addr(w)), false);
    if (!b.in_place) {
        if (b.nchead > 0) zptrec(ifltab, zqvxts.header, b.nchead, zqvxib.at(info::chead_addr(w)), false);
        if (uh_len > 0) {
            if (rq.nuhead > 0) zptrec(ifltab, rq.uhead, uh_len, zqvxib.at(info::uhead_addr(w)), false);
            else if (!b.kept_uhead.empty())
                zptrec(ifltab, b.kept_uhead, uh_len, zqvxib.at(info::uhead_addr(w)), false);
        }
        if (compressed) {
            zptrec(ifltab, zqvxts.compressed(), b.ncomp, zqvxib.at(info::data_addr(w)), false);
        } else if (b.bdouble && swapped) {
            std::vector<int32_t> copy(buffer.begin(), buffer.begin() + b.nwords);
            zdswap(copy, 2 * b.nb);
            zptrec(ifltab, copy, b.nwords, zqvxib.at(info::data_addr(w)), false);
        } else {
            zptrec(ifltab, buffer, b.nwords, zqvxib.at(info::data_addr(w)), false);
        }
    }
    if (t(ft::status) != 0) {
        say::store_failed(t(ft::status), s.path_in);
        return t(ft::status);
    }
    // Plan 3: an existing block left entirely missing is deleted.
    if (rq.iplan == 3 && b.found && !compressed && !b.bflags) {
        bool empty = false;
        if (b.in_place) {
            std::vector<int32_t> back(static_cast<std::size_t>(b.nb));
            zgtrec(ifltab, back, b.nb, zqvxib.at(info::data_addr(w)), false);
            empty = all_missing(back, b.nb, false);
        } else {
            empty = all_missing(buffer, b.nb, b.bdouble);
        }
        if (empty) {
            bool deleted = false;
            zdelet(ifltab, b.path, b.npath, deleted);
            say::all_missing_values(b.path);
        }
    }
    if (at_level(3)) say::written(t(ft::unit), zqvxib.at(info::version(w)), b.path);
    return regular_status::ok;
}

// The block loop: each block from the first to the last, through its phases; the file
// held for writing throughout. Returns 0 or the status that ends the call.
int32_t store_blocks(std::span<int32_t> ifltab, const RegularRequest& rq, const RegularSeries& s, int32_t& istat) {
    BlockMergeSettings merge;
    merge.quality_protect = zqvxlz.quality_protect;
    merge.tolerance_on = zqvxlz.tolerance_on;
    merge.tolerance = zqvxlz.tolerance;
    merge.message_level = zqvxmz.level;
    merge.out = [](const std::string& line) { zmessage(line); };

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

    int32_t year = s.year;
    int32_t month = s.month;
    int32_t day = s.day;
    int32_t position = 1;
    RegularBlock b;
    while (true) {
        if (const int32_t st = block_path(s, year, month, day, b); st != 0) return st;
        if (const int32_t st = block_header(ifltab, rq, s, b); st != 0) return st;
        if (!b.in_place)
            if (const int32_t st = block_values(ifltab, rq, s, b, position, merge, istat); st != 0) return st;
        bool written = false;
        if (const int32_t st = write_block(ifltab, rq, s, b, position, written); st != 0) return st;
        if (!written && b.in_place) {
            // The values of a block left unwritten are passed over all the same.
            const int32_t pos = nopers(s.interval, 0, b.first, 0, s.jul, s.minutes) + position - 1;
            position += std::max(std::min(b.nb - pos + 1, rq.nvals - position + 1), 0);
        }
        reset_record_parameters();
        if (position > rq.nvals || b.next_first > s.last_first) break;
        zbdump(ifltab, 1);
        year = b.ny;
        month = b.nm;
        day = b.nday;
    }
    return regular_status::ok;
}

}  // namespace

void zsrtsi(std::span<int32_t> ifltab, std::string_view cpath, std::string_view cdate, std::string_view ctime,
            int32_t nvals, bool ldouble, std::span<const float> values, std::span<const double> dvalues,
            std::span<const int32_t> flags, bool lflags, std::string_view cunits, std::string_view ctype,
            std::span<const int32_t> uhead, int32_t nuhead, const std::array<double, 3>& coords, int32_t ncoords,
            const std::array<int32_t, 6>& icdesc, int32_t ncdesc, int32_t iplan, int32_t jcomp, float basev,
            bool lbasev, bool ldhigh, int32_t nprec, int32_t& istat) {
    istat = regular_status::ok;
    zqvxlz.quality = 0;
    struct OneShot {  // one-shot settings reset on every way out
        ~OneShot() { reset_one_shot(); }
    } one_shot;

    const RegularRequest rq{.cpath = cpath, .cdate = cdate, .ctime = ctime, .nvals = nvals, .ldouble = ldouble,
                            .values = values, .dvalues = dvalues, .lflags = lflags, .flags = flags, .cunits = cunits,
                            .ctype = ctype, .uhead = uhead, .nuhead = nuhead, .coords = &coords, .ncoords = ncoords,
                            .icdesc = &icdesc, .ncdesc = ncdesc, .iplan = iplan,
                            .compression = CompressionSettings{jcomp, basev, lbasev, ldhigh, nprec}};

    RegularSeries s;
    bool pattern = false;
    const int32_t st = check_request(ifltab, rq, s, pattern, istat);
    if (pattern) return;  // stored as a time pattern, its status in istat
    if (st != 0) {
        istat = st;
        return;
    }
    FileTable t(ifltab);
    time_window(t, rq, s);
    if (const int32_t bs = store_blocks(ifltab, rq, s, istat); bs != 0) istat = bs;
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
        istat = regular_status::damaged;
        return;
    }
    if (!record_version_ok(w)) {
        zerror(ifltab, 11, "ZUPRTS", "version of the information block at " + std::to_string(zqvxib.address), "", 0);
        istat = regular_status::damaged;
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
        istat = regular_status::before_block;
        return;
    }
    const int32_t count = std::min(nblock - pos + 1, nvals - position + 1);
    if (count < 1) return;
    const int32_t data = zqvxib.at(info::data_addr(w));
    if ((lflags ? 2 : 1) * (int64_t{pos} - 1 + count) > int64_t{zqvxib.at(info::data_len(w))}) {
        zerror(ifltab, 11, "ZUPRTS", "data area of the information block at " + std::to_string(zqvxib.address), "", 0);
        istat = regular_status::damaged;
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
        istat = regular_status::bad_interval;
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
        istat = regular_status::bad_time;
        return;
    }
    nvals = count;
    std::string path(max_pathname + 8, ' ');
    int32_t npath = 0;
    const auto ne = static_cast<int32_t>(len_trim(etext));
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
