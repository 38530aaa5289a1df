// Computation state of the lateral structures (module mod_lw).
//
//   lw_group_c      per-barrel or per-gate state of one culvert or gate group
//   l_weir_c        computation state of one lateral structure: 76 numbered dynamic components
//                   in eight runs separated by plain words
//   l_weir_hdf_c    identifiers of an earlier run's result datasets of one lateral structure
//   mod_lw::mlw_init        allocates the lists
//   l_weir_c_size_components  extents of the components from a structure's point counts
//   l_weir_c_restart_components, write_/read_l_weir_c_restart   the ten components the restart
//                           file stores, in its order
//
// Module data (defined in lateral_state.cpp): mod_lw (its links to 2D cells, l_w_i_a, are in
// struc_links.h).
#pragma once

#include <hdf5.h>

#include <array>
#include <cstdint>
#include <string>

#include "core/array.h"
#include "core/binary_stream.h"
#include "state/bridge_culvert_weir.h"
#include "state/lateral_structure.h"

namespace wep {

// Per-barrel (culvert group) or per-gate (gate group) state.
struct lw_group_c {
    Dyn1<float> a1, a2, a3;        // one element per barrel or gate
    Fixed1<int32_t, 2> w{};     // two words
};

// Computation state of one lateral structure.
struct l_weir_c {
    static constexpr int num_components = 76;
    // Components 1..76 with 4-byte elements; components 67 and 68 live in grp_clv and grp_gate.
    std::array<Dyn1<float>, num_components + 1> comp_;
    Dyn1<lw_group_c> grp_clv;      // component 67: one per culvert group
    Dyn1<lw_group_c> grp_gate;     // component 68: one per gate group
    Fixed1<int32_t, 4> w_15{};  // words after component 15
    Fixed1<int32_t, 10> w_30{}; // words after component 30
    Fixed1<int32_t, 2> w_64{};  // words after component 64
    Fixed1<int32_t, 2> w_66{};  // words after component 66
    Fixed1<float, 24> w_68{};   // words after component 68 (first := 3.4e38 by mlw_init)
    Fixed1<int32_t, 4> w_71{};  // words after component 71
    Fixed1<int32_t, 4> w_74{};  // words after component 74
    Fixed1<float, 16> w_76{};   // words after component 76: the start elevations (lw_c_word)

    Dyn1<float>& comp(int k) {
        WEP_ARRAY_CHECK("l_weir_c component", k, 1, num_components);
        return comp_[static_cast<std::size_t>(k)];
    }
    const Dyn1<float>& comp(int k) const {
        WEP_ARRAY_CHECK("l_weir_c component", k, 1, num_components);
        return comp_[static_cast<std::size_t>(k)];
    }
};
void deep_copy(l_weir_c& dst, const l_weir_c& src);

// Words of the block after component 76 that the start of a structure's computation state
// (lw_beg_record) sets: the breach edge stations, then the lowest elevations (ft).
namespace lw_c_word {
inline constexpr int brch_sta_l = 1;   // left edge station of the breach opening (3.4e38: none)
inline constexpr int brch_sta_r = 2;   // right edge station of the breach opening
inline constexpr int el_pipe = 3;      // invert of the piping opening
inline constexpr int el_clv_min = 4;   // lowest culvert control elevation
inline constexpr int elmin_lrc = 5;    // lowest outlet rating-curve elevation
inline constexpr int elmin_weir = 6;   // lowest crest elevation
inline constexpr int el_gate_min = 7;  // lowest gate invert
inline constexpr int elmin_all = 8;    // lowest opening of the structure
}  // namespace lw_c_word

// Extents of the components of a structure's computation state: num_hw headwater points,
// num_tw tailwater points, num_seg segment boundaries, num_cells 2D cells, num_clv and
// num_gate groups (their lw_group_c arrays sized per barrel / gate from rec), crest_alloc the
// allocated length of the in-use crest profile. Every allocated component is filled with 3.4e38.
void l_weir_c_size_components(l_weir_c& c, const l_weir_i& rec, int num_cells);

// The ten components the restart file stores for a lateral structure, in its order.
inline constexpr std::array<int, 10> l_weir_c_restart_components = {31, 33, 34, 35, 38, 39, 7, 22, 8, 23};

// Writes the ten stored components, in the restart order, each whole as its 4-byte elements
// (the record framing belongs to the restart writer); the reader fills components already
// sized by the set-up, so the extents come from the model, not from the file.
void write_l_weir_c_restart(BinaryWriter& w, const l_weir_c& c);
void read_l_weir_c_restart(BinaryReader& r, l_weir_c& c);

// Identifiers of an earlier run's result datasets of one lateral structure.
// HDF5 identifiers (64-bit); 0 means not open.
struct l_weir_hdf_c {
    hid_t hw_cells_dset = 0, hw_cells_space = 0;  // "Water Surface HW Cells"
    hid_t tw_cells_dset = 0, tw_cells_space = 0;  // "Water Surface TW Cells"
    hid_t breach_dset = 0, breach_space = 0;      // "Breaching Variables"
};

namespace mod_lw {
extern Array1<l_weir_c> l_weir_c_a;          // computation state per lateral structure
extern Array1<l_weir_hdf_c> l_weir_hdf_c_a;  // earlier-run dataset identifiers
extern wep::l_weir_i l_weir_i;               // module working record of the current node
extern wep::weir_i weir_i;                   // module weir record
extern Array1<std::string> prof_hdf_name_a;  // earlier run's output time stamps (16 characters)
extern Array1<std::string> time_date_a;      // "Time Date Stamp" texts (30 characters)
extern int32_t num_time_date;                // number of output times of the earlier run
extern int32_t ntd_pt;                       // output time found for the start
extern hid_t group_ls_id;                    // HDF5 group of the earlier results' lateral structures
extern int32_t num_lw;                       // number of lateral structures for these lists
extern bool is_lw_finished;                  // steady lateral-structure pass switch
extern int32_t num_lrc;                      // not used
extern int32_t num_lat_averaging;            // not used
extern bool is_q2d_lw_sa_conn_flat;          // not used
extern bool is_q2d_lw_internal_flat;         // not used
// Sets num_lw; allocates the lists on the first call (a later, larger count grows them keeping
// the entries); the first word after component 68 of entries 1..n := 3.4e38.
void mlw_init(int n);
}  // namespace mod_lw

}  // namespace wep
