// Record store and read drivers of the time-series store.
//
//   zwritx   stores one record (internal header, compression header, user header, data)
//            under a pathname: locks the file, looks the pathname up, places a new record
//            or rewrites the existing one, writes the four areas, unlocks
//   zreadx   reads a whole record, each area up to the caller's capacity
//   zrdbuf   reads a record's user header and data in pieces: a first call for a
//            pathname reads the first pieces, later calls for the same pathname the next
//            ones, until the end is reached
//
// zwritx statuses: 0 stored; -10 invalid pathname; -11 no data; -12 read-only file; -2 the
// record exists and `iplan` 1 (new records only) or write protection is on; -1 the record
// is missing and `iplan` 2 (existing records only); otherwise the status the lookup or the
// placement left in ft 35 (340 pathname too long for the file's bins, 11 damaged file).
// A negative user-header length keeps the stored user header (up to that many words,
// read into `uhead`). An existing record whose data grow gets a data space of
// n + n/4 words (n above 199) or n + 50; the words after the data are written as zeros.
//
// Piece reader state, file-table words 216 (pathname length; -1 reset by zreadx, 0 after
// the end), 217-218 next and last address of the user header, 219-220 of the data,
// 221-260 the pathname (up to 160 characters).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace wep::qvx {

void zwritx(std::span<int32_t> ifltab, std::string_view pathname, int32_t npath, std::span<const int32_t> ihead,
            int32_t nihead, std::span<const int32_t> chead, int32_t nchead, std::span<int32_t> uhead, int32_t nuhead,
            std::span<const int32_t> data, int32_t ndata, int32_t type, int32_t iplan, int32_t& status, bool& found);

void zreadx(std::span<int32_t> ifltab, std::string_view pathname, std::span<int32_t> ihead, int32_t kihead,
            int32_t& nihead, std::span<int32_t> chead, int32_t kchead, int32_t& nchead, std::span<int32_t> uhead,
            int32_t kuhead, int32_t& nuhead, std::span<int32_t> data, int32_t kdata, int32_t& ndata, int32_t iplan,
            bool& found);

void zrdbuf(std::span<int32_t> ifltab, std::string_view pathname, std::span<int32_t> uhead, int32_t kuhead,
            int32_t& nuhead, std::span<int32_t> data, int32_t kdata, int32_t& ndata, bool& end_reached, int32_t iplan,
            bool& found);

}  // namespace wep::qvx
