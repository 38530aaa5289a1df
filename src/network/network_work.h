// The working state of the network solver's time step: what the phases of a step (equation
// building, solution, changes) hand each other from one call to the next, held in one record
// that the run driver's step state owns and passes down by reference. A phase takes the part
// it uses; one that only reads it takes it by const&. (The model state, the state/ modules,
// and the records set up once for the whole run are not here.)
//
//   matrix        the equation building of a pass (network/network_matrix.h):
//     bnd         the reach-end rows (network/boundary_rows.h): the section record read for a
//                 reach end's own rating curve, the records of the standard step across a
//                 junction, and the stage difference across a split junction cached per pass
//     xsec_rating_xs   the section record read for the rows of an interior cross section's
//                 own rating curve (network/rating_families.h)
//   sky           the elimination of the skyline matrix: which rows held no element when it
//                 started, taken late and once, and the non-zero elements of the reduced rows
//                 right of the diagonal (network/skyline.h)
//   storage       the volume of each storage area balanced outside the matrix at the start of
//                 the step: set by the step-end update, read by the next step's rows
//                 (network/storage_area.h, network/update_unknowns.h)
//   reach_ends    stage and flow at each end of every reach at the last step end and the one
//                 before (network/update_unknowns.h)
//   lateral       the linear terms of each lateral structure's rows in the last assembly and
//                 what the rows of the step's best iteration carried: set by the assembly and
//                 the best-iteration copy, taken by the 2D areas that the structures feed
//                 (network/lateral_structure_rows.h, coupling/q2d_lateral_accept.h)
//   min_err       whether the last solve will fall back to its minimum-error iteration: set at
//                 the end of a solve's iterations, read by the 2D areas solved before the step
//                 results, cleared by the fallback (network/min_error.h)
//   conv          the rows' residuals of the last iteration and of the step's minimum-error
//                 iteration (network/row_residuals.h), and the section where the present run of
//                 unconverged steps began: set by the iterations and the step results, read by
//                 the step-end update when a too large change stops the run
//
// The records reused between calls are kept as the calls leave them (a junction step starts
// from the records of the one before); a run starts from fresh ones with its step state.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/array.h"
#include "core/thread_waits.h"
#include "hydraulics/hyd_records.h"
#include "hydraulics/steady_records.h"
#include "network/row_residuals.h"
#include "state/xs_record.h"

namespace wep {

// What the reach-end rows keep from one call to the next.
struct boundary_work {
    xs_i rating_xs;           // section record of the reach end whose own rating curve is read
    step_recs junction_step;  // records of the standard step across a junction (its sections)
    hyd_pr junction_known;    // properties of the known section of that step
    hyd_pr junction_calc;     // properties of the section it computes
    // The stage difference across a split junction, per junction, kept for one pass (the
    // step-end time and iteration it was computed for); sized at the first junction asked.
    Array1<double> split_time_a;   // step-end time of the cached difference (h); undefined: none
    Array1<int32_t> split_iter_a;  // iteration of the cached difference (-9999: none)
    Array1<float> split_dz_a;      // cached stage difference Zus - Zds (ft)
};

// What the equation building of a pass keeps from one call to the next.
struct matrix_work {
    boundary_work bnd;    // the reach-end rows
    xs_i xsec_rating_xs;  // section record of a cross section whose own rating curve is read
    std::vector<unsigned char> reach_done;  // (0..nrch) 1: the reach's segment rows were written in parallel
    int32_t team_sections = threads::min_team_sections;  // fewest sections of a network whose rows a team writes
};

// Row emptiness of one elimination. Only a zero pivot or a zero diagonal asks; a late look
// gives the starting answer (the elimination changes only rows with a non-zero multiplier,
// and those stay in place). The first rows asked are looked at one by one and their answers
// kept for the elimination; past a few, the whole profile is scanned once.
struct skyline_work {
    std::vector<unsigned char> row_empty;  // (0..nrow) 1: row r held no non-zero element
    bool empties_known = false;            // row_empty is taken for the present elimination
    bool eliminated = false;  // a forward elimination has run: back substitution may ask about empty rows
    std::vector<uint32_t> row_asked;       // (0..nrow) elimination whose answer row_answer keeps
    std::vector<unsigned char> row_answer; // (0..nrow) 1: row r held no non-zero element
    uint32_t elimination = 0;              // number of the present elimination
    int32_t rows_asked = 0;                // rows looked at one by one in the present elimination
    // The non-zero elements right of the diagonal of every row reduced by the last forward
    // elimination, gathered once when the row is reduced (a reduced row no longer changes),
    // in the order the row's band and far columns give: the rows below it reduced by it and
    // the back substitution read these instead of the row's whole profile.
    struct element {
        int32_t col = 0;    // column
        float value = 0.0f;  // value after the reduction
    };
    std::vector<int32_t> upper_start;  // (first..last) first entry of row r in upper
    std::vector<int32_t> upper_end;    // (first..last) one past the last entry of row r in upper
    std::vector<element> upper;        // the elements, row after row
    int32_t upper_first = 1;           // rows upper_first..upper_last were gathered
    int32_t upper_last = 0;            // (upper_last < upper_first: none)
    // The forward elimination by a team (more than one thread, at least team_rows rows): the
    // rows cut into blocks of consecutive rows, a block starting where a row reaches no row
    // above it or reaches far up (a reach's first row: its own boundary, or a junction's
    // couplings); each block waits for the blocks its rows' left parts reach into, and its rows
    // are reduced in order by one thread, with the operations of the serial order. Each row's
    // elements have a fixed place in upper (its band and far columns counted), so that rows
    // are gathered in any order. Made once per profile.
    struct team_plan {
        uint32_t profile = 0;             // profile generation of the plan (0: none made)
        int32_t first = 1, last = 0;      // the rows planned
        long store = 0, far = 0;          // lengths of the profile's store and far-column list planned
        bool is_team = false;             // the blocks' longest chain leaves a team work to share
        std::vector<int32_t> slot;        // (first..last) place of row r's first element in upper
        std::size_t slots = 0;            // places of all rows
        std::vector<int32_t> block_row;   // first row of each block, then last + 1
        std::vector<int32_t> block_wait;  // first block of the blocks that a block waits for
        std::vector<uint32_t> block_done; // elimination that finished each block
        std::vector<int32_t> order;       // the blocks in the order the team takes them: by the
                                          // length of the chain of blocks they wait for, then by row
        // the back substitution: blocks taken from the last, each after the blocks holding the
        // columns its rows reach
        std::vector<int32_t> reach_start;   // first entry of each block's list in reach_blocks, then the end
        std::vector<int32_t> reach_blocks;  // the later blocks holding columns each block's rows reach
        std::vector<uint32_t> block_solved; // back substitution that finished each block
        std::vector<int32_t> back_order;    // the blocks in the order the team substitutes them
        uint32_t solution = 0;              // number of the present back substitution
    };
    team_plan team;
    // Where the far elements of a row stand in the store: element (i, icsp(q)) of a row i whose
    // far columns hold q is asky(far_offset[q - 1] + i) (every far column lies right of its
    // row's diagonal, so the offset is the column's alone). Made once per profile.
    struct far_plan {
        uint32_t profile = 0;          // profile generation of the plan (0: none made)
        long store = 0, far = 0;       // lengths of the profile's store and far-column list planned
        bool is_usable = false;        // every far column lies right of its row's diagonal
        std::vector<int32_t> offset;   // (1..ncsp) idia(icsp(q)) - icsp(q)
        // The right part of every row for the serial elimination: the last column of its band
        // (i + iright(i)) and the positions in icsp of its far columns; and the places in upper
        // of rows rows_first..rows_last, each row's band cut at rows_last.
        struct row_right {
            int32_t band_end = 0;               // i + iright(i)
            int32_t far_first = 1, far_last = 0;  // positions in icsp of its far columns
        };
        std::vector<row_right> rows;   // (1..nrow) by row
        int32_t rows_first = 1, rows_last = 0;  // rows whose places are counted
        std::size_t rows_places = 0;   // places in upper of those rows
        // The fill-in map: of every row's far columns, those that can hold an element once the
        // row is reduced, found from the positions the equations have written beyond the band
        // (mod_ccomp::sky_far_written) and the elimination's fill-in from them; the others hold
        // +0, and the gather passes them over unread. Made again when that record grows.
        struct far_element {
            int32_t col = 0;     // column
            int32_t offset = 0;  // element (i, col) is asky(offset + i)
        };
        bool is_mapped = false;           // the map is made and fits the profile
        uint64_t map_written = 0;         // sky_far_written_version it was made from
        std::vector<int32_t> map_start;   // (1..nrow + 1) first entry of row i in map
        std::vector<far_element> map;     // the far columns kept, row after row, in list order
    };
    far_plan far;
    long team_starts = 0;  // starts of the team in the eliminations so far (a solve starts it once)
    int32_t team_rows = 2 * threads::min_team_sections;  // fewest rows of a matrix that a team reduces
};

// The start-of-step volumes of the storage areas, sized for the network's storage areas at
// their first use (store_volume_start, network/storage_area.h).
struct storage_work {
    Array1<float> volume_start_a;  // (nsa) volume at the start of the step (acre-ft); 3.4e38 until first set
};

// Stage and flow at each end of a reach with their previous values and hold switch.
struct reach_end_un {
    float stage = 0.0f, flow = 0.0f;            // at the last step end (ft, cfs)
    float stage_prev = 0.0f, flow_prev = 0.0f;  // the step before
    bool is_hold = false;  // upstream end: its flow is held; downstream end: its stage is held
};
struct reach_end_work {
    Array1<reach_end_un> us_a;  // (nrch) upstream end of each reach; sized at the first step end
    Array1<reach_end_un> ds_a;  // (nrch) downstream end of each reach
};

// The linear term of one headwater section interval's flow in the last assembly of a lateral
// structure's rows: the flow the rows carried is the evaluated flow plus coef x (the solved
// stage corrections of the interval's two sections, columns r and r + 2 of its row r). A
// storage area's row has one stage column: its own.
struct interval_lin {
    int32_t r = 0;        // row (and stage column) of the interval's first section, or of the storage area
    int32_t i = 0;        // cross section whose lateral flow the interval's row carries (0: a storage area)
    float coef = 0.0f;    // theta x 0.5 x dQ/dZ headwater, scaled; a storage area: theta x its dQ/dZ,
                          // the flow counted from the headwater to the tailwater (cfs/ft)
    bool is_store = false;  // the row of a storage area
};

// What one tailwater section interval of a structure from a storage area into a reach takes
// into its reach segment (the tailwater sums count the flow leaving the tailwater side).
struct lw_reach_inflow {
    int32_t i = 0;           // cross section at the start of the reach segment the flow enters
    float ql = 0.0f;         // flow leaving the segment: the negative of what enters it (cfs)
    float dq_own = 0.0f;     // its change with the segment's stage (cfs/ft), scaled
    float dq_store = 0.0f;   // its change with the storage area's stage (cfs/ft), scaled
};

// One tailwater section interval of a structure from a storage area into a reach whose ends
// the matrix profile does not couple (the host's profile gives such a structure the storage
// area's diagonal alone). The storage area's row takes the flow linearised in its own stage;
// the segment's row takes it linearised in the segment's stages, and the storage area's part
// through the right-hand side, with the storage area's correction that its own row gives
// (the exact one when that row holds nothing else).
struct uncoupled_interval {
    int32_t i = 0;         // cross section at the start of the interval's reach segment
    int32_t r = 0;         // the segment's row (its stage columns r and r + 2)
    int32_t rs = 0;        // the storage area's row (its stage column)
    float c_store = 0.0f;  // the flow's change per ft of the storage area's correction, theta in (cfs/ft)
    float c_own = 0.0f;    // its change per ft of each of the segment's two stage corrections, theta in (cfs/ft)
    float est = 0.0f;      // what the segment's right-hand side took for the storage area's part (cfs)
};

// What such a structure owes its tailwater reach: what the storage area's row gave a segment
// in the step's accepted iteration beyond what the segment's row took (the storage area's part
// where its correction differed from the one its row alone gave, the segment's own part) enters
// the segment in the next step as a known lateral inflow, so that the reach gets all the storage
// area lost.
struct reach_owed {
    std::vector<uncoupled_interval> lin;  // the intervals of the last assembly
    // When the storage area's row and column hold nothing off the diagonal but this structure's
    // terms, the storage area's stage is eliminated into the segments' rows: they take its
    // dependence on the segments' stages too (where the profile holds the elements), and after
    // the solve the storage area's correction is the one its whole row gives.
    bool is_alone = false;           // the last assembly eliminated the storage area's stage
    // the last assembly eliminated it where the profile holds the elements alone (the storage
    // area drawn on by structures whose segments' rows do not hold one another's stages): the
    // segments owe what the stages outside their rows gave the area's correction
    bool is_partial = false;
    float d_store = 0.0f;            // the storage area's diagonal in that assembly
    std::vector<std::pair<int32_t, float>> v;  // the storage area's outflow per ft of each
                                     // segment stage column's correction, theta in (column, cfs/ft)
    std::vector<float> best;         // per interval: the flow owed after the step's best iteration (cfs)
    std::vector<int32_t> best_ics;   // per interval: the cross section of its segment
    bool is_best_set = false;        // best was kept in the current step
    std::vector<int32_t> ics;        // the cross section of each owed volume's segment
    std::vector<double> vol;         // the volumes owed, entering over the step now computed (ft3)
    // the storage area, where it is joined to the reaches by structures alone
    // (is_weir_joined_area): the segments' books keep the volumes owed and the area's part as
    // other inflows (0: none)
    int32_t booked_store = 0;
};

// The rows of the lateral structures, per structure (structure k: element k - 1); sized at
// the first assembly of a structure's rows, reused every assembly. What the best iteration's
// rows carried holds the structure's evaluation, so its record (best_rows) is defined with the
// routines that fill it (network/lateral_structure_rows.cpp), and so are the constructors,
// copies and destructor of this record: this header does not carry the structures' records.
struct best_rows;
// The cap on a storage area's structure drawing backwards out of its tailwater reach in a step.
struct back_draw_cap {
    float bound = -1.0f;  // the most it may draw (cfs; negative: no bound)
};

struct lateral_rows_work {
    lateral_rows_work();
    lateral_rows_work(const lateral_rows_work&);
    lateral_rows_work(lateral_rows_work&&) noexcept;
    lateral_rows_work& operator=(const lateral_rows_work&);
    lateral_rows_work& operator=(lateral_rows_work&&) noexcept;
    ~lateral_rows_work();

    std::vector<std::vector<interval_lin>> lin_a;  // the linear terms of the last assembly
    std::vector<best_rows> best_a;                 // those of the step's best iteration
    std::vector<lw_reach_inflow> reach_inflow;     // the intervals of the structure in hand
                                                   // from a storage area into a reach
    std::vector<reach_owed> owed_a;                // what structures from a storage area owe
                                                   // their tailwater reaches (sized as lin_a)
    std::vector<back_draw_cap> back_cap_a;         // each structure's cap on its backward draw
                                                   // out of its tailwater reach this step
};

// The minimum-error fallback of the last solve.
struct min_error_work {
    bool is_fallback_due = false;    // the last solve will fall back to its minimum-error iteration
    bool is_fallback_taken = false;  // the step took its minimum-error iteration (until the next solve)
};

// What the convergence test of a step's iterations keeps.
struct convergence_work {
    residual_max pass;           // the rows' residuals of the iteration just assembled
    residual_max best;           // those of the step's minimum-error iteration
    int32_t first_unconverged_node = 0;  // section of the largest error of the first step of the
                                         // present run of unconverged steps (0: the last step converged)
};

struct network_work {
    matrix_work matrix;         // the equation building of a pass (build_matrix)
    skyline_work sky;           // the elimination's row emptiness (gaussian_elimination)
    storage_work storage;       // the storage areas' start-of-step volumes (build_matrix, update_unknowns)
    reach_end_work reach_ends;  // the reach ends at the last step ends (update_unknowns)
    lateral_rows_work lateral;  // the lateral structures' rows (build_matrix, copy_best, the 2D areas)
    min_error_work min_err;     // the minimum-error fallback (solve, use_change_at_min_err, the 2D areas)
    convergence_work conv;      // the rows' residuals and the start of unconverged steps (solve, step results)
};

}  // namespace wep
