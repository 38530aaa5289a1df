// What the readers of a plan ask of the layers above input, as one record that the run
// hands down with its run-control record (job_c::reading, set at the start of a run:
// run/run_wiring.h run_plan_reading). A reader reaches it through the job it reads for;
// without a record (nullptr), or with a member left empty, a reader does what a reading
// of the files alone needs (the default beside each member).
//
//   is_plan_hdf                   the plan HDF5 file is read after the unsteady-flow run
//                                 file (read_un_hdf; default: not read)
//   read_sed(job)                 sediment data after the nodes of the geometry file
//                                 (sediment layer; default: nothing to read)
//   read_end_lw(job, n)           set-up of lateral structure n at the end of reading
//                                 (structures layer; default: nothing)
//   hydro_ground_init()           numbers the groundwater records by reach stretch and
//                                 storage area; the largest count of cross sections of one
//                                 record (network layer; default: 0)
//   q2d_line_mesh_of(area, group) the mesh of 2D area `area` from its group under "2D Flow
//                                 Areas" (solver layer; default: an unavailable mesh)
//   stop_on_error(text)           the run's fatal stop for a time window that cannot be
//                                 used (run layer; default: two blank message lines and the
//                                 text, the text to the text output when its listing is on,
//                                 then the failure ending)
//   breach_top_profile(n, sta, el)   the crest line an inline breach's top is looked up in
//                                 (default: the node's section, the higher of its ground
//                                 and weir lines; tests give a crest without a geometry)
#pragma once

#include <hdf5.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "input/plan_hdf_q2d.h"
#include "state/node.h"

namespace wep {

struct plan_reading {
    bool is_plan_hdf = false;
    std::function<void(job_c& job)> read_sed;
    std::function<void(job_c& job, int32_t& n)> read_end_lw;
    std::function<int32_t()> hydro_ground_init;
    std::function<q2d_line_mesh(int32_t area, hid_t area_group)> q2d_line_mesh_of;
    std::function<void(const std::string& text)> stop_on_error;
    std::function<void(int32_t node, std::vector<float>& sta, std::vector<float>& el)> breach_top_profile;
};

}  // namespace wep
