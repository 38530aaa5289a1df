// Test-side decoder of series and paired-data records, written from the record layout
// tables alone (not from the library's writers): the paired-data internal header and its
// value columns, the irregular-series block header and its points. Single values are one
// word; a double value is two words whose 8 bytes are the value in the file's byte order
// (least significant first in a little-endian file, most significant first otherwise).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "store_test_catalogue.h"

namespace wep::test::qvxseries {

namespace qc = wep::test::qvxcat;
namespace qf = wep::test::qvxfile;
using Image = qc::Image;

inline float single_at(const Image& img, int32_t a) {
    const int32_t w = qc::word(img, a);
    float f = 0;
    std::memcpy(&f, &w, 4);
    return f;
}

inline double double_at(const Image& img, int32_t a) {
    const auto w1 = static_cast<uint32_t>(qc::word(img, a));
    const auto w2 = static_cast<uint32_t>(qc::word(img, a + 1));
    const uint64_t bits = qc::big_endian ? (uint64_t{w1} << 32) | w2 : (uint64_t{w2} << 32) | w1;
    double d = 0;
    std::memcpy(&d, &bits, 8);
    return d;
}

// Text of n characters from word k (1-based) of an area starting at address a.
inline std::string text(const Image& img, int32_t a, int32_t k, int32_t n) { return qf::text_at(img, a + k - 1, n); }

struct Paired {
    qc::Info info;
    int32_t nord = 0, ncurve = 0, horiz = 0;
    std::string x_units, x_type, y_units, y_type;
    std::vector<std::string> labels;       // 12 characters each (empty without labels)
    int32_t long_words = 0;                // L (0 without long labels)
    std::vector<std::string> long_labels;  // 4 * L characters each
    std::vector<double> values;            // (NCURVE + 1) * NORD values, single widened
};

inline Paired paired(const Image& img, const std::string& path) {
    Paired p;
    const auto e = qc::find_live(img, path);
    if (!e) return p;
    p.info = qc::info_at(img, e->info);
    const int32_t h = p.info.ihead_addr;
    const int32_t nh = p.info.ihead_len;
    p.nord = qc::word(img, h);
    p.ncurve = qc::word(img, h + 1);
    p.horiz = qc::word(img, h + 2);
    p.x_units = text(img, h, 4, 8);
    p.x_type = text(img, h, 6, 8);
    p.y_units = text(img, h, 8, 8);
    p.y_type = text(img, h, 10, 8);
    if (nh >= 11 + 3 * p.ncurve && p.ncurve > 0)
        for (int32_t i = 0; i < p.ncurve; ++i) p.labels.push_back(text(img, h, 12 + 3 * i, 12));
    if (nh > 11 + 3 * p.ncurve && p.ncurve > 0) {
        p.long_words = qc::word(img, h + 11 + 3 * p.ncurve);
        for (int32_t i = 0; i < p.ncurve; ++i)
            p.long_labels.push_back(text(img, h, 13 + 3 * p.ncurve + i * p.long_words, 4 * p.long_words));
    }
    const bool dbl = p.info.type == 205;
    for (int32_t i = 0; i < (p.ncurve + 1) * p.nord; ++i)
        p.values.push_back(dbl ? double_at(img, p.info.data_addr + 2 * i)
                               : static_cast<double>(single_at(img, p.info.data_addr + i)));
    return p;
}

}  // namespace wep::test::qvxseries

namespace wep::test::qvxseries {

struct IrPoint {
    int32_t time;
    double value;
    int32_t flag;
    bool operator==(const IrPoint&) const = default;
};

struct IrBlock {
    bool found = false;
    qc::Info info;
    int32_t size = 0, count = 0, first_day = 0, last_time = 0, interval = 0, zone = 0;
    std::string units, type;
    int32_t words_per_point = 0;
    std::vector<IrPoint> points;
    bool spare_zero = true;  // every word after the last point is zero
    std::vector<int32_t> header;
};

// A block of an irregular series: data type 110 (single) or 115 (double), flags when the
// information block says quality flags are stored.
inline IrBlock ir_block(const Image& img, const std::string& path) {
    IrBlock b;
    const auto e = qc::find_live(img, path);
    if (!e) return b;
    b.found = true;
    b.info = qc::info_at(img, e->info);
    const int32_t h = b.info.ihead_addr;
    b.header = qc::words_from(img, h, b.info.ihead_len);
    b.size = qc::word(img, h);
    b.count = qc::word(img, h + 1);
    b.first_day = qc::word(img, h + 2);
    b.last_time = qc::word(img, h + 3);
    b.interval = qc::word(img, h + 4);
    b.units = text(img, h, 6, 8);
    b.type = text(img, h, 8, 8);
    b.zone = qc::word(img, h + 9);
    const bool dbl = b.info.type == 115;
    const bool flags = b.info.quality != 0;
    b.words_per_point = 2 + (dbl ? 1 : 0) + (flags ? 1 : 0);
    const int32_t d = b.info.data_addr;
    for (int32_t i = 0; i < b.count; ++i) {
        const int32_t a = d + i * b.words_per_point;
        IrPoint p{qc::word(img, a), dbl ? double_at(img, a + 1) : static_cast<double>(single_at(img, a + 1)),
                  flags ? qc::word(img, a + b.words_per_point - 1) : 0};
        b.points.push_back(p);
    }
    for (int32_t a = d + b.count * b.words_per_point; a < d + b.size * b.words_per_point; ++a)
        if (qc::word(img, a) != 0) b.spare_zero = false;
    return b;
}

}  // namespace wep::test::qvxseries
