// Compression of single-precision series blocks of the time-series store: repeat
// coding (a value equal to the one before is dropped and marked in a bitmap),
// delta coding (values rounded to a power of ten, stored as 1- or 2-byte offsets
// from a base) and significant-digit coding (a 2-byte code of three significant
// digits and a power of ten), combined by the method number (1 repeat, 2 delta,
// 3 repeat + delta, 4 significant digits, 5 repeat + significant digits).
//
//   dcreal, dureal      compress a block / decompress it
//   dhinit              the initial compression header (sections C, D, S, R, E)
//   dhchek, dhinfo      check the header's sections / read its settings
//   dcrept, durept      repeat coding and its inverse
//   dcdltr, dudltr      delta coding and its inverse
//   dcsd3r, dusd3r      significant-digit coding and its inverse
//   r2sd3, sd32r        one value <-> its significant-digit code
//   bits, lbtest        one bit of a byte area / of a word
//
// The header and the code bytes are byte-coded areas inside arrays of 32-bit
// words: byte 1 is the first byte of the first word in the storage order of the
// file the words belong to. `ByteArea` gives that view whatever the host's word
// order: a word holds its numeric value in memory (the file layer reverses the
// words of a file of the other byte order), and `other_endian` tells that the
// file's storage order is the reverse of the library's own (little-endian).
// Multi-byte numbers in the header (the value count, the base) are read and
// written as words of the file's byte order.
//
// Everything works in place in the caller's areas (values, data words, header),
// without allocation: the coders run forward (a code is never wider than its
// value), the decoders run from the last value back (a decoded value is wider
// than its code). Every area is passed with its room; nothing is written beyond
// it. Statuses: 0 success, negative values by routine (see the .cpp); a failed
// compression leaves the caller to store the block uncompressed.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <span>

namespace wep::qvx {

// Bytes (1-based) of a word area in the storage order of its file.
template <class Word>
class BasicByteArea {
public:
    BasicByteArea(std::span<Word> words, bool other_endian) : words_(words), other_endian_(other_endian) {}
    int64_t nbytes() const { return static_cast<int64_t>(words_.size()) * 4; }
    std::span<Word> words() const { return words_; }
    bool other_endian() const { return other_endian_; }

    int32_t get(int64_t pos) const {
        const auto w = static_cast<uint32_t>(words_[static_cast<std::size_t>((pos - 1) / 4)]);
        return static_cast<int32_t>((w >> shift(pos)) & 0xFFu);
    }
    void put(int64_t pos, int32_t value) const {
        Word& word = words_[static_cast<std::size_t>((pos - 1) / 4)];
        const int s = shift(pos);
        const uint32_t w = static_cast<uint32_t>(word);
        word = static_cast<int32_t>((w & ~(0xFFu << s)) | ((static_cast<uint32_t>(value) & 0xFFu) << s));
    }
    // Four bytes from `pos` as one word of the file's byte order.
    uint32_t get4(int64_t pos) const {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            const auto b = static_cast<uint32_t>(get(pos + k));
            v |= other_endian_ ? b << (8 * (3 - k)) : b << (8 * k);
        }
        return v;
    }
    void put4(int64_t pos, uint32_t v) const {
        for (int k = 0; k < 4; ++k)
            put(pos + k, static_cast<int32_t>(other_endian_ ? v >> (8 * (3 - k)) : v >> (8 * k)));
    }

private:
    // Bit shift of byte `pos` inside its word's numeric value.
    int shift(int64_t pos) const {
        const int place = static_cast<int>((pos - 1) % 4);  // 0 = first byte in storage order
        return 8 * (other_endian_ ? 3 - place : place);
    }
    std::span<Word> words_;
    bool other_endian_;
};
using ByteArea = BasicByteArea<int32_t>;
using ConstByteArea = BasicByteArea<const int32_t>;

inline constexpr float compression_missing = -901.0f;      // decoded missing value
inline constexpr float compression_missing_alt = -902.0f;  // also missing on coding
inline constexpr int32_t compression_header_words = 9;     // header without a repeat bitmap

// Settings read from a compression header by `dhinfo`.
struct CompressionInfo {
    int32_t method = 0;       // 1..5
    bool repeat = false;      // repeat coding used
    bool delta = false;       // delta coding used
    bool sigdig = false;      // significant-digit coding used
    int32_t nvals = 0;        // number of values N
    int32_t nkept = 0;        // values kept by repeat coding (N without it)
    int32_t size = 0;         // bytes per code (delta: byte 12; significant digits: byte 25)
    int32_t precision = 0;    // precision exponent (delta)
    float base = 0.0f;        // base value (delta)
    bool base_given = false;  // the caller gave the base (delta)
    int32_t status = 0;
};

// Byte positions of the sections C, D, S, R, E.
struct CompressionSections {
    std::array<int32_t, 5> start{};
    int32_t status = 0;
};

// Compresses `nvals` values into `data` (room `kdata` words) and `header` (room
// `khead` words). `base` in: the caller's base when `base_given`; out: the base
// used. `size_flag` in: 0, 1 or 2 (2 forces 2-byte delta codes); out: the size used.
void dcreal(std::span<const float> values, int32_t nvals, int32_t method, float& base, bool base_given,
            int32_t& size_flag, int32_t precision, std::span<int32_t> data, int32_t& ndata, int32_t kdata,
            std::span<int32_t> header, int32_t& nhead, int32_t khead, int32_t& status, bool other_endian = false);

// Decompresses into values(start .. start + N - 1) (room `kvals` values). With
// repeat coding the data words are also the work area of the in-place decoding,
// so `data` must hold as many words as values were kept.
void dureal(std::span<float> values, int32_t kvals, int32_t start, int32_t& nvals, std::span<int32_t> data,
            int32_t ndata, std::span<const int32_t> header, int32_t nhead, int32_t& status, bool other_endian = false);

void dhinit(const ByteArea& header, int32_t& nhead, int32_t precision, int32_t size_flag, int32_t method, int32_t nvals,
            bool base_given, float base, bool repeat, bool delta, bool sigdig, int32_t& status);
CompressionSections dhchek(const ConstByteArea& header, int32_t nhead);
CompressionInfo dhinfo(const ConstByteArea& header, int32_t nhead);

// Significant-digit code of one value; -1 when the value has none (not a
// number, or a code that does not fit in 2 bytes).
int32_t r2sd3(float x);
// The value of a code; codes that mean nothing leave `x` as it was.
void sd32r(int32_t code, float& x);

// Bit `pos` (1-based, from the least significant bit of byte 1) of a byte area:
// mode 0 writes `value` (0 or 1), any other mode reads it into `value`.
void bits(const ByteArea& area, int64_t pos, int32_t& value, int32_t mode);
int32_t lbtest(int32_t word, int32_t bit);  // bit 0..31 of a word, from the least significant

}  // namespace wep::qvx
