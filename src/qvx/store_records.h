// Record writing and information blocks of the time-series store.
//
//   znwrit   a new record at the end of the file, entered in the catalogue; when the
//            preceding lookup found the pathname (a record started afresh) the new entry
//            takes the old entry's place, the record count stays and the old area becomes
//            dead space
//   zowrit   an existing record rewritten in place, or moved to the end of the file when
//            it has grown (the old block left behind with status -1)
//   zdelet   deletes a record (its space is not reused)
//   zrdinf   reads a record's information block into the library's information buffer
//   zdtype   the data type of a pathname, with its 3-character name
//   data_type_name, data_type_meaning   the library's table of data-type codes
//
// A record: information block (w + 28 words, w the pathname's words), internal header,
// compression header, user header, data. Information block words (1-based): 1 marker
// -9753, 2 status, 3 pathname length, 4..w+3 pathname, w+4..w+5 0, w+6 data address,
// w+7 data length, w+8 logical number of values, w+9 version, w+10..11 program, w+12..13
// date, w+14..15 time, w+16..17 tag, w+18 data type, w+19 compression method, w+20
// quality flags stored, w+21/22 internal header address/length, w+23/24 compression
// header, w+25/26 user header, w+27 precision, w+28 spare words.
//
// Dead words (ft 45) count every word no record uses: old blocks and areas of moved,
// superseded and deleted records, and spare words at the end of a record's area (each
// counted once: a rewrite that grows into them takes them back).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "qvx/store_layout.h"

namespace wep::qvx {

namespace info {
inline constexpr int flag = 1;
inline constexpr int status = 2;
inline constexpr int length = 3;
inline constexpr int path = 4;
inline int zero1(int w) { return w + 4; }
inline int data_addr(int w) { return w + 6; }
inline int data_len(int w) { return w + 7; }
inline int logical(int w) { return w + 8; }
inline int version(int w) { return w + 9; }
inline int program(int w) { return w + 10; }
inline int date(int w) { return w + 12; }
inline int time(int w) { return w + 14; }
inline int tag(int w) { return w + 16; }
inline int type(int w) { return w + 18; }
inline int compression(int w) { return w + 19; }
inline int quality(int w) { return w + 20; }
inline int ihead_addr(int w) { return w + 21; }
inline int ihead_len(int w) { return w + 22; }
inline int chead_addr(int w) { return w + 23; }
inline int chead_len(int w) { return w + 24; }
inline int uhead_addr(int w) { return w + 25; }
inline int uhead_len(int w) { return w + 26; }
inline int precision(int w) { return w + 27; }
inline int spare(int w) { return w + 28; }
inline int words(int w) { return w + 28; }
}  // namespace info

// The information block of the record handled last, and the per-record parameters the
// record writer takes that have no keyword of their own.
struct zqvxib_block {
    std::array<int32_t, 98 + 28> block{};  // the information block
    int32_t npathw = 0;                    // its pathname words
    int32_t address = 0;                   // its address
    bool logical_set = false;              // logical number of values given for the next write
    int32_t logical = 0;
    int32_t compression = 0;               // compression method of the next write
    int32_t& at(int i) { return block[static_cast<std::size_t>(i - 1)]; }
};
extern zqvxib_block zqvxib;

void znwrit(std::span<int32_t> ifltab, std::string_view pathname, int32_t npath, int32_t nihead, int32_t nchead,
            int32_t nuhead, int32_t ndata);
void zowrit(std::span<int32_t> ifltab, std::string_view pathname, int32_t npath, int32_t nihead, int32_t nchead,
            int32_t nuhead, int32_t ndata);
void zdelet(std::span<int32_t> ifltab, std::string_view pathname, int32_t npath, bool& found);
void zrdinf(std::span<int32_t> ifltab, std::string_view pathname, int32_t& nuhead, int32_t& ndata, int32_t& status);
// The areas of the record whose information block (pathname of w words) is in the
// information buffer lie inside the file: no negative length, every area and the whole
// record (spare words included) before the end of file. A damaged block may hold any
// numbers; its addresses and lengths are used only after this check.
bool record_area_ok(FileTable& t, int32_t w);
// The version number of the record whose information block is in the information buffer
// is one the store writes: 1..999 (set at 1 or the record-version parameter, raised by 1
// at each rewrite up to 999). Any other is damage; a rewrite then stops with the
// damaged-file error rather than count on from it.
bool record_version_ok(int32_t w);
void zdtype(std::span<int32_t> ifltab, std::string_view pathname, int32_t npath, int32_t& type, std::string& name);

// "UND" / "Undefined data type" for codes not in the table.
std::string data_type_name(int32_t code);
std::string data_type_meaning(int32_t code);

// Resets the per-record parameters after a write.
void reset_record_parameters();

}  // namespace wep::qvx
