// The binary cross-section and structure table file.
//
//   rtable()                  reads the table file open on the table-file unit of cio
//                             (its path), fills the model state and closes the unit
//   rtable_read(in, job)      the same from a byte reader, with job the run-control record
//                             holding the node and storage-area counts of the geometry file
//   read_ibc(in)              interior-boundary connections and structure records
//   rfamrc(in, nrcf)          submerged curves of the rating-curve families
//
// Layout: little-endian stream without record markers: header; cross sections with
// their property tables; reaches with their connection lists; reach names; storage
// areas; interior boundaries; matrix rows; far-column lists; rows of points and of
// storage areas; rating-curve families; node maps. Every count is checked against
// the room it fills, against the counts of the geometry file and against the bytes
// left in the file before it is used; a violation stops the run naming the table
// file and the section.
//
// Module data written: c_job_cont (metric switch), mod_cxs, mod_cbnd, mod_storage,
// mod_data::store_a (sac_a, num_sac, num_sac_max, is_unconnected), varo_ibc, mod_ibc::nibc,
// mod_ccomp (skyline profile, irowz, irowzsa, b, asky), mod_data::fam_rc_a, mod_tepo
// maps, mod_un_data::size_un.num_ics, mod_data::cvar_xs_a.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/array.h"
#include "core/binary_stream.h"
#include "state/node.h"
#include "state/xs_tables.h"

namespace wep {


inline constexpr int table_con_max = 4;  // connections at one reach end (the lists hold one more)

void rtable();
void rtable_read(BinaryReader& in, const job_c& job);
void read_ibc(BinaryReader& in);
void rfamrc(BinaryReader& in, int32_t nrcf);

// Checks of the table-file readers: a value outside lo..hi, n items of `bytes` bytes
// that do not fit in the rest of the file, or a real that is not a finite number stop
// the run naming the file, the section and the byte offset of the item. `at` is that
// offset; a negative `at` names the 4-byte item read last.
namespace table_check {
[[noreturn]] void reject(const BinaryReader& in, long at, std::string_view section, std::string_view what);
void range(const BinaryReader& in, std::string_view section, std::string_view what, long v, long lo, long hi,
           long at = -1);
void room(const BinaryReader& in, std::string_view section, long n, long bytes, long at = -1);
// Reads a 4-byte integer and checks it against lo..hi.
int32_t i4(BinaryReader& in, std::string_view section, std::string_view what, long lo, long hi);
// Reads a real and checks that it is a finite number (a double also within single precision).
float r4(BinaryReader& in, std::string_view section, std::string_view what);
double r8(BinaryReader& in, std::string_view section, std::string_view what);
}  // namespace table_check

// The river station text as a number: blanks ignored, no implied decimals; 0 when
// the text is not a number.
float parse_station(std::string_view text);

}  // namespace wep
