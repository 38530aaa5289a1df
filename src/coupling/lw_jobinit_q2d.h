// Job-start set-up of a lateral structure or storage-area/2D connection with a 2D flow area on
// a side: its mapping onto the area's mesh, its face tables and the checks of its crest
// against the cells it connects to.
//
//   lw_q2d_map_side      a side on the area boundary: per segment the one-face boundary cell
//                        shared by its two face points (the last in the first point's
//                        counter-clockwise list), that cell's face and the interior cell across
//                        it; a segment that cannot be mapped sends the face-point block
//   lw_q2d_map_crest     a structure inside one area: per segment the mesh face joining its two
//                        face points and that face's orientation in the segment's headwater
//                        cell; closes the faces (one-point table and bottom at 3.4e38) unless
//                        the crest flow is computed by the 2D equations
//   lw_q2d_check_crest   the crest against the cells: a crest point lower than a connected
//                        cell's bottom by more than 0.005 ft is an error (a warning for the
//                        crest of the fully formed breach), reported in message blocks
//   jobinit_lw_q2d       the stages in order: mapping, face tables (stage-form tailwater faces,
//                        or crest faces carried by the 2D equations), crest checks, the check
//                        of the fully formed breach crest (warnings), checks of the openings
//                        (lw_jobinit_q2d_checks.h)
//   lw_seg_ranges, lw_report_segment, lw_bed_slope, lw_mean_bed, lw_culvert_width_full,
//   jobinit_lw_stop
//                        the start-up of every structure: first and last crest interval of each
//                        side segment, the segment holding a reporting station, bed slopes
//                        between headwater sections, barrel widths, and the stop after the
//                        last structure
//
// Faults are collected: the run's first error sends the banner "ERROR with Connection(s)" and
// clears is_lw_ok, a structure's first finding sends its heading (is_header); the start-up
// stops the run through the failure path after the last structure (jobinit_lw_stop).
// Vectors are 0-based; cell, face, face-point and storage-area numbers are the model's 1-based
// numbers and are printed counted from 0. Lengths in ft, printed times si_feet.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "solver/q2d_region.h"
#include "state/bridge_culvert_weir.h"
#include "structures/lateral_weir_breach.h"

namespace wep {

// One side of a structure that lies in a 2D area.
struct lw_q2d_side {
    int32_t nst = 0;                 // storage-area record that stands for the area
    std::vector<int32_t> fp;         // face points along the crest
    std::vector<float> sta;          // crest station of each face point (working stationing)
    std::vector<int32_t> cell;       // per segment: boundary cell (a structure inside one area: given cell)
    std::vector<int32_t> face;       // per segment: the boundary cell's face
    std::vector<int32_t> cell_in;    // per segment: interior cell across that face
    int nseg() const { return static_cast<int>(fp.size()) - 1; }
};

// What the 2D set-up reads and writes of one structure.
struct lw_q2d_struct {
    std::string river, reach, rs, conn_name;  // of the structure's node
    bool is_sa2d_conn = false;                // storage-area/2D connection (named by conn_name)
    bool is_hw_q2d = false, is_tw_q2d = false;
    bool is_internal = false;                 // inside one 2D area (area of hw.nst)
    bool is_2d_equation = false;              // inside one area: crest flow by the 2D equations
    bool is_q2d_stage = false;                // stage form onto the tailwater faces
    lw_q2d_side hw, tw;                       // inside one area: hw.cell / tw.cell are the given cells
    std::vector<int32_t> face_crest;          // inside one area: per segment the crest face (0: none)
    std::vector<int32_t> orien_crest;         // its orientation in hw.cell (0: not in its list)
    int32_t num_seg_hw = 0;
    std::vector<float> crest_sta, crest_el;   // working crest
    float sta_weir_in1 = 0.0f;                // first entered crest station (display stationing)
    // Breach data: the crest of the fully formed breach (the entered crest, stationed from its
    // first point, with the final opening cut at the centre line) is checked as a warning.
    bool is_levee_breach = false;
    float sta_breach_cl = 0.0f;               // centre line, working stationing
    lw_breach_shape breach_final;             // final bottom width, bottom and side slopes
    std::vector<float> crest_in_sta, crest_in_el;  // entered crest
    // Mode of a connection inside one area, set on entry from the custom keywords "Q2D_WEIR"
    // (switch 26, values 25 to 27) and "WEIR_SIMPLE" (switch 28, values 24 and 25).
    bool has_gate = false, has_culv = false, has_lrc = false, has_lts = false;
    bool is_2d_only = false;                  // 2D equations and no other opening
    bool is_q2d_weir_custom = false;          // switching between 2D and weir by submergence
    float sub_to_weir = 0.0f, sub_to_2d = 0.0f;
    float weir_coef = 0.0f;
    weir_i* weir = nullptr;                   // the structure's own weir record (its weir number)
};

// The 2D areas and the storage-area records that stand for them (record k: entry k - 1).
struct lw_q2d_areas {
    solvermultiple2d::SolverMultiple2D& multi;
    std::span<const int32_t> store_nqd;
    std::span<const std::string> store_names;
    float si_feet = 1.0f;
};

// The 2D area numbers and names of the model's storage-area records (record k: entry k - 1),
// the lists that lw_q2d_areas views.
struct lw_q2d_stores {
    std::vector<int32_t> nqd;
    std::vector<std::string> names;
};
lw_q2d_stores lw_q2d_model_stores();

// The collected-error switches.
struct lw_q2d_flags {
    bool is_lw_ok = true;   // no connection error yet in this run
    bool is_header = true;  // the current structure's heading is still to be sent
};

enum class lw_crest_kind { face, hw, tw };

struct lw_q2d_openings;  // lw_jobinit_q2d_checks.h

// The region of the 2D area a storage-area record stands for; null (and an error block sent,
// is_lw_ok cleared) when the record or its area does not exist.
solverregion2d::SolverRegion2D* lw_q2d_region(const lw_q2d_struct& s, const lw_q2d_areas& a, int32_t nst,
                                              lw_q2d_flags& f);

bool lw_q2d_map_side(const lw_q2d_struct& s, const gridgeometry::GridGeometry& g, lw_q2d_side& side,
                     lw_q2d_flags& f);
void lw_q2d_map_crest(lw_q2d_struct& s, const gridgeometry::GridGeometry& g, gridbathymetry::GridBathymetry& b);
void lw_q2d_check_crest(const lw_q2d_struct& s, const lw_q2d_areas& a, lw_crest_kind kind,
                        std::span<const float> crest_sta, std::span<const float> crest_el, bool is_levee,
                        lw_q2d_flags& f);
// The entry settings: is_2d_only, then the overrides of the custom keywords.
void lw_q2d_entry(lw_q2d_struct& s);
// The stages of one structure (after the entry settings); the checks of its openings (o) run last unless o is null.
void jobinit_lw_q2d(lw_q2d_struct& s, const lw_q2d_areas& a, lw_q2d_flags& f, lw_q2d_openings* o = nullptr);

// First and last crest interval (1-based, 0 when none) of each of nseg segments of a side,
// from the segment (1-based) holding each crest interval.
std::vector<std::pair<int32_t, int32_t>> lw_seg_ranges(std::span<const int32_t> iseg, int32_t nseg);
// The segment k (1-based) with sta(k) <= s < sta(k + 1), the last such; 1 when none.
int32_t lw_report_segment(std::span<const float> sta, float s);
// Mean bed of a headwater section: bank-full level e = max(el_l, el_r), raised to z_min + 0.1
// when the lowest point lies more than 0.1 above it, less the main-channel depth
// area_at(e) / width.
float lw_mean_bed(float el_l, float el_r, float z_min, float width, const std::function<float(float)>& area_at);
// Bed slope between consecutive sections with mean beds b(i-1), b(i) and the channel length
// L between them: (b(i-1) - b(i)) / L, 0 when L <= 1.
float lw_bed_slope(float bed_us, float bed_ds, float length);
// Mean flow width of a culvert barrel filled to its rise (flow area over depth at a flow of
// 0.01), the width the lateral culvert flow uses.
float lw_culvert_width_full(const clvrt_i& g);
// Ends the run through the failure path when a structure's 2D set-up found an error.
void jobinit_lw_stop(const lw_q2d_flags& f);

}  // namespace wep
