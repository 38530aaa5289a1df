// Inquiries of the time-series store: one keyword per call about the library settings, an
// open file's table and permanent section, the record handled last, and a few computed
// figures (file size, dead space, pointer utilisation, deleted records), and the byte-order
// check of double paired data.
//
//   zinqir           (file table, keyword, text answer out, integer answer out); the text
//                    answer keeps the caller's length, blank-padded or cut
//   file_size_kb     4 * (end of file - 1) * 1.007874 / 1000
//   pointer_utilisation   records / ((bin length / 112) * 3.5 * hash codes in use), at
//                    least 0.01; 0 when the bin length or the hash codes in use are below 1
//
// Module data read: zqvxmz, zqvxlz, zqvxcz, zqvxiz (store_layout.h). "DELE" counts the
// deleted records by listing them (zplist "DELETE"; -1 when the listing meets a damaged
// catalogue). "CPDD" runs the byte-order check of double paired data (zckpdd) with the
// given integer as its instruction and answers the number of records found in the wrong
// order (-1 when the check could not run: a read-only file asked to repair, no open file).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace wep::qvx {

void zinqir(std::span<int32_t> ifltab, std::string_view keyword, std::string& text, int32_t& value);
double file_size_kb(int32_t eof);
double pointer_utilisation(int32_t nrec, int32_t bin_words, int32_t hash_used);

}  // namespace wep::qvx
