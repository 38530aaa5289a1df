// Test-side writer of records into a new-file image (store_test_files.h), from the layout
// tables of the catalogue and the information block alone: each record gets an entry in
// the bin of its hash code (one bin of the first bin block per hash code), an information
// block at the end of the file and its areas behind it. Numbers are put in the image's
// byte order, texts in character order; the caller patches the texts of its headers at
// the addresses returned. Files made this way are read by the library, so that a reader's
// round trip is not the library against itself.
#pragma once

#include <bit>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "store_test_files.h"

namespace wep::test::qvxfile {

struct RecordSpec {
    std::string path;              // upper case
    int32_t type = 0;              // data type code
    std::vector<int32_t> ihead;    // internal header words (numbers)
    std::vector<int32_t> chead;    // compression header words
    std::vector<int32_t> uhead;    // user header words
    std::vector<int32_t> data;     // data words
    int32_t logical = -1;          // logical number of values (-1: the data length)
    int32_t compression = 0;       // compression method
    int32_t quality = 0;           // quality flags stored
};

struct RecordAreas {
    int32_t info = 0, ihead = 0, chead = 0, uhead = 0, data = 0;
};

class ImageWriter {
public:
    explicit ImageWriter(const ImageSpec& s)
        : spec_(s), layout_(expected_layout(s.h, s.bins_per_block, s.stable)), img_(build_image(s)) {
        if (s.stable) throw std::logic_error("ImageWriter writes dynamic tables only");
        eof_ = layout_.eof;
        next_bin_ = layout_.first_bin;
        bins_left_ = layout_.bins_left;
    }

    RecordAreas add(const RecordSpec& r) {
        const bool be = spec_.big_endian;
        const int32_t n = static_cast<int32_t>(r.path.size());
        const int32_t w = (n - 1) / 4 + 1;
        const int32_t hash = wep::qvxdecode::cat::hash_of(r.path, spec_.h);
        auto it = bins_.find(hash);
        if (it == bins_.end()) {
            if (bins_left_ < 1) throw std::logic_error("ImageWriter: no bin left in the first block");
            it = bins_.emplace(hash, std::pair<int32_t, int32_t>{next_bin_, 1}).first;
            put_word(img_, 69 + hash, next_bin_, be);  // the hash table points to the bin
            next_bin_ += 127;
            --bins_left_;
            ++bins_used_;
            ++hash_used_;
        }
        const int32_t bin = it->second.first;
        const int32_t p = it->second.second;
        if (p + w + 10 > 125) throw std::logic_error("ImageWriter: bin full");
        it->second.second = p + w + 11;

        RecordAreas a;
        a.info = eof_;
        a.ihead = a.info + w + 28;
        a.chead = a.ihead + static_cast<int32_t>(r.ihead.size());
        a.uhead = a.chead + static_cast<int32_t>(r.chead.size());
        a.data = a.uhead + static_cast<int32_t>(r.uhead.size());
        const int32_t ndata = static_cast<int32_t>(r.data.size());
        const int32_t logical = r.logical >= 0 ? r.logical : ndata;
        eof_ = a.data + ndata;

        // Bin entry: status, length, pathname, information block, user header length,
        // data length, logical count, type, tag, hash code, pseudo-regular flag.
        const int32_t e = bin + p - 1;  // address of entry word p
        put_word(img_, e, n > 80 ? 11 : 1, be);
        put_word(img_, e + 1, n, be);
        put_text(img_, e + 2, r.path, 4 * w);
        put_word(img_, e + 2 + w, a.info, be);
        put_word(img_, e + 3 + w, static_cast<int32_t>(r.uhead.size()), be);
        put_word(img_, e + 4 + w, ndata, be);
        put_word(img_, e + 5 + w, logical, be);
        put_word(img_, e + 6 + w, r.type, be);
        put_text(img_, e + 7 + w, "T" + std::to_string(++nrec_), 8);
        put_word(img_, e + 9 + w, hash, be);
        put_word(img_, e + 10 + w, 0, be);

        // Information block (word k at a.info + k - 1).
        auto iw = [&](int k, int32_t v) { put_word(img_, a.info + k - 1, v, be); };
        iw(1, -9753);
        iw(2, 1);
        iw(3, n);
        put_text(img_, a.info + 3, r.path, 4 * w);
        iw(w + 4, 0);
        iw(w + 5, 0);
        iw(w + 6, a.data);
        iw(w + 7, ndata);
        iw(w + 8, logical);
        iw(w + 9, 1);
        put_text(img_, a.info + w + 9, "TESTWR", 8);
        put_text(img_, a.info + w + 11, "05MAR24", 8);
        put_text(img_, a.info + w + 13, "14:07:09", 8);
        put_text(img_, a.info + w + 15, "T" + std::to_string(nrec_), 8);
        iw(w + 18, r.type);
        iw(w + 19, r.compression);
        iw(w + 20, r.quality);
        iw(w + 21, a.ihead);
        iw(w + 22, static_cast<int32_t>(r.ihead.size()));
        iw(w + 23, r.chead.empty() ? 0 : a.chead);
        iw(w + 24, static_cast<int32_t>(r.chead.size()));
        iw(w + 25, r.uhead.empty() ? 0 : a.uhead);
        iw(w + 26, static_cast<int32_t>(r.uhead.size()));
        iw(w + 27, 0);
        iw(w + 28, 0);
        auto area = [&](int32_t at, const std::vector<int32_t>& v) {
            for (std::size_t i = 0; i < v.size(); ++i) put_word(img_, at + static_cast<int32_t>(i), v[i], be);
        };
        area(a.ihead, r.ihead);
        area(a.chead, r.chead);
        area(a.uhead, r.uhead);
        area(a.data, r.data);
        return a;
    }

    // The image with its permanent-section counters, end of file and end-of-data marker.
    std::vector<unsigned char> finish() {
        const bool be = spec_.big_endian;
        put_word(img_, 2, nrec_, be);
        put_word(img_, 6, eof_, be);
        put_word(img_, 18, bins_left_, be);
        put_word(img_, 21, next_bin_, be);
        put_word(img_, 38, bins_used_, be);
        put_word(img_, 39, hash_used_, be);
        put_word(img_, eof_, -9630, be);
        img_.resize(static_cast<std::size_t>(((eof_ - 1) / 127 + 1) * 512), 0);
        return img_;
    }

    std::vector<unsigned char>& image() { return img_; }
    bool big_endian() const { return spec_.big_endian; }

private:
    ImageSpec spec_;
    Layout layout_;
    std::vector<unsigned char> img_;
    int32_t eof_ = 0, next_bin_ = 0, bins_left_ = 0, nrec_ = 0, bins_used_ = 0, hash_used_ = 0;
    std::map<int32_t, std::pair<int32_t, int32_t>> bins_;  // hash code -> (bin address, next entry position)
};

// A double as two words of a file: the high half first in a big-endian file (its 8 bytes
// most significant first), the low half first in a little-endian one.
inline void put_double(std::vector<unsigned char>& img, int32_t address, double d, bool big_endian) {
    const uint64_t bits = std::bit_cast<uint64_t>(d);
    const auto lo = static_cast<int32_t>(static_cast<uint32_t>(bits));
    const auto hi = static_cast<int32_t>(static_cast<uint32_t>(bits >> 32));
    put_word(img, address, big_endian ? hi : lo, big_endian);
    put_word(img, address + 1, big_endian ? lo : hi, big_endian);
}

inline int32_t float_bits(float f) { return std::bit_cast<int32_t>(f); }

}  // namespace wep::test::qvxfile
