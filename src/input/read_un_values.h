// Run values set by the unsteady header and custom-flag readers whose owning modules
// have no field for them yet (read_un_values, kept with the model state in
// state/run_values.h), and the hand-overs to readers built later.
//
//   read_un_hooks::read_un_hdf(job, name)   reads the plan HDF5 file (default: nothing)
//   read_un_hooks::initgravity(g)           base gravity of the 2D solver (default: kept here)
//   read_un_hooks::hydro_ground_init()      groundwater record set-up (default: returns 0)
//   read_un_hooks::breach_top_profile(n, sta, el)  the crest line an inline breach's top is
//                                           looked up in (default: the node's section;
//                                           tests give a crest without a geometry)
//   read_un_hooks::reset()                  restores the defaults
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "state/node.h"
#include "state/run_values.h"

namespace wep {

namespace read_un_hooks {
extern std::function<void(job_c&, const std::string&)> read_un_hdf;
extern std::function<void(double)> initgravity;
// Station-elevation profile in which the top of an inline breach is looked up:
// the node's cross-section record (default: md_xs_i).
extern std::function<void(int32_t node, std::vector<float>& sta, std::vector<float>& el)> breach_top_profile;
// Numbers the groundwater records by reach stretch and storage area; returns the
// largest count of cross sections of one record (default: 0).
extern std::function<int32_t()> hydro_ground_init;
void reset();
}  // namespace read_un_hooks

}  // namespace wep
