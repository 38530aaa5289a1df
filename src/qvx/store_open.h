// Opening, creating and closing a store file.
//
//   zopen    completes the name, opens or creates the file, checks its identifier, version
//            and byte order, lays out a new file, decides the access mode and takes the
//            exclusive lock when asked; fills the caller's file table
//   zclose   writes everything back, releases the locks, reports the file's state and
//            empties the file table
//   zfname   file-name completion (".qvx" added unless the name has a three-character
//            extension; a name ending in a double quote is the text between the quotes)
//   zfsize   the size class of a new file and its hash-table size, bins per block, bin
//            length and table kind
//   size_class_table   the nine size classes
//   NewFileLayout, new_file_layout   the addresses a new file of a class and table kind gets
//
// Statuses of zopen: 0 open; 1 the operating system failed to open the file; -1 memory-
// resident mode requested (not available); -2 a new file with read access only, or an
// invalid end-of-file address; -3 an incompatible version, or an existing file that is
// neither empty nor a store file (it is never written); -5 another process holds the file
// exclusively; -10 no file name.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace wep::qvx {

struct SizeClass {
    const char* name;       // what the size name contains
    int32_t least_records;  // least number of records of the class
    int32_t hash_size;      // hash table size H
    int32_t bins_per_block; // bins per bin block
};
// Classes 1..9 at indices 0..8.
const SizeClass& size_class_table(int32_t size_class);

struct NewFileLayout {
    int32_t first_bin;    // address of the first pathname bin
    int32_t lock_record;  // record of the lock words
    int32_t lock_base;    // its byte offset
    int32_t next_bin;     // dynamic: next free bin; stable: last bin
    int32_t bins_left;    // bins left in the current block
    int32_t eof;          // end-of-file address
};
// Layout of a new file: table kind 1 dynamic (hash table of H words at address 70), 2 stable.
NewFileLayout new_file_layout(int32_t hash_size, int32_t bins_per_block, int32_t table_kind);
// Lock base of a file from its permanent section (an existing file recomputes it this way).
int32_t lock_base_of(int32_t hash_size, int32_t table_kind);

void zfname(std::string_view name, std::string& full, int32_t& length, bool& exists);
void zfsize(std::span<int32_t> ifltab);
void zopen(std::span<int32_t> ifltab, std::string_view filename, int32_t& status);
void zclose(std::span<int32_t> ifltab);

}  // namespace wep::qvx
