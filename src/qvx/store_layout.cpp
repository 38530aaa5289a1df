// Store file geometry, file-table view, packed characters and library state (see store_layout.h).
#include "qvx/store_layout.h"

#include <algorithm>
#include <stdexcept>

#include "core/state_reset.h"
#include "qvx/store_buffers.h"
#include "qvx/store_params.h"
#include "services/calendar.h"

namespace wep::qvx {

// Defines the state blocks that every open file shares, and the small conversions used to reach
// words, dates and characters in a store file. Addresses and records convert both ways in 64-bit
// arithmetic. The text routines all take their byte positions from one shift function, so packing
// and unpacking agree for either byte order. The initialiser does its work on its first call and
// returns at once on later ones.
zqvxnz_block zqvxnz;
zqvxmz_block zqvxmz;
zqvxlz_block zqvxlz;
zqvxcz_block zqvxcz;
zqvxiz_block zqvxiz;

// The length is tested once here, because element access is checked only when WEP_BOUNDS_CHECK is
// defined.
FileTable::FileTable(std::span<int32_t> words) : w_(words) {
    if (words.size() < static_cast<std::size_t>(ifltab_used))
        throw std::logic_error("store file table shorter than 382 words");
}

void FileTable::check(int i) const {
    if (i < 1 || static_cast<std::size_t>(i) > w_.size()) throw std::out_of_range("store file-table position");
}

// In 64 bits: an address or record read from a damaged file may lie at either end of the
// 32-bit range.
RecordWord zgetrw(int32_t address) {
    // Counting from 0 puts the last word of a record in that record: address 127 gives record 1,
    // word 127, and 128 gives record 2, word 1.
    const int64_t a = int64_t{address} - 1;
    return {static_cast<int32_t>(a / words_per_record + 1), static_cast<int32_t>(a % words_per_record + 1)};
}

int32_t zgetad(int32_t record, int32_t word) {
    return static_cast<int32_t>((int64_t{record} - 1) * words_per_record + word);
}

// The step starts from year, month and day; the incoming jul is not read. Only the sign of kind
// sets the direction.
void zincbk(int32_t kind, int32_t& jul, int32_t& year, int32_t& month, int32_t& day) {
    const int32_t step = kind > 0 ? 1 : -1;
    switch (kind < 0 ? -kind : kind) {
    case 1:
        // A day step goes through the day number, so month and year ends carry over by themselves.
        jul = iymdjl(year, month, day) + step;
        jliymd(jul, year, month, day);
        return;
    case 2:
        month += step;
        if (month > 12) {
            month = 1;
            ++year;
        } else if (month < 1) {
            month = 12;
            --year;
        }
        break;
    case 3: year += step; break;
    case 4: year += 10 * step; break;
    case 5: year += 100 * step; break;
    default: return;
    }
    jul = iymdjl(year, month, day);
}

// Copies upwards, so if the spans overlap the destination must not start after the source.
void zmovwd(std::span<const int32_t> from, std::span<int32_t> to, int32_t n) {
    for (int32_t i = 0; i < n; ++i) to[static_cast<std::size_t>(i)] = from[static_cast<std::size_t>(i)];
}

int32_t zswap(int32_t word) { return static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(word))); }

void zdswap(std::span<int32_t> words, int32_t n) {
    // With an odd n the last word has no partner and stays as it is.
    for (int32_t i = 0; i + 1 < n; i += 2)
        std::swap(words[static_cast<std::size_t>(i)], words[static_cast<std::size_t>(i + 1)]);
}

int file_byte_shift(int k, bool swapped) {
    // Byte 1 is the first byte on disk. Words are read little-endian, so byte 1 is the low
    // byte of a word; a byte-reversed word (a file of the other byte order) turns it round.
    const bool low_first = !swapped;
    return low_first ? 8 * (k - 1) : 8 * (4 - k);
}

int32_t pack_word(std::string_view four, bool swapped) {
    uint32_t v = 0;
    for (int k = 1; k <= 4; ++k) {
        // The unsigned cast keeps a character above 127 from spreading sign bits into the other
        // bytes. Missing characters become blanks: "AB" unswapped packs to 0x20204241.
        const unsigned char c = static_cast<std::size_t>(k) <= four.size() ? static_cast<unsigned char>(four[k - 1]) : ' ';
        v |= static_cast<uint32_t>(c) << file_byte_shift(k, swapped);
    }
    return static_cast<int32_t>(v);
}

void pack_text(std::string_view text, std::span<int32_t> words, bool swapped) {
    for (std::size_t w = 0; w < words.size(); ++w) {
        const std::size_t first = w * 4;
        // The test on first matters because substr throws when it starts past the end of the text.
        words[w] = pack_word(first < text.size() ? text.substr(first, 4) : std::string_view(), swapped);
    }
}

int32_t file_byte(std::span<const int32_t> words, int pos, bool swapped) {
    // Position 6, for example, is byte 2 of the second word.
    const int32_t w = words[static_cast<std::size_t>((pos - 1) / 4)];
    return static_cast<int32_t>((static_cast<uint32_t>(w) >> file_byte_shift((pos - 1) % 4 + 1, swapped)) & 0xFFu);
}

void set_file_byte(std::span<int32_t> words, int pos, int32_t value, bool swapped) {
    int32_t& w = words[static_cast<std::size_t>((pos - 1) / 4)];
    const int shift = file_byte_shift((pos - 1) % 4 + 1, swapped);
    // Clears just the addressed byte, then inserts the low 8 bits of value; the other three bytes
    // are kept.
    const uint32_t v = (static_cast<uint32_t>(w) & ~(0xFFu << shift)) | ((static_cast<uint32_t>(value) & 0xFFu) << shift);
    w = static_cast<int32_t>(v);
}

std::string unpack_text(std::span<const int32_t> words, int nchars, bool swapped) {
    std::string s(static_cast<std::size_t>(nchars), ' ');
    for (int i = 1; i <= nchars; ++i) s[static_cast<std::size_t>(i - 1)] = static_cast<char>(file_byte(words, i, swapped));
    return s;
}

void stamp_now() {
    std::string d(10, ' ');
    std::string t(8, ' ');
    when(d, t);
    zqvxcz.date = d.substr(0, 7);
    zqvxcz.time = t.substr(0, 8);
}

void zinit() {
    if (zqvxnz.initialised) return;
    zqvxnz.initialised = true;
    static_assert(chars_per_word >= 1 && chars_per_word <= 10);
    empty_buffers();
    stamp_now();
    if (zqvxmz.level >= 10) zmessage("-----QVX---ZINIT:  Exit");
}

}  // namespace wep::qvx

namespace wep::qvx {
// The library state goes back to a fresh process's on a state reset.
WEP_KEEP_INITIAL(zqvxnz, zqvxmz, zqvxlz, zqvxcz, zqvxiz);
}  // namespace wep::qvx
