// Buffered record input and output of the time-series store: every word the store reads
// or writes passes through one pool of six record buffers shared by all open files.
//
//   zgtrec         reads n words from an address through the pool
//   zptrec         writes words at an address through the pool (count >= 0: that many words
//                  of the array; -1: as many zeros as the first element gives; below -1:
//                  |count| copies of the first element)
//   zbdump         writes back every changed buffer of every file (ordered passes) and
//                  empties the buffers numbered f to 6
//   zrdprm         reads the permanent section (69 words at address 1) into file-table
//                  words 39..107, from the disk unless a changed buffer holds it
//   zrrec, zwrec   one physical record read (508 bytes) or write (512 bytes, filler 0),
//                  byte-reversed for a file of the other byte order
//   empty_buffers  the pool empty (library initialiser)
//   record_cache_hold, record_cache_drop
//                  copies of the records of the file held locked (see below)
//   buffer_pool    the pool itself (tests look at it)
//
// The end-of-data marker -9630 is written into the word after new data at the end of the
// file whenever that word lies at or beyond the end-of-file address, so that a marker
// always follows the newest data; a piece that ends on the last word of a record prepares
// the next record with the marker in its first word.
//
// Runs of consecutive records that no buffer holds are read and written in one transfer,
// leaving the pool as the record-by-record transfer would and the disk with the same bytes
// written in the same order.
//
// File-table words used: 3, 108, 382 (keys), 4 (byte swap), 7 (handle), 31 (highest record
// written), 32 (high-water address), 33 (last-write stamp done), 34 (read only), 35
// (status), 44 (end of file), 48..51 (date and time of last write).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "qvx/store_layout.h"

namespace wep::qvx {

inline constexpr int num_buffers = 6;

// The pool (zqvxbz). Buffers are numbered 1..6 here as in the reports; the arrays are 0-based.
struct zqvxbz_block {
    std::array<std::array<int32_t, words_per_record>, num_buffers> data{};  // the records' words
    std::array<int32_t, num_buffers> current_record{-1, -1, -1, -1, -1, -1};  // record held, -1 empty
    std::array<int32_t, num_buffers> handle{};        // handle of the file the record belongs to
    std::array<int32_t, num_buffers> write_flag{};    // 1: changed, to be written back
    std::array<int32_t, num_buffers> save{};          // 1: kept, not chosen for another record
    std::array<int32_t, num_buffers> max_file_rec{};  // file-table word 31 when a write last filled it
    std::array<int32_t, num_buffers> swap{};          // byte-swap flag of its file
    int32_t jbuff = 0;                                // buffer used last (1..6)
};
extern zqvxbz_block zqvxbz;

void empty_buffers();

// The file of `handle` is held locked by this process (exclusive access, or lock word 1
// in multi-user access) until record_cache_drop: records written back and emptied from
// the pool are then served from copies instead of being read from the disk again.
void record_cache_hold(int32_t handle);
void record_cache_drop();
// A number that changes whenever the copies of the records of the file held through
// `handle` are dropped or cleared (a write through another handle, a new hold); 0 when no
// copies of that file are held. Copies kept elsewhere of that file's records are valid
// while it stays the same.
uint32_t record_copies_generation(int32_t handle);

void zgtrec(std::span<int32_t> ifltab, std::span<int32_t> out, int32_t n, int32_t address, bool save);
void zptrec(std::span<int32_t> ifltab, std::span<const int32_t> in, int32_t count, int32_t address, bool save);
void zbdump(std::span<int32_t> ifltab, int32_t first_released);
void zrdprm(std::span<int32_t> ifltab, bool save);

// status: 0 done, -1 short transfer (end of file), positive: the system error number (read)
// or 1 (no such record); syserr: the system error number.
void zrrec(int32_t handle, int32_t record, std::span<int32_t> buffer, int32_t nwords, bool swap, int32_t& status,
           int32_t& syserr);
void zwrec(int32_t handle, int32_t record, std::span<const int32_t> buffer, int32_t nwords, bool swap, int32_t& status,
           int32_t& syserr);

}  // namespace wep::qvx
