// Test-side decoder of regular-series blocks, written from the layout tables of the
// format alone (not from the library's writer): the record found through the test's
// catalogue reader, its 24-word internal header and its data area in one of the four
// uncompressed layouts (single; value/flag pairs; double values of two words; double
// values followed by the flags).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "store_test_catalogue.h"

namespace wep::test::qvxregular {

namespace qc = wep::test::qvxcat;
namespace qf = wep::test::qvxfile;

struct Block {
    qc::Info info;
    int32_t offset = 0;           // header word 1
    std::string units, type;      // words 2-3, 4-5
    int32_t zone_offset = 0;      // word 6
    std::string zone;             // words 7-12
    std::vector<double> coords;   // words 13-18 (three doubles)
    std::vector<int32_t> desc;    // words 19-24
    std::vector<double> values;   // the block's values (single ones widened)
    std::vector<int32_t> flags;   // empty when the block has none
    std::vector<int32_t> raw;     // the data words as stored
};

// A double of two words: the first word the low half in the library's own word order
// (little-endian files); a file of the other byte order stores the high half first.
inline double double_of(int32_t w1, int32_t w2) {
    uint64_t lo = static_cast<uint32_t>(qc::big_endian ? w2 : w1);
    uint64_t hi = static_cast<uint32_t>(qc::big_endian ? w1 : w2);
    return std::bit_cast<double>(lo | (hi << 32));
}

// Decodes the block of `path` (uncompressed records only: `raw` holds the words of a
// compressed one and `values` stays empty).
inline std::optional<Block> read_block(const qc::Image& img, const std::string& path) {
    const auto e = qc::find_live(img, path);
    if (!e) return std::nullopt;
    Block b;
    b.info = qc::info_at(img, e->info);
    const int32_t h = b.info.ihead_addr;
    b.offset = qc::word(img, h);
    b.units = qf::text_at(img, h + 1, 8);
    b.type = qf::text_at(img, h + 3, 8);
    b.zone_offset = qc::word(img, h + 5);
    b.zone = qf::text_at(img, h + 6, 24);
    for (int i = 0; i < 3; ++i) b.coords.push_back(double_of(qc::word(img, h + 12 + 2 * i), qc::word(img, h + 13 + 2 * i)));
    for (int i = 0; i < 6; ++i) b.desc.push_back(qc::word(img, h + 18 + i));
    b.raw = qc::words_from(img, b.info.data_addr, b.info.data_len);
    if (b.info.compression != 0) return b;
    const int32_t n = b.info.logical;
    const bool dbl = b.info.type == 105;
    const bool flg = b.info.quality > 0;
    const auto& r = b.raw;
    auto at = [&](int32_t k) { return k < static_cast<int32_t>(r.size()) ? r[static_cast<std::size_t>(k)] : 0x7fc00000; };
    for (int32_t i = 0; i < n; ++i) {
        if (dbl) {
            b.values.push_back(double_of(at(2 * i), at(2 * i + 1)));
            if (flg) b.flags.push_back(at(2 * n + i));
        } else if (flg) {
            b.values.push_back(std::bit_cast<float>(at(2 * i)));
            b.flags.push_back(at(2 * i + 1));
        } else {
            b.values.push_back(std::bit_cast<float>(at(i)));
        }
    }
    return b;
}

}  // namespace wep::test::qvxregular
