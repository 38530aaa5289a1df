// Test-side access to store files, written from the layout tables of the file format and
// independent of the library's reader: words at addresses of a raw file in either byte
// order, a writer of new-file layouts (for files of the other byte order), and byte
// patches.
//
// Geometry: record r holds addresses (r-1)*127+1 .. r*127 and occupies the 512 bytes from
// byte (r-1)*512; word w of record r starts at byte (r-1)*512 + (w-1)*4. Texts are stored
// as their characters in order, whatever the byte order of the numbers.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace wep::test::qvxfile {

inline int64_t byte_of_address(int32_t address) {
    const int32_t rec = (address - 1) / 127 + 1;
    const int32_t word = (address - 1) % 127 + 1;
    return static_cast<int64_t>(rec - 1) * 512 + static_cast<int64_t>(word - 1) * 4;
}

inline std::vector<unsigned char> read_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::string& path, const std::vector<unsigned char>& b) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// The word at an address of a file image; big_endian: numbers stored most significant byte first.
inline int32_t word_at(const std::vector<unsigned char>& img, int32_t address, bool big_endian = false) {
    const int64_t p = byte_of_address(address);
    if (p + 4 > static_cast<int64_t>(img.size())) return 0x7fffffff;  // beyond the file
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
        const uint32_t b = img[static_cast<std::size_t>(p + k)];
        v |= big_endian ? b << (8 * (3 - k)) : b << (8 * k);
    }
    return static_cast<int32_t>(v);
}

inline std::string text_at(const std::vector<unsigned char>& img, int32_t address, int nchars) {
    const int64_t p = byte_of_address(address);
    std::string s;
    for (int i = 0; i < nchars; ++i) s.push_back(static_cast<char>(img[static_cast<std::size_t>(p + i)]));
    return s;
}

inline void put_word(std::vector<unsigned char>& img, int32_t address, int32_t value, bool big_endian = false) {
    const int64_t p = byte_of_address(address);
    if (static_cast<int64_t>(img.size()) < p + 4) img.resize(static_cast<std::size_t>(p + 4), 0);
    const uint32_t v = static_cast<uint32_t>(value);
    for (int k = 0; k < 4; ++k)
        img[static_cast<std::size_t>(p + k)] =
            static_cast<unsigned char>(big_endian ? v >> (8 * (3 - k)) : v >> (8 * k));
}

inline void put_text(std::vector<unsigned char>& img, int32_t address, const std::string& text, int nchars) {
    const int64_t p = byte_of_address(address);
    if (static_cast<int64_t>(img.size()) < p + nchars) img.resize(static_cast<std::size_t>(p + nchars), 0);
    for (int i = 0; i < nchars; ++i)
        img[static_cast<std::size_t>(p + i)] = static_cast<unsigned char>(i < static_cast<int>(text.size()) ? text[i] : ' ');
}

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
