// Test-side writer of store files, from the layout tables of the file format: new-file
// layouts in either byte order (for files of the other byte order). The words, texts and
// byte patches of raw files come from the independent reader (qvxdump/store_decode.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qvxdump/store_decode.h"

namespace wep::test::qvxfile {

using namespace wep::qvxdecode::file;

// Expected layout of a new file, from the layout rules: the hash table (dynamic) at
// address 70, the lock record the first record beginning at or after 70 + H (dynamic) or
// 70 (stable), the bins from word 1 of the record after it.
struct Layout {
    int32_t lock_record, lock_base, first_bin, next_bin, bins_left, eof;
};
inline Layout expected_layout(int32_t h, int32_t bins_per_block, bool stable) {
    Layout l{};
    const int32_t start = stable ? 70 : 70 + h;
    // the first record whose first address (r-1)*127+1 is at or after start
    l.lock_record = 1;
    while ((l.lock_record - 1) * 127 + 1 < start) ++l.lock_record;
    l.lock_base = (l.lock_record - 1) * 512;
    l.first_bin = l.lock_record * 127 + 1;
    l.bins_left = stable ? 0 : bins_per_block;
    l.next_bin = stable ? l.first_bin + (h - 1) * 127 : l.first_bin;
    l.eof = l.first_bin + 127 * (stable ? h : bins_per_block);
    return l;
}

// A store file image built from the permanent-section table: numbers in the chosen byte
// order, texts in character order. `version` is the 4-character version text.
struct ImageSpec {
    int32_t size_class = 1;
    int32_t h = 8;
    int32_t bins_per_block = 4;
    bool stable = false;
    bool big_endian = true;
    std::string version = "6-WH";
    int32_t nrec = 0;
    int32_t dead = 0;
    std::string create_date = "05MAR24";
    std::string write_date = "06MAR24";
    std::string write_time = "12:34:56";
};
inline std::vector<unsigned char> build_image(const ImageSpec& s) {
    const Layout l = expected_layout(s.h, s.bins_per_block, s.stable);
    std::vector<unsigned char> img(512, 0);
    const bool be = s.big_endian;
    put_text(img, 1, "ZQVX", 4);
    put_word(img, 2, s.nrec, be);
    put_word(img, 3, 0, be);
    put_word(img, 4, s.size_class, be);
    put_text(img, 5, s.version, 4);
    put_word(img, 6, l.eof, be);
    put_word(img, 7, s.dead, be);
    put_text(img, 8, s.create_date, 8);
    put_text(img, 10, s.write_date, 8);
    put_text(img, 12, s.write_time, 8);
    put_word(img, 15, s.h, be);
    put_word(img, 16, s.stable ? 2 : 1, be);
    put_word(img, 17, s.bins_per_block, be);
    put_word(img, 18, l.bins_left, be);
    put_word(img, 19, 127, be);
    put_word(img, 20, l.first_bin, be);
    put_word(img, 21, l.next_bin, be);
    put_word(img, 45, 100, be);
    for (int a = 46; a <= 50; ++a) put_word(img, a, 200, be);
    put_word(img, l.eof, -9630, be);  // end-of-data marker after the bins
    img.resize(static_cast<std::size_t>(((l.eof - 1) / 127 + 1) * 512), 0);
    return img;
}

}  // namespace wep::test::qvxfile
