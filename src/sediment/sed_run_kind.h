// Which sediment run a plan asks for, decided before the run's files are read.
//
//   sed_select_run_kind(plan_file)   sets mod_sed::is_unsteady_sed when the plan HDF5
//                                    file names the unsteady sediment run as its kind of
//                                    run: the text attribute "Type of Run" of group
//                                    "Plan Data"/"Plan Information" equal to
//                                    "Unsteady Sediment Transport Analysis" (trailing
//                                    blanks cut). Any other value, a missing attribute or
//                                    group, or a file that cannot be read leaves the
//                                    switch off: the run goes on as the plan's other
//                                    files say, and the file set reports a missing file.
//   unsteady_sed_run_kind            that text
#pragma once

#include <string>
#include <string_view>

namespace wep {

inline constexpr std::string_view unsteady_sed_run_kind = "Unsteady Sediment Transport Analysis";

void sed_select_run_kind(const std::string& plan_file);

}  // namespace wep
