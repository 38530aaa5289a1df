// Cross-section properties of the unsteady network equations, looked up in the
// per-section property tables at a water surface.
//
//   cvar(rs, q, z, ics)          conveyances, areas, storage and top widths with their
//                                stage derivatives (precomputed or on-demand table)
//   cvar_rows(q, z, ics)         the same for the segment rows, the two table points it
//                                interpolates between kept beside the table's record
//   cvarslot(z, zslot, ics, np)  the closed-top slot above the table's slot elevation
//   cvar_is_quiet(q, z, ics)     the lookup at q, z writes no module data
//   cvar_prefetch(z, ics)        starts loading the table rows a lookup at z reads
//   cvar_prefetch_record(ics)    starts loading the table record of a section
//   storage_piece_bounds(z, ics, lo, hi)  the stages on the same straight piece of the area lines as z
//   table_row_above(e, ics)      the first row of the precomputed table above an elevation
//   cvar_storage_quiet(z, ics)   the table's areas at a stage, writing no module data
//   table_areas(z, ics)          its channel, overbank and storage areas only
//   csarea(z, ics)               areas and top widths only, no conveyance
//   rchvol(reach)                water volume of a reach at the current stages (acre-ft)
//   is_structure_after(ics)      a structure between a section and the next
//   hydvar_get(ics, z, q)        on-demand table: row search, rows filled, interpolation
//   hydvar_get2(ics, z)          on-demand table: the pair of rows for z
//   hydvar_hydpar(ics, row)      on-demand table: one row from the section hydraulics
//   hydvar_lookup(ics, z, n)     on-demand table: interpolation between rows n and n+1
//   hydvar_lookup_tlmr(...)      interpolation of one group of four values
//   hydvar_invert(v, ics, z)     floors of the values at or below the first row
//
// Module data read: mod_data::cvar_xs_a (precomputed tables), mod_cxs::xs_tab_a and
// is_xs_tab (on-demand tables), mod_cxs::slgch, slgv, mod_cbnd (reach ends),
// mod_ccomp::z, q, mod_misc::is_unstable. Written: the diagnostics of mod_misc
// (is_xsec_extrapolated, wsel_ext_a, is_wsel_below_invert, wsel_below_a,
// diff_max_wsel_below, nicsmax_below_invert, is_iter_unstable).
//
// Units are the engine's internal ones for every plan: elevations and lengths ft,
// areas ft2, conveyance cfs, flows cfs; rchvol in acre-feet (ft3 / 43560).
// Not re-entrant (the diagnostics and the on-demand tables are module data).
#pragma once

#include <array>
#include <cstdint>

#include "state/xs_tables.h"

namespace wep {

// Result of a property lookup at a water surface.
struct cvar_values {
    float cch = 0.0f;       // channel conveyance (cfs)
    float cv = 0.0f;        // overbank conveyance (cfs)
    float dcc = 0.0f;       // d(cch)/dz (cfs/ft)
    float dcv = 0.0f;       // d(cv)/dz
    float ac = 0.0f;        // channel flow area (ft2)
    float av = 0.0f;        // overbank flow area (ft2), at least 0.001 where stated
    float s = 0.0f;         // storage (non-conveying) area (ft2)
    float dac = 0.0f;       // channel top width d(ac)/dz (ft)
    float dav = 0.0f;       // overbank top width d(av)/dz (ft)
    float ds = 0.0f;        // storage top width d(s)/dz (ft)
    float cf = 1.0f;        // conveyance factor, always 1
    float dcf = 0.0f;       // d(cf)/dQ, always 0
    float topwidth = 0.0f;  // total top width for the Froude number (ft)
};

// rs (river station) takes no part in the lookup.
cvar_values cvar(float rs, float q, float z, int32_t ics);

// The same lookup for the network's segment rows, which look up every section of a reach at
// every iteration: the two table points it interpolates between are kept beside the table's
// record (cvar_xs::kept_points) and taken from there while the stage stays between them. The
// same values to the bit. It writes the section's record: lookups of one section run one at a
// time (the rows of a reach are written by one thread).
cvar_values cvar_rows(float q, float z, int32_t ics);
// The same written into r (every value of r is the lookup's).
void cvar_rows(float q, float z, int32_t ics, cvar_values& r);

// The lookup cvar(rs, q, z, ics) would write no module data and call nothing that keeps a
// position between calls: a precomputed table without roughness adjustment tables, at a
// stage inside the table's rows (not above the last row, not at or below the invert).
// Such lookups of different sections may run at the same time.
bool cvar_is_quiet(float q, float z, int32_t ics);

// Start loading, without waiting, the two table points that cvar at stage z of section ics
// reads in the regular rows (nothing for a stage outside them or an on-demand table), and
// the record of a section's table. Only memory hints: no value and no module data change.
// The section tables lie apart in memory, one table per section, so a lookup that
// waits for its points costs a memory round trip; the network rows ask for the points
// of a section a few sections ahead.
void cvar_prefetch(float z, int32_t ics);
void cvar_prefetch_record(int32_t ics);

// The stages [lo, hi) that lie between the same two rows of section ics's precomputed table
// as stage z: the table's area, overbank-area and storage-area lines run straight between
// them (each from the elevation where it begins), so that the top widths of a lookup there times a stage change are the areas' change (lo > hi: z
// lies on the scaled first row, whose widths carry the areas' floor, at or below the
// invert, or is not a number; on an on-demand table every stage).
void storage_piece_bounds(float z, int32_t ics, float& lo, float& hi);

// The first row of section ics's precomputed table above elevation e (its first row where e
// lies below it; e itself where no row of the table lies above it or on an on-demand table).
float table_row_above(float e, int32_t ics);

// The channel, overbank and storage areas of the precomputed table at stage z of section ics
// (ac, av, s as cvar returns them), writing no module data.
struct table_area_values {
    float ac = 0.0f, av = 0.0f, s = 0.0f;
};
table_area_values table_areas(float z, int32_t ics);

// Areas of the precomputed table at stage z of section ics (ac, av, s as cvar returns them,
// the conveyance values without the roughness adjustment), writing no module data.
cvar_values cvar_storage_quiet(float z, int32_t ics);

struct cvarslot_values {
    float ac = 0.0f;   // channel area: last row plus the slot below z
    float dac = 0.0f;  // slot width
    float cch = 0.0f;  // channel conveyance of the last row
    float dcc = 0.0f;  // 0
};
cvarslot_values cvarslot(float z, float zslot, int32_t ics, int32_t np);

struct csarea_values {
    float ac = 0.0f;        // channel flow area (ft2)
    float av = 0.0f;        // overbank flow area (ft2)
    float dac = 0.0f;       // channel top width (ft)
    float dav = 0.0f;       // overbank top width (ft)
    float area = 0.0f;      // total flow area ac + av
    float topwidth = 0.0f;  // total top width dac + dav
    float alpha = 0.0f;     // velocity-distribution coefficient
};
csarea_values csarea(float z, int32_t ics);
// The critical flow of section ics at stage z, A sqrt(g A / T) from csarea (0 where the section
// holds no water there): the most it passes at that stage without running supercritical.
float critical_flow_at_stage(float z, int32_t ics);

// Volume of reach `reach` at mod_ccomp::z, q, in acre-feet.
float rchvol(int32_t reach);

// ---- on-demand tables (mod_cxs::xs_tab_a)

// Interpolated properties of an on-demand table at z: per group (total, left
// overbank, channel, right overbank) values and slopes, the flow split by
// conveyance, and the below-first-row switch.
struct hydvar_values {
    std::array<float, 4> area{}, storage{}, conv{}, top_width{};
    std::array<float, 4> d_area{}, d_storage{}, d_conv{}, d_top_width{};
    std::array<float, 4> flow{};  // Q split by conveyance (total, left, channel, right)
    bool is_below = false;        // z at or below the first row
};

hydvar_values hydvar_get(int32_t ics, float z, float q);
// Pair of rows (n, n+1) for z, starting at the table's hint; is_below when z is at
// or below the first row.
mod_cxs::xs_tab_pair hydvar_get2(int32_t ics, float z);
// Fills row `row` of table ics from the section hydraulics (when not yet computed).
void hydvar_hydpar(int32_t ics, int32_t row);
hydvar_values hydvar_lookup(int32_t ics, float z, int32_t n);
// One group of four values of two neighbouring rows (lo below, hi above) at ratio r over an
// elevation step dz.
void hydvar_lookup_tlmr(const float* lo, const float* hi, float r, float dz, std::array<float, 4>& val,
                        std::array<float, 4>& slope);
void hydvar_invert(hydvar_values& v, int32_t ics, float z);

// Whether a structure or an interior boundary lies between section ics and the next (a node
// between their nodes is a culvert, bridge, multiple opening, interior boundary or inline
// structure): such a segment's rows are not the reach's.
bool is_structure_after(int32_t ics);

// The reach whose nodes, its ends included, hold node n (0: none).
int32_t reach_of_node(int32_t n);

}  // namespace wep
