// Parameters, messages and the error stop of the time-series store.
//
//   zset       one keyword setting: library parameters, requests for the next open or write
//   zmessage   one report line to the message unit (6: the host output sink)
//   at_level   whether reports of a level are written (message level at or above it)
//   zabort     the error stop: reports the code and, with aborting on, ends the run through
//              the failure ending (non-zero exit); with aborting off records the error,
//              makes the file read only and returns
//   zerror     reports a damaged file or an unusable file table, then the error stop
//   zdebug     a word dump of an array
//
// Module data: zqvxmz (message unit and level, last error), zqvxlz (switches and
// requests), zqvxcz (program name) of store_layout.h.
//
// Error codes of the file level: 30 read error, 40 write error, 50 corrupt file table,
// 70 bad address or table not open, 130 too many writes to a read-only file, 210 lock
// not obtained, 300 wrong table version, 11 damaged file (file stays writable), 100 bad
// table-kind value.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace wep::qvx {

void zset(std::string_view keyword, std::string_view cvalue, int32_t ivalue);

void zmessage(std::string_view line);
bool at_level(int32_t level);

// `ifltab` may be empty or not open (a table that is not usable is reported this way).
void zabort(std::span<int32_t> ifltab, int32_t code, std::string_view routine, std::string_view message);

// Error kinds: 5 file table not usable, 11 damaged data area, 100 bad table kind.
void zerror(std::span<int32_t> ifltab, int32_t kind, std::string_view routine, std::string_view record_text,
            std::string_view pathname_read, int32_t pathname_length);

void zdebug(std::span<const int32_t> words, int32_t first_address, int32_t n);

// Texts of the formats the reports use.
std::string fmt_i(long v, int w);

}  // namespace wep::qvx
