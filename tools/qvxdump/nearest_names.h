// The pathnames of a store file nearest to one it does not hold, for the answer to a name
// typed wrong.
//
//   nearest_names(wanted, names, most)  at most `most` of names, nearest first: the same name
//                                       but for case; then the same parts but for the date
//                                       part (D), case aside, the nearest date first; then
//                                       those within a few edits
//                                       (case aside: at most a third of the name's length,
//                                       at least 2), fewest edits first
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>
#include <tuple>
#include <vector>

namespace wep::qvxdump {

inline std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The parts A to F of a pathname "/A/B/C/D/E/F/" (empty when it has not six).
inline std::vector<std::string> pathname_parts(const std::string& path) {
    std::vector<std::string> p;
    if (path.empty() || path.front() != '/' || path.back() != '/') return p;
    std::size_t a = 1;
    while (a < path.size()) {
        const std::size_t b = path.find('/', a);
        p.push_back(path.substr(a, b - a));
        a = b + 1;
    }
    return p.size() == 6 ? p : std::vector<std::string>{};
}

// Days from a fixed origin of a date part "ddMMMyyyy" (-1 when it is none).
inline long date_days(const std::string& d) {
    static const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    if (d.size() != 9 || d.find_first_not_of("0123456789", 5) != std::string::npos || !std::isdigit(static_cast<unsigned char>(d[0])) ||
        !std::isdigit(static_cast<unsigned char>(d[1])))
        return -1;
    long m = 0;
    for (long k = 0; k < 12; ++k)
        if (d.compare(2, 3, months[k]) == 0) m = k + 1;
    if (m == 0) return -1;
    long y = std::stol(d.substr(5, 4)) - (m <= 2 ? 1 : 0);
    const long era = y / 400, yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + std::stol(d.substr(0, 2)) - 1;
    return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
}

// Edits (a character changed, added or left out) from a to b.
inline std::size_t edit_distance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> prev(b.size() + 1), cur(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) prev[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        cur[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j)
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        std::swap(prev, cur);
    }
    return prev[b.size()];
}

inline std::vector<std::string> nearest_names(const std::string& wanted, const std::vector<std::string>& names,
                                              std::size_t most = 5) {
    const std::string w = upper(wanted);
    std::vector<std::string> wp = pathname_parts(w);
    const std::size_t limit = std::max<std::size_t>(2, w.size() / 3);
    std::vector<std::tuple<int, std::size_t, std::string>> ranked;
    for (const std::string& n : names) {
        const std::string u = upper(n);
        if (u == w) {
            ranked.emplace_back(0, 0, n);
            continue;
        }
        std::vector<std::string> np = pathname_parts(u);
        if (!wp.empty() && !np.empty()) {
            std::vector<std::string> a = wp, b = np;
            a[3].clear();
            b[3].clear();
            if (a == b) {
                // the nearest date first (by days when both are dates)
                const long dw = date_days(wp[3]), dn = date_days(np[3]);
                const std::size_t apart = dw >= 0 && dn >= 0 ? static_cast<std::size_t>(dw > dn ? dw - dn : dn - dw)
                                                             : edit_distance(wp[3], np[3]);
                ranked.emplace_back(1, apart, n);
                continue;
            }
        }
        const std::size_t d = edit_distance(w, u);
        if (d <= limit) ranked.emplace_back(2, d, n);
    }
    std::sort(ranked.begin(), ranked.end());
    std::vector<std::string> out;
    for (std::size_t k = 0; k < ranked.size() && k < most; ++k) out.push_back(std::get<2>(ranked[k]));
    return out;
}

}  // namespace wep::qvxdump
