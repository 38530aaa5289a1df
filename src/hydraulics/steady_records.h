// Records of the steady profile that travel between its routines and the structures.
//
//   ss_c           iteration state of one standard step (the Z-values)
//   wse            water surface of a step, its final error, the accepted water surface
//   op_rec         results-file record header of a node (first words)
//   step_recs      the records of the section being computed: node, step and
//                  critical-depth inputs, section, control, result, step result,
//                  water-surface triple, several-solutions record, flags
//   f_set, f_has   flag k of a flag set by its number 1..210 (errors 1-30,
//                  warnings 31-150 = warning n + 30, notes 151-210 = note n + 150)
//   f_pack, f_unpack  flag groups to and from integer words
//   flag_words     a flag set as the eight flag words of a results-file record
//   mod_split::iter   pass number of the traversal
//
// Module data: mod_q1d::is_node_dry_a, the dry state of every node (read and written
// through node_is_dry and set_node_dry; sized with the profile's records);
// mod_split::iter. Elevations ft, flows cfs.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/array.h"
#include "core/fixed_array.h"
#include "hydraulics/critical_refine.h"
#include "hydraulics/hyd_records.h"
#include "hydraulics/steady_energy_ws.h"
#include "state/mod_data.h"

namespace wep {

// Iteration state of one standard step (14 values).
struct ss_c {
    float z = 0.0f;       // current trial water surface
    float zc = 0.0f;      // water surface computed by the energy equation for z
    float zp = 0.0f;      // previous trial
    float zbest = 0.0f;   // best water surface so far
    float ebest = 0.0f;   // its error
    float zfr = 0.0f;     // highest trial with a Froude number of 0.85 or more
    float egk = 0.0f;     // energy of the known section
    float egc = 0.0f;     // energy computed for the trial
    float zhi = 0.0f;     // upper bracket
    float zlo = 0.0f;     // lower bracket
    int32_t dir = 1;      // +1 subcritical, -1 supercritical
    bool is_zfr = false;  // zfr is set
    bool is_fixed = false;    // trial placed at a fraction of critical depth
    bool is_pending = false;  // the last trial met the tolerance, awaiting confirmation
};

struct wse {
    float wsel = 0.0f;      // water surface of the step (ft)
    float err = 0.0f;       // final error |computed - assumed| (ft)
    float wsel_acc = 0.0f;  // water surface accepted by the final check (ft)
};

// Results-file record header of a node (13 words; the words used here).
struct op_rec {
    int32_t seq = 0;              // 1 output sequence number of the node
    int32_t rec_1 = 0;            // 2 first record of the node in the results file
    int32_t rec_2 = 0;            // 3 second record
    bool is_restart = false;      // a supercritical computation restarts at the node
    bool is_start = false;        // the node starts a reach
    bool is_junction = false;     // the node was computed across a junction
    bool is_junction_2 = false;   // second junction switch
};
void u_op(op_rec& o);

// One interval's solution of the search between elevation breaks.
struct interval_solution {
    ss_o so;
    xs_o o;
    hyd_pr calc;
    crit_o co;
    wse w;
    flag_set flags;
    bool is_conv = false;
};

// Work records of the search for several solutions between elevation breaks. Each
// is written whole before it is read in every search, so nothing passes from one
// search to the next; the section record holds them so that they are allocated once
// per record, not once per search.
struct break_search_work {
    xs_i src;           // the section with levees and ineffective areas always in force
    xs_i work;          // the section of one trial
    xs_i original;      // the section as it came, put back after the search
    xs_o o_test;        // properties of one trial
    xs_o chosen_o;      // result of the chosen solution
    interval_solution sol;  // solution of the interval last solved
};

// The records of the section being computed. Large records live on the heap.
struct step_recs {
    node nd;                      // node record of the current profile
    ss_i ss;                      // standard-step input
    crit_i ci;                    // critical-depth input as stored
    crit_ctl cc;                  // critical-depth control derived from ci
    std::unique_ptr<xs_i> xs;     // cross-section record
    xs_ctl xc;                    // computation control
    std::unique_ptr<xs_o> o;      // result at the current water surface
    crit_o co;                    // critical-depth result
    ss_o so;                      // step result
    wse w;                        // water-surface triple
    egbreak eb;                   // several-solutions record
    flag_set flags;               // flags of the section
    op_rec op;                    // results-file header
    // step bookkeeping the reach keeps from one section to the next
    float fric_slope = 0.0f;      // friction slope of the previous step
    float wsel_delta = 0.0f;      // rise of the previous step
    int32_t iter = 0;             // iteration number of the last step
    int32_t code = 0;             // result code: 1 converged, 2 not, 3 critical depth taken
    bool is_conv = false;         // the step converged
    bool is_conv_end = false;     // converged at the end of the step
    std::unique_ptr<break_search_work> brek;  // allocated by the first search that needs it
    // Properties of the critical-depth searches of a step: written by each evaluation
    // before they are read, and not read after the search; allocated by the first.
    std::unique_ptr<xs_o> o_crit;
    step_recs();
};

// Fetches node ns for the current profile into s (node, inputs, section, reset co).
void load_section(int32_t ns, step_recs& s);

namespace mod_split {
extern int32_t iter;  // pass number of the profile's traversal (trace lines, trial counters of the structures)
}

// Dry state of node ns in the profile (mod_q1d::is_node_dry_a; false outside its range).
bool node_is_dry(int32_t ns);
void set_node_dry(int32_t ns, bool is_dry);

// Flag k (1..210) of a set.
void f_set(flag_set& f, int k);
void f_clear(flag_set& f, int k);
bool f_has(const flag_set& f, int k);

// Errors into 1 word, warnings into 4, notes into 2: flag k of a group in word
// (k-1)/30+1 with the value 2^(((k-1) mod 30)+1).
void f_pack(const flag_set& f, std::array<int32_t, 1>& err, std::array<int32_t, 4>& warn, std::array<int32_t, 2>& note);
void f_unpack(flag_set& f, std::array<int32_t, 1> err, std::array<int32_t, 4> warn, std::array<int32_t, 2> note);
// A flag set as the eight flag words of a results-file record: errors, a spare word, four
// warning words, two note words.
std::array<int32_t, 8> flag_words(const flag_set& f);

// The hydraulic block copy (the calculated section becomes the known one).
inline void trands(hyd_pr& a, const hyd_pr& b) { a = b; }

}  // namespace wep
