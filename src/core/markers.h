// Marker values used throughout the model state.
//
//   undefined      3.4e38 (bit pattern 7F7FC99E): an optional value that is not set,
//                  or a result not yet computed
//   undefined_d    the same value in double precision
//   never          3.4e38 as a time: an event that never comes (no next output, no
//                  further window, no time reached yet); never_d in double precision
//   defined_limit  1.0e38: a value is defined when it lies below this
//   is_defined(v)  v < defined_limit
#pragma once

namespace wep {

inline constexpr float undefined = 3.4e38f;
inline constexpr double undefined_d = 3.4e38;
inline constexpr float never = undefined;
inline constexpr double never_d = undefined_d;
inline constexpr float defined_limit = 1.0e38f;

inline constexpr bool is_defined(float v) { return v < defined_limit; }
inline constexpr bool is_defined(double v) { return v < static_cast<double>(defined_limit); }

}  // namespace wep
