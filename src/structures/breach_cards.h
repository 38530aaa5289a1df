// Card file of the embankment-erosion breach model.
//
//   dlb_default(s)               the model's default parameters (variables without a
//                                default keep what they hold)
//   dlb_read_cards(s, path)      reads a card file over s: comments ("!" or "#"), the end
//                                marker "END_PARAMETERS", unknown keywords reported on
//                                standard output, at most 1000 card and comment lines
//   dlb_cards(s, in, line, next) one card at `line` of `in`; false for an unknown keyword;
//                                `next` gets the line after the last one the card used
//
// Units on the cards are SI; times of series in hours (stored in s), angles in degrees
// (stored in radians by 3.14159/180), erodibilities in cm3/(N s) (stored in m3/(N s)).
// Side files named on the cards are read relative to the working directory, read-only.
#pragma once

#include <cstddef>
#include <string>

#include "state/breach_dlb_state.h"
#include "structures/breach_list_input.h"

namespace wep {

inline constexpr int dlb_max_card_lines = 1000;  // card and comment lines read from one file
inline constexpr std::size_t dlb_keyword_width = 34;
inline constexpr std::size_t dlb_file_name_width = 30;

void dlb_default(dlb_state& s);
void dlb_read_cards(dlb_state& s, const std::string& path);
bool dlb_cards(dlb_state& s, const ListInput& in, std::size_t line, std::size_t& next);

}  // namespace wep
