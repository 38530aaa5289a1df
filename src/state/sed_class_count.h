// The grain-class count of the sediment model: the classes a run can hold and the slot
// of the total over all classes ("All") that follows them in an array by class.
//
//   num_class_max   classes a run can hold (20); arrays of class values have this size
//   num_class_all   the slot of the total over all classes (21); arrays of class values
//                   with their total have this size
//
// A run uses the classes class_first..class_last of sed_con (num_class of them); the
// classes beyond them hold zeros.
#pragma once

namespace wep {
namespace mod_sed {
inline constexpr int num_class_max = 20;
inline constexpr int num_class_all = num_class_max + 1;
}  // namespace mod_sed

// By name throughout the sediment code.
using mod_sed::num_class_all;
using mod_sed::num_class_max;
}  // namespace wep
