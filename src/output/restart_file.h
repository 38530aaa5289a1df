// Restart file: the whole unsteady state of a run at one simulation time, as a
// little-endian byte stream without record markers.
//
//   restart_write(name, year, month, day, is_scratch, write_2d)
//                 writes the file (sections A-F below); the bytes go to a temporary file
//                 beside the target that replaces it only when complete, so a failed write
//                 never leaves a half-written file or destroys an earlier one; write_2d
//                 writes section F (the 2D areas are held above this layer); a plan with
//                 2D areas and no such writer stops the run
//   write_ibc_qvx(w)            section B: table fingerprint and structure result tables
//   write_con_update_for_ic(w)  section C: connection states
//   restart_fingerprint()       the eight allocated table sizes of section B, in bytes
//   restart_section_a_size(ncs, nsa)  offset of section B
//   restart_check_value(r, where, item, v, limit)  a value read that the plan's own inputs
//                 would not take (not finite, or beyond +-limit) stops the run naming the
//                 file, the section or block, the item and the value
//
// Layout (offsets in bytes):
//   A  0 C64 version text | 64 C9 format version | 73 B184 size record | 257 R4 theta |
//      261 R4 second weighting | 265 L4 scratch | 269 R4 t | 273 R8 hour | 281 I4 year |
//      285 I4 month | 289 I4 day | 293 R8 step begin | 301 R8 step end | 309 R8 groundwater |
//      317..341 R8 upstream inflow, lateral, diversion, downstream outflow | 349 I4 ncs |
//      353 I4 0 | 357 ncs x (R8 z, R4 q, C8 station, C42 name) | nsa x (R8, R4, R4, R4)
//   B  9 I4 fingerprint; counted result tables, gates, breaches (740 B prefix), navigation
//      dams, groundwater records with their lists
//   C  I4 msc, I4 mocon, msc x B36
//   D  per lateral structure: B148, L4 breach flag [B88 breach block, B68], ten R4 lists
//      (write_/read_l_weir_restart_lists)
//   E  per inline structure: B60, L4 breach flag [B88, B68]
//   F  per 2D area (2D plans only): L4 wet, I4 cells, face points, faces, R8 x cells water
//      surfaces, L4 shallow water, R8 x faces normal velocities, per linked reach 8 x R4,
//      per lateral structure giving the area a stage I4 segments, R8 x segments volume in
//      flight (coupling/q2d_restart.h)
//   then named blocks (below): what the last step computed that the sections do not hold,
//      so that a run continued from the file starts from the uninterrupted run's state and
//      shows its result row: the sections' lateral flows, the lateral structures' 2D cell
//      water surfaces and their gate and culvert groups' values, the finite-volume network's
//      cells and faces (always), the 2D areas' step results (the run's writer), the solvers'
//      step-to-step states (the run's writer; output/restart_step_tables.h)
//
// Module data read: mod_data (size, job_c_sav, is_q2d, l_weir_i_a, i_weir_i_a),
// mod_ccomp (t, z_d_a, q, ch_rmile, hyname), mod_storage, mod_qvx_best (best tables),
// mod_un_data (gates, breaches, navigation dams, qgw_total_d), c_job_cont, cvol_act,
// mod_time, the monthly output date, mod_lw::l_weir_c_a, connection_update (msc, mocon, sc).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/binary_stream.h"

namespace wep {

inline constexpr const char* ch_restart_version = "05Jun2018";
inline constexpr std::size_t restart_version_text_len = 64;
inline constexpr std::size_t restart_size_record_bytes = 184;
inline constexpr std::size_t restart_xs_entry_bytes = 62;
inline constexpr std::size_t restart_sa_entry_bytes = 20;
inline constexpr std::size_t restart_xs_offset = 357;
inline constexpr std::size_t restart_con_state_bytes = 36;
inline constexpr std::size_t restart_gw_fixed_bytes = 88;
inline constexpr std::size_t restart_breach_block_bytes = 88;
inline constexpr std::size_t restart_breach_result_bytes = 68;
inline constexpr std::size_t restart_l_weir_part_bytes = 148;
inline constexpr std::size_t restart_l_weir_station_part_bytes = 104;
inline constexpr std::size_t restart_i_weir_part_bytes = 60;
inline constexpr std::size_t restart_i_weir_part_offset = 668;   // within the 836-byte image
inline constexpr std::size_t restart_breach_result_offset = 600; // within the result images

// Writer of section F.
using restart_2d_writer = std::function<void(BinaryWriter&)>;
// Writer of the blocks that follow the lateral-flow block (the states held above this layer).
using restart_blocks_writer = std::function<void(BinaryWriter&)>;

void restart_write(const std::string& name, int32_t year, int32_t month, int32_t day, bool is_scratch,
                   const restart_2d_writer& write_2d = {}, const restart_blocks_writer& write_blocks = {});

// Builds the whole file image (used by restart_write and by the tests).
std::vector<uint8_t> restart_image(int32_t year, int32_t month, int32_t day, bool is_scratch,
                                   const restart_2d_writer& write_2d = {}, const restart_blocks_writer& write_blocks = {});

// Blocks after the last section. A block is C8 its name, I4 the length of its body in bytes,
// then the body; a reader that stops at the end of the last section never meets them, and a
// reader of the blocks passes over one that does not concern its plan by the length.
inline constexpr std::size_t restart_block_name_bytes = 8;
inline constexpr std::size_t restart_block_head_bytes = restart_block_name_bytes + 4;
// The lateral flow of every cross section in the last step: I4 ncs, R4 x ncs (ft^3/s).
inline constexpr const char* restart_block_lateral_flows = "XSLATQ  ";
// The water surfaces of the 2D cells on each side of every lateral structure as its result
// record holds them (its last evaluation's; the two lists section B does not hold): I4
// records, then per record I4 n, R4 x n headwater cells, I4 m, R4 x m tailwater cells (ft).
inline constexpr const char* restart_block_lateral_cells = "LWCELLS ";
// The gate groups' and culvert groups' values of every lateral structure's result record (its
// last evaluation's: flow, opening, area, submergence and stages of each gate group, flow and
// stages of each culvert group; the part of the record the sections do not hold): I4 records,
// then per record R4 x 6 x 20 gate values (six per group), R4 x 3 x 10 culvert values.
inline constexpr const char* restart_block_lateral_openings = "LWOPENS ";
inline constexpr std::size_t restart_lateral_openings_values = 6 * 20 + 3 * 10;
// The finite-volume network's region: I4 cells, I4 faces, I4 sides, R8 x cells water surfaces,
// R8 x faces face velocities, R8 x (faces + sides) face flows, R8 x cells the water each cell
// is owed from the step before (coupling/q1d_restart.h; a file without the last list owes
// none); in every file (the three counts 0 from a run without the network's state).
inline constexpr const char* restart_block_fv_network = "FV1DSTAT";
// Per 2D area, the results of its last step that its state does not give back
// (coupling/q2d_restart.h).
inline constexpr const char* restart_block_2d_step = "Q2DSTEP ";
// What the solvers' steps leave for the next beyond the stages and flows (held choices and
// their steps, counts of steps, the water the rows owe), as tables of named fields
// (output/restart_step_tables.h); a file without it continues from the records' starting
// values.
inline constexpr const char* restart_block_step_tables = "STEPSTAT";

// Writes the block `name` with the body `body` writes.
void restart_write_block(BinaryWriter& w, std::string_view name, const std::function<void(BinaryWriter&)>& body);

void write_ibc_qvx(BinaryWriter& w);
void write_con_update_for_ic(BinaryWriter& w);

// Largest magnitude of an elevation (a water surface) read from a restart file, as the
// geometry readers take a ground elevation (ft or m).
inline constexpr double restart_elevation_limit = 1.0e6;
// A value read from the file at `where` ("section A", "block FV1DSTAT", ...) as the item
// `item`: a finite number, and with limit > 0 one of magnitude at most limit; any other stops
// the run with lines naming the file, where, the item and the value.
void restart_check_value(const BinaryReader& r, const std::string& where, const std::string& item, double v,
                         double limit = 0.0);
// Whether v passes that check (the long lists test it first and name the item only when not).
inline bool restart_value_fits(double v, double limit = 0.0) {
    return std::isfinite(v) && (limit <= 0.0 || std::fabs(v) <= limit);
}

// Largest speed of water read from a restart file (a face or section velocity, ft/s or m/s):
// far beyond what any river or flood reaches; a larger one is a damaged value.
inline constexpr double restart_velocity_limit = 1000.0;
// Largest water a cell can be owed from the step before (ft^3 or m^3): a step leaves each
// cell no more than the tolerance's depth over its surface, far under this; a larger one is
// a damaged value.
inline constexpr double restart_owed_volume_limit = 1.0e12;
// The range of a water surface read for a cross section or a cell whose lowest point is
// `bottom`: from restart_below_bottom below it (a dry place's surface rests on its bottom) to
// restart_depth_limit above it (deeper than any river or reservoir).
inline constexpr double restart_below_bottom = 1.0;
inline constexpr double restart_depth_limit = 5000.0;
// A place without a lowest point (not finite, or beyond the elevation limit) keeps the
// elevation limit alone.
inline bool restart_has_bottom(double bottom) { return std::isfinite(bottom) && std::fabs(bottom) <= restart_elevation_limit; }
inline bool restart_stage_fits(double v, double bottom) {
    if (!restart_has_bottom(bottom)) return restart_value_fits(v, restart_elevation_limit);
    return std::isfinite(v) && v >= bottom - restart_below_bottom && v <= bottom + restart_depth_limit;
}
// A water surface read as `item` at `where` outside that range (or not finite) stops the run
// naming the file, where, the item, the value and the range.
void restart_check_stage(const BinaryReader& r, const std::string& where, const std::string& item, double v,
                         double bottom);
// The weighting factor theta of the implicit scheme as a plan gives it: 0.5 to 1.
inline constexpr double restart_theta_min = 0.5, restart_theta_max = 1.0;
void restart_check_theta(const BinaryReader& r, const std::string& item, double v);

std::array<int32_t, 8> restart_fingerprint();
inline std::size_t restart_section_a_size(std::size_t ncs, std::size_t nsa) {
    return restart_xs_offset + restart_xs_entry_bytes * ncs + restart_sa_entry_bytes * nsa;
}

// The eight station lists of a lateral-structure result record in the file's order, and
// their lengths from the record's station counts (a length of 0 or less writes nothing).
template <class Rec>
auto restart_l_weir_lists(Rec& r) {
    return std::array{&r.flow_xs_a, &r.dyn2_a, &r.dyn3_a, &r.dyn4_a, &r.dyn5_a, &r.dyn6_a, &r.dyn7_a, &r.dyn8_a};
}
inline std::array<long, 8> restart_l_weir_list_lens(long num, long num_hw, long num_tw) {
    return {num - 1, num_hw - 1, num_tw - 1, num_hw, num_tw, num - 1, num, num};
}

// The ten lists of section D for lateral structure k, each whole (its length the model's).
// A structure the unsteady network evaluates stores its working record's last evaluation:
// water surfaces at the weir stations on the headwater and the tailwater side; the segment
// flows in total, into the headwater side, into the tailwater side and over the weir; the
// water surfaces at the headwater and tailwater sections; those of the 2D cells of each side.
// Any other structure stores the ten restart components of its computation record.
void write_l_weir_restart_lists(BinaryWriter& w, int32_t k);
void read_l_weir_restart_lists(BinaryReader& r, int32_t k);

// The 88-byte fixed part of a groundwater-interflow result record (22 words; word 8 is the
// list length).
void encode_gw_qvx_fixed(uint8_t* p, const struct gw_qvx& r);
void decode_gw_qvx_fixed(const uint8_t* p, struct gw_qvx& r);

}  // namespace wep
