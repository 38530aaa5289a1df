// Elevation summary of a cross section: lowest and highest ground, lowest
// elevations at which water stands and conveys flow, by region and over up to
// three station-elevation sets, honouring levees, ineffective flow areas, ice,
// clip-out stretches and a pilot channel; and the break list of levee and
// ineffective-area elevations.
//
//   se_elmin   the summary into a 31-word elmin record
//   se_elm     region arrays of one station-elevation set
//   se_elm1    one region, split into pieces by the clip-out lists
//   se_elm2    one piece
//   se_elm3    the ground at a levee station inside a piece
//   wsbreaks   the break list
//   xs_is_skip_wsbreaks  whether a section skips its break list (the working record
//              carries no such switch yet: always false)
//
// Region arrays (region5) are 1-based: 1 total, 2 left overbank, 3 main channel,
// 4 right overbank, 5 both overbanks. Elevations in ft (or m). undefined (3.4e38)
// starts the minima, -undefined the maxima.
// The working profile and clip-out list A of the record are changed while
// se_elmin runs and restored before it returns.
#pragma once

#include "state/se_points.h"

namespace wep {

using region5 = Fixed1<float, 5>;

// Positions of the 31-word summary.
namespace elpos {
inline constexpr int el_min = 1, el_min_2 = 2, el_min_3 = 3, el_min_ch = 4, el_max_ch = 5, el_max_1 = 6,
                     el_max_2 = 7, el_max_3 = 8, el_max = 9, el_max_any = 10, el_min_q_copy = 12, el_min_q = 13,
                     el_min_q_2 = 14, el_min_q_3 = 15, el_min_q_ice_1 = 16, min_q_tlmrv = 19, el_min_org = 24,
                     el_min_ch_org = 25, el_min_q_org = 26, min_wet_tlmrv = 27;
}

// Up to 36 distinct break elevations in ascending order and their count.
struct break_list {
    Fixed1<float, 36> el;
    int32_t num = 0;
};

// The summary over stations [lim_l, lim_r] (callers pass -1e38, 1e38 for the
// whole section). Returns true when the lowest flow elevation exceeds the lowest
// wet elevation (total).
bool se_elmin(xs_i& xs, float lim_l, float lim_r, elmin& out);

void se_elm(const xs_i& xs, float lim_l, float lim_r, region5& max_t, region5& min_t, region5& min_q,
            region5& min_q_ice, region5& min_wet, const region5& ice_thick);

// Values of one region or piece.
struct elm_values {
    float el_max = -undefined;  // highest ground
    float el_min = undefined;   // lowest ground
    float el_min_q = undefined; // lowest flow elevation
    float el_min_w = undefined; // lowest wet elevation
};

// region: 2 left overbank, 3 main channel, 4 right overbank. is_raised is set when
// the lowest flow elevation exceeds the lowest ground.
elm_values se_elm1(const xs_i& xs, float lo, float hi, int region, bool& is_raised);
void se_elm2(const xs_i& xs, float s1, float s2, int region, float lsta, float rsta, float lel, float rel,
             elm_values& v);
void se_elm3(const xs_i& xs, float s1, float s2, float lsta, float rsta, float lel, float rel, float& el_min_q,
             float& el_min_w);

// Break list inside (lower, upper) when use_limits, else above el_min_q of the
// record's summary.
void wsbreaks(const xs_i& xs, float upper, float lower, bool use_limits, break_list& out);

bool xs_is_skip_wsbreaks(const xs_i& xs);

}  // namespace wep
