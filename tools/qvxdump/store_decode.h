// An independent reader of store files, written from the layout tables of the file format
// alone (not from the library's reader code): words at addresses of a raw file in either
// byte order, the catalogue (the bit-stream hash, the hash table, the bins and their
// continuation chains, information blocks), regular-series blocks (compressed ones through
// a decoder of the compression layout), paired data and irregular-series blocks. Used by
// the store's tests and by the qvxdump tool.
//
// Geometry: record r holds addresses (r-1)*127+1 .. r*127 and occupies the 512 bytes from
// byte (r-1)*512; word w of record r starts at byte (r-1)*512 + (w-1)*4. Texts are stored
// as their characters in order, whatever the byte order of the numbers.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace wep::qvxdecode::file {

// Set when a read asked for words outside the file (an address below 1, beyond the end of
// the file or beyond the addressable range): the file read is damaged or cut short. The
// reads return a stand-in value then and never touch memory outside the image.
inline bool outside_read = false;

// Byte offset of an address; -1 for an address that no file word has (below 1, or beyond
// the 32-bit addresses).
inline int64_t byte_of_address(int64_t address) {
    if (address < 1 || address > 0x7fffffff) return -1;
    const int64_t rec = (address - 1) / 127 + 1;
    const int64_t word = (address - 1) % 127 + 1;
    return (rec - 1) * 512 + (word - 1) * 4;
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
inline int32_t word_at(const std::vector<unsigned char>& img, int64_t address, bool big_endian = false) {
    const int64_t p = byte_of_address(address);
    if (p < 0 || p + 4 > static_cast<int64_t>(img.size())) {  // outside the file
        outside_read = true;
        return 0x7fffffff;
    }
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
        const uint32_t b = img[static_cast<std::size_t>(p + k)];
        v |= big_endian ? b << (8 * (3 - k)) : b << (8 * k);
    }
    return static_cast<int32_t>(v);
}

// Characters 4 a word from the word at `address` on, word by word: a text that runs past
// the last word of a record continues in the next record, after the filler word.
inline std::string text_at(const std::vector<unsigned char>& img, int64_t address, int64_t nchars) {
    std::string s;
    for (int64_t i = 0; i < nchars; ++i) {
        const int64_t b = byte_of_address(address + i / 4);
        const int64_t p = b + i % 4;
        if (b < 0 || p >= static_cast<int64_t>(img.size())) {  // cut at the end of the file
            outside_read = true;
            break;
        }
        s.push_back(static_cast<char>(img[static_cast<std::size_t>(p)]));
    }
    return s;
}

inline void put_word(std::vector<unsigned char>& img, int32_t address, int32_t value, bool big_endian = false) {
    const int64_t p = byte_of_address(address);
    if (p < 0) return;
    if (static_cast<int64_t>(img.size()) < p + 4) img.resize(static_cast<std::size_t>(p + 4), 0);
    const uint32_t v = static_cast<uint32_t>(value);
    for (int k = 0; k < 4; ++k)
        img[static_cast<std::size_t>(p + k)] =
            static_cast<unsigned char>(big_endian ? v >> (8 * (3 - k)) : v >> (8 * k));
}

inline void put_text(std::vector<unsigned char>& img, int32_t address, const std::string& text, int nchars) {
    const int64_t p = byte_of_address(address);
    if (p < 0) return;
    if (static_cast<int64_t>(img.size()) < p + nchars) img.resize(static_cast<std::size_t>(p + nchars), 0);
    for (int i = 0; i < nchars; ++i)
        img[static_cast<std::size_t>(p + i)] = static_cast<unsigned char>(i < static_cast<int>(text.size()) ? text[i] : ' ');
}

}  // namespace wep::qvxdecode::file

namespace wep::qvxdecode::cat {

namespace qf = wep::qvxdecode::file;
using Image = std::vector<unsigned char>;

// Byte order of the numbers of the files read (texts are in character order either way).
inline bool big_endian = false;
inline int32_t word(const Image& img, int64_t address) { return qf::word_at(img, address, big_endian); }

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

// Whether the word at an address lies inside the file (counts read from a damaged file
// never drive a loop past its end).
inline bool in_file(const Image& img, int64_t address) {
    const int64_t p = qf::byte_of_address(address);
    return p >= 0 && p + 4 <= static_cast<int64_t>(img.size());
}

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
    int64_t bin = table_kind(img) == 1 ? word(img, 69 + int64_t{h}) : int64_t{first_bin(img)} + (int64_t{h} - 1) * 127;
    // a chain has no more bins than the file has records: one that goes on is a loop
    const int64_t most_bins = static_cast<int64_t>(img.size()) / 512 + 1;
    int64_t guard = 0;
    while (bin != 0) {
        if (!in_file(img, bin) || !in_file(img, bin + 126) || ++guard > most_bins) {
            qf::outside_read = true;  // a chain that leaves the file or never ends
            break;
        }
        if (bins) bins->push_back(static_cast<int32_t>(bin));
        int32_t p = 1;
        int64_t next = 0;
        while (p <= 125) {
            const int32_t s = word(img, bin + p - 1);
            if (s == 0) break;
            if (s == -1) {
                next = word(img, bin + 125);
                break;
            }
            Entry e;
            e.bin = static_cast<int32_t>(bin);
            e.pos = p;
            e.status = s;
            e.length = word(img, bin + p);
            if (e.length < 1 || e.length > 392) {  // a damaged entry: the chain is not read past it
                qf::outside_read = true;
                break;
            }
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

inline Info info_at(const Image& img, int64_t a) {
    Info i{};
    auto wd = [&](int64_t k) { return word(img, a + k - 1); };  // word k of the block
    i.flag = wd(1);
    i.status = wd(2);
    i.length = wd(3);
    const int32_t w = words_of(std::clamp(i.length, 1, 392));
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

// n words from address a, cut at the end of the file.
inline std::vector<int32_t> words_from(const Image& img, int64_t a, int64_t n) {
    std::vector<int32_t> v;
    for (int64_t k = 0; k < n; ++k) {
        if (!in_file(img, a + k)) {
            qf::outside_read = true;
            break;
        }
        v.push_back(word(img, a + k));
    }
    return v;
}

}  // namespace wep::qvxdecode::cat

namespace wep::qvxdecode::regular {

namespace qc = wep::qvxdecode::cat;
namespace qf = wep::qvxdecode::file;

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
    const int64_t h = b.info.ihead_addr;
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
    for (int32_t i = 0; i < n && qc::in_file(img, int64_t{b.info.data_addr} + i); ++i) {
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

}  // namespace wep::qvxdecode::regular

namespace wep::qvxdecode::series {

namespace qc = wep::qvxdecode::cat;
namespace qf = wep::qvxdecode::file;
using Image = qc::Image;

inline float single_at(const Image& img, int64_t a) {
    const int32_t w = qc::word(img, a);
    float f = 0;
    std::memcpy(&f, &w, 4);
    return f;
}

inline double double_at(const Image& img, int64_t a) {
    const auto w1 = static_cast<uint32_t>(qc::word(img, a));
    const auto w2 = static_cast<uint32_t>(qc::word(img, a + 1));
    const uint64_t bits = qc::big_endian ? (uint64_t{w1} << 32) | w2 : (uint64_t{w2} << 32) | w1;
    double d = 0;
    std::memcpy(&d, &bits, 8);
    return d;
}

// Text of n characters from word k (1-based) of an area starting at address a.
inline std::string text(const Image& img, int64_t a, int64_t k, int64_t n) { return qf::text_at(img, a + k - 1, n); }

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
    const int64_t h = p.info.ihead_addr;
    const int64_t nh = p.info.ihead_len;
    p.nord = qc::word(img, h);
    p.ncurve = qc::word(img, h + 1);
    p.horiz = qc::word(img, h + 2);
    p.x_units = text(img, h, 4, 8);
    p.x_type = text(img, h, 6, 8);
    p.y_units = text(img, h, 8, 8);
    p.y_type = text(img, h, 10, 8);
    const int64_t nc = p.ncurve;
    if (nh >= 11 + 3 * nc && nc > 0)
        for (int64_t i = 0; i < nc && qc::in_file(img, h + 11 + 3 * i); ++i)
            p.labels.push_back(text(img, h, 12 + 3 * i, 12));
    if (nh > 11 + 3 * nc && nc > 0) {
        p.long_words = qc::word(img, h + 11 + 3 * nc);
        const int64_t lw = p.long_words;
        for (int64_t i = 0; i < nc && lw > 0 && qc::in_file(img, h + 12 + 3 * nc + i * lw); ++i)
            p.long_labels.push_back(text(img, h, 13 + 3 * nc + i * lw, 4 * lw));
    }
    const bool dbl = p.info.type == 205;
    const int64_t count = (int64_t{p.ncurve} + 1) * p.nord;
    const int64_t d = p.info.data_addr;
    for (int64_t i = 0; i < count && qc::in_file(img, d + (dbl ? 2 * i + 1 : i)); ++i)
        p.values.push_back(dbl ? double_at(img, d + 2 * i) : static_cast<double>(single_at(img, d + i)));
    return p;
}

}  // namespace wep::qvxdecode::series

namespace wep::qvxdecode::series {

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
    const int64_t h = b.info.ihead_addr;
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
    const int64_t d = b.info.data_addr;
    for (int64_t i = 0; i < b.count && qc::in_file(img, d + (i + 1) * b.words_per_point - 1); ++i) {
        const int64_t a = d + i * b.words_per_point;
        IrPoint p{qc::word(img, a), dbl ? double_at(img, a + 1) : static_cast<double>(single_at(img, a + 1)),
                  flags ? qc::word(img, a + b.words_per_point - 1) : 0};
        b.points.push_back(p);
    }
    for (int64_t a = d + int64_t{b.count} * b.words_per_point; a < d + int64_t{b.size} * b.words_per_point && qc::in_file(img, a); ++a)
        if (qc::word(img, a) != 0) b.spare_zero = false;
    return b;
}

}  // namespace wep::qvxdecode::series

namespace wep::qvxdecode::compressed {

namespace qc = wep::qvxdecode::cat;
namespace qf = wep::qvxdecode::file;

// A decoder of compressed regular blocks written from the layout of the compression
// header and of the compressed data words alone.
//
// Header bytes (1-based, in storage order): sections C (byte 1: "C", 16, length 8, method,
// N in bytes 5-8), D (byte 9: "D", 16, length 13, delta bytes per value, precision + 10,
// base given, 4, base value in bytes 16-19), S (byte 22: "S", 16, length 4, its size
// flag), R (byte 26: "R", 16, length low byte, N mod 32, length high byte, 0, 0, then the
// repeat bitmap from byte 33), E (the end mark at byte 26 + the R length). N and the base
// are a 32-bit integer and a 32-bit float in the file's byte order. Method: 1 repeat,
// 2 delta, 3 repeat + delta, 4 significant digits, 5 repeat + significant digits.
//
// Data: repeat only, the kept values as 4-byte floats (words of the file's byte order);
// delta, s bytes a code, low byte first, all ones a missing value (-901), else
// 10^precision * code + base; significant digits, 2 bytes a code, low byte first: 1001 is
// 0; b = code div 1024, m = code mod 1024: 10^(b - 15) * m for b up to 32, else
// -10^(b - 47) * m; 1002 .. 1005 are 1e-38, -1e-38, 1e38, -1e38. Repeat bitmap: bit i
// (byte (i - 1) div 8 + 33, bit (i - 1) mod 8 from the least significant) set means value
// i repeats value i - 1.

using Bytes = std::vector<unsigned char>;

// The bytes of n words from address a of a file image, in storage order.
inline Bytes area_bytes(const qc::Image& img, int64_t a, int64_t n) {
    Bytes b;
    for (int64_t k = 0; k < n && qc::in_file(img, a + k); ++k) {
        const int64_t p = qf::byte_of_address(a + k);
        for (int j = 0; j < 4; ++j) b.push_back(img[static_cast<std::size_t>(p + j)]);
    }
    return b;
}

struct Decoded {
    int status = 0;             // 0 decoded; 1 header damaged; 2 data shorter than the codes; 3 method unknown
    int32_t method = 0;
    int32_t n = 0;              // values of the block
    std::vector<float> values;  // the decoded block
};

inline uint32_t four(const Bytes& b, std::size_t at, bool big_endian) {  // bytes at..at+3 (0-based)
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
        const uint32_t x = b[at + static_cast<std::size_t>(k)];
        v |= big_endian ? x << (8 * (3 - k)) : x << (8 * k);
    }
    return v;
}

inline Decoded decode(const Bytes& h, const Bytes& d, bool big_endian) {
    Decoded r;
    auto hb = [&](std::size_t pos) -> int { return pos >= 1 && pos <= h.size() ? h[pos - 1] : -1; };
    // The fixed sections C, D, S and the head of R.
    if (h.size() < 33 || hb(1) != 'C' || hb(2) != 16 || hb(3) != 8 || hb(9) != 'D' || hb(10) != 16 ||
        hb(11) != 13 || hb(22) != 'S' || hb(23) != 16 || hb(24) != 4 || hb(26) != 'R' || hb(27) != 16) {
        r.status = 1;
        return r;
    }
    const std::size_t rlen = static_cast<std::size_t>(hb(28) + 256 * hb(30));
    if (hb(26 + static_cast<int>(rlen)) != 'E') {
        r.status = 1;
        return r;
    }
    r.method = hb(4);
    const bool repeat = r.method == 1 || r.method == 3 || r.method == 5;
    const bool delta = r.method == 2 || r.method == 3;
    const bool sig = r.method == 4 || r.method == 5;
    if (!repeat && !delta && !sig) {
        r.status = 3;
        return r;
    }
    r.n = static_cast<int32_t>(four(h, 4, big_endian));
    if (r.n < 1 || r.n > 10000000) {
        r.status = 1;
        return r;
    }
    const std::size_t nv = static_cast<std::size_t>(r.n);
    // Repeat bitmap: which values repeat the one before.
    std::vector<bool> repeats(nv, false);
    std::size_t kept = nv;
    if (repeat) {
        const std::size_t bitmap_bytes = 4 * ((nv + 31) / 32);
        if (rlen != bitmap_bytes + 8 || 33 + bitmap_bytes > h.size()) {
            r.status = 1;
            return r;
        }
        kept = 0;
        for (std::size_t i = 1; i <= nv; ++i) {
            repeats[i - 1] = i > 1 && ((h[32 + (i - 1) / 8] >> ((i - 1) % 8)) & 1u) != 0;
            if (!repeats[i - 1]) ++kept;
        }
    }
    // The kept values from the data words.
    std::vector<float> k(kept, -901.0f);
    if (delta) {
        const int s = hb(12);
        const int prec = hb(13) - 10;
        const float base = std::bit_cast<float>(four(h, 15, big_endian));
        if (s < 1 || s > 2 || d.size() < kept * static_cast<std::size_t>(s)) {
            r.status = s < 1 || s > 2 ? 1 : 2;
            return r;
        }
        const uint32_t all_ones = s == 1 ? 0xFFu : 0xFFFFu;
        for (std::size_t i = 0; i < kept; ++i) {
            uint32_t code = d[i * s];
            if (s == 2) code |= static_cast<uint32_t>(d[i * s + 1]) << 8;
            k[i] = code == all_ones ? -901.0f
                                    : static_cast<float>(std::pow(10.0, prec) * static_cast<double>(code) + base);
        }
    } else if (sig) {
        if (d.size() < 2 * kept) {
            r.status = 2;
            return r;
        }
        for (std::size_t i = 0; i < kept; ++i) {
            const uint32_t code = d[2 * i] | (static_cast<uint32_t>(d[2 * i + 1]) << 8);
            const uint32_t b = code / 1024, m = code % 1024;
            if (code == 1001) k[i] = 0.0f;
            else if (code == 1002) k[i] = 1e-38f;
            else if (code == 1003) k[i] = -1e-38f;
            else if (code == 1004) k[i] = 1e38f;
            else if (code == 1005) k[i] = -1e38f;
            else if (code >= 1024)
                k[i] = static_cast<float>(b <= 32 ? std::pow(10.0, static_cast<double>(b) - 15.0) * m
                                                  : -std::pow(10.0, static_cast<double>(b) - 47.0) * m);
        }
    } else {
        if (d.size() < 4 * kept) {
            r.status = 2;
            return r;
        }
        for (std::size_t i = 0; i < kept; ++i) k[i] = std::bit_cast<float>(four(d, 4 * i, big_endian));
    }
    // The block: kept values in order, repeats copying the value before.
    r.values.reserve(nv);
    std::size_t next = 0;
    for (std::size_t i = 0; i < nv; ++i)
        r.values.push_back(repeats[i] ? r.values.back() : k[next++]);
    return r;
}

// The compressed block of a record whose information block is `info`.
inline Decoded decode_block(const qc::Image& img, const qc::Info& info) {
    return decode(area_bytes(img, info.chead_addr, info.chead_len), area_bytes(img, info.data_addr, info.data_len),
                  qc::big_endian);
}

}  // namespace wep::qvxdecode::compressed
