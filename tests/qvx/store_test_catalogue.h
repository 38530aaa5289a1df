// Test-side reader of a store file's catalogue and records, written from the layout
// tables alone (not from the library's lookup code): the permanent-section words, the
// bit-stream hash, the hash table, the bin entries and their continuation chains, and
// the information block of a record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store_test_files.h"

namespace wep::test::qvxcat {

namespace qf = wep::test::qvxfile;
using Image = std::vector<unsigned char>;

// Byte order of the numbers of the files read (texts are in character order either way).
inline bool big_endian = false;
inline int32_t word(const Image& img, int32_t address) { return qf::word_at(img, address, big_endian); }

// Permanent-section words (file word j).
inline int32_t nrec(const Image& img) { return word(img, 2); }
inline int32_t eof(const Image& img) { return word(img, 6); }
inline int32_t dead(const Image& img) { return word(img, 7); }
inline int32_t hash_size(const Image& img) { return word(img, 15); }
inline int32_t table_kind(const Image& img) { return word(img, 16); }
inline int32_t bins_per_block(const Image& img) { return word(img, 17); }
inline int32_t bins_left(const Image& img) { return word(img, 18); }
inline int32_t first_bin(const Image& img) { return word(img, 20); }
inline int32_t next_bin(const Image& img) { return word(img, 21); }
inline int32_t bins_used(const Image& img) { return word(img, 38); }
inline int32_t hash_used(const Image& img) { return word(img, 39); }
inline int32_t continuations(const Image& img) { return word(img, 40); }

// The hash: the pathname's bits as a string of '0' and '1', cut into chunks of b bits.
inline int32_t hash_of(const std::string& path, int32_t h) {
    int b = 9;
    while (b < 14 && (1 << b) < h) ++b;
    std::string bits;
    for (unsigned char c : path)
        for (int i = 7; i >= 0; --i) bits.push_back(((c >> i) & 1) ? '1' : '0');
    while (bits.size() % static_cast<std::size_t>(b) != 0) bits.push_back('0');
    long x = 0;
    for (std::size_t k = 0; k < bits.size(); k += static_cast<std::size_t>(b))
        x ^= std::stol(bits.substr(k, static_cast<std::size_t>(b)), nullptr, 2);
    return static_cast<int32_t>(x % h) + 1;
}

inline int32_t words_of(int32_t n) { return (n - 1) / 4 + 1; }

struct Entry {
    int32_t bin = 0, pos = 0, status = 0, length = 0;
    std::string path;
    int32_t info = 0, uhead = 0, ndata = 0, logical = 0, type = 0, hash = 0, pseudo = 0;
    std::string tag;
};

// Every entry of the chain of hash code h (live or not), in chain order; `bins` gets
// the chain's bin addresses.
inline std::vector<Entry> chain(const Image& img, int32_t h, std::vector<int32_t>* bins = nullptr) {
    std::vector<Entry> out;
    int32_t bin = table_kind(img) == 1 ? word(img, 69 + h) : first_bin(img) + (h - 1) * 127;
    int guard = 0;
    while (bin != 0 && ++guard < 100000) {
        if (bins) bins->push_back(bin);
        int32_t p = 1;
        int32_t next = 0;
        while (p <= 125) {
            const int32_t s = word(img, bin + p - 1);
            if (s == 0) break;
            if (s == -1) {
                next = word(img, bin + 125);
                break;
            }
            Entry e;
            e.bin = bin;
            e.pos = p;
            e.status = s;
            e.length = word(img, bin + p);
            const int32_t w = words_of(e.length);
            e.path = qf::text_at(img, bin + p + 1, e.length);
            e.info = word(img, bin + p + 1 + w);
            e.uhead = word(img, bin + p + 2 + w);
            e.ndata = word(img, bin + p + 3 + w);
            e.logical = word(img, bin + p + 4 + w);
            e.type = word(img, bin + p + 5 + w);
            e.tag = qf::text_at(img, bin + p + 6 + w, 8);
            e.hash = word(img, bin + p + 8 + w);
            e.pseudo = word(img, bin + p + 9 + w);
            out.push_back(e);
            p += w + 11;
        }
        bin = next;
    }
    return out;
}

inline std::optional<Entry> find_live(const Image& img, const std::string& path) {
    for (const Entry& e : chain(img, hash_of(path, hash_size(img)), nullptr))
        if ((e.status == 1 || e.status == 11) && e.path == path) return e;
    return std::nullopt;
}

struct Info {
    int32_t flag, status, length;
    std::string path;
    int32_t data_addr, data_len, logical, version;
    std::string program, date, time, tag;
    int32_t type, compression, quality, ihead_addr, ihead_len, chead_addr, chead_len, uhead_addr, uhead_len,
        precision, spare;
};

inline Info info_at(const Image& img, int32_t a) {
    Info i{};
    auto wd = [&](int k) { return word(img, a + k - 1); };  // word k of the block
    i.flag = wd(1);
    i.status = wd(2);
    i.length = wd(3);
    const int32_t w = words_of(i.length);
    i.path = qf::text_at(img, a + 3, i.length);
    i.data_addr = wd(w + 6);
    i.data_len = wd(w + 7);
    i.logical = wd(w + 8);
    i.version = wd(w + 9);
    i.program = qf::text_at(img, a + w + 9, 6);
    i.date = qf::text_at(img, a + w + 11, 7);
    i.time = qf::text_at(img, a + w + 13, 8);
    i.tag = qf::text_at(img, a + w + 15, 8);
    i.type = wd(w + 18);
    i.compression = wd(w + 19);
    i.quality = wd(w + 20);
    i.ihead_addr = wd(w + 21);
    i.ihead_len = wd(w + 22);
    i.chead_addr = wd(w + 23);
    i.chead_len = wd(w + 24);
    i.uhead_addr = wd(w + 25);
    i.uhead_len = wd(w + 26);
    i.precision = wd(w + 27);
    i.spare = wd(w + 28);
    return i;
}

inline std::vector<int32_t> words_from(const Image& img, int32_t a, int32_t n) {
    std::vector<int32_t> v;
    for (int32_t k = 0; k < n; ++k) v.push_back(word(img, a + k));
    return v;
}

}  // namespace wep::test::qvxcat
