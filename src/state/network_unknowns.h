// Unknowns of the 1D network and the skyline (profile) store of its matrix.
//
// Module mod_ccomp:
//   per computation point n (1..ncs): stage z and flow q with their step changes,
//     best-iteration and previous-step copies, velocities, Courant numbers, row map irowz
//   per point sized by the node count: labels, running extremes with time and companion
//   per storage area: row map irowzsa, stage changes, extremes
//   skyline store: asky, idia, ileft, ihigh, iright, icsprw, icidx, icsp, b, dd; the
//     record of written positions sky_seen, sky_fresh (compressed-row path)
// Routines:
//   md_ccomp_init_ncs(nnode, ncs, nsa)   per-point, per-node and storage-area extreme arrays
//   md_ccomp_init_nrow(n)                ileft, ihigh, iright, idia, icsprw
//   md_ccomp_init_ncidx(), md_ccomp_init_ncsp()
//   md_ccomp_init_nsa(n)                 irowzsa and the storage-area change arrays (all 0)
//   md_ccomp_init_b(n), md_ccomp_init_nsky(n)
//   md_dq_error_fix_init(n)              volume-check array (custom flag "VOLUME_CHECK")
//   sky_profile_problem()                consistency of a profile as read
//   sky_position(i, j)                   position of element (i, j) in asky, 0 outside the profile
//   skyget / skyput / skyadd             read, set, add an element (put and add note the
//                                        position while the record is kept)
//   sky_clear()                          clear asky and b before assembling an iteration
//   sky_reach_*                          where the store may hold non-zero elements since it
//                                        was last cleared (the assembly clears only there)
//   sky_solve()                          reference elimination of the stored system into dd
//   update_extremes()                    running maxima/minima of the points at time t
//   update_extremes_sa(zsa)              running maxima/minima of the storage areas
//
// Units: stages ft (or m), flows cfs (or m3/s), times hours, velocities ft/s.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/array.h"

namespace wep::mod_ccomp {

// ---- per point, size ncs
extern Array1<float> z;                 // stage at the start of the step
extern Array1<float> q;                 // flow at the start of the step
extern Array1<float> dz;                // stage change over the step (0 at allocation)
extern Array1<float> dq;                // flow change over the step (0)
extern Array1<float> dzpts;             // stage change of the last accepted step
extern Array1<float> dqpts;             // flow change of the last accepted step
extern Array1<double> z_d_a;            // stage accumulated in double precision
extern Array1<float> z_prev_a;          // stage of the previous step
extern Array1<float> q_prev_a;          // flow of the previous step (0)
extern Array1<float> dz_best;           // stage change of the minimum-error iteration (0)
extern Array1<float> dq_best;           // flow change of the minimum-error iteration (0)
extern Array1<float> dz_error_a;        // |stage correction| of the latest iteration
extern Array1<float> dq_error_a;        // |flow correction| of the latest iteration
extern Array1<float> dz_error_best_a;   // the same, minimum-error iteration
extern Array1<float> dq_error_best_a;
extern Array1<float> dz_prev;           // dz_best of the previous step
extern Array1<float> dq_prev;           // dq_best of the previous step
extern Array1<float> dz_error_prev_a;
extern Array1<float> dq_error_prev_a;
extern Array1<float> vel_total_a;       // mean velocity Q/A, latest iteration
extern Array1<float> vel_ch_a;          // channel velocity Qc/Ac (3.4e38 when Ac = 0)
extern Array1<float> vel_total_best_a;
extern Array1<float> vel_ch_best_a;
extern Array1<float> xstw;              // total top width
extern Array1<float> length_weighted_a;       // area-weighted segment length (0)
extern Array1<float> length_weighted_best_a;  // (0)
extern Array1<float> courant_a;         // Courant number, total velocity
extern Array1<float> courant_channel_a; // Courant number, channel velocity
extern Array1<int32_t> irowz;           // matrix row/column of the stage change; flow change irowz-1
extern Array1<float> omi_q_add_a;       // flow added by an external coupling host (0)

// ---- per point, sized by the node count
extern Array1<std::string> hyname;      // point label (42)
extern Array1<std::string> ch_rmile;    // river station text (8)
extern Array1<float> zmax;              // highest stage (-3.4e38)
extern Array1<float> time_at_zmax;
extern Array1<float> flow_at_zmax;      // (-3.4e38)
extern Array1<float> twmax;
extern Array1<float> zmin_a;            // lowest stage (3.4e38)
extern Array1<float> time_at_zmin;
extern Array1<float> flow_at_zmin;
extern Array1<float> qmax;              // highest flow (-3.4e38)
extern Array1<float> time_at_qmax;
extern Array1<float> stage_at_qmax;     // (-3.4e38)
extern Array1<float> qmin_a;            // lowest flow (3.4e38)
extern Array1<float> time_at_qmin;
extern Array1<float> stage_at_qmin;
extern Array1<float> vmax;              // highest channel velocity (-3.4e38)
extern Array1<float> time_at_vmax;
extern Array1<float> flow_at_vmax;
extern Array1<float> stage_at_vmax;
extern Array1<float> vmin_a;            // lowest channel velocity (3.4e38)
extern Array1<float> time_at_vmin;
extern Array1<float> flow_at_vmin;
extern Array1<float> stage_at_vmin;
extern Array1<float> vch;               // channel velocity, latest iteration
extern Array1<float> vob;               // overbank velocity
extern Array1<float> vavg;              // mean velocity
extern Array1<float> dxequiv;           // area-weighted segment length
extern Array1<float> zminnode;          // invert at the point

// ---- per storage area
extern Array1<int32_t> irowzsa;         // matrix row of the storage area's stage (0 = none)
extern Array1<float> dzsa_error_a;
extern Array1<float> dzsa_error_best_a;
extern Array1<float> dzsa_best;
extern Array1<float> zsamax;            // (-3.4e38)
extern Array1<float> time_at_zsamax;
extern Array1<float> zsamin;            // (3.4e38)
extern Array1<float> time_at_zsamin;

// ---- volume check
extern Array1<float> dq_error_fix_a;    // unbalanced segment volume per point (ft3)
extern bool is_dq_error_fix;            // volume check on
// water (ft3) that the continuity row of the segment starting at each point let through
// at the end of the last step beyond what it stored, where the row stores the tables'
// change of the areas (storage_owed_at_step_end); taken in by the next step's row
extern Array1<float> storage_owed_a;
// The books of each storage area's row (store_owed_at_step_end): the right side of its row as
// the step's last assembly left it (cfs), the stage and the area (ft2) its storage term took
// there, the solve's correction of its stage and the share of it the step applied; owed: the
// water (ft3) its row let through at the accepted stage beyond what the area's table stores
// there, taken in by the next step's row.
struct store_row_books {
    bool is_kept = false;  // an assembly of the step left them
    float b = 0.0f, z = 0.0f, area = 0.0f, dd = 0.0f, share = 1.0f;
    float dq_out = 0.0f;  // the change the books of structures out of the model added to their outflow (cfs)
    float owed = 0.0f;
    // joined to reaches by structures alone (is_weir_joined_area): the books take the whole
    // correction of its stage
    bool is_own_stage = false;
    bool is_uncoupled = false;  // the last assembly gave a structure of it into a reach rows its own row does not hold
    bool is_unbooked = false;   // it gave rows whose books its own do not follow (the segments' stages in its row)
    // its row's other terms keep no books (is_store_books_area fails): only the water the row's
    // area stores over the last change beyond what the elevation-volume table holds is owed
    bool is_table_only = false;
};
extern Array1<store_row_books> store_books_a;
// the inflows (cfs) other than its end flows, its storage and its owed water that the last
// assembly put into the continuity row of the segment starting at each point (lateral
// inflows, groundwater; not a number: rows of structures, pumps or storage areas add to
// it, or it is not a segment's continuity); during an assembly the part of the row from
// its end flows and storage (per unit of length). Kept in the reaches that are switched.
extern Array1<float> continuity_inflow_a;
extern Array1<float> continuity_b_a;  // b of that row as the segment rows left it (per unit of length)
// The flow a lateral structure takes out of the segment starting at each point, linearised in
// the rows of the last assembly: the structure's rows pass its flow at that assembly's
// iterate plus these terms times the corrections the solve made, as the tailwater storage
// area's row does; the books take the same (storage_owed_at_step_end). c_hw: the flow's change
// with the sum of the segment's two stage changes; cz_hw: c_hw times that sum at the
// assembly; store, c_tw, cz_tw: the tailwater storage area, the change with its stage change
// and that times its stage change at the assembly. is_live: set by that assembly.
struct continuity_link {
    bool is_live = false;
    float c_hw = 0.0f, cz_hw = 0.0f;
    int32_t store = 0;
    float c_tw = 0.0f, cz_tw = 0.0f;
    // from a storage area whose row holds its own stage alone (storage_to_reach_uncoupled): the
    // books take the flow's change at the last solve's whole corrections of the segment's
    // stages and of the area's stage (c_tw, cz_tw: the change with the area's correction and
    // what the segment's right side took for it), as the water that area owes the reach does
    // (owed_flows)
    bool is_whole = false;
};
extern Array1<continuity_link> continuity_link_a;
// the bank and storage elevations of each point's section and the first rows of its table
// above them (ft): the stages of a step about them tell whether the continuity rows'
// linearised storage holds (storage_split_prepare)
struct storage_zone {
    float elv = 1e38f, elv_row_above = 1e38f;
    float z_stor = 1e38f, z_stor_row_above = 1e38f;
    // the point's stage has crossed one of those: its storage over the step is the tables'
    // change of its areas wherever its stage leaves a straight piece of the area lines,
    // from then on
    bool is_switched = false;
    // the point's channel widens with its stage (its reach's storage_reach_rows_a): from the
    // step after one at the iteration limit whose estimates swung across a row of its reach's
    // tables, its storage over the step is the tables' change of its areas wherever its
    // estimate leaves its stage's straight piece of the area lines, and it switches
    // (is_switched) only where its stage crosses one of the elevations
    bool is_row_storage = false;
    // the side of the stage's table piece (-1 below, 0 on, 1 above) the last watched
    // estimate of the step lay on, at iteration row_iter (-1: none yet), and the changes of
    // side since (row_side_watch)
    int8_t row_side = 0;
    int16_t row_sides = 0;
    int32_t row_iter = -1;
    // the segment from the point to the next: a structure lies in it (it holds none of the
    // reach's water), or it loses water to the ground
    bool is_structure_after = false;
    bool is_groundwater = false;
};
extern Array1<storage_zone> storage_zone_a;
// the stage estimates [lo, hi) (ft) at the end of a step that keep a point's linearised
// storage, for a stage at the start of the step in [lo, hi) (not a number: not yet looked up)
struct storage_range {
    float lo = std::numeric_limits<float>::quiet_NaN(), hi = std::numeric_limits<float>::quiet_NaN();
};
extern Array1<storage_range> storage_range_a;
// the highest stage (ft) at which a point not switched keeps its linearised storage while its
// stage at the start of the step lies at or under it too: the top of its piece below its
// bank and storage elevations and the table's first rows above them (-inf: none kept)
extern Array1<float> storage_top_a;
// the tables' areas (ft2) of each point at the stage z (ft) of its last lookup at a step's
// end (storage_owed_at_step_end; z not a number: none yet)
struct storage_areas {
    float z = std::numeric_limits<float>::quiet_NaN();
    float ac = 0.0f;  // channel area
    float ob = 0.0f;  // overbank and storage areas
};
extern Array1<storage_areas> storage_areas_a;
// the books of each point, kept from the start of the simulation window for its reach's
// first step end after a stage of it crossed an elevation: the lateral inflows into the
// segment below it (ft3) and its areas at that start (ft2); storage_passed_a: the water past
// it since (its flows as the rows weigh them, ft3); is_storage_books_started: those books are
// kept since then
struct storage_books {
    double lateral = 0.0;
    float ac = 0.0f, ob = 0.0f;
};
extern Array1<storage_books> storage_books_a;
extern Array1<double> storage_passed_a;
extern bool is_storage_books_started;
// 1 where a stage of a point of the reach has crossed an elevation (storage_zone::is_switched)
// or a point of it has been ahead of a wetting front (storage_upstream_a), 2 from the end of
// the step it was so marked in on (its rows owe what they let through from step to step);
// else 0
extern Array1<int32_t> storage_reach_switched_a;
// 1 where the points of the reach take the tables' storage across the rows of their tables
// (storage_zone::is_row_storage, from a step at the limit on); else 0
extern Array1<int32_t> storage_reach_rows_a;
// 1 where the storage of a point over the step is booked whole in the continuity row of the
// segment above it (a wetting front: its stage fell while the one above rose, though more
// water reached it than left it), for the rest of the step; else 0
extern Array1<int32_t> storage_upstream_a;
// 1 where a point of the reach is so marked in this step
extern Array1<int32_t> storage_front_reach_a;
// The share of the storage of a point's half-cell in the segment below it that the last
// assembly booked in the continuity row of the segment above it, where the friction of that
// segment leans upstream (0: the centred rows; a point ahead of a wetting front is booked
// whole by storage_upstream_a instead)
extern Array1<float> storage_lean_a;

// ---- scalars
extern float t;                         // simulation time at the end of the step (h)
extern float dz_max, dq_max, dzsa_max;
extern int32_t nz_max, nq_max, nzsa_max;
extern float dz_max_last, dq_max_last, dzsa_max_last;
extern int32_t nz_max_last, nq_max_last, nzsa_max_last;
extern float maxratio;                  // error ratio of the minimum-error iteration
extern int32_t iterlast;                // minimum-error iteration
extern int32_t iter_last_time_step;     // iteration in progress
extern float dz_max_prev, dq_max_prev, dzsa_max_prev;  // never set (0)
extern bool is_omi_q_add;
extern int32_t ncsp, ncidx;             // lengths of icsp and icidx
extern uint32_t profile_generation;    // counts the allocations of the profile arrays (a new profile)

// ---- skyline store
extern Array1<float> asky;              // stored coefficients, idia(nrow)+ileft(nrow)
extern Array1<int32_t> idia;            // position of the diagonal of row/column j
extern Array1<int32_t> ileft;           // stored elements left of the diagonal in row j
extern Array1<int32_t> ihigh;           // stored elements above the diagonal in column j
extern Array1<int32_t> iright;          // contiguous band right of the diagonal in row j
extern Array1<int32_t> icsprw;          // row j -> its entry k in icidx
extern Array1<int32_t> icidx;           // start of each extra-column list in icsp
extern Array1<int32_t> icsp;            // extra column numbers
extern Array1<float> b;                 // right-hand side
extern Array1<float> dd;                // solution
// Record of the positions the network equations write, kept by the compressed-row
// path (skytoyale) so that it holds the written elements only: while sky_seen is
// allocated, skyput and skyadd list each position of asky they write for the first
// time in sky_fresh and mark it in sky_seen.
extern Array1<unsigned char> sky_seen;  // (nsky) 1: position already listed
extern std::vector<int32_t> sky_fresh;  // positions written for the first time, in writing order
// Where the store may hold elements other than +0 since it was last cleared, so that the
// assembly clears those places only (skyline.h, sky_clear_assembled). The four-point rows
// write straight into each block's band of sky_band_reach places either side of the
// diagonal. skyput and skyadd note how much farther out they write, block by block:
// sky_reach_left(k) the depth in row k's left part, sky_reach_high(k) the height in column
// k (0: not beyond the band), with each block so noted listed once in sky_reach_blocks. The
// elimination fills in only between a row's (a column's) farthest element and the diagonal,
// so it stays inside those places. sky_reach_known is false while the store may hold
// elements elsewhere (before its first clearing, or a new store or profile).
constexpr int32_t sky_band_reach = 2;
extern std::vector<int32_t> sky_reach_left;    // (nrow + 1) by block; 0 within the band
extern std::vector<int32_t> sky_reach_high;    // (nrow + 1) by block; 0 within the band
extern std::vector<int32_t> sky_reach_blocks;  // blocks with a reach noted
extern bool sky_reach_known;
// The positions of the present store farther than sky_band_reach from the diagonal that
// skyput or skyadd have ever written (left or right of it), whatever the value: with the
// band they are the only places the equations put elements in (the four-point rows write
// within the band), so the elimination's fill-in is found from them (skyline.h). A change
// of the record counts up sky_far_written_version; a new store or profile clears it.
extern std::vector<unsigned char> sky_far_written;  // (position) 1: written
extern uint64_t sky_far_written_version;

void md_ccomp_init_ncs(int32_t nnode, int32_t ncs, int32_t nsa);
void md_ccomp_init_nrow(int32_t n);
void md_ccomp_init_ncidx();
void md_ccomp_init_ncsp();
void md_ccomp_init_nsa(int32_t n);
void md_ccomp_init_b(int32_t n);
void md_ccomp_init_nsky(int32_t n);
void md_dq_error_fix_init(int32_t n);

// Consistency of the matrix profile as read (nrow = mod_cbnd::nrow): the store layout
// (idia, ileft, ihigh, store length), the band and extra-column lists, the elements
// that elimination fills in, and the row maps irowz and irowzsa (0..nrow). Returns an
// empty text when consistent, else a short description of the first fault; the
// table-file reader stops the run with it. With a consistent profile skyput and
// skyadd never leave the store.
std::string sky_profile_problem();

// Position of element (i, j) in asky (1-based), 0 when it lies outside the profile.
int32_t sky_position(int32_t i, int32_t j);
// Element (i, j); 0 outside the profile.
float skyget(int32_t i, int32_t j);
// Set / add element (i, j); the element must lie inside the profile.
void skyput(float value, int32_t i, int32_t j);
void skyadd(float value, int32_t i, int32_t j);
// Clear the first idia(nrow)+ileft(nrow) coefficients and the first nrow right-hand sides.
void sky_clear();
// Solve the stored system by elimination without pivoting (rows 1..nrow) into dd.
// A zero pivot met while eliminating a non-zero element, or in back substitution,
// is a failed solution: dd is filled with NaN and false is returned. The matrix and
// b are reduced in place.
bool sky_solve();

// Running extremes of the points 1..npts at time t (only when t >= 0): strictly
// larger/smaller, never NaN, stages below 1e20, flows and velocities below 1e30.
void update_extremes(int32_t npts);

// &a(1), the start of a(1:n) for the scans over every node that run each iteration or
// step: through a plain pointer the compiler keeps the array's address in a register,
// where a store to any element could otherwise be taken to change the array's own
// fields. A checked build checks both ends of the range once.
template <class T>
T* first_of(Array1<T>& a, int32_t n) {
    (void)a(n);
    return &a(1);
}
// Running extremes of the storage areas from their stages zsa(1..n) (t >= 0).
void update_extremes_sa(const Array1<float>& zsa);

}  // namespace wep::mod_ccomp
