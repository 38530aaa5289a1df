// The catalogue of a store file: pathnames hashed to hash codes, each hash code leading
// to a chain of pathname bins whose entries give the record's information-block address
// and sizes.
//
//   zhash    the bit-stream exclusive-or hash of a pathname: 1..H
//   zcheck   the one lookup made before every read, write and delete; leaves the bin of
//            the pathname in the library's bin buffer, positioned at the first free entry
//            when the pathname is absent
//   zckmul   switches a file to multi-user access when another process holds it
//   znwbin   a new empty bin (continuation bin or first bin of a hash code), starting a
//            new bin block at a record boundary when the current block is used up
//   zgetag   the tag of a new record (automatic number or the file's tag scheme)
//   zsetfi   per-file and per-record settings: "MULT", "FMUL", "PSEU"
//
// Bin entry at position p of a bin, pathname of w words: p status (1 / 11 live, 2 / 12
// deleted, 3 / 13 moved, 4 / 14 deleted and superseded, 0 free, -1 continued in the bin
// named by word 126), p+1 length, p+2.. pathname, p+2+w information-block address, p+3+w
// user header length, p+4+w data length, p+5+w logical number of values, p+6+w data
// type, p+7+w..p+8+w tag, p+9+w hash code, p+10+w pseudo-regular flag. Word 127 of the
// last bin of a block holds the address of the next block.
//
// A bin chain that leaves the file's bin area, loops, or holds an entry that cannot be
// one is a damaged file: error 11 through zerror (with the error stop off: ft 35 = 11 and
// the pathname not found), never an endless walk or a read outside the bin.
//
// Lookup state in the file table: 109 information-block address, 110 data type, 111 bin
// address, 112 entry position, 113 user header length, 114 data length, 115 found, 116 a
// bin exists for the hash code, 117 length of the pathname looked up last, 118..215 that
// pathname.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "qvx/store_layout.h"

namespace wep::qvx {

// Positions of the words of a bin entry, relative to its status word, for w pathname words.
namespace entry {
inline constexpr int status = 0;
inline constexpr int length = 1;
inline constexpr int path = 2;
inline int info(int w) { return 2 + w; }
inline int uhead(int w) { return 3 + w; }
inline int ndata(int w) { return 4 + w; }
inline int logical(int w) { return 5 + w; }
inline int type(int w) { return 6 + w; }
inline int tag(int w) { return 7 + w; }
inline int hash(int w) { return 9 + w; }
inline int pseudo(int w) { return 10 + w; }
inline int words(int w) { return 11 + w; }
}  // namespace entry

// Catalogue state shared by the lookup and the record writer (one for the library).
struct zqvxhz_block {
    int32_t hash = 0;                                   // current hash code
    std::array<int32_t, bin_length> bin{};              // the bin buffer
    int32_t position = 1;                               // current entry position (1-based)
    int32_t bin_address = 0;                            // address of the bin in the buffer
    int32_t npathw = 0;                                 // words of the current pathname
    int32_t examined = 0;                               // entries examined by the current lookup
    bool in_table = false;                              // a bin exists for the hash code
    bool found = false;                                 // the current lookup found the pathname
    bool writing = false;                               // a write or delete holds the lookup
    std::string path;                                   // current pathname (upper case)
    int32_t& at(int i) { return bin[static_cast<std::size_t>(i - 1)]; }  // word i of the bin
};
extern zqvxhz_block zqvxhz;

inline int32_t pathname_words(int32_t n) { return (n - 1) / chars_per_word + 1; }

int32_t zhash(std::string_view pathname, int32_t n, int32_t hash_size);
// `pathname` is upper-cased in place; `npath` may change (pseudo-regular pathnames).
void zcheck(std::span<int32_t> ifltab, std::string& pathname, int32_t& npath, int32_t& nuhead, int32_t& ndata,
            bool& found);
// The table words of the permanent section describe a catalogue the file can hold: bin
// length 14..127, a hash size of at least 1, a dynamic table's hash table before its first
// bin, a stable table's bins inside the file (64-bit sums). The lookup and the open of an
// existing file use no table word that fails this.
bool table_words_ok(FileTable& t);
void zckmul(std::span<int32_t> ifltab);
void znwbin(std::span<int32_t> ifltab);
std::string zgetag(std::span<int32_t> ifltab, std::string_view pathname, int32_t npath);
void zsetfi(std::span<int32_t> ifltab, std::string_view keyword, std::string_view text, int32_t number,
            int32_t& status);

// Writes the permanent section (file-table words 39..107) to address 1.
void write_perm(std::span<int32_t> ifltab);
// Writes the bin buffer to its bin (zqvxhz.bin_address); the copy of the bin that a file
// held for exclusive access keeps for its lookups follows.
void catalogue_write_bin(std::span<int32_t> ifltab);

}  // namespace wep::qvx
