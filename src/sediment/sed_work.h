// The working records of the sediment computations: the section records, the caches of
// section hydraulics and the sweep's state that the sediment routines reuse from one call to
// the next, held in one record that the entries of the sediment computations take from the
// run's sediment state (sed_run_work) and pass down by reference, so that none of them lives at
// file scope beside the routines. A routine takes the record when it or a routine it calls
// uses a part of it. (The model state, the mod_sed records, is not here.)
//
//   hydpar, rows          the concentration solver's area and velocity of a row (sedtran_hydpar,
//                         sed_section_hydraulics.cpp): the section and result records, and per
//                         row its last values with the stored lines they came from
//   node_rec              a node's record with its current flow (sed_node_record)
//   fill_kept             per cross section the values of its last window fill
//                         (sed_hyd_q_fill) with what they were computed from, and whether
//                         the last fill took them without building the section's record;
//                         a solver row that builds its section computes them ahead of the
//                         sweep on the same record (fill_ahead, the record it is written to)
//   cursors               the sweep's three cursors (sed_sweep.cpp)
//   res, grade            the sweep's result and gradation records of the bed update
//   fill                  the section and result records of the window fill
//   kept                  the section records the window fill built, kept for the same
//                         section's bed adjustment (sed_kept_section)
//   is_trial              set while the first of a step's two passes with the concentration
//                         solver runs, a trial whose changes the step puts back (sed_trans):
//                         the sweep then packs no store output, whose series add up what is
//                         packed and are not put back
//   window, window_adj    the window of section hydraulics that the sweeps share (its size the
//                         largest capacity so far) and the averaged hydraulics of the current
//                         section (sed_step.cpp)
//
// The entries that take the record from the run's sediment state: sed_trans (a sediment step),
// the initial results and the flow-change flags of the step's start (sed_step_init.cpp) and
// sedtran_hydpar (the suspended-sediment solver's section hydraulics).
//
// The records are kept as the calls leave them: each cache holds, besides its values, what
// they were computed from, and is taken only while that is bit for bit the same. A run starts
// from a fresh record (the state reset gives one). Large: it lives on the heap.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/array.h"
#include "hydraulics/hyd_records.h"
#include "sediment/sed_formula_records.h"
#include "sediment/sed_window.h"
#include "state/mod_sed.h"
#include "state/node.h"
#include "state/xs_record.h"

namespace wep {

// The section and result records of one section's hydraulics, kept by a caller that computes
// section after section: they are large, and a fresh pair for every section costs more than
// the hydraulics. A pair left by the last section computes as a fresh one: the loader
// (md_xs_i and its kin) writes what the hydraulics read of the section record, and the
// hydraulics write the result record's values and counted slices before reading them (the
// slices beyond a count are never read).
struct sed_section_records {
    xs_i xs;
    xs_o o;
};

// How the movable bed's values of a record are taken (steps 7 and 8 of sed_q_dist).
enum class q_dist_kind : int32_t {
    whole,        // the whole section: one slice, or a pilot channel over a dry movable bed
    whole_pilot,  // a pilot channel whose movable slice has no flow: the whole section
    slice,        // the movable-bed slice
    ranges,       // the slices at the middles of the movable ranges
};

// Everything sed_q_dist takes from a section's hydraulics into the record, but the wetted
// slices: the record's fields are a function of these values and the set's depth method
// alone (q_dist_write).
struct q_dist_taken {
    float efd = 0.0f, efw = 0.0f;  // effective depth and width (ft)
    float q = 0.0f, ws = 0.0f;     // flow (ft3/s) and water surface (ft)
    float eg = 0.0f;               // energy grade elevation (ft)
    float n_ch = 0.0f;             // channel n
    float k_total = 0.0f;          // conveyance of the whole section (ft3/s)
    int32_t nxs = 0;               // cross-section index
    q_dist_kind kind = q_dist_kind::whole;
    float q_sub = 0.0f;            // movable-bed flow (ft3/s)
    float depth = 0.0f;            // whole: hydraulic depth; slice: the slice's (ft)
    float width = 0.0f;            // top width (ft)
    float vel = 0.0f;              // velocity (ft/s)
    float conv = 0.0f;             // conveyance (ft3/s)
    float area = 0.0f, wp = 0.0f;  // flow area (ft2) and wetted perimeter (ft)
};

// A row's section area and velocity at its last stage, kept with the stored lines they were
// computed from.
struct row_hydraulics {
    std::vector<float> lines;  // the stored ground lines: per line its count, stations, elevations
    std::string context;       // the section its build names in capacity stops
    float z = 0.0f;            // the stage (ft)
    float area = 0.0f;         // flow area (sq ft)
    float vel = 0.0f;          // velocity per unit flow (ft/s)
    bool is_kept = false;
};

// A cross section's values of sed_q_dist at its last water surface and flow in the window
// fill, kept with the stored lines and movable limits they were computed from.
struct q_dist_kept {
    std::vector<float> lines;          // the stored ground lines: per line its count, stations, elevations
    std::array<uint32_t, 16> limits{};  // the movable limits as sed_q_dist reads them (limits_key)
    float ws = 0.0f, q = 0.0f;         // water surface (ft) and flow (ft3/s)
    int32_t node = 0;                  // the section's node
    q_dist_taken v;                    // the record's values but the wetted slices
    float sta_wet_l = 0.0f, sta_wet_r = 0.0f;  // water edges (ft)
    std::vector<float> slices;         // per wetted slice: left and right station (ft), flow (ft3/s), area (ft2)
    float el_min = 0.0f;               // the lowest ground elevation of the record built from the lines (ft)
    std::string context;               // the section its build names in capacity stops
    int32_t cursor_nxs = 0, cursor_nsi = 0;  // the sweep cursor's section and parameter set at the last fill
    bool is_q_floor = false;           // the last fill raised the flow to 1 (an unsteady run)
    bool is_kept = false;
    bool is_unbuilt = false;           // the last fill took the values without building the record
    // The bed widths (sed_xsec_width) of a record that took these values without a build, with
    // the section and deposit switch they were computed for; has_widths: computed since the
    // values were last written.
    float width_act_conv = 0.0f, width_act_out = 0.0f, width_inside_move = 0.0f;
    int32_t widths_nxs = 0;
    bool widths_full_xsec = false;
    bool has_widths = false;
};

// A section record the window fill built, kept for the same section's bed adjustment.
struct kept_section {
    xs_i xs;                   // the record as the fill left it (its flow-distribution stations the fill's)
    std::vector<float> lines;  // the stored ground lines it was built from: per line its count, stations, elevations
    std::string context;       // the section its build names in capacity stops
    int32_t node = 0;          // the section's node (0: the entry holds none)
    int64_t order = 0;         // when it was built (of two builds of one section the later counts)
};

struct kept_sections {
    std::vector<std::unique_ptr<kept_section>> entries;
    std::size_t next = 0;  // the entry the next fill takes
    int64_t count = 0;     // builds so far
};

struct sed_work {
    sed_section_records hydpar;         // section and result records of the solver rows' hydraulics
    std::vector<row_hydraulics> rows;   // (0..rows) each solver row's last area and velocity
    node node_rec;                      // a node's record with its current flow
    std::vector<q_dist_kept> fill_kept; // (0..sections) each cross section's last window fill
    sed_sweep_cursors cursors;          // the sweep's cursors
    sed_o res;                          // the sweep's result record of the bed update
    sed_grade grade;                    // the sweep's gradation record of the bed update
    sed_section_records fill;           // section and result records of the window fill
    sed_c fill_ahead;                   // the record of a window fill computed ahead of the sweep (sedtran_hydpar)
    sed_section_records pass;           // the sweep's section and result records (bed adjustment)
    kept_sections kept;                 // the window fill's records kept for the bed adjustment
    bool is_trial = false;              // the trial pass of a step with the concentration solver runs
    Array1<sed_c> window;               // the window records (capacity: the largest so far)
    sed_c window_adj;                   // averaged hydraulics of the current section
};

// The sediment computations' working records (made at the first use).
sed_work& sed_run_work();

}  // namespace wep
