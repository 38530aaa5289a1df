#include "qvx/store_paired.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "qvx/store_buffers.h"
#include "qvx/store_drivers.h"
#include "qvx/store_layout.h"
#include "qvx/store_locking.h"
#include "qvx/store_params.h"
#include "qvx/store_records.h"

namespace wep::qvx {

namespace {

constexpr int32_t max_curves = 100;
constexpr int32_t max_label = 100;
constexpr int32_t max_data_words = 500000;

std::string cut(std::string_view s, std::size_t n) { return std::string(s.substr(0, std::min(n, s.size()))); }

// Label i of the caller (blank when fewer are given), cut at 100 characters, trailing blanks dropped.
std::string label_of(std::span<const std::string> labels, int32_t i) {
    if (i < 0 || static_cast<std::size_t>(i) >= labels.size()) return {};
    std::string s = cut(labels[static_cast<std::size_t>(i)], max_label);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

int32_t long_label_words(int32_t chars) { return (chars - 1) / 4 + 1; }

// Values as file words: one word a single value, two a double value (exchanged on a file
// of the other byte order, so that the 8 bytes read back in the file's order).
std::vector<int32_t> value_words(std::span<const float> values, std::span<const double> dvalues, bool use_double,
                                 std::size_t first, std::size_t n, bool exchange) {
    std::vector<int32_t> w(use_double ? 2 * n : n);
    if (use_double) {
        std::memcpy(w.data(), dvalues.data() + first, n * sizeof(double));
        if (exchange) zdswap(w, static_cast<int32_t>(w.size()));
    } else {
        std::memcpy(w.data(), values.data() + first, n * sizeof(float));
    }
    return w;
}

void write_error(std::string_view pathname) {
    if (at_level(1)) {
        zmessage(" *** ERROR:  zspd;  Error writting record");
        zmessage(" Pathname: " + std::string(pathname));
    }
}

// Replaces curve `ncurve` (and its label) of an existing record.
void replace_curve(std::span<int32_t> ifltab, std::string_view pathname, int32_t nord, int32_t ncurve,
                   std::span<const float> values, std::span<const double> dvalues, bool use_double,
                   std::span<const std::string> labels, bool label_switch, int32_t& status) {
    FileTable t(ifltab);
    zmultu(ifltab, true, true);
    int32_t nuh = 0;
    int32_t nd = 0;
    int32_t st = 0;
    zrdinf(ifltab, pathname, nuh, nd, st);
    if (st != 0 && st != 3) {
        zmultu(ifltab, false, true);
        write_error(pathname);
        status = -1;
        return;
    }
    const int32_t w = zqvxib.npathw;
    const int32_t per = use_double ? 2 : 1;
    const int64_t offset = static_cast<int64_t>(nord) * ncurve * per;
    const int64_t room = zqvxib.at(info::data_len(w));
    // The curve must lie inside the stored data area.
    if (offset + static_cast<int64_t>(nord) * per > room) {
        zmultu(ifltab, false, true);
        if (at_level(1)) {
            zmessage(" *** ERROR:  zspd;  The curve does not fit in the stored record");
            zmessage(" Pathname: " + std::string(pathname));
        }
        status = -5;
        return;
    }
    const auto data = value_words(values, dvalues, use_double, 0, static_cast<std::size_t>(nord),
                                  t(ft::dswap) == 1);
    zptrec(ifltab, data, static_cast<int32_t>(data.size()), zqvxib.at(info::data_addr(w)) + static_cast<int32_t>(offset),
           false);
    if (label_switch) {
        const int32_t nh = zqvxib.at(info::ihead_len(w));
        const int32_t ha = zqvxib.at(info::ihead_addr(w));
        if (nh >= 11 + 3 * ncurve && nh <= 11 + 3 * max_curves + 1 + max_curves * 25) {
            std::vector<int32_t> head(static_cast<std::size_t>(nh));
            zgtrec(ifltab, head, nh, ha, false);
            // The curve's label: the caller's label of that curve, or its only label.
            const std::string lab =
                label_of(labels, labels.size() >= static_cast<std::size_t>(ncurve) ? ncurve - 1 : 0);
            pack_text(cut(lab, 12), std::span<int32_t>(head).subspan(static_cast<std::size_t>(8 + 3 * ncurve), 3),
                      t.swapped());
            const int32_t s = head[1];
            if (s >= ncurve && nh > 11 + 3 * s) {
                const int32_t l = head[static_cast<std::size_t>(11 + 3 * s)];
                const int32_t at = 12 + 3 * s + l * (ncurve - 1);  // 0-based word of the long label
                if (l >= 1 && l <= 25 && at + l <= nh)
                    pack_text(lab, std::span<int32_t>(head).subspan(static_cast<std::size_t>(at),
                                                                    static_cast<std::size_t>(l)),
                              t.swapped());
            }
            zptrec(ifltab, head, nh, ha, false);
        }
    }
    zmultu(ifltab, false, true);
    status = 0;
}

}  // namespace

void zspdi(std::span<int32_t> ifltab, std::string_view pathname, int32_t nord, int32_t ncurve, int32_t ihoriz,
           std::string_view x_units, std::string_view x_type, std::string_view y_units, std::string_view y_type,
           std::span<const float> values, std::span<const double> dvalues, bool use_double,
           std::span<const std::string> labels, bool label_switch, std::span<const int32_t> user_header,
           int32_t nuhead, int32_t plan, int32_t& status) {
    FileTable t(ifltab);
    if (t(ft::version) != table_version) {
        zerror(ifltab, 5, "ZSPD  ", "", "", 0);
        status = -12;
        return;
    }
    const std::size_t given = use_double ? dvalues.size() : values.size();
    if (plan == 11) {
        if (nord < 1 || ncurve < 1 || given < static_cast<std::size_t>(nord)) {
            status = nord < 1 ? -4 : -5;
            return;
        }
        replace_curve(ifltab, pathname, nord, ncurve, values, dvalues, use_double, labels, label_switch, status);
        return;
    }
    if (nord < 1) {
        if (at_level(1)) {
            zmessage(" *** ERROR:  zspd;  The Number of Ordinates is Less than One ***");
            zmessage(" Number Supplied:" + fmt_i(nord, 8));
            zmessage(" Pathname: " + std::string(pathname));
        }
        status = -4;
        return;
    }
    if (ncurve < 1) {
        if (at_level(1)) zmessage(" *** ERROR:  ZSPD;  The Number of Curves is Less than One ***");
        status = -5;
        return;
    }
    if (ncurve > max_curves) {
        if (at_level(1)) {
            zmessage(" *** ERROR:  zspd;  The Number of Curves is Greater than 100 ***");
            zmessage(" Number Supplied:" + fmt_i(ncurve, 8));
            zmessage("(Up to 100 curves may be stored in one record)");
        }
        status = -5;
        return;
    }
    const int32_t per = use_double ? 2 : 1;
    const int64_t nvalues = static_cast<int64_t>(ncurve + 1) * nord;
    const int64_t nwords = nvalues * per;
    const int64_t needed = plan == 10 ? nord : nvalues;
    if (nwords > max_data_words || static_cast<int64_t>(given) < needed) {
        if (at_level(1)) {
            zmessage(" *** ERROR:  zspd;  Exceeded size limit for number of data ***");
            zmessage(" Data words:" + fmt_i(static_cast<long>(nwords), 10) + "  Limit:" + fmt_i(max_data_words, 10) +
                     "  Values given:" + fmt_i(static_cast<long>(given), 10));
        }
        status = -5;
        return;
    }

    // Internal header.
    const bool sw = t.swapped();
    std::vector<int32_t> head(11, 0);
    head[0] = nord;
    head[1] = ncurve;
    head[2] = ihoriz == 2 ? 2 : 1;
    pack_text(cut(x_units, 8), std::span<int32_t>(head).subspan(3, 2), sw);
    pack_text(cut(x_type, 8), std::span<int32_t>(head).subspan(5, 2), sw);
    pack_text(cut(y_units, 8), std::span<int32_t>(head).subspan(7, 2), sw);
    pack_text(cut(y_type, 8), std::span<int32_t>(head).subspan(9, 2), sw);
    if (label_switch) {
        head.resize(static_cast<std::size_t>(11 + 3 * ncurve), 0);
        int32_t longest = 0;
        if (plan == 10) {
            longest = static_cast<int32_t>(label_of(labels, 0).size());
        } else {
            for (int32_t i = 0; i < ncurve; ++i)
                longest = std::max(longest, static_cast<int32_t>(label_of(labels, i).size()));
        }
        for (int32_t i = 0; i < ncurve; ++i)
            pack_text(plan == 10 ? std::string() : cut(label_of(labels, i), 12),
                      std::span<int32_t>(head).subspan(static_cast<std::size_t>(11 + 3 * i), 3), sw);
        if (longest > 12) {
            const int32_t l = long_label_words(longest);
            head.push_back(l);
            for (int32_t i = 0; i < ncurve; ++i) {
                const std::size_t at = head.size();
                head.resize(at + static_cast<std::size_t>(l), 0);
                pack_text(plan == 10 ? std::string() : label_of(labels, i),
                          std::span<int32_t>(head).subspan(at, static_cast<std::size_t>(l)), sw);
            }
        }
    }

    const int32_t type = use_double ? 205 : 200;
    const bool exchange = t(ft::dswap) == 1;
    std::vector<int32_t> uh(user_header.begin(), user_header.begin() + std::clamp<int32_t>(nuhead, 0, static_cast<int32_t>(user_header.size())));
    const int32_t nuh = static_cast<int32_t>(uh.size());
    std::vector<int32_t> data;
    if (plan == 10) data.assign(static_cast<std::size_t>(nwords), 0);
    else data = value_words(values, dvalues, use_double, 0, static_cast<std::size_t>(nvalues), exchange);

    bool found = false;
    int32_t st = 0;
    const std::vector<int32_t> none;
    zwritx(ifltab, pathname, static_cast<int32_t>(pathname.size()), head, static_cast<int32_t>(head.size()), none, 0,
           uh, nuh, data, static_cast<int32_t>(data.size()), type, plan == 10 ? 0 : plan, st, found);
    status = st;
    if (plan != 10) return;
    if (st != 0) {
        write_error(pathname);
        return;
    }
    zmultu(ifltab, true, true);
    int32_t nu = 0;
    int32_t nd = 0;
    zrdinf(ifltab, pathname, nu, nd, st);
    if (st != 0 && st != 3) {
        zmultu(ifltab, false, true);
        write_error(pathname);
        status = st;
        return;
    }
    const auto ords = value_words(values, dvalues, use_double, 0, static_cast<std::size_t>(nord), exchange);
    zptrec(ifltab, ords, static_cast<int32_t>(ords.size()), zqvxib.at(info::data_addr(zqvxib.npathw)), false);
    zmultu(ifltab, false, true);
    status = 0;
}

void zspd(std::span<int32_t> ifltab, std::string_view pathname, int32_t nord, int32_t ncurve, int32_t ihoriz,
          std::string_view x_units, std::string_view x_type, std::string_view y_units, std::string_view y_type,
          std::span<const float> values, std::span<const std::string> labels, bool label_switch,
          std::span<const int32_t> user_header, int32_t nuhead, int32_t plan, int32_t& status) {
    zspdi(ifltab, pathname, nord, ncurve, ihoriz, x_units, x_type, y_units, y_type, values, {}, false, labels,
          label_switch, user_header, nuhead, plan, status);
}

void zptpfd(std::span<int32_t> ifltab, std::string_view pathname, int32_t npath, int32_t nord, int32_t ncurve,
            int32_t ihoriz, std::string_view x_units, std::string_view y_units, std::string_view x_type,
            std::string_view y_type, std::span<const std::string> labels, int32_t nlabels,
            std::span<const float> values, int32_t plan, int32_t& status) {
    const std::string_view p = pathname.substr(0, static_cast<std::size_t>(std::clamp<int32_t>(npath, 0, static_cast<int32_t>(pathname.size()))));
    zspdi(ifltab, p, nord, ncurve, ihoriz, x_units, x_type, y_units, y_type, values, {}, false, labels, nlabels > 0,
          {}, 0, plan, status);
}

}  // namespace wep::qvx
