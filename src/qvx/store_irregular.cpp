// Irregular-interval series of the time-series store: points (time, value, optional flag)
// at ascending times, cut into blocks of a calendar span named by the E part ("IR-DAY",
// "IR-MONTH", "IR-YEAR", "IR-DECADE", "IR-CENTURY", or a pseudo-regular "~" interval),
// each block one record whose D part is the block's start date, merged by time into the
// points already stored.

#include "qvx/store_irregular.h"

#include <algorithm>
#include <array>
#include <limits>
#include <cstring>
#include <string>
#include <vector>

#include "qvx/intervals.h"
#include "qvx/pathnames.h"
#include "qvx/store_catalogue.h"
#include "qvx/store_drivers.h"
#include "qvx/store_layout.h"
#include "qvx/store_params.h"
#include "qvx/store_records.h"
#include "qvx/time_offsets.h"
#include "services/calendar.h"
#include "core/text.h"

namespace wep::qvx {

namespace {

constexpr int32_t header_words = 28;
constexpr int32_t max_header_read = 1000;

// One point of a block, times relative to 0000 of the block's first day.
struct Point {
    int64_t time = 0;
    double value = 0;
    int32_t flag = 0;
};

int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The day holding an absolute minute count (minutes 1..1440 of a day belong to it).
int64_t day_of(int64_t minutes) { return floor_div(minutes - 1, 1440); }

// The six parts of a pathname "/A/B/C/D/E/F/" (empty when it does not split that way).
bool split(std::string_view p, std::array<std::string, 6>& parts) {
    if (p.size() < 7 || p.front() != '/' || p.back() != '/') return false;
    std::size_t at = 1;
    for (int i = 0; i < 6; ++i) {
        const std::size_t slash = p.find('/', at);
        if (slash == std::string_view::npos) return false;
        parts[static_cast<std::size_t>(i)] = std::string(p.substr(at, slash - at));
        at = slash + 1;
    }
    return at == p.size();
}

std::string join(const std::array<std::string, 6>& parts) {
    std::string s = "/";
    for (const auto& x : parts) s += x + "/";
    return s;
}

int32_t kind_of(std::string_view e) {
    const std::string six(e.substr(0, std::min<std::size_t>(6, e.size())));
    if (six == "IR-DAY") return 1;
    if (six == "IR-MON") return 2;
    if (six == "IR-YEA") return 3;
    if (six == "IR-DEC") return 4;
    if (six == "IR-CEN") return 5;
    return 0;
}

void buffer_message(std::string_view pathname) {
    zmessage(" ***** ERROR - ZSITS;  Buffer size not large enough to store this amount of data *****");
    zmessage(" Pathname: " + std::string(pathname));
    zmessage(" Buffer size:" + fmt_i(irregular_buffer_words, 8));
}

void read_message(int64_t needed) {
    zmessage(" ***** ERROR - ZSITS;  The Buffer Array is not Large Enough to Read Record");
    zmessage(" Size needed:" + fmt_i(static_cast<long>(needed), 10) + "  Provided:" +
             fmt_i(irregular_buffer_words, 10));
}

// Reads the stored block. Returns 0 with the points (found false when there is no usable
// block), or a status: 16 when a stored length exceeds the room or the block's own header.
int32_t read_block(std::span<int32_t> ifltab, const std::string& path, std::vector<Point>& pts, bool& found,
                   bool& stored_flags) {
    FileTable t(ifltab);
    found = false;
    pts.clear();
    int32_t nu = 0;
    int32_t nd = 0;
    int32_t st = 0;
    zrdinf(ifltab, path, nu, nd, st);
    if (st != 0 && st != 3) return 0;
    const int32_t w = zqvxib.npathw;
    const int32_t nih = zqvxib.at(info::ihead_len(w));
    const int32_t ndata = zqvxib.at(info::data_len(w));
    const int32_t nuh = zqvxib.at(info::uhead_len(w));
    const int32_t type = zqvxib.at(info::type(w));
    stored_flags = zqvxib.at(info::quality(w)) != 0;
    // Every stored length is compared with the room before anything is read.
    if (nih > max_header_read || ndata > irregular_buffer_words || ndata < 0 || nih < 0) {
        read_message(std::max<int64_t>(nih, ndata));
        return irregular_status::too_long;
    }
    std::vector<int32_t> ih(static_cast<std::size_t>(std::max(nih, 1)));
    std::vector<int32_t> data(static_cast<std::size_t>(std::max(ndata, 1)));
    std::vector<int32_t> none(1);
    int32_t n_ih = 0, n_ch = 0, n_uh = 0, n_d = 0;
    bool f = false;
    zreadx(ifltab, path, ih, nih, n_ih, none, 0, n_ch, none, 0, n_uh, data, ndata, n_d, 0, f);
    (void)nuh;
    if (!f) return 0;
    if (n_ih < 4) return 0;
    const int32_t size = ih[0];
    const int32_t count = ih[1];
    if (size < 1 || count < 1) return 0;
    const bool dbl = type == type_irregular_double;
    const int64_t wpp = 2 + (dbl ? 1 : 0) + (stored_flags ? 1 : 0);
    if (count > size || static_cast<int64_t>(count) * wpp > n_d) {
        zmessage(" ***** ERROR - ZSITS;  The stored block holds fewer words than its header says");
        zmessage(" Pathname: " + path);
        return irregular_status::too_long;
    }
    const bool exchange = t(ft::dswap) == 1;
    for (int32_t i = 0; i < count; ++i) {
        const std::size_t a = static_cast<std::size_t>(i * wpp);
        Point p;
        p.time = data[a];
        if (dbl) {
            int32_t two[2] = {data[a + 1], data[a + 2]};
            if (exchange) std::swap(two[0], two[1]);
            std::memcpy(&p.value, two, 8);
        } else {
            float v = 0;
            std::memcpy(&v, &data[a + 1], 4);
            p.value = v;
        }
        if (stored_flags) p.flag = data[a + static_cast<std::size_t>(wpp - 1)];
        pts.push_back(p);
    }
    found = true;
    return 0;
}

// What a call of zsitsi asks for, its switches named.
struct IrregularRequest {
    std::string_view pathname;
    std::span<const int32_t> times;       // minutes from 0000 of the base day, ascending
    bool use_double = false;              // double values given
    std::span<const float> values;        // single values
    std::span<const double> dvalues;      // double values
    int32_t npts = 0;                     // points to store (the spans hold at least as many)
    int32_t base_day = 0;                 // day number the times count from
    bool flags_given = false;             // quality flags given
    std::span<const int32_t> flags;       // the flags
    std::string_view units, type;         // units and type texts (8 characters kept)
    std::span<const int32_t> user_header;
    int32_t nuhead = 0;
    std::span<const double> coordinates;  // up to 3 coordinates
    int32_t ncoords = 0;
    std::span<const int32_t> descriptors;  // up to 6 coordinate descriptors
    int32_t ndescriptors = 0;
    int32_t insert = 0;                   // insert mode (1 replaces the window)

    double value(std::size_t i) const { return use_double ? dvalues[i] : static_cast<double>(values[i]); }
};

// The series of a call once its points are checked: pathname, block kind, window.
struct IrregularSeries {
    std::string path;                      // the pathname, a pseudo-regular E part converted
    std::array<std::string, 6> parts;      // its parts
    int32_t interval = 0;                  // pseudo-regular interval (min), else 0
    std::size_t n = 0;                     // points
    int64_t first_day = 0, last_day = 0;   // days of the first and the last point
    int32_t wpp = 0;                       // words a point
    bool exchange = false;                 // double words exchanged in the file
    bool replace = false;                  // insert mode 1
    bool last_is_marker = false;           // the last point a window marker
    std::vector<int32_t> uh;               // user header
    int32_t year = 0, month = 0, day = 0;  // date of the block being stored
    int32_t kind = 0, initial = 0, step = 0;  // block kind, initial size, growth step
    int32_t jul = 0;                       // first day of the block being stored
    bool trace = false;                    // level-9 trace
};

// The writer's message lines, all in one place.
namespace irregular_say {
void bad_arguments(std::string_view pathname) {
    zmessage(" -----QVX*** ZSITS:  Error - the arguments do not hold the points, coordinates or descriptors "
             "given (at most 3 coordinates and 6 descriptors)");
    zmessage(" Pathname: " + std::string(pathname));
}
void entry_trace(const IrregularRequest& rq, std::size_t n) {
    zmessage(" -----QVX--- ZSITS:  Enter;  Pathname: " + std::string(rq.pathname));
    zmessage(" Number of points:" + fmt_i(rq.npts, 8) + ";  Base day:" + fmt_i(rq.base_day, 8) + ";  Insert mode:" +
             fmt_i(rq.insert, 4) + ";  Double:" + fmt_i(rq.use_double ? 1 : 0, 2) + ";  Flags:" +
             fmt_i(rq.flags_given ? 1 : 0, 2));
    for (std::size_t i = 0; i < std::min<std::size_t>(n, 25); ++i)
        zmessage(" Point" + fmt_i(static_cast<long>(i + 1), 6) + "  Time:" + fmt_i(rq.times[i], 10) +
                 "  Value: " + std::to_string(rq.value(i)) + (rq.flags_given ? "  Flag:" + fmt_i(rq.flags[i], 12) : ""));
}
void not_ascending(const IrregularRequest& rq, std::size_t i) {
    zmessage(" -----QVX*** ZSITS:  Error - Times are not Ascending:");
    zmessage(" Pathname: " + std::string(rq.pathname));
    zmessage(" Relative times:" + fmt_i(rq.times[i], 10) + fmt_i(rq.times[i + 1], 10));
    for (std::size_t j : {i, i + 1}) {
        int32_t jul = 0, mins = 0;
        datcll(rq.base_day, rq.times[j], jul, mins);
        std::string date(20, ' ');
        int32_t nc = 0;
        juldat(jul, 104, date, nc);
        zmessage(" Element" + fmt_i(static_cast<long>(j + 1), 8) + "  Value: " + std::to_string(rq.value(j)) +
                 "  Time:" + fmt_i(rq.times[j], 10) + "  " + date.substr(0, static_cast<std::size_t>(nc)) +
                 fmt_i(mins / 60 * 100 + mins % 60, 6));
    }
}
void not_irregular(std::string_view pathname) {
    zmessage(" -----QVX*** ZSITS:  Error - Unable to Recognize Pathname as Irregular Time-Series");
    zmessage(" Pathname: " + std::string(pathname));
}
void write_error(int32_t st, const std::string& path) {
    if (at_level(1)) {
        zmessage(" *****QVX*** ZSITS:  ERROR  - UNABLE TO STORE DATA");
        zmessage(" Status: " + std::to_string(st));
        zmessage(" Pathname: " + path);
    }
}
void pattern_stored(int32_t npts, const std::string& path) {
    zmessage(" -----QVX--- ZSITS:  Time pattern stored;  Points:" + fmt_i(npts, 8) + ";  " + path);
}
void block_read(const std::string& path, bool read, std::size_t count) {
    zmessage(" -----QVX--- ZSITS:  Block read: " + path + ";  " +
             (read ? "points stored:" + fmt_i(static_cast<long>(count), 8) : std::string("not found")));
}
void flags_added() {
    if (at_level(3))
        zmessage(" -----QVX---ZSITS: Caution:  Writing flags to an existing data set that does not have flags.");
}
void flags_protected(const std::string& path) {
    if (at_level(2)) {
        zmessage(" -----QVX---ZSRTSX:  Write Protection for Existing Record (no data written)");
        zmessage(" Cannot write data without flags to an existing data set that has flags.");
        zmessage(" Pathname: " + path);
    }
}
void flags_dropped() {
    zmessage(" -----QVX---ZSITS: Caution:  Writing data without flags to an existing data set that has flags.");
}
void block_stored(int32_t count, int32_t size, const std::string& path) {
    zmessage(" -----QVX--- ZSITS:  Block stored;  Points:" + fmt_i(count, 8) + ";  Size:" + fmt_i(size, 8) + ";  " +
             path);
}
}  // namespace irregular_say

// Check phase: the file, the count, the arguments against the counts, ascending times.
// Returns 0 or the status.
int32_t check_points(std::span<int32_t> ifltab, const IrregularRequest& rq, bool trace) {
    FileTable t(ifltab);
    if (t(ft::version) != table_version) {
        zerror(ifltab, 5, "ZSITS ", "", "", 0);
        return irregular_status::not_opened;
    }
    if (rq.npts < 1) return irregular_status::no_points;
    const std::size_t n = static_cast<std::size_t>(rq.npts);
    if (rq.times.size() < n || (rq.use_double ? rq.dvalues.size() : rq.values.size()) < n ||
        (rq.flags_given && rq.flags.size() < n) || rq.ncoords > 3 || rq.ndescriptors > 6 ||
        (rq.ncoords > 0 && rq.coordinates.size() < static_cast<std::size_t>(rq.ncoords)) ||
        (rq.ndescriptors > 0 && rq.descriptors.size() < static_cast<std::size_t>(rq.ndescriptors))) {
        irregular_say::bad_arguments(rq.pathname);
        return irregular_status::bad_arguments;
    }
    if (trace) irregular_say::entry_trace(rq, n);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (rq.times[i + 1] < rq.times[i]) {
            irregular_say::not_ascending(rq, i);
            return irregular_status::not_ascending;
        }
    }
    return irregular_status::ok;
}

// Path phase: a pseudo-regular E part converted to its irregular block kind, the parts,
// the days of the window, the first block. Returns 0 or the status.
int32_t irregular_series(std::span<int32_t> ifltab, const IrregularRequest& rq, IrregularSeries& s) {
    FileTable t(ifltab);
    s.path = std::string(rq.pathname);
    s.interval = 0;
    const std::size_t tilde = s.path.find("/~");
    if (tilde != std::string::npos && tilde >= 2) {
        std::string out(400, ' ');
        int32_t st = 0;
        zpseudorts(s.path, out, s.interval, 1, st);
        if (st == 0) s.path = rtrim_blanks(out);
        else s.interval = 0;
    }
    const bool splits = split(s.path, s.parts);
    if (!splits || kind_of(s.parts[4]) == 0) {
        irregular_say::not_irregular(rq.pathname);
        return irregular_status::not_irregular;
    }
    s.n = static_cast<std::size_t>(rq.npts);
    const int64_t first_abs = static_cast<int64_t>(rq.base_day) * 1440 + rq.times[0];
    const int64_t last_abs = static_cast<int64_t>(rq.base_day) * 1440 + rq.times[s.n - 1];
    s.first_day = day_of(first_abs);
    s.last_day = day_of(last_abs);
    s.wpp = 2 + (rq.use_double ? 1 : 0) + (rq.flags_given ? 1 : 0);
    s.exchange = t(ft::dswap) == 1;
    s.replace = rq.insert == 1;
    s.last_is_marker = rq.value(s.n - 1) == window_marker;
    s.uh.assign(rq.user_header.begin(),
                rq.user_header.begin() + std::clamp<int32_t>(rq.nuhead, 0, static_cast<int32_t>(rq.user_header.size())));
    zirbeg(ifltab, static_cast<int32_t>(s.first_day), s.parts[4], s.year, s.month, s.day, s.kind, s.initial, s.step);
    s.jul = iymdjl(s.year, s.month, s.day);
    return irregular_status::ok;
}

// Header phase: the internal header of a block (and of the time-pattern record).
std::vector<int32_t> irregular_header(FileTable& t, const IrregularRequest& rq, const IrregularSeries& s, int32_t size,
                                      int32_t count, int32_t first, int32_t last_time) {
    std::vector<int32_t> head(header_words, 0);
    head[0] = size;
    head[1] = count;
    head[2] = first;
    head[3] = last_time;
    head[4] = s.interval;
    pack_text(cut(rq.units, 8), std::span<int32_t>(head).subspan(5, 2), t.swapped());
    pack_text(cut(rq.type, 8), std::span<int32_t>(head).subspan(7, 2), t.swapped());
    // No one-shot zone given: -1.
    const bool no_zone = zqvxlz.zone_offset == 0 && zqvxlz.zone_name.find_first_not_of(' ') == std::string::npos;
    head[9] = no_zone ? -1 : zqvxlz.zone_offset;
    pack_text(zqvxlz.zone_name.substr(0, 24), std::span<int32_t>(head).subspan(10, 6), t.swapped());
    if (rq.ncoords > 0) {
        for (int32_t c = 0; c < rq.ncoords; ++c) {
            int32_t two[2];
            std::memcpy(two, &rq.coordinates[static_cast<std::size_t>(c)], 8);
            if (s.exchange) std::swap(two[0], two[1]);
            head[static_cast<std::size_t>(16 + 2 * c)] = two[0];
            head[static_cast<std::size_t>(17 + 2 * c)] = two[1];
        }
        for (int32_t d = 0; d < rq.ndescriptors; ++d)
            head[static_cast<std::size_t>(22 + d)] = rq.descriptors[static_cast<std::size_t>(d)];
    }
    return head;
}

// Write phase of a record: header, user header and data through the record writer, then
// the pseudo-regular interval of the pathname. Returns 0 or the writer's status.
int32_t write_points(std::span<int32_t> ifltab, IrregularSeries& s, const std::string& path,
                     const std::vector<int32_t>& head, const std::vector<int32_t>& data, int32_t logical, bool flagged,
                     int32_t type) {
    zqvxib.logical_set = true;
    zqvxib.logical = logical;
    zqvxlz.quality = flagged ? 1 : 0;
    int32_t st = 0;
    bool found = false;
    const std::vector<int32_t> none;
    zwritx(ifltab, path, static_cast<int32_t>(path.size()), head, header_words, none, 0, s.uh,
           static_cast<int32_t>(s.uh.size()), data, static_cast<int32_t>(data.size()), type, 0, st, found);
    if (st != 0) irregular_say::write_error(st, path);
    return st;
}

// A time pattern (D part "TS-..."): every point in one record under the pathname, two
// words a point (time from 0000 of the first block's first day, single value: double
// values are stored narrowed, the pattern's one form). Returns 0 or the status.
int32_t store_pattern(std::span<int32_t> ifltab, const IrregularRequest& rq, IrregularSeries& s) {
    FileTable t(ifltab);
    const std::size_t n = s.n;
    if (n >= static_cast<std::size_t>(irregular_buffer_words / 2)) {
        buffer_message(s.path);
        return irregular_status::too_large;
    }
    const int64_t base = static_cast<int64_t>(s.jul) * 1440;
    auto rel = [&](std::size_t i) { return static_cast<int64_t>(rq.base_day) * 1440 + rq.times[i] - base; };
    std::vector<int32_t> data(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        data[2 * i] = static_cast<int32_t>(rel(i));
        const float f = static_cast<float>(rq.value(i));
        std::memcpy(&data[2 * i + 1], &f, 4);
    }
    const std::vector<int32_t> head =
        irregular_header(t, rq, s, static_cast<int32_t>(n), static_cast<int32_t>(n), s.jul, static_cast<int32_t>(rel(n - 1)));
    if (const int32_t st =
            write_points(ifltab, s, s.path, head, data, static_cast<int32_t>(n), false, type_irregular_pattern);
        st != 0)
        return st;
    if (s.trace) irregular_say::pattern_stored(rq.npts, s.path);
    if (s.interval > 0) {
        int32_t s2 = 0;
        zsetfi(ifltab, "PSEU", s.path, s.interval, s2);
    }
    return irregular_status::ok;
}

// One block of the loop: its record and the points it holds after the merge.
struct IrregularBlock {
    std::string bpath;                   // block pathname (D part the block's first day)
    int32_t block_first = 0;             // first day of the block
    int32_t next_first = 0;              // first day of the next block
    int64_t base = 0;                    // minute 0000 of the first day
    std::size_t k = 0, kend = 0;         // the new points of the block: [k, kend)
    std::vector<Point> pts;              // its points
    bool read = false;                   // a stored block was read
    bool block_flags = false;            // the block written carries flags

    int64_t rel(const IrregularRequest& rq, std::size_t i) const {
        return static_cast<int64_t>(rq.base_day) * 1440 + rq.times[i] - base;
    }
    Point new_point(const IrregularRequest& rq, std::size_t i) const {
        return Point{rel(rq, i), rq.value(i), rq.flags_given ? rq.flags[i] : 0};
    }
};

// Read phase: the stored block read and brought to the new precision and flags. `skip`
// true when quality protection leaves the block untouched. Returns 0 or the status.
int32_t read_points(std::span<int32_t> ifltab, const IrregularRequest& rq, const IrregularSeries& s,
                    IrregularBlock& b, bool& skip) {
    skip = false;
    bool stored_flags = false;
    if (const int32_t st = read_block(ifltab, b.bpath, b.pts, b.read, stored_flags); st != 0) return st;
    if (s.trace) irregular_say::block_read(b.bpath, b.read, b.pts.size());
    if (!b.read) return irregular_status::ok;
    if (rq.flags_given && !stored_flags) {
        irregular_say::flags_added();
    } else if (!rq.flags_given && stored_flags) {
        if (zqvxlz.quality_protect) {
            irregular_say::flags_protected(b.bpath);
            skip = true;
            return irregular_status::ok;
        }
        irregular_say::flags_dropped();
    }
    b.block_flags = rq.flags_given;
    if (!rq.flags_given)
        for (Point& p : b.pts) p.flag = 0;
    // Stored values take the new precision.
    if (!rq.use_double)
        for (Point& p : b.pts) p.value = static_cast<double>(static_cast<float>(p.value));
    return irregular_status::ok;
}

// Values phase: the new points of the block merged into those read (a block built
// afresh, the window replaced, or point by point).
void merge_points(const IrregularRequest& rq, const IrregularSeries& s, IrregularBlock& b) {
    const std::size_t n = s.n;
    const bool first_call_point = b.k == 0;
    const bool afresh = !b.read;
    std::vector<Point>& pts = b.pts;
    // Window markers are not stored in replace mode nor in a block built afresh.
    auto skipped = [&](std::size_t i) {
        if (!(s.replace || afresh)) return false;
        return (i == 0 && rq.value(0) == window_marker) || (i == n - 1 && s.last_is_marker);
    };
    if (afresh) {
        for (std::size_t i = b.k; i < b.kend; ++i)
            if (!skipped(i)) pts.push_back(b.new_point(rq, i));
    } else if (s.replace) {
        const int64_t wstart = first_call_point ? b.rel(rq, b.k) : std::numeric_limits<int64_t>::min();
        const int64_t wend = b.rel(rq, n - 1);
        // With quality protection a protected stored point inside the window stays,
        // unless a new point of its time carries the protection bit as well.
        const bool guard = zqvxlz.quality_protect && b.block_flags;
        std::vector<Point> incoming;
        for (std::size_t i = b.k; i < b.kend; ++i)
            if (!skipped(i)) incoming.push_back(b.new_point(rq, i));
        std::vector<Point> kept;
        for (const Point& p : pts) {
            if (!guard || p.time < wstart || p.time > wend || !ztstqp(p.flag)) continue;
            const bool overruled = std::any_of(incoming.begin(), incoming.end(), [&](const Point& q) {
                return q.time == p.time && ztstqp(q.flag);
            });
            if (!overruled) kept.push_back(p);
        }
        std::vector<Point> window;
        for (const Point& q : incoming) {
            const bool blocked = std::any_of(kept.begin(), kept.end(), [&](const Point& p) { return p.time == q.time; });
            if (!blocked) window.push_back(q);
        }
        window.insert(window.end(), kept.begin(), kept.end());
        std::stable_sort(window.begin(), window.end(), [](const Point& a, const Point& c) { return a.time < c.time; });
        std::vector<Point> merged;
        for (const Point& p : pts)
            if (p.time < wstart) merged.push_back(p);
        merged.insert(merged.end(), window.begin(), window.end());
        for (const Point& p : pts)
            if (p.time > wend) merged.push_back(p);
        pts.swap(merged);
    } else {
        for (std::size_t i = b.k; i < b.kend; ++i) {
            const Point np = b.new_point(rq, i);
            auto it = std::lower_bound(pts.begin(), pts.end(), np.time,
                                       [](const Point& p, int64_t tm) { return p.time < tm; });
            // A later stored point of the same time is the one replaced (the last of equals).
            auto eq = std::upper_bound(pts.begin(), pts.end(), np.time,
                                       [](int64_t tm, const Point& p) { return tm < p.time; });
            if (it != eq) {
                Point& old = *(eq - 1);
                if (zqvxlz.quality_protect && b.block_flags && ztstqp(old.flag) && !ztstqp(np.flag)) continue;
                old = np;
            } else {
                pts.insert(it, np);
            }
        }
    }
}

// Write phase of a block: an empty block is not written (one built afresh in replace
// mode is deleted), else its points in a block of the grown size. Returns 0 or the status.
int32_t write_block_points(std::span<int32_t> ifltab, const IrregularRequest& rq, IrregularSeries& s,
                           IrregularBlock& b) {
    FileTable t(ifltab);
    const std::vector<Point>& pts = b.pts;
    if (pts.empty() && (!b.read || !s.replace)) {
        if (s.replace && !b.read) {
            bool found = false;
            std::string p = b.bpath;
            zdelet(ifltab, p, static_cast<int32_t>(p.size()), found);
        }
        return irregular_status::ok;
    }
    const int32_t count = static_cast<int32_t>(pts.size());
    const int32_t size = irregular_block_size(count, s.initial, s.step);
    const int32_t wpp = s.wpp;
    if (static_cast<int64_t>(size) * wpp > irregular_buffer_words) {
        buffer_message(b.bpath);
        return irregular_status::too_large;
    }
    // The data are built whole: the spare slots are always zero.
    std::vector<int32_t> data(static_cast<std::size_t>(size) * static_cast<std::size_t>(wpp), 0);
    for (int32_t i = 0; i < count; ++i) {
        const Point& p = pts[static_cast<std::size_t>(i)];
        const std::size_t a = static_cast<std::size_t>(i) * static_cast<std::size_t>(wpp);
        data[a] = static_cast<int32_t>(p.time);
        if (rq.use_double) {
            int32_t two[2];
            std::memcpy(two, &p.value, 8);
            if (s.exchange) std::swap(two[0], two[1]);
            data[a + 1] = two[0];
            data[a + 2] = two[1];
        } else {
            const float f = static_cast<float>(p.value);
            std::memcpy(&data[a + 1], &f, 4);
        }
        if (b.block_flags) data[a + static_cast<std::size_t>(wpp - 1)] = p.flag;
    }
    const std::vector<int32_t> head =
        irregular_header(t, rq, s, size, count, b.block_first, count > 0 ? static_cast<int32_t>(pts.back().time) : 0);
    if (const int32_t st = write_points(ifltab, s, b.bpath, head, data, count, b.block_flags,
                                        rq.use_double ? type_irregular_double : type_irregular);
        st != 0)
        return st;
    if (s.trace) irregular_say::block_stored(count, size, b.bpath);
    if (s.interval > 0) {
        int32_t s2 = 0;
        zsetfi(ifltab, "PSEU", b.bpath, s.interval, s2);
    }
    return irregular_status::ok;
}

// The block loop: each calendar block from the first point's to the last point's, through
// its phases. Returns 0 or the status that ends the call.
int32_t store_irregular_blocks(std::span<int32_t> ifltab, const IrregularRequest& rq, IrregularSeries& s) {
    const std::size_t n = s.n;
    std::size_t k = 0;  // next point to store (0-based)
    while (s.jul <= s.last_day) {
        IrregularBlock b;
        // Path phase: the block's D part and pathname, its first day, the next block's.
        std::string date(20, ' ');
        int32_t nc = 0;
        juldat(s.jul, 104, date, nc);
        s.parts[3] = date.substr(0, static_cast<std::size_t>(nc));
        b.bpath = join(s.parts);
        b.block_first = s.jul;
        zincbk(s.kind, s.jul, s.year, s.month, s.day);
        b.next_first = s.jul;
        b.base = static_cast<int64_t>(b.block_first) * 1440;
        const int64_t block_end = static_cast<int64_t>(b.next_first - b.block_first) * 1440;
        b.k = k;
        b.kend = k;
        while (b.kend < n && b.rel(rq, b.kend) <= block_end) ++b.kend;

        b.block_flags = rq.flags_given;
        const bool no_read = s.replace && !zqvxlz.quality_protect && s.first_day < b.block_first && s.last_day >= b.next_first;
        if (!no_read) {
            bool skip = false;
            if (const int32_t st = read_points(ifltab, rq, s, b, skip); st != 0) return st;
            if (skip) {
                k = b.kend;
                continue;
            }
        }
        merge_points(rq, s, b);
        k = b.kend;
        if (const int32_t st = write_block_points(ifltab, rq, s, b); st != 0) return st;
    }
    return irregular_status::ok;
}

}  // namespace

void zirbeg(std::span<int32_t> ifltab, int32_t jul, std::string_view e_part, int32_t& year, int32_t& month,
            int32_t& day, int32_t& kind, int32_t& initial, int32_t& step) {
    FileTable t(ifltab);
    kind = kind_of(e_part);
    jliymd(jul, year, month, day);
    switch (kind) {
    case 2: day = 1; break;
    case 3: day = 1; month = 1; break;
    case 4: day = 1; month = 1; year = static_cast<int32_t>(floor_div(year, 10) * 10); break;
    case 5: day = 1; month = 1; year = static_cast<int32_t>(floor_div(year, 100) * 100); break;
    default: break;
    }
    initial = kind >= 1 ? t(pm::irr_blocks + kind) : 0;
    step = t(pm::irr_blocks);
    if (initial < 1) initial = 200;
    if (step < 1) step = 100;
}

int32_t irregular_block_size(int32_t n, int32_t initial, int32_t step) {
    if (n <= initial) return initial;
    return initial + ((n - initial) / step + 1) * step;
}

void zsitsi(std::span<int32_t> ifltab, std::string_view pathname, std::span<const int32_t> times,
            std::span<const float> values, std::span<const double> dvalues, bool use_double, int32_t npts,
            int32_t base_day, std::span<const int32_t> flags, bool flags_given, std::string_view units,
            std::string_view type, std::span<const int32_t> user_header, int32_t nuhead,
            std::span<const double> coordinates, int32_t ncoords, std::span<const int32_t> descriptors,
            int32_t ndescriptors, int32_t insert, int32_t& status) {
    zqvxlz.quality = 0;
    struct ZoneReset {
        ~ZoneReset() {
            zqvxlz.zone_offset = -1;
            zqvxlz.zone_name = std::string(24, ' ');
        }
    } zone_reset;
    status = irregular_status::ok;

    const IrregularRequest rq{.pathname = pathname, .times = times, .use_double = use_double, .values = values,
                              .dvalues = dvalues, .npts = npts, .base_day = base_day, .flags_given = flags_given,
                              .flags = flags, .units = units, .type = type, .user_header = user_header,
                              .nuhead = nuhead, .coordinates = coordinates, .ncoords = ncoords,
                              .descriptors = descriptors, .ndescriptors = ndescriptors, .insert = insert};

    IrregularSeries s;
    s.trace = at_level(9);
    if ((status = check_points(ifltab, rq, s.trace)) != 0) return;
    if ((status = irregular_series(ifltab, rq, s)) != 0) return;
    if (upper(cut(s.parts[3], 3)) == "TS-")
        if ((status = store_pattern(ifltab, rq, s)) != 0) return;
    status = store_irregular_blocks(ifltab, rq, s);
}


void zsits(std::span<int32_t> ifltab, std::string_view pathname, std::span<const int32_t> times,
           std::span<const float> values, int32_t npts, int32_t base_day, std::string_view units,
           std::string_view type, int32_t insert, int32_t& status) {
    zsitsi(ifltab, pathname, times, values, {}, false, npts, base_day, {}, false, units, type, {}, 0, {}, 0, {}, 0,
           insert, status);
}

void zsitsx(std::span<int32_t> ifltab, std::string_view pathname, std::span<const int32_t> times,
            std::span<const float> values, int32_t npts, int32_t base_day, std::span<const int32_t> flags,
            bool flags_given, std::string_view units, std::string_view type, std::span<const int32_t> user_header,
            int32_t nuhead, int32_t insert, int32_t& status) {
    zsitsi(ifltab, pathname, times, values, {}, false, npts, base_day, flags, flags_given, units, type, user_header,
           nuhead, {}, 0, {}, 0, insert, status);
}

void zsitsxd(std::span<int32_t> ifltab, std::string_view pathname, std::span<const int32_t> times,
             std::span<const double> values, int32_t npts, int32_t base_day, std::span<const int32_t> flags,
             bool flags_given, std::string_view units, std::string_view type, std::span<const int32_t> user_header,
             int32_t nuhead, int32_t insert, int32_t& status) {
    zsitsi(ifltab, pathname, times, {}, values, true, npts, base_day, flags, flags_given, units, type, user_header,
           nuhead, {}, 0, {}, 0, insert, status);
}

}  // namespace wep::qvx
