// Per-section data of the 1D network, on-demand property tables, network flow-solve
// flows and the run diagnostics of the unsteady computation.
//
// Modules and routines:
//   mod_data::cvar_xs_a  unsteady property table per computation section (table file)
//   mod_cxs    cross-section count, per-section values of the table file, roughness
//              table pointers per node, on-demand property tables xs_tab_a
//     cxs_alloc(nnode)            per-section arrays (ncs) and roughness pointers (nnode, 0)
//     xs_tab_alloc()              one blank xs_tab per section, is_xs_tab on
//     xs_tab_var_alloc(ics, n)    grow-only rows of one table; all rows marked not computed
//     xs_tab_setup(...)           row elevations, lengths and row 1 of one table
//     xs_tab_rebuild(ics, ...)    shifted rows after a bed change
//     xs_tab_bracket(ics, w)      the pair of rows used for water surface w
//     xs_tab_lookup(...)          interpolated properties and slopes, computing missing rows
//   mod_v_q    flows of the network flow solve per node, groundwater switches
//     mvq_init(nnode)
//   mod_misc   instability, extrapolation and low-water diagnostics, iteration warnings,
//              exchange-file write state, re-operation times, one-shot switches
//     mod_misc_alloc(ncs), mod_misc_alloc_store_extrap(nsa), mod_misc_alloc_ib_extrap(nibc),
//     nsec_rating_alloc(n), qw_real_alloc(n)
//
// Units: elevations and lengths ft (or m), areas ft2, conveyance cfs, times hours.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "core/array.h"
#include "core/markers.h"

namespace wep {

// On-demand property table of one cross section. Groups of the row values: 1 total,
// 2 left overbank, 3 channel, 4 right overbank.
//
// A run computes the rows about the water surfaces it meets, a few of a table's rows: the
// values are held for the computed rows only, in the order they were computed (slot_a maps
// a row to its column of row_val_a, 0 while the row is not computed), so that a table costs
// its elevation column and the rows in use rather than every row's sixteen values.
struct xs_tab {
    // Blocks of a row's values in row_val_a: the four groups of each quantity.
    enum block : int {
        area = 0,       // flow area (ft2)
        storage = 4,    // ineffective (storage-only) area (ft2)
        conv = 8,       // conveyance (cfs)
        top_width = 12  // top width (ft)
    };
    static constexpr int num_row_values = 16;

    float z_min = 0.0f;          // lowest elevation, row 1
    float z_pilot = 0.0f;        // row 2 when is_pilot (top of the pilot channel), else z_min
    Array1<float> wsel_a;        // (n) elevation of each row, ascending
    Array1<int32_t> slot_a;      // (n) column of row_val_a holding the row, 0 = row not computed
    Array2<float> row_val_a;     // (16, slots allocated) values of the computed rows by block + group
    int32_t num_slot = 0;        // columns of row_val_a in use
    Array1<float> len_a;         // (4) lengths to the next section: channel, left, channel, right
    int32_t num_row = 0;         // rows in use
    int32_t num_row_alloc = 0;   // rows allocated
    int32_t row_last = 0;        // row where a look-up starts (1)
    bool is_pilot = false;       // row 2 is the pilot-channel row

    bool is_computed(int32_t row) const { return slot_a(row) != 0; }
    // Value of group c of block b in row `row`: 3.4e38 while the row is not computed.
    float value(block b, int c, int32_t row) const {
        const int32_t s = slot_a(row);
        return s != 0 ? row_val_a(b + c, s) : undefined;
    }
    // The sixteen values of a row (block + group - 1), all 3.4e38 while it is not computed.
    const float* row_values(int32_t row) const {
        const int32_t s = slot_a(row);
        return s != 0 ? row_val_a.column(s) : not_computed.data();
    }
    static constexpr std::array<float, num_row_values> not_computed = [] {
        std::array<float, num_row_values> a{};
        a.fill(undefined);
        return a;
    }();
    // Group c of block b in row `row` for writing: a row not yet computed takes a column,
    // its values 3.4e38 until written.
    float& put(block b, int c, int32_t row) { return put_row(row)[b + c - 1]; }
    float* put_row(int32_t row);
    // Row `row` marked not computed.
    void clear_row(int32_t row) { slot_a(row) = 0; }
    // Every row marked not computed (the room of the values is kept).
    void clear_rows();
};

// Unsteady property table of one computation section as the binary table file gives it.
// The seven values of a table point are stored side by side (point k is column k of pt_a),
// so that a look-up between two neighbouring points reads one short run of memory.
//
// A compact table (compact()) keeps of each point only the four values that a section's
// velocities and the equivalent length of its segments are made of: the channel and the
// overbank area and conveyance. Its reads give those values as the full table held them and
// not-a-number for the three it no longer keeps (the storage area, the top width and the
// velocity coefficient), so that a reader that should have found a full table shows at once
// instead of reading some other value.
//
// A compact table whose channel areas another table of the run holds, point for point the
// same bits (share_channel_area), keeps of each point only the overbank area and the two
// conveyances and reads the channel area of point k from that table through the run's one
// reader of such tables (area_of(table, k)); own_channel_area takes them back before the
// other table goes.
//
// Either form keeps its lowest points whose overbank area and conveyance are both +0 (below
// the banks; `bare` of them) without those two values, which its reads give as +0. Its
// points lie one after another in pt_a (1, values): each point's values in the form's order
// (compact: channel area, channel conveyance, overbank area, overbank conveyance; channel
// areas shared: the same without the channel area), the overbank values last.
struct cvar_xs {
    int32_t np = 0;             // table points
    float z_stor = 0.0f;        // lowest elevation of the off-channel storage (ft)
    float z_min = 0.0f;         // invert (ft)
    float z_start = 0.0f;       // elevation of the first regular point (ft)
    float z_pt = 0.0f;          // extra point between invert and z_start; >= 1e38 none
    float w_slot = 0.0f;        // top width of the extension above the table (ft)
    float z_slot = 0.0f;        // elevation from which the extension applies (ft)
    float dz = 0.0f;            // elevation step between regular points (ft)
    float elv = 0.0f;           // elevation above which overbank area exists (ft)
    int32_t bare = 0;           // leading points of a compact table kept without their overbank values
    Array2<float> pt_a;         // (width, np) per table point, in this order:
                                //   1 channel area (ft2), 2 overbank area (ft2),
                                //   3 off-channel storage area (ft2), 4 channel conveyance (cfs),
                                //   5 overbank conveyance (cfs), 6 top width (ft),
                                //   7 velocity-distribution coefficient
                                // (a compact table, or one whose channel areas are shared: the
                                // points one after another, above)
    int32_t width = num_values;  // values stored per point: num_values, compact_values or shared_values
    // The one reader of the channel areas of every table of the run whose channel areas are
    // shared: area_of(t, k) is the channel area of point k of table t (which finds the table
    // that holds them by t's place among the sections' tables).
    using channel_area_fn = float (*)(const cvar_xs& t, int32_t k);
    static inline channel_area_fn area_of = nullptr;

    static constexpr int32_t num_values = 7;      // values per table point
    static constexpr int32_t compact_values = 4;  // values per point of a compact table
    static constexpr int32_t shared_values = 3;   // values per point of one whose channel areas are shared
    // Place of value col (1-7) in a point of a compact table of width w (compact_values or
    // shared_values), the overbank values last; 0: not kept (in the second form the channel
    // area is read from its owner).
    static constexpr int32_t compact_place(int32_t col, int32_t w) {
        const int32_t off = w == shared_values ? 1 : 0;
        return col == 1 ? (off == 0 ? 1 : 0) : col == 4 ? 2 - off : col == 2 ? 3 - off : col == 5 ? 4 - off : 0;
    }
    bool is_compact() const { return width != num_values; }
    bool is_shared() const { return width == shared_values; }
    // The two points the network's segment rows last looked up between (points kept_k1 and
    // kept_k1 + 1, side by side; kept_k1 0: none): the rows look up every section at every
    // iteration, mostly between the same two points, and these lie next to the record, where a
    // pass over the sections finds them, not in the table far from it. Any change of the
    // table's points through the accessors below lets them go. They are always seven values
    // a point (a compact table's four others not-a-number).
    mutable int32_t kept_k1 = 0;
    mutable std::array<float, 2 * num_values> kept_points{};
    // Room for n table points, every value 0 (np is not changed); a full table.
    void alloc_points(int32_t n) {
        kept_k1 = 0;
        width = num_values;
        bare = 0;
        pt_a.allocate(num_values, n);
    }
    // Table points allocated.
    int32_t points_alloc() const {
        if (!pt_a.allocated()) return 0;
        const int32_t values = static_cast<int32_t>(pt_a.extent(2));
        return is_compact() ? bare + (values - bare * (width - 2)) / width : values;
    }
    float& area_ch(int32_t k) { return point(1, k); }
    float& area_ob(int32_t k) { return point(2, k); }
    float& stor(int32_t k) { return point(3, k); }
    float& conv_ch(int32_t k) { return point(4, k); }
    float& conv_ob(int32_t k) { return point(5, k); }
    float& top_width(int32_t k) { return point(6, k); }
    float& alpha(int32_t k) { return point(7, k); }
    // value col of point k of a full table, to be written
    float& point(int32_t col, int32_t k) {
        kept_k1 = 0;
        check_full();
        return pt_a(col, k);
    }
    // value col of point k (not-a-number for a value a compact table does not keep)
    float value(int32_t col, int32_t k) const {
        if (!is_compact()) return pt_a(col, k);
        return compact_value(col, k);
    }
    float area_ch(int32_t k) const { return value(1, k); }
    float area_ob(int32_t k) const { return value(2, k); }
    float stor(int32_t k) const { return value(3, k); }
    float conv_ch(int32_t k) const { return value(4, k); }
    float conv_ob(int32_t k) const { return value(5, k); }
    float top_width(int32_t k) const { return value(6, k); }
    float alpha(int32_t k) const { return value(7, k); }
    // Points k and k + 1 side by side, seven values each: the table's own, or for a compact
    // table its values laid out so in a buffer of the calling thread (valid until the thread's
    // next such call).
    const float* point_pair(int32_t k) const {
        if (is_compact()) [[unlikely]]
            return expanded_pair(k);
        (void)pt_a(num_values, k + 1);  // both points lie in the table (checked in the test build)
        return &pt_a(1, k);
    }
    // Keeps of each point only the channel and overbank areas and conveyances (a compact
    // table), the room of the others given back.
    void compact();
    // A compact table's channel areas read by reader (reader(*this, k) the bits of point k's,
    // checked by the caller; reader becomes the reader of every such table), the room of its
    // own given back; own_channel_area gives a table so made its own channel areas again (a
    // compact table).
    void share_channel_area(channel_area_fn reader);
    void own_channel_area();

private:
    float compact_value(int32_t col, int32_t k) const;
    // The seven values of point k (a compact table's as value gives them) into v.
    void point_values(int32_t k, float* v) const;
    // Lays the table out as a compact table of width w from the values it gives now.
    void lay_out(int32_t w);
    void check_full() const;
    const float* expanded_pair(int32_t k) const;
};

namespace mod_data {
extern Array1<cvar_xs> cvar_xs_a;  // (mod_cxs::ncs) filled by the table-file reader
// The inverts of those tables (cvar_xs_a(i).z_min) side by side, made by the table-file
// reader with them: the passes over every section at each step and iteration read only the
// invert of each, and one table's record fills a cache line of its own. Unallocated (tables
// made otherwise) the inverts are read from the records.
extern Array1<float> cvar_invert_a;
// The invert of table i.
inline float table_invert(int32_t i) {
    return cvar_invert_a.size() == cvar_xs_a.size() ? cvar_invert_a(i) : cvar_xs_a(i).z_min;
}
}

// Properties of one row of a property table, as the hydraulic-property routine
// gives them (per column: total, left, channel, right).
struct xs_tab_row {
    std::array<float, 4> area{};        // flow area
    std::array<float, 4> total_area{};  // total area; storage = total_area - area (at least 0)
    std::array<float, 4> conv{};
    std::array<float, 4> top_width{};
};

// Result of a property look-up: values and slopes per unit elevation, per column.
struct xs_tab_values {
    std::array<float, 4> area{}, storage{}, conv{}, top_width{};
    std::array<float, 4> d_area{}, d_storage{}, d_conv{}, d_top_width{};
    bool is_below = false;  // the water surface is at or below row 1
};

namespace mod_cxs {
extern int32_t ncs;                 // number of cross sections
extern Array1<float> xmile;         // (ncs) river station as a number
extern Array1<float> slgch;         // (ncs) channel length to the next section
extern Array1<float> slgv;          // (ncs) overbank length to the next section
extern Array1<float> elv;           // (ncs) carried
extern Array1<float> ansfp;         // (ncs) carried
extern Array1<float> ansfn;         // (ncs) carried
extern Array1<int32_t> un_mann_tab_flow_geo_pt_a;       // (nnode) flow roughness table, geometry
extern Array1<int32_t> un_mann_tab_seasonal_geo_pt_a;   // (nnode) seasonal table, geometry
extern Array1<int32_t> un_mann_tab_flow_plan_pt_a;      // (nnode) flow roughness table, plan
extern Array1<int32_t> un_mann_tab_seasonal_plan_pt_a;  // (nnode) seasonal table, plan
extern bool is_xs_tab;              // on-demand property tables in use
extern Array1<xs_tab> xs_tab_a;     // (ncs)

void cxs_alloc(int32_t nnode);
void xs_tab_alloc();
void xs_tab_var_alloc(int32_t ics, int32_t n);

// Set up table ics: n rows = point count + 2; z_min the minimum elevation, z_pilot_in
// the pilot elevation of the property record (3.4e38 when none), table_start and
// table_inc the start elevation and increment of the regular rows, len the three
// reach lengths (left overbank, channel, right overbank).
void xs_tab_setup(int32_t ics, int32_t n, float z_min, float z_pilot_in, float table_start, float table_inc,
                  const std::array<float, 3>& len_lob_ch_rob);

// Rebuild of table ics after a bed change: the regular rows are shifted by the change
// of the minimum elevation (of the pilot elevation when the table has a pilot row),
// the new minimum and pilot are taken as in the set-up, the first regular row is kept
// at least 0.01 above the pilot row, every row is marked not computed, row 1 computed.
void xs_tab_rebuild(int32_t ics, float z_min_new, float z_pilot_new);

// The pair of rows (k, k+1) used for water surface w in table ics; is_below when w
// is at or below row 1.
struct xs_tab_pair {
    int32_t k = 1;
    bool is_below = false;
};
xs_tab_pair xs_tab_bracket(int32_t ics, float w);

// Values at water surface w, computing rows not yet computed through compute_row
// (row elevation -> properties). At or below row 1 with pair (1,2) everything is 0
// and is_below is set.
xs_tab_values xs_tab_lookup(int32_t ics, float w, const std::function<xs_tab_row(int32_t ics, float wsel)>& compute_row);
}  // namespace mod_cxs

namespace mod_v_q {
extern Array1<float> q_nsec_a;          // (nnode) flow from the network flow solve
extern Array1<float> q_nsec_delta_a;    // (nnode) its change in the flow-solve iteration
extern Array1<float> q_nsec_gw_loss_a;  // (nnode) groundwater loss in the flow solve
extern bool is_flow_solve;
extern bool is_optimize_gw;
extern bool has_gw_converged;
extern bool is_q_coef_max_change;
extern float q_coef_max_change;

void mvq_init(int32_t nnode);
// Limit of the coefficient change chosen by a count of the caller's record.
float q_coef_max_change_for(int32_t count);
}  // namespace mod_v_q

namespace mod_misc {
// instability and stop
extern bool is_unstable;
extern bool is_iter_unstable;
extern float time_unstable;
extern float dz_max_abort;        // largest accepted stage change of a step (10 when read <= 0)
extern bool is_write_error_msg;
extern bool is_write_warning_msg;
extern bool is_write_progress;
// table extrapolation and low water
extern Array1<float> wsel_ext_a;       // (ncs) 3.4e38
extern Array1<float> wsel_ext_best_a;  // (ncs) 3.4e38
extern Array1<float> wsel_ext_ever_a;  // (ncs) 3.4e38
extern bool is_xsec_extrapolated;
extern bool is_xsec_extrapolated_best;
extern bool is_xsec_extrapolated_ever;
extern Array1<float> wsel_below_a;     // (ncs)
// Whether wsel_ext_a, wsel_ext_best_a and wsel_below_a may hold anything but undefined
// (written since their last clearing): clearing and copying pass over an array that holds
// undefined throughout. Set where a stage is written into them.
extern bool is_wsel_ext_written, is_wsel_ext_best_written, is_wsel_below_written;
// wsel_ext_best_a := wsel_ext_a, unless both hold undefined throughout.
void copy_wsel_ext_to_best();
// wsel_ext_a and wsel_below_a set to undefined where they may hold anything else.
void clear_wsel_stages();
extern bool is_wsel_below_invert;
extern int32_t n_is_wsel_below_invert;
extern float diff_max_wsel_below;
extern int32_t nicsmax_below_invert;
extern Array1<bool> is_extrapolated_above_rating_curve_a;  // (nibc)
extern bool is_extrapolated_above_rating_curve_this_time_step;
extern Array1<bool> is_extrapolated_above_store_a;         // (nsa)
extern bool is_rating_xsec;
extern int32_t num_nsec_rating;
extern Array1<int32_t> nsec_rating_pt_a;
// iteration warnings and progress
extern int32_t warning_iter_total;
extern float warning_iter_max;                  // -1e38
extern std::string ch_warning_iter;             // (20)
extern std::string ch_warning_iter_location;    // (64)
extern bool is_max_header_us_flow_results;
extern float progress_prev_us_flow_results;     // -1.0
extern float progress_save;
extern int32_t iter_total;
// exchange-file state
extern std::string qw_write_filename;           // (511)
extern int32_t num_qw_real;
extern Array1<float> qw_real_a;
extern int32_t qw_real_n;
extern bool is_first_qw_write_to_bin;           // true
extern bool is_second_qw_write_to_bin;          // true
extern bool is_qw_write_seq;
extern bool is_skip_qw_write_to_bin;
// time loop and re-operation
extern bool first_us_flow_time;                 // true
extern bool first_normal_us_flow_get_time_delta;  // true
extern float tlast_us_flow_time;                // -99999.0
extern bool is_re_opm;
extern bool is_re_opm_done;
extern double d_re_omp_time_save;               // 3.4e38
extern double d_re_omp_time_trig;               // 3.4e38
extern bool has_written_restart;
// one-shot switches
extern bool no45_usb457;
extern bool is_first_check_bckwtr;
extern bool is_first_iw_check_bckwtr;
extern int32_t num_ice_allocated;
extern bool is_lw_error;

void mod_misc_alloc(int32_t ncs);
void mod_misc_alloc_store_extrap(int32_t nsa);
void mod_misc_alloc_ib_extrap(int32_t nibc);
void nsec_rating_alloc(int32_t n);
void qw_real_alloc(int32_t n);
// dz_max_abort as read: a value of 0 or less becomes 10.
float dz_max_abort_from_input(float v);
}  // namespace mod_misc

}  // namespace wep
