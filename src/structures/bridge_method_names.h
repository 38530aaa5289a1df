// Names of the bridge methods in the trace listings: thirteen characters each, by method
// number 1 to 6 (pressure alone, 7, goes under the pressure name).
//
//   br_method_name   the name of method m
#pragma once

#include <array>
#include <string_view>

namespace wep {

inline constexpr std::array<std::string_view, 6> br_method_names{
    "S-STEP & WEIR", "YARNELL      ", "CONTRACTED   ", "PRESSURE     ", "STANDARD STEP", "MOMENTUM     "};

// Blanks for a number outside 1 to 7.
inline std::string_view br_method_name(int m) {
    if (m == 7) m = 4;
    if (m < 1 || m > 6) return "             ";
    return br_method_names[static_cast<std::size_t>(m - 1)];
}

}  // namespace wep
