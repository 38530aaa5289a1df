// Test-side reading of whole records from a store file, over the independent decoder
// (qvxdump/store_decode.h): every live catalogue entry, and a regular-interval series
// gathered from all its blocks by the block rule of the file format (a block whose D part
// is day D holds the values at D 0000 + k * interval, k = 1, 2, ...).
//
// Day numbers here count from day 1 = 1 January 1900 and are computed from the civil
// calendar in this file, not by the program's calendar routines.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "qvxdump/store_decode.h"

namespace wep::test::storeread {

namespace qc = wep::qvxdecode::cat;
namespace qr = wep::qvxdecode::regular;

inline qc::Image load(const std::string& path) { return wep::qvxdecode::file::read_bytes(path); }

// The file name the store opens for a given name: one ending in a double quote is the text
// between the first and the last character; otherwise ".qvx" is appended unless the
// fourth-last character is "." (a name of fewer than 5 characters always gets it).
inline std::string completed_name(std::string name) {
    while (!name.empty() && name.back() == ' ') name.pop_back();
    const std::size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    name = name.substr(first);
    if (name.back() == '"') return name.size() >= 2 ? name.substr(1, name.size() - 2) : std::string{};
    if (name.size() < 5 || name[name.size() - 4] != '.') name += ".qvx";
    return name;
}

// Every live entry of the catalogue (status 1 or 11), in hash order.
inline std::vector<qc::Entry> live_entries(const qc::Image& img) {
    std::vector<qc::Entry> out;
    std::set<std::pair<int32_t, int32_t>> seen;  // hash codes may share a chain of bins
    const int32_t h = qc::hash_size(img);
    if (h < 1 || h > 1 << 20) return out;
    for (int32_t k = 1; k <= h; ++k)
        for (const qc::Entry& e : qc::chain(img, k))
            if ((e.status == 1 || e.status == 11) && seen.insert({e.bin, e.pos}).second) out.push_back(e);
    return out;
}

// The six parts of a pathname "/A/B/C/D/E/F/" (empty when the text has not 7 slashes).
inline std::vector<std::string> parts_of(const std::string& path) {
    std::vector<std::string> p;
    if (path.empty() || path.front() != '/') return p;
    std::size_t a = 1;
    for (int k = 0; k < 6; ++k) {
        const std::size_t b = path.find('/', a);
        if (b == std::string::npos) return {};
        p.push_back(path.substr(a, b - a));
        a = b + 1;
    }
    return p;
}

// Day number of a civil date (1 January 1900 = 1).
inline int64_t day_number(int y, int m, int d) {
    // days from 1 March of year 0 (proleptic Gregorian)
    const int yy = m <= 2 ? y - 1 : y;
    const int era = (yy >= 0 ? yy : yy - 399) / 400;
    const int yoe = yy - era * 400;
    const int mp = (m + 9) % 12;
    const int doy = (153 * mp + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t days = int64_t{era} * 146097 + doe;
    const int64_t ref = [] {  // the same count for 1 January 1900
        const int y0 = 1899, e0 = y0 / 400, yo = y0 - e0 * 400, dy = (153 * 10 + 2) / 5;
        return int64_t{e0} * 146097 + yo * 365 + yo / 4 - yo / 100 + dy;
    }();
    return days - ref + 1;
}

// Day number of a text ddMMMyyyy (upper-case month); nullopt when it is not one.
inline std::optional<int64_t> day_of_text(const std::string& t) {
    static const char* months[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                     "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    if (t.size() != 9) return std::nullopt;
    int m = 0;
    for (int k = 0; k < 12; ++k)
        if (t.substr(2, 3) == months[k]) m = k + 1;
    if (m == 0) return std::nullopt;
    return day_number(std::stoi(t.substr(5, 4)), m, std::stoi(t.substr(0, 2)));
}

// Minutes of the standard interval texts the tests use.
inline int32_t interval_minutes(const std::string& e) {
    static const std::map<std::string, int32_t> t = {
        {"1MIN", 1},    {"2MIN", 2},     {"3MIN", 3},     {"4MIN", 4},     {"5MIN", 5},    {"6MIN", 6},
        {"10MIN", 10},  {"12MIN", 12},   {"15MIN", 15},   {"20MIN", 20},   {"30MIN", 30},  {"1HOUR", 60},
        {"2HOUR", 120}, {"3HOUR", 180},  {"4HOUR", 240},  {"6HOUR", 360},  {"8HOUR", 480}, {"12HOUR", 720},
        {"1DAY", 1440}};
    const auto it = t.find(e);
    return it == t.end() ? 0 : it->second;
}

// One regular series gathered from its blocks: value by time (minutes from day 0 0000).
struct Series {
    int blocks = 0;                   // blocks found
    int32_t data_type = 0;            // record type of the blocks (100 single, 105 double)
    std::string units, type;          // of the first block (trailing blanks removed)
    int32_t interval = 0;             // minutes
    std::map<int64_t, double> value;  // every slot of every block, -901 included
    // Value at day `day` and minutes past its midnight; nullopt when no block holds it.
    std::optional<double> at(int64_t day, int64_t minutes) const {
        const auto it = value.find(day * 1440 + minutes);
        if (it == value.end()) return std::nullopt;
        return it->second;
    }
};

inline std::string trim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The series whose pathname parts are A, B, C, E, F (D: any block date), compared as stored.
inline Series regular_series(const qc::Image& img, const std::string& a, const std::string& b,
                             const std::string& c, const std::string& e, const std::string& f) {
    Series s;
    s.interval = interval_minutes(e);
    for (const qc::Entry& en : live_entries(img)) {
        const auto p = parts_of(en.path);
        if (p.size() != 6 || p[0] != a || p[1] != b || p[2] != c || p[4] != e || p[5] != f) continue;
        const auto blk = qr::read_block(img, en.path);
        const auto day = day_of_text(p[3]);
        if (!blk || !day || s.interval <= 0) continue;
        if (s.blocks == 0) {
            s.units = trim(blk->units);
            s.type = trim(blk->type);
            s.data_type = blk->info.type;
        }
        ++s.blocks;
        for (std::size_t k = 0; k < blk->values.size(); ++k)
            s.value[*day * 1440 + static_cast<int64_t>(k + 1) * s.interval] = blk->values[k];
    }
    return s;
}

// The pathnames of the live entries, sorted.
inline std::vector<std::string> pathnames(const qc::Image& img) {
    std::vector<std::string> out;
    for (const qc::Entry& e : live_entries(img)) out.push_back(e.path);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace wep::test::storeread
