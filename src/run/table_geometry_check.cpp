// The property tables of the binary table file against the cross sections of the
// geometry file they were made from.
#include "run/table_geometry_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/markers.h"
#include "core/text.h"
#include "hydraulics/ground_fit.h"
#include "hydraulics/hyd_records.h"
#include "hydraulics/hydpar.h"
#include "services/mod_writ.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/run_files.h"
#include "state/topology.h"
#include "state/xs_tables.h"

namespace wep {

namespace {

using namespace ground_fit;

// The elevation of table point k (the extra point, when there is one, is point 1).
double point_elevation(const cvar_xs& t, int32_t k) {
    const bool extra = t.z_pt < 1.0e38f;
    if (extra && k == 1) return t.z_pt;
    return static_cast<double>(t.z_start) + static_cast<double>(k - (extra ? 2 : 1)) * t.dz;
}

double defined_or_0(float v) { return is_defined(v) ? static_cast<double>(v) : 0.0; }

}  // namespace

table_geometry_fit table_geometry_compare(int32_t ics, xs_i& xs) {
    auto o = std::make_unique<xs_o>();
    return table_geometry_compare(ics, xs, *o);
}

table_geometry_fit table_geometry_compare(int32_t ics, xs_i& xs, xs_o& o, mod_q1d::ground_areas* keep) {
    table_geometry_fit r;
    const cvar_xs& t = mod_data::cvar_xs_a(ics);
    // A section of several ground lines, with ice, debris or a pilot channel takes its
    // areas through more than its ground line; one whose roughness a factor changes (flow
    // or seasonal tables, calibration) its conveyance too: those are not compared.
    r.is_area = hyd_plain_section(xs);
    r.is_conv = r.is_area && hyd_keeps_section(xs);
    if (xs.se.num < 2 || t.np < 1 || !r.is_area) return r;
    std::vector<double> z(static_cast<std::size_t>(t.np));
    for (int32_t k = 1; k <= t.np; ++k) z[static_cast<std::size_t>(k - 1)] = point_elevation(t, k);
    xs_ctl xc;
    // One result record for every row and section: each path of hydpar resets what it
    // writes first, and the record is made fresh through its counts for each section (the
    // zeroing of the record's 78 kB of slices for every row, then for every section, was
    // most of the check's time).
    u_xs_o_fresh(o);
    // A section that hydpar leaves as it found it is computed at its rows without the scan
    // of its ground and the setting of its names at every row, and only up to the areas,
    // conveyance and energy the check reads (hydpar_kept_energy: the same values); a ground
    // that is not finite gives no row a result.
    const bool kept = r.is_conv;
    if (keep) keep->kept.back() = kept ? 1 : 0;
    if (kept) {
        if (xs_ground_not_finite(xs)) return r;
        hyd_names(xs);
    }
    for (const std::size_t j : ground_fit::rows_to_compare(z, xs.se)) {
        const int32_t k = static_cast<int32_t>(j) + 1;
        if (kept) hydpar_kept_energy(static_cast<float>(z[j]), 1.0f, xs, xc, o);
        else hydpar(static_cast<float>(z[j]), 1.0f, xs, xc, o);
        if (keep) {
            keep->ws.push_back(static_cast<float>(z[j]));
            keep->area.push_back(o.is_nan || !is_defined(o.hp.area(1)) ? 0.0f : o.hp.area(1));
        }
        if (o.is_nan) continue;
        table_geometry_point p;
        p.point = k;
        p.elevation = z[j];
        p.area_tab = static_cast<double>(t.area_ch(k)) + t.area_ob(k) + t.stor(k);
        p.area_geo = defined_or_0(o.area_all(1));
        p.conv_tab = static_cast<double>(t.conv_ch(k)) + t.conv_ob(k);
        p.conv_geo = defined_or_0(o.hp.k(1));
        r.area_ref = std::max(r.area_ref, p.area_geo);
        r.conv_ref = std::max(r.conv_ref, p.conv_geo);
        r.invert = o.el_min;
        r.points.push_back(p);
    }
    return r;
}

void check_tables_against_geometry() {
    // Sediment runs compute their tables from the ground lines as the bed moves.
    if (!mod_data::cvar_xs_a.allocated() || mod_cxs::is_xs_tab) return;
    auto xs = std::make_unique<xs_i>();
    auto o = std::make_unique<xs_o>();
    const int32_t ncs = std::min<int32_t>(mod_cxs::ncs, static_cast<int32_t>(mod_data::cvar_xs_a.ubound()));
    mod_q1d::ground_areas& kept_areas = mod_q1d::ground_areas_k;
    kept_areas = {};
    mod_q1d::ground_areas* const keep = mod_q1d::is_q1d ? &kept_areas : nullptr;
    if (keep) keep->first.push_back(0);
    // the section's entries of the kept areas (no surface, node 0 where it is not compared)
    auto open_section = [keep](int32_t node) {
        if (!keep) return;
        keep->node.push_back(node);
        keep->kept.push_back(0);
    };
    auto close_section = [keep] {
        if (keep) keep->first.push_back(static_cast<int64_t>(keep->ws.size()));
    };
    for (int32_t ics = 1; ics <= ncs; ++ics) {
        if (ics > mod_tepo::ics2node.ubound()) break;
        const int32_t n = mod_tepo::ics2node(ics);
        if (n < 1 || n > mod_data::node_a.ubound() || mod_data::node_a(n).node_type != node_kind::cross_section) {
            open_section(0);
            close_section();
            continue;
        }
        const node& nd = mod_data::node_a(n);
        md_xs_i(n, *xs);
        open_section(n);
        const table_geometry_fit f = table_geometry_compare(ics, *xs, *o, keep);
        close_section();
        const cvar_xs& t = mod_data::cvar_xs_a(ics);
        std::vector<std::string> why;
        if (!f.points.empty() && !fits(t.z_min, f.invert, 0.0, 1.0e-6, 0.0, invert_tol))
            why.push_back("its table's invert " + g7_text(t.z_min) + " is not the lowest ground elevation " +
                          g7_text(f.invert) + " of the section");
        for (const table_geometry_point& p : f.points) {
            if (!why.empty()) break;
            // the message's text is made only for the point that does not fit
            const bool area_fits = fits(p.area_tab, p.area_geo, f.area_ref, area_rel, area_rel_ref, area_abs);
            const bool conv_fits = !f.is_conv || fits(p.conv_tab, p.conv_geo, f.conv_ref, conv_rel, conv_rel_ref, 0.0);
            if (area_fits && conv_fits) continue;
            const std::string at = "at table point " + std::to_string(p.point) + ", water surface " + g7_text(p.elevation) + ": ";
            if (!area_fits)
                why.push_back(at + "the table's wetted area " + g7_text(p.area_tab) + " is not the " + g7_text(p.area_geo) +
                              " of the section's ground line");
            else
                why.push_back(at + "the table's conveyance " + g7_text(p.conv_tab) + " is not the " + g7_text(p.conv_geo) +
                              " of the section");
        }
        // the lengths to the next section: the channel's as given; the overbanks' a mean
        // of the left and the right one
        const double lch = mod_cxs::slgch(ics), lob = mod_cxs::slgv(ics);
        const double ll = std::min(nd.len_lob, nd.len_rob), lr = std::max(nd.len_lob, nd.len_rob);
        if (why.empty() && !fits(lch, nd.len_ch, 0.0, 1.0e-5, 0.0, length_tol))
            why.push_back("its table's channel length " + g7_text(lch) + " to the next section is not the " +
                          g7_text(nd.len_ch) + " of the geometry file");
        if (why.empty() && !(lob >= ll - length_tol - 1.0e-5 * ll && lob <= lr + length_tol + 1.0e-5 * lr))
            why.push_back("its table's overbank length " + g7_text(lob) + " to the next section lies outside the " +
                          g7_text(ll) + " to " + g7_text(lr) + " of its two overbanks in the geometry file");
        if (why.empty()) continue;
        std::vector<std::string> lines{
            "The binary table file " + file_set::names.table + " does not fit the geometry file " +
                file_set::names.geometry + ":",
            "cross section " + std::to_string(ics) + " (river " + rtrim(nd.river_name) + ", reach " +
                rtrim(nd.reach_name) + ", station " + trim(nd.rs_text) + "): " + why.front() + ".",
            "The tables were made from other ground, or one of the files is damaged; make the tables again "
            "from the geometry."};
        mod_writ::error_stop(lines);
    }
}

}  // namespace wep
