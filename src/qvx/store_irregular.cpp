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

std::string cut8(std::string_view s) { return std::string(s.substr(0, std::min<std::size_t>(8, s.size()))); }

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
        return 16;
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
    const bool dbl = type == 115;
    const int64_t wpp = 2 + (dbl ? 1 : 0) + (stored_flags ? 1 : 0);
    if (count > size || static_cast<int64_t>(count) * wpp > n_d) {
        zmessage(" ***** ERROR - ZSITS;  The stored block holds fewer words than its header says");
        zmessage(" Pathname: " + path);
        return 16;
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
    FileTable t(ifltab);
    zqvxlz.quality = 0;
    struct ZoneReset {
        ~ZoneReset() {
            zqvxlz.zone_offset = -1;
            zqvxlz.zone_name = std::string(24, ' ');
        }
    } zone_reset;
    status = 0;
    if (t(ft::version) != table_version) {
        zerror(ifltab, 5, "ZSITS ", "", "", 0);
        status = -12;
        return;
    }
    if (npts < 1) {
        status = 4;
        return;
    }
    const std::size_t n = static_cast<std::size_t>(npts);
    if (times.size() < n || (use_double ? dvalues.size() : values.size()) < n || (flags_given && flags.size() < n) ||
        ncoords > 3 || ndescriptors > 6 || (ncoords > 0 && coordinates.size() < static_cast<std::size_t>(ncoords)) ||
        (ndescriptors > 0 && descriptors.size() < static_cast<std::size_t>(ndescriptors))) {
        zmessage(" -----QVX*** ZSITS:  Error - the arguments do not hold the points, coordinates or descriptors "
                 "given (at most 3 coordinates and 6 descriptors)");
        zmessage(" Pathname: " + std::string(pathname));
        status = 22;
        return;
    }
    auto value = [&](std::size_t i) { return use_double ? dvalues[i] : static_cast<double>(values[i]); };
    const bool trace = at_level(9);
    if (trace) {
        zmessage(" -----QVX--- ZSITS:  Enter;  Pathname: " + std::string(pathname));
        zmessage(" Number of points:" + fmt_i(npts, 8) + ";  Base day:" + fmt_i(base_day, 8) + ";  Insert mode:" +
                 fmt_i(insert, 4) + ";  Double:" + fmt_i(use_double ? 1 : 0, 2) + ";  Flags:" +
                 fmt_i(flags_given ? 1 : 0, 2));
        for (std::size_t i = 0; i < std::min<std::size_t>(n, 25); ++i)
            zmessage(" Point" + fmt_i(static_cast<long>(i + 1), 6) + "  Time:" + fmt_i(times[i], 10) +
                     "  Value: " + std::to_string(value(i)) + (flags_given ? "  Flag:" + fmt_i(flags[i], 12) : ""));
    }
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (times[i + 1] < times[i]) {
            zmessage(" -----QVX*** ZSITS:  Error - Times are not Ascending:");
            zmessage(" Pathname: " + std::string(pathname));
            zmessage(" Relative times:" + fmt_i(times[i], 10) + fmt_i(times[i + 1], 10));
            for (std::size_t j : {i, i + 1}) {
                int32_t jul = 0, mins = 0;
                datcll(base_day, times[j], jul, mins);
                std::string date(20, ' ');
                int32_t nc = 0;
                juldat(jul, 104, date, nc);
                zmessage(" Element" + fmt_i(static_cast<long>(j + 1), 8) + "  Value: " + std::to_string(value(j)) +
                         "  Time:" + fmt_i(times[j], 10) + "  " + date.substr(0, static_cast<std::size_t>(nc)) +
                         fmt_i(mins / 60 * 100 + mins % 60, 6));
            }
            status = 30;
            return;
        }
    }

    // Pseudo-regular E part -> its irregular block kind.
    std::string path(pathname);
    int32_t interval = 0;
    const std::size_t tilde = path.find("/~");
    if (tilde != std::string::npos && tilde >= 2) {
        std::string out(400, ' ');
        int32_t st = 0;
        zpseudorts(path, out, interval, 1, st);
        if (st == 0) path = out.substr(0, out.find_last_not_of(' ') + 1);
        else interval = 0;
    }
    std::array<std::string, 6> parts;
    const bool splits = split(path, parts);
    if (!splits || kind_of(parts[4]) == 0) {
        zmessage(" -----QVX*** ZSITS:  Error - Unable to Recognize Pathname as Irregular Time-Series");
        zmessage(" Pathname: " + std::string(pathname));
        status = 24;
        return;
    }

    const int64_t first_abs = static_cast<int64_t>(base_day) * 1440 + times[0];
    const int64_t last_abs = static_cast<int64_t>(base_day) * 1440 + times[n - 1];
    const int64_t first_day = day_of(first_abs);
    const int64_t last_day = day_of(last_abs);
    const bool dbl = use_double;
    const int32_t wpp = 2 + (dbl ? 1 : 0) + (flags_given ? 1 : 0);
    const bool exchange = t(ft::dswap) == 1;
    const bool replace = insert == 1;
    const bool last_is_marker = value(n - 1) == window_marker;
    std::vector<int32_t> uh(user_header.begin(),
                            user_header.begin() + std::clamp<int32_t>(nuhead, 0, static_cast<int32_t>(user_header.size())));

    // The internal header of a block (and of the time-pattern record).
    auto header = [&](int32_t size, int32_t count, int32_t first, int32_t last_time) {
        std::vector<int32_t> head(header_words, 0);
        head[0] = size;
        head[1] = count;
        head[2] = first;
        head[3] = last_time;
        head[4] = interval;
        pack_text(cut8(units), std::span<int32_t>(head).subspan(5, 2), t.swapped());
        pack_text(cut8(type), std::span<int32_t>(head).subspan(7, 2), t.swapped());
        // No one-shot zone given: -1.
        const bool no_zone = zqvxlz.zone_offset == 0 && zqvxlz.zone_name.find_first_not_of(' ') == std::string::npos;
        head[9] = no_zone ? -1 : zqvxlz.zone_offset;
        pack_text(zqvxlz.zone_name.substr(0, 24), std::span<int32_t>(head).subspan(10, 6), t.swapped());
        if (ncoords > 0) {
            for (int32_t c = 0; c < ncoords; ++c) {
                int32_t two[2];
                std::memcpy(two, &coordinates[static_cast<std::size_t>(c)], 8);
                if (exchange) std::swap(two[0], two[1]);
                head[static_cast<std::size_t>(16 + 2 * c)] = two[0];
                head[static_cast<std::size_t>(17 + 2 * c)] = two[1];
            }
            for (int32_t d = 0; d < ndescriptors; ++d)
                head[static_cast<std::size_t>(22 + d)] = descriptors[static_cast<std::size_t>(d)];
        }
        return head;
    };
    auto write_error = [&](int32_t st, const std::string& p) {
        if (at_level(1)) {
            zmessage(" *****QVX*** ZSITS:  ERROR  - UNABLE TO STORE DATA");
            zmessage(" Status: " + std::to_string(st));
            zmessage(" Pathname: " + p);
        }
    };

    int32_t year = 0, month = 0, day = 0, kind = 0, initial = 0, step = 0;
    zirbeg(ifltab, static_cast<int32_t>(first_day), parts[4], year, month, day, kind, initial, step);
    int32_t jul = iymdjl(year, month, day);

    // A time pattern (D part "TS-..."): every point in one record under the pathname, two
    // words a point (time from 0000 of the first block's first day, single value: double
    // values are stored narrowed, the pattern's one form); then the dated blocks as for
    // any series.
    if (upper(parts[3].substr(0, std::min<std::size_t>(parts[3].size(), 3))) == "TS-") {
        if (n >= static_cast<std::size_t>(irregular_buffer_words / 2)) {
            buffer_message(path);
            status = 21;
            return;
        }
        const int64_t base = static_cast<int64_t>(jul) * 1440;
        auto rel = [&](std::size_t i) { return static_cast<int64_t>(base_day) * 1440 + times[i] - base; };
        std::vector<int32_t> data(2 * n);
        for (std::size_t i = 0; i < n; ++i) {
            data[2 * i] = static_cast<int32_t>(rel(i));
            const float f = static_cast<float>(value(i));
            std::memcpy(&data[2 * i + 1], &f, 4);
        }
        const std::vector<int32_t> head =
            header(static_cast<int32_t>(n), static_cast<int32_t>(n), jul, static_cast<int32_t>(rel(n - 1)));
        zqvxib.logical_set = true;
        zqvxib.logical = static_cast<int32_t>(n);
        zqvxlz.quality = 0;
        int32_t st = 0;
        bool found = false;
        const std::vector<int32_t> none;
        zwritx(ifltab, path, static_cast<int32_t>(path.size()), head, header_words, none, 0, uh,
               static_cast<int32_t>(uh.size()), data, static_cast<int32_t>(data.size()), type_irregular_pattern, 0, st,
               found);
        if (st != 0) {
            write_error(st, path);
            status = st;
            return;
        }
        if (trace) zmessage(" -----QVX--- ZSITS:  Time pattern stored;  Points:" + fmt_i(npts, 8) + ";  " + path);
        if (interval > 0) {
            int32_t s2 = 0;
            zsetfi(ifltab, "PSEU", path, interval, s2);
        }
    }
    std::size_t k = 0;  // next point to store (0-based)
    while (jul <= last_day) {
        std::string date(20, ' ');
        int32_t nc = 0;
        juldat(jul, 104, date, nc);
        parts[3] = date.substr(0, static_cast<std::size_t>(nc));
        const std::string bpath = join(parts);
        const int32_t block_first = jul;
        zincbk(kind, jul, year, month, day);
        const int32_t next_first = jul;
        const int64_t base = static_cast<int64_t>(block_first) * 1440;
        const int64_t block_end = static_cast<int64_t>(next_first - block_first) * 1440;
        auto rel = [&](std::size_t i) { return static_cast<int64_t>(base_day) * 1440 + times[i] - base; };
        auto new_point = [&](std::size_t i) {
            return Point{rel(i), value(i), flags_given ? flags[i] : 0};
        };
        // The new points of this block: [k, kend).
        std::size_t kend = k;
        while (kend < n && rel(kend) <= block_end) ++kend;
        const bool first_call_point = k == 0;

        std::vector<Point> pts;
        bool read = false;
        bool block_flags = flags_given;
        const bool no_read = replace && !zqvxlz.quality_protect && first_day < block_first && last_day >= next_first;
        if (!no_read) {
            bool stored_flags = false;
            const int32_t st = read_block(ifltab, bpath, pts, read, stored_flags);
            if (st != 0) {
                status = st;
                return;
            }
            if (trace)
                zmessage(" -----QVX--- ZSITS:  Block read: " + bpath + ";  " +
                         (read ? "points stored:" + fmt_i(static_cast<long>(pts.size()), 8) : std::string("not found")));
            if (read) {
                if (flags_given && !stored_flags) {
                    if (at_level(3))
                        zmessage(" -----QVX---ZSITS: Caution:  Writing flags to an existing data set that does not "
                                 "have flags.");
                } else if (!flags_given && stored_flags) {
                    if (zqvxlz.quality_protect) {
                        if (at_level(2)) {
                            zmessage(" -----QVX---ZSRTSX:  Write Protection for Existing Record (no data written)");
                            zmessage(" Cannot write data without flags to an existing data set that has flags.");
                            zmessage(" Pathname: " + bpath);
                        }
                        k = kend;
                        continue;
                    }
                    zmessage(" -----QVX---ZSITS: Caution:  Writing data without flags to an existing data set that "
                             "has flags.");
                }
                block_flags = flags_given;
                if (!flags_given)
                    for (Point& p : pts) p.flag = 0;
                // Stored values take the new precision.
                if (!dbl)
                    for (Point& p : pts) p.value = static_cast<double>(static_cast<float>(p.value));
            }
        }
        const bool afresh = !read;
        // Window markers are not stored in replace mode nor in a block built afresh.
        auto skipped = [&](std::size_t i) {
            if (!(replace || afresh)) return false;
            return (i == 0 && value(0) == window_marker) || (i == n - 1 && last_is_marker);
        };
        if (afresh) {
            for (std::size_t i = k; i < kend; ++i)
                if (!skipped(i)) pts.push_back(new_point(i));
        } else if (replace) {
            const int64_t wstart = first_call_point ? rel(k) : std::numeric_limits<int64_t>::min();
            const int64_t wend = rel(n - 1);
            // With quality protection a protected stored point inside the window stays,
            // unless a new point of its time carries the protection bit as well.
            const bool guard = zqvxlz.quality_protect && block_flags;
            std::vector<Point> incoming;
            for (std::size_t i = k; i < kend; ++i)
                if (!skipped(i)) incoming.push_back(new_point(i));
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
            std::stable_sort(window.begin(), window.end(), [](const Point& a, const Point& b) { return a.time < b.time; });
            std::vector<Point> merged;
            for (const Point& p : pts)
                if (p.time < wstart) merged.push_back(p);
            merged.insert(merged.end(), window.begin(), window.end());
            for (const Point& p : pts)
                if (p.time > wend) merged.push_back(p);
            pts.swap(merged);
        } else {
            for (std::size_t i = k; i < kend; ++i) {
                const Point np = new_point(i);
                auto it = std::lower_bound(pts.begin(), pts.end(), np.time,
                                           [](const Point& p, int64_t tm) { return p.time < tm; });
                // A later stored point of the same time is the one replaced (the last of equals).
                auto eq = std::upper_bound(pts.begin(), pts.end(), np.time,
                                           [](int64_t tm, const Point& p) { return tm < p.time; });
                if (it != eq) {
                    Point& old = *(eq - 1);
                    if (zqvxlz.quality_protect && block_flags && ztstqp(old.flag) && !ztstqp(np.flag)) continue;
                    old = np;
                } else {
                    pts.insert(it, np);
                }
            }
        }
        k = kend;

        if (pts.empty() && (!read || !replace)) {
            if (replace && afresh) {
                bool found = false;
                std::string p = bpath;
                zdelet(ifltab, p, static_cast<int32_t>(p.size()), found);
            }
            continue;
        }
        const int32_t count = static_cast<int32_t>(pts.size());
        const int32_t size = irregular_block_size(count, initial, step);
        if (static_cast<int64_t>(size) * wpp > irregular_buffer_words) {
            buffer_message(bpath);
            status = 21;
            return;
        }
        // The data are built whole: the spare slots are always zero.
        std::vector<int32_t> data(static_cast<std::size_t>(size) * static_cast<std::size_t>(wpp), 0);
        for (int32_t i = 0; i < count; ++i) {
            const Point& p = pts[static_cast<std::size_t>(i)];
            const std::size_t a = static_cast<std::size_t>(i) * static_cast<std::size_t>(wpp);
            data[a] = static_cast<int32_t>(p.time);
            if (dbl) {
                int32_t two[2];
                std::memcpy(two, &p.value, 8);
                if (exchange) std::swap(two[0], two[1]);
                data[a + 1] = two[0];
                data[a + 2] = two[1];
            } else {
                const float f = static_cast<float>(p.value);
                std::memcpy(&data[a + 1], &f, 4);
            }
            if (block_flags) data[a + static_cast<std::size_t>(wpp - 1)] = p.flag;
        }
        const std::vector<int32_t> head =
            header(size, count, block_first, count > 0 ? static_cast<int32_t>(pts.back().time) : 0);
        zqvxib.logical_set = true;
        zqvxib.logical = count;
        zqvxlz.quality = block_flags ? 1 : 0;
        int32_t st = 0;
        bool found = false;
        const std::vector<int32_t> none;
        zwritx(ifltab, bpath, static_cast<int32_t>(bpath.size()), head, header_words, none, 0, uh,
               static_cast<int32_t>(uh.size()), data, static_cast<int32_t>(data.size()), dbl ? 115 : 110, 0, st,
               found);
        if (st != 0) {
            write_error(st, bpath);
            status = st;
            return;
        }
        if (trace) zmessage(" -----QVX--- ZSITS:  Block stored;  Points:" + fmt_i(count, 8) + ";  Size:" +
                            fmt_i(size, 8) + ";  " + bpath);
        if (interval > 0) {
            int32_t s2 = 0;
            zsetfi(ifltab, "PSEU", bpath, interval, s2);
        }
    }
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
