// Catalogue listing, selection and the compression-settings lookup of the store.
//
//   zplist   the pathnames of a file one at a time, walking the bin blocks in file order,
//            filtered by an instruction: blank / "LW" every live record, "DEL" deleted,
//            "REN" renamed, "PR=" every live record, "S=" a substring, anything else a
//            catalogue selection (zsetca)
//   zsetca   a catalogue-selection text into the selection state
//   zmatca   one pathname against the selection
//   zcatdr   a relative date reference ("T-1D", "Y+1Y", ...) into a date text
//   zgetci   the compression settings of the file's settings table for a pathname's parts
//
// The walk of a stable-table file starts with the H bins of its first run (then the
// blocks of continuation bins its last bin leads to); a dynamic file's with the bins of a
// block. The listing keeps its resume point in file-table words 383..385 (next entry
// position, bins left in the block, instruction state), past the library's key word 382.
//
// zplist statuses: 0 one pathname returned; 1 end reached; -2 / -3 a bin address outside
// the file; -4 an entry status out of range (a damaged bin).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace wep::qvx {

// The catalogue selection (one for the library).
struct zqvxsz_block {
    bool on = false;                             // any selection set
    std::array<int32_t, 6> kind{1, 1, 1, 1, 1, 1};  // pattern kind of each part
    std::array<std::string, 6> text;             // pattern text (up to 20 characters)
    int32_t lw_compare = 0;                      // last write: 0 none, 1 before, 2 on, 3 after, -1 unrecognised
    int32_t lw_day = 0;                          // its day number
    bool program_on = false;                     // program-name selection
    std::string program;                         // program name (6 characters)
    std::string substring;                       // "S=" text
    // listing instruction state
    int32_t state = 0;
    std::string instruction;
};
extern zqvxsz_block zqvxsz;

inline constexpr int listing_words = 383;  // first of the listing's three resume words

void zplist(std::span<int32_t> ifltab, std::string_view instruction, int32_t& position, std::string& pathname,
            int32_t& npath, int32_t& status);
void zsetca(std::string_view selection, bool& on);
void zmatca(std::string_view pathname, const std::array<int32_t, 6>& begin, const std::array<int32_t, 6>& end,
            const std::array<int32_t, 6>& length, std::string_view write_date, std::string_view program, bool& match);
int32_t zcatdr(std::string& dpart);
void zgetci(std::span<int32_t> ifltab, const std::array<std::string, 6>& parts, int32_t& method, float& base,
            bool& base_set, bool& high_precision, int32_t& precision);

}  // namespace wep::qvx
