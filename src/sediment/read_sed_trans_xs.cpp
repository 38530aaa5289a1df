// Cross-section sediment parameters from the plan HDF5 file: movable-bed limits and
// ranges, bottom of the movable bed, base and cover gradations, cohesive parameters,
// subsidence, observed value, pass-through, the bed-change channel template; the
// internal sections of a bridge take the records of the sections beside it (see
// read_sed_trans.h). Stations, elevations and widths in the plan's length unit.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>

#include "core/markers.h"
#include "core/text.h"
#include "input/read_geometry_common.h"
#include "state/mod_sed.h"
#include "sediment/read_sed_trans.h"
#include "services/table_search.h"
#include "state/bridge_culvert_weir.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/xs_record.h"

namespace wep {

namespace {

using namespace mod_sed;

constexpr float snap_tol = 0.001f;  // a movable-bed limit this close to a station moves onto it

// A per-row dataset read whole after its extent is checked: `rows` rows and `cols`
// columns (cols 0: one dimension; min_cols: at least that many columns, even when `even`).
template <class T>
HdfArray<T> per_row(const HdfReader& rd, hid_t g, std::string_view name, hsize_t rows, hsize_t cols,
                    hsize_t min_cols = 0, hsize_t max_cols = 0, bool even = false) {
    const HdfId d = rd.dataset(g, name);
    HdfArray<T> a;
    if constexpr (std::is_same_v<T, int32_t>)
        a = rd.ints(d, 1, 0);
    else
        a = rd.reals(d, cols == 0 && min_cols == 0 ? 1 : 2, cols != 0 ? cols : min_cols);
    const hsize_t c = a.cols();
    const bool cols_ok = cols != 0 ? c == cols
                                   : (min_cols == 0 || (c >= min_cols && (max_cols == 0 || c <= max_cols) &&
                                                        (!even || c % 2 == 0)));
    if (a.rows() != rows || !cols_ok) {
        std::string want = std::to_string(rows) + " rows (one per cross section)";
        if (cols != 0) want += " of " + std::to_string(cols) + " values";
        if (min_cols != 0)
            want += " of " + std::string(even ? "an even number of " : "") + "at least " + std::to_string(min_cols) +
                    (max_cols != 0 ? " and at most " + std::to_string(max_cols) : "") + " values";
        rd.fail(hdf_dataset_label(d) + " of " + sed_plan_file_name() + " has " + std::to_string(a.rows()) + " x " +
                std::to_string(c) + " values; " + want + " expected");
    }
    return a;
}

bool is_blank(float v) { return v > defined_limit; }

constexpr float max_subsidence = 100.0f;  // subsidence rate (plan length units per year)

// Values of one cross section's row that no bed computation can use stop the run naming
// the dataset, the row with its node and river station, the column and the value.
struct RowCheck {
    const HdfReader& rd;
    int32_t node_num;
    hsize_t row;  // 0-based
    [[noreturn]] void fail(hid_t g, std::string_view name, hsize_t col, float v, const std::string& expected) const {
        const HdfId d = rd.dataset(g, name);
        const node& nd = mod_data::node_a(node_num);
        rd.fail(hdf_dataset_label(d) + " of " + sed_plan_file_name() + " row " + std::to_string(row + 1) + " (node " +
                std::to_string(node_num) + ", river station " + blank_controls(rtrim(nd.rs_text)) + ") column " +
                std::to_string(col + 1) + ": value " + g7_text(v) + "; " + expected + " expected");
    }
    // Every value finite and, unless blank, of magnitude at most `limit`.
    void coordinates(hid_t g, std::string_view name, const HdfArray<float>& a, float limit) const {
        for (hsize_t c = 0; c < a.cols(); ++c) {
            const float v = a.at(row, c);
            if (!std::isfinite(v) || (!is_blank(v) && !(std::fabs(v) <= limit)))
                fail(g, name, c, v, "a blank or a number within -" + g7_text(limit) + " to " + g7_text(limit));
        }
    }
    // A cumulative percent finer per class: blank or 0 to 100.
    void percents(hid_t g, std::string_view name, const HdfArray<float>& a) const {
        for (hsize_t c = 0; c < a.cols(); ++c) {
            const float v = a.at(row, c);
            if (!std::isfinite(v) || (!is_blank(v) && !(v >= 0.0f && v <= 100.0f)))
                fail(g, name, c, v, "a blank or a percentage from 0 to 100");
        }
    }
};

// A movable-bed limit moved onto a station within snap_tol of it.
float snap(const se_line& se, float x) {
    int pos = 1;
    bool exact = false;
    findct(se.sta.data(), se.num, x, pos, exact);
    if (exact || se.num < 1) return x;
    float r = x;
    if (pos > 1 && std::fabs(x - se.sta(pos - 1)) <= snap_tol) r = se.sta(pos - 1);
    if (pos <= se.num && std::fabs(x - se.sta(pos)) <= snap_tol) r = se.sta(pos);
    return r;
}

// Cumulative percent finer to class fractions: blanks before the first value read 0,
// after it 100; fractions are not normalised. Widens the class range in use.
void gradation(const HdfArray<float>& a, hsize_t row, sed_ly& layer, int32_t& class_run) {
    float prev = 0.0f;
    bool seen = false;
    for (int k = 1; k <= num_class_max; ++k) {
        float v = a.at(row, static_cast<hsize_t>(k - 1));
        if (is_blank(v)) {
            v = seen ? 100.0f : 0.0f;
        } else {
            seen = true;
        }
        const float f = std::max(0.0f, (v - prev) / 100.0f);
        layer.mass_a(k) = f;
        prev = v;
        if (f > 0.0f) {
            sed_con.class_first = std::min(sed_con.class_first, k);
            sed_con.class_last = std::max(sed_con.class_last, k);
            class_run = k;
        }
    }
}

}  // namespace

void read_sed_trans_xs(const HdfReader& rd, const job_c& job, const sed_trans_groups& g) {
    // The nodes walked and the number of cross-section rows they call for.
    const int32_t num_node = std::min(job.num_node, static_cast<int32_t>(mod_data::node_a.ubound()));
    hsize_t num_xs_nodes = 0;
    for (int32_t k = 1; k <= num_node; ++k)
        if (mod_data::node_a(k).node_type == node_kind::cross_section) ++num_xs_nodes;
    const hsize_t n = num_xs_nodes;
    // 1-6: every dataset checked against the cross-section count before anything is stored.
    const HdfArray<float> limits = per_row<float>(rd, g.control_volume, "Movable Bed Limits", n, 0, 2, 12, true);
    const HdfArray<float> bottom = per_row<float>(rd, g.control_volume, "Bottom", n, 2);
    const HdfArray<float> base = per_row<float>(rd, g.bed_gradation, "Base Gradation", n, num_class_max);
    const HdfArray<float> cohesive = per_row<float>(rd, g.bed_gradation, "Base Cohesive", n, 5);
    const bool has_cover = rd.exists(g.bed_gradation, "Cover Gradation");
    HdfArray<float> cover;
    float cover_thickness = 0.0f;
    if (has_cover) {
        cover = per_row<float>(rd, g.bed_gradation, "Cover Gradation", n, num_class_max);
        const HdfId d = rd.dataset(g.bed_gradation, "Cover Gradation");
        cover_thickness = hdf_attri_scalar_r_read(d, "Layer Thickness");
        if (is_blank(cover_thickness)) cover_thickness = 0.0f;
    }
    HdfArray<float> subsidence = per_row<float>(rd, g.xs_parameters, "Subsidence", n, 0);
    HdfArray<float> observed = per_row<float>(rd, g.xs_parameters, "Observed Data", n, 0);
    for (float& v : subsidence.v)
        if (!std::isfinite(v)) v = 0.0f;
    for (float& v : observed.v)
        if (!std::isfinite(v)) v = undefined;
    const HdfArray<int32_t> pass = per_row<int32_t>(rd, g.xs_parameters, "Pass Through", n, 0);
    const HdfId specific = rd.group(g.bed_change, "XS Specific");
    const HdfArray<float> props = per_row<float>(rd, specific, "Properties", n, 0, 4);
    const bool is_widen = hdf_attri_scalar_r_read(g.bed_change, "Widen CEM") > 0.5f;
    sed_subsidence_rate_a.allocate_fill(1, std::max(mod_data::size.num_xs, 0), 0.0f);

    const long m_pairs = static_cast<long>(limits.cols() / 2);
    const long num_sec = sed_xs_a.ubound();
    auto section_index = [&](int32_t nxs, int32_t node_num) {
        if (nxs < 1 || nxs > num_sec || nxs > sed_sta_a.ubound())
            rd.fail("node " + std::to_string(node_num) + " has cross-section index " + std::to_string(nxs) +
                    ", outside the model's 1 to " + std::to_string(num_sec));
        return nxs;
    };
    auto xs = std::make_unique<xs_i>();
    hsize_t i = 0;  // rows used so far (0-based row of the next cross section)
    int32_t prev = 0, bridge_ds = 0, class_run = 0;
    bool after_bridge = false;
    for (int32_t node_num = 1; node_num <= num_node; ++node_num) {
        const node& nd = mod_data::node_a(node_num);
        if (nd.node_type == node_kind::cross_section) {
            const int32_t nx = section_index(nd.nxs, node_num);
            const hsize_t r = i++;
            sed_xs& s = sed_xs_a(nx);
            sed_sta& st = sed_sta_a(nx);
            s.is_sort_ex5 = sed_con.is_thomas;
            s.is_sort_active = sed_con.is_active_layer;
            s.is_movement = sed_con.is_movement;
            s.t_scale = undefined;
            const RowCheck check{rd, node_num, r};
            check.coordinates(g.control_volume, "Movable Bed Limits", limits, geo_read::station_limit);
            check.coordinates(g.control_volume, "Bottom", bottom, geo_read::elevation_limit);
            check.percents(g.bed_gradation, "Base Gradation", base);
            if (has_cover) check.percents(g.bed_gradation, "Cover Gradation", cover);
            if (!is_blank(subsidence.v[r]) && !(std::fabs(subsidence.v[r]) <= max_subsidence))
                check.fail(g.xs_parameters, "Subsidence", 0, subsidence.v[r],
                           "a blank or a rate within -" + g7_text(max_subsidence) + " to " +
                               g7_text(max_subsidence) + " per year");
            s.depth_bed_max = bottom.at(r, 0);
            s.el_bed_min = bottom.at(r, 1);
            // Movable-bed limits snapped onto the ground line's stations, then further ranges.
            md_xs_i(node_num, *xs);
            const float left = snap(xs->se, limits.at(r, 0));
            const float right = snap(xs->se, limits.at(r, 1));
            st.sta_bound_a(1) = left;
            st.ls_sed = left;
            st.mov_range_a(1, 1) = left;
            st.sta_bound_a(2) = right;
            st.mov_range_a(2, 1) = right;
            st.num_mov_range = 1;
            float overall_right = right;
            bool added = false;
            for (long p = 2; p <= m_pairs; ++p) {
                const float right_before = limits.at(r, static_cast<hsize_t>(2 * p - 3));
                const float l = limits.at(r, static_cast<hsize_t>(2 * p - 2));
                if (l < right_before) break;
                if (is_blank(l)) continue;
                ++st.num_mov_range;
                st.mov_range_a(1, st.num_mov_range) = l;
                st.mov_range_a(2, st.num_mov_range) = limits.at(r, static_cast<hsize_t>(2 * p - 1));
                overall_right = limits.at(r, static_cast<hsize_t>(2 * p - 1));
                added = true;
            }
            st.is_multi_range = added;
            st.sta_bound_a(2) = overall_right;
            st.rs_sed = overall_right;
            s.obs = observed.v[r];
            s.is_pass_through = pass.v[r] != 0;
            // Channel template of bed change.
            if (props.at(r, 1) < defined_limit) {
                s.is_clli = true;
                s.clli_width = props.at(r, 1);
                s.clli_side_slope = props.at(r, 2);
                s.clli_center = props.at(r, 3);
                s.is_clli_widen = is_widen;
                s.clli_var_a.fill(undefined);
                s.is_clli_state = false;
            } else {
                s.is_clli = false;
            }
            sed_subsidence_rate_a(nx) = is_blank(subsidence.v[r]) ? 0.0f : subsidence.v[r];
            // Cohesive parameters of the row, or set 1's global ones.
            if (cohesive.at(r, 0) < defined_limit) {
                for (int k = 1; k <= 5; ++k) s.cohesive_a(k) = cohesive.at(r, static_cast<hsize_t>(k - 1));
            } else {
                const sed_i& set = sed_i_a(1);
                s.cohesive_a(1) = set.krone_shear;
                s.cohesive_a(2) = set.krone_mass;
                s.cohesive_a(3) = set.erosion_rate;
                s.cohesive_a(4) = set.mass_rate;
                s.cohesive_a(5) = 0.0f;
            }
            s.krone_shear = s.cohesive_a(1);
            s.krone_mass = s.cohesive_a(2);
            s.erosion_rate = s.cohesive_a(3);
            s.mass_rate = s.cohesive_a(4);
            // Base and cover gradations.
            gradation(base, r, s.inactive, class_run);
            s.class_max = class_run;
            bool cover_here = false;
            if (has_cover)
                for (int k = 0; k < num_class_max; ++k) {
                    const float v = cover.at(r, static_cast<hsize_t>(k));
                    if (v > 0.0f && v < defined_limit) cover_here = true;
                }
            if (cover_here) {
                gradation(cover, r, s.cover, class_run);
                s.cover.thickness = cover_thickness;
            } else {
                s.cover.mass_a.fill(0.0f);
                s.cover.thickness = 0.0f;
            }
            // The downstream internal section of a bridge just passed takes this section.
            if (after_bridge) {
                sed_xs_a(bridge_ds) = s;
                sed_sta_a(bridge_ds) = st;
                after_bridge = false;
            }
            prev = nx;
        } else if (nd.node_type == node_kind::bridge) {
            br_i br;
            md_br(nd.type_pt, br);
            const int32_t us = section_index(br.nxs, node_num);
            bridge_ds = section_index(br.nxs2, node_num);
            if (prev >= 1) {
                sed_xs_a(us) = sed_xs_a(prev);
                sed_sta_a(us) = sed_sta_a(prev);
            }
            after_bridge = true;
            prev = us;
        }
    }
}

}  // namespace wep
