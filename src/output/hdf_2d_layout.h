// 2D flow areas in the result file: where the writers find the areas' run state, the
// registration of the areas in the output blocks at job start, and the layout of their
// groups and datasets.
//
//   hdf_2d_source::area_state(n)    the run state of 2D area n (counts, result arrays,
//                                   extremes, volumes); unset until the 2D areas are run,
//                                   and then no 2D results are registered
//   hdf_2d_source::face_shear(n, v) the face bed shear of area n's region at an output
//                                   time (lbf/ft^2, one value per face); false when the
//                                   region's solver cannot give it (the last 2D step's
//                                   shear stays)
//   jobinit_hdf_q2d(hdf_c)          the 2D entries (ob_q2d) of blocks 1 and 2 (and 4, 5 of a
//                                   2D-sediment run) with their boundary-line lists; the 2D
//                                   variable table ("Stage" and the length unit) and the 2D
//                                   buffers of mod_hdf_output, sized by the last area
//   hdf_open_q2d(hdf_c, block, b)   "2D Flow Areas" of block b: one group per area in the
//                                   time series and in "Summary Output", the summary datasets
//                                   of block 1 and the "2D Hyd Conn" links
//   hdf_open_q2d_real(hdf_c, block, b, k)   the time-series datasets of area k of the block
//   hdf_open_q2d_bc(hdf_c, block, b, k)     "Boundary Conditions": "<line> - Flow" and
//                                   "<line> - Stage" per boundary line of area k
//   q2d_area_group_name(n, routine) the name of 2D area n's result groups: its storage
//                                   area's 16-character name, trimmed (the run stops,
//                                   naming the routine, when area n has no record)
//   q2d_record_fault(routine, what) stops the run: a 2D record does not hold what the
//                                   result layout lists (the HDF failure lines and `what`)
//   q2d_bc_lines(block_entry, kind) the block's line list of one kind (0 normal depth,
//                                   1 rating curve, 2 flow hydrograph, 3 stage hydrograph)
//
// Reads: mod_q2d::q2d_area_a (names, storage area, boundary lines), mod_data::store_a,
// mod_lw lateral structures (node of each 2D hydraulic connection), the output switches of
// mod_q2d (node velocities, shear, face operators), custom slots 41 (chunk override, on
// while the area's datasets are made), 69 and 70 of mod_un_custom, the Courant methods of
// mod_un_con, unit texts of mod_data.
// Writes: ob_a entries, hdf_c 2D counts, the 2D variable table and buffers (registration);
// mod_hdf::ob_hdf_a identifiers.
#pragma once

#include <hdf5.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "state/q2d_area_state.h"
#include "state/mod_hdf.h"
#include "state/mod_hdf_output.h"

namespace wep {

namespace hdf_2d_source {
extern std::function<q2d_area_state*(int32_t nqd)> area_state;
extern std::function<bool(int32_t nqd, std::vector<double>& shear)> face_shear;
// The state of area n, or nullptr when no source is set or it has none.
q2d_area_state* state_of(int32_t nqd);
// The state of a registered area; stops the run (naming the routine) when it has none.
q2d_area_state& registered_state(int32_t nqd, std::string_view routine);
void reset();
}  // namespace hdf_2d_source

// Slots of q2d_hdf::dset_a.
namespace q2d_slot {
inline constexpr int ws = 0, depth = 1, face_shear = 2, q_net = 3, rise_fall = 4, node_x = 5, node_y = 6,
                     face_ws = 7, face_q = 8, face_vel = 9, nonface = 10, time_step = 11;
}

[[noreturn]] void q2d_record_fault(std::string_view routine, const std::string& what);
std::string q2d_area_group_name(int32_t n, std::string_view routine);

// Boundary-line kinds in their order of layout and writing.
inline constexpr int q2d_bc_kinds = 4;
const Array1<ob_q2d_bc>& q2d_bc_lines(const ob_q2d& e, int kind);
int32_t q2d_bc_count(const ob_q2d& e, int kind);
bool q2d_has_bc(const ob_q2d& e);
Array1<q2d_bc_hdf>& q2d_bc_hdf_lines(q2d_hdf& h, int kind);

// The name, cells, stages and flows of line `slot` of one kind of an area record.
struct q2d_line_view {
    const std::string* name = nullptr;
    int32_t num = 0;
    const Array1<int32_t>* cell_a = nullptr;
    const Array1<float>* cell_z_a = nullptr;
    const Array1<float>* val_a = nullptr;
};
q2d_line_view q2d_line(int32_t area, int kind, int32_t slot);

void jobinit_hdf_q2d(hdf_c_rec& hdf_c);
void hdf_open_q2d(hdf_c_rec& hdf_c, ob& block, int32_t b);
void hdf_open_q2d_real(hdf_c_rec& hdf_c, ob& block, int32_t b, int32_t k);
void hdf_open_q2d_bc(hdf_c_rec& hdf_c, ob& block, int32_t b, int32_t k);

}  // namespace wep
