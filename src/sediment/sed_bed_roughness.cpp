// Movable-bed roughness by bed-roughness range.
#include "sediment/sed_bed_roughness.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "core/state_reset.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/steady_movable_bed.h"
#include "state/mod_sed.h"
#include "state/mod_sed_loads.h"
#include "sediment/roughness_predictors.h"
#include "sediment/sed_fractions.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/reach_records.h"
#include "state/topology.h"
#include "state/xs_record.h"
#include "state/xs_tables.h"
#include "steady/steady_profile.h"

namespace wep {

namespace {

// The n each predictor computed last (a range whose first node is not marked gets it).
std::array<float, 3> last_n = {0.0f, 0.0f, 0.0f};
WEP_KEEP_INITIAL(last_n);

int32_t num_node() { return static_cast<int32_t>(mod_data::node_a.size()); }

// Undefined and NaN values become 0 here, so one missing property cannot turn the sums of a whole
// range into NaN.
float value_or_0(float v) { return is_defined(v) && !std::isnan(v) ? v : 0.0f; }

// Main-channel velocity, hydraulic radius and hydraulic depth of a property result.
void channel_values(const xs_o& o, sed_rough_node& v) {
    v.vel = value_or_0(o.hp.vel(3));
    const float a = value_or_0(o.hp.area(3)), p = value_or_0(o.hp.wp(3)), t = value_or_0(o.hp.tw(3));
    // The 1.0e-4 limits keep a dry or missing channel from dividing by zero: an area of 200 over a
    // wetted perimeter of 50 gives 4, a perimeter of 0 gives 0. Such a section still counts in the
    // range's averages.
    v.hr = p > 1.0e-4f ? a / p : 0.0f;
    v.depth = t > 1.0e-4f ? a / t : 0.0f;
}

// The computational section after that of node ns and its node (0, 0 when none).
void next_ics(int32_t ns, int32_t& ics_next, int32_t& node_next) {
    // Both outputs are cleared first, so each early return below reports that there is no next
    // section.
    ics_next = node_next = 0;
    if (ns < 1 || ns > mod_ibc::node2ics.ubound()) return;
    const int32_t i = mod_ibc::node2ics(ns) + 1;
    // An index below 2 means the node has no computational section of its own: a map entry of 0
    // plus 1 would otherwise pass as section 1.
    if (i < 2 || i > mod_ibc::ics2node.ubound()) return;
    ics_next = i;
    node_next = mod_ibc::ics2node(i);
}

// True when node b lies in the same reach as node a and after it.
bool same_reach_after(int32_t a, int32_t b) {
    // The first test also turns away a next node of 0, the answer of next_ics when it finds none.
    if (b <= a || b > num_node()) return false;
    const int32_t r = mod_data::node_a(a).reach_pt;
    if (r < 1 || r > static_cast<int32_t>(mod_data::reach.size())) return false;
    return b <= mod_data::reach(r).node_last && mod_data::node_a(b).reach_pt == r;
}

// Energy slope between two energies over node ns's channel length; 0 without a length.
float pair_slope(int32_t ns, float eg_here, float eg_next) {
    const float len = mod_data::node_a(ns).len_ch;
    // Written as a negated comparison so that a NaN length is refused together with zero and
    // negative ones. Energies of 101.5 and 101.0 over 500 ft give a slope of 0.001; a rise
    // downstream gives a negative slope, which the callers treat in their own way.
    if (!(len > 0.0f) || !is_defined(eg_here) || !is_defined(eg_next)) return 0.0f;
    const float s = (eg_here - eg_next) / len;
    return std::isnan(s) ? 0.0f : s;
}

// A section number outside the profile table gives the undefined value, which pair_slope then
// turns into a slope of 0.
float wsprof_eg(int32_t nxs) {
    return nxs >= 1 && nxs <= mod_data::wsprof.ubound() ? mod_data::wsprof(nxs).egl : undefined;
}

// The parameter set's viscosity (set 1 when the noted set is not a valid number).
float viscosity_of(int32_t set) {
    const int32_t n = mod_sed::sed_i_a.ubound();
    // Sections without a sediment record keep set 0 and so end up with set 1. When there are no
    // parameter sets at all, n is 0 and the next line returns 0 without touching the array.
    if (set < 1 || set > n) set = 1;
    return set <= n ? mod_sed::sed_i_a(set).viscosity : 0.0f;
}

// The property table of node ns's computational section is emptied so that it is built
// again with the new n.
void invalidate_table(int32_t ns) {
    // Nothing needs emptying while the property tables are not in use, or when the node lies
    // outside the section map.
    if (!mod_cxs::is_xs_tab || ns < 1 || ns > mod_ibc::node2ics.ubound()) return;
    empty_property_table(mod_ibc::node2ics(ns));
}

// The sections of the range a..b with hydraulics from the steady profile (is_unsteady
// false) or from the unsteady solution.
std::vector<sed_rough_node> gather(int32_t a, int32_t b, bool is_unsteady, xs_i& xs, xs_o& o) {
    // One entry is returned per node, cross section or not. Other node types keep is_xs false and
    // so add nothing to the hydraulic sums, but the grain sizes are looked up for them too.
    std::vector<sed_rough_node> nodes;
    xs_ctl xc;
    auto next_xs = std::make_unique<xs_i>();
    auto o_next = std::make_unique<xs_o>();
    int32_t ics_reuse = 0;  // downstream section computed for the previous cross section
    for (int32_t ns = std::max(a, 1); ns <= std::min(b, num_node()); ++ns) {
        const node& nd = mod_data::node_a(ns);
        sed_rough_node v;
        if (nd.node_type == node_kind::cross_section) {
            v.is_xs = true;
            const int32_t nxs = nd.nxs;
            if (nxs >= 1 && nxs <= mod_sed::sed_xs_a.ubound()) v.set = mod_sed::sed_xs_a(nxs).i_br_sec;
            int32_t ics_next = 0, node_next = 0;
            next_ics(ns, ics_next, node_next);
            if (!is_unsteady) {
                // The steady branch recomputes the section's properties from the stored water
                // surface and the node's flow, while the energies for the slope come straight from
                // the stored profile.
                md_xs_i(ns, xs);
                const float ws = nxs >= 1 && nxs <= mod_data::wsprof.ubound() ? mod_data::wsprof(nxs).wsel : undefined;
                xc = xs_ctl{};
                hydpar(ws, nd.q, xs, xc, o);
                channel_values(o, v);
                const float eg = wsprof_eg(nxs);
                if (node_next >= 1 && node_next <= num_node()) {
                    const float s = pair_slope(ns, eg, wsprof_eg(mod_data::node_a(node_next).nxs));
                    // Only a pair whose downstream node is still inside the range enters the
                    // averaged slope, and it does so with its sign. The slope kept for a range of
                    // one section may reach past the range but not past the reach, and is cut off
                    // at 0.
                    if (node_next <= b) {
                        v.is_slope = true;
                        v.slope = s;
                    }
                    if (same_reach_after(ns, node_next)) v.slope_own = std::max(s, 0.0f);
                }
            } else {
                const int32_t i = ns <= mod_ibc::node2ics.ubound() ? mod_ibc::node2ics(ns) : 0;
                const bool in_z = i >= 1 && i <= mod_ccomp::z.ubound() && i <= mod_ccomp::q.ubound();
                // The unsteady branch computes the downstream section for the slope, and that
                // section is usually the next one in the loop. Its result is then copied instead
                // of calling hydpar again with the same stage and flow.
                if (i >= 1 && i == ics_reuse) {
                    o = *o_next;
                } else {
                    md_xs_i(ns, xs);
                    xc = xs_ctl{};
                    hydpar(in_z ? mod_ccomp::z(i) : undefined, in_z ? mod_ccomp::q(i) : 0.0f, xs, xc, o);
                }
                channel_values(o, v);
                // The mark is cleared after use and set again only when a new downstream result
                // has been computed, so an old o_next is never taken for the current section.
                ics_reuse = 0;
                if (ns < b && node_next >= 1 && node_next <= num_node() && ics_next <= mod_ccomp::z.ubound() &&
                    ics_next <= mod_ccomp::q.ubound()) {
                    // The downstream section goes into its own records, because o still holds this
                    // section's energy, needed for the slope below.
                    md_xs_i(node_next, *next_xs);
                    xc = xs_ctl{};
                    hydpar(mod_ccomp::z(ics_next), mod_ccomp::q(ics_next), *next_xs, xc, *o_next);
                    const float s = pair_slope(ns, o.hp.eg, o_next->hp.eg);
                    v.is_slope = true;
                    v.slope = s;
                    if (same_reach_after(ns, node_next)) v.slope_own = std::max(s, 0.0f);
                    ics_reuse = ics_next;
                }
            }
        }
        sed_rough_grain(nd.nxs, v);
        nodes.push_back(v);
    }
    return nodes;
}

// Each range is gathered, averaged and stored before the next is gathered, so the order of the
// ranges matters: a later range already sees the n values written for the earlier ones.
void update_ranges(bool is_unsteady, xs_i& xs, xs_o& o) {
    for (int32_t r = 1; r <= mod_sed::num_bed_roughness; ++r) {
        if (r > mod_sed::i_bed_roughness_pt_a.ubound(2)) break;
        // The first row of the table holds a range's first node and the second row its last node,
        // both included.
        const int32_t a = mod_sed::i_bed_roughness_pt_a(1, r), b = mod_sed::i_bed_roughness_pt_a(2, r);
        const sed_rough_avg av = sed_roughness_average(gather(a, b, is_unsteady, xs, o));
        sed_roughness_predict(a, b, av, is_unsteady);
    }
}

}  // namespace

// Works on the first layer with mass above the tolerance, the cover before the inactive layer:
// masses become fractions over the classes in use, and the diameters are read off that gradation.
// On a false return d may be partly filled and must not be used.
bool sed_rough_diameters(int32_t nxs, sed_rough_diam& d) {
    if (nxs < 1 || nxs > mod_sed::sed_xs_a.ubound()) return false;
    const sed_xs& sx = mod_sed::sed_xs_a(nxs);
    const sed_con_rec& con = mod_sed::sed_con;
    // A layer's mass: its 20 class masses and the entry that follows them.
    const auto layer_mass = [](const sed_ly& ly) {
        float m = ly.unit_wt;
        for (int k = 1; k <= num_class_max; ++k) m += ly.mass_a(k);
        return m;
    };
    const sed_ly* ly = &sx.cover;
    // The negated test treats a NaN mass, or one exactly at the tolerance, as an empty layer.
    if (!(layer_mass(*ly) > con.mass_tol)) ly = &sx.inactive;
    if (!(layer_mass(*ly) > con.mass_tol)) return false;
    Fixed1<float, num_class_max> f;
    sed_fraction(ly->mass_a.data(), 0.0f, f, con.class_first, con.class_last, false);
    // The same fractions fill all three gradations of the record, and only the results of the
    // first are read below.
    sed_grade g;
    for (int s = 1; s <= 3; ++s)
        for (int k = 1; k <= num_class_max; ++k) g.grad_a(s, k) = f(k);
    sed_get_diam(g, mod_sed::class_size_a);
    d.d50 = g.d50_a(1);
    d.d84 = g.d84_a(1);
    d.d90 = g.d90_a(1);
    d.d16 = g.d16_a(1);
    // A zero diameter (a layer with no class mass) has no logarithm: no grain values.
    return d.d50 > 0.0f && d.d84 > 0.0f && d.d90 > 0.0f && d.d16 > 0.0f;
}

void sed_rough_grain(int32_t nxs, sed_rough_node& v) {
    // Cleared first, so a section without usable diameters is left marked as having none even when
    // v is reused.
    v.is_grain = false;
    sed_rough_diam d;
    if (!sed_rough_diameters(nxs, d)) return;
    v.is_grain = true;
    v.d50 = d.d50;
    v.d84 = d.d84;
    v.d90 = d.d90;
    // The mean of the two half-spreads of the gradation: D84 of 2, D50 of 1 and D16 of 0.5 give
    // 0.5 * (2 + 2) = 2. The divisions rely on sed_rough_diameters having refused zero diameters.
    v.sigma = 0.5f * (d.d84 / d.d50 + d.d50 / d.d16);
}

// Hydraulic values and the gradation coefficient get arithmetic means, the diameters geometric
// ones through their logarithms: D50 values of 0.001 and 0.1 have logarithms -3 and -1, mean -2,
// so the result is 0.01 and not 0.05.
sed_rough_avg sed_roughness_average(const std::vector<sed_rough_node>& nodes) {
    sed_rough_avg av;
    float s_slope = 0.0f, s_vel = 0.0f, s_hr = 0.0f, s_depth = 0.0f, s_sigma = 0.0f;
    float s_d50 = 0.0f, s_d84 = 0.0f, s_d90 = 0.0f, slope_single = 0.0f;
    for (const sed_rough_node& v : nodes) {
        if (v.is_xs) {
            ++av.m;
            av.set = v.set;
            if (v.is_slope) s_slope += v.slope;
            s_vel += v.vel;
            s_hr += v.hr;
            s_depth += v.depth;
            // Overwritten at each section, but read only when the range has exactly one, so it is
            // then that section's slope.
            slope_single = v.slope_own;
        }
        if (v.is_grain) {
            av.is_grain = true;
            s_d50 += std::log10(v.d50);
            s_d84 += std::log10(v.d84);
            s_d90 += std::log10(v.d90);
            s_sigma += v.sigma;
        }
    }
    // Leaves before the divisions by m. The grain mark may already be set here, which is why
    // sed_roughness_predict tests both.
    if (av.m == 0) return av;
    const float m = static_cast<float>(av.m);
    // A run of m sections has m - 1 slope pairs: three sections with pair slopes 0.001 and 0.003
    // average to 0.002. One section has no pair and would divide by zero, hence its own slope.
    av.slope = av.m == 1 ? slope_single : s_slope / (m - 1.0f);
    av.vel = s_vel / m;
    av.hr = s_hr / m;
    av.depth = s_depth / m;
    av.sigma = s_sigma / m;
    av.d50 = std::pow(10.0f, s_d50 / m);
    av.d84 = std::pow(10.0f, s_d84 / m);
    av.d90 = std::pow(10.0f, s_d90 / m);
    return av;
}

void sed_roughness_predict(int32_t a, int32_t b, const sed_rough_avg& av, bool is_unsteady) {
    // Without a cross section or any bed gradation there is nothing to average.
    if (av.m == 0 || !av.is_grain) return;
    const sed_con_rec& con = mod_sed::sed_con;
    const bool on[3] = {con.is_brownlie, con.is_limerinos, con.is_van_rijn};
    Array1<int32_t>* marks[3] = {&mod_sed::i_brownlie_a, &mod_sed::i_limerinos_a, &mod_sed::i_van_rijn_a};
    Array1<float>* ns_n[3] = {&mod_sed::brownlie_a, &mod_sed::limerinos_a, &mod_sed::van_rijn_a};
    // The predictors are independent of one another: with several switched on, each computes its
    // own n and fills its own array.
    for (int p = 0; p < 3; ++p) {
        if (!on[p]) continue;
        const Array1<int32_t>& mark = *marks[p];
        // The mark of the range's first node decides for the whole range; marks on its other nodes
        // are not looked at.
        const bool marked = a >= 1 && a <= mark.ubound() && mark(a) != 0;
        if (marked) {
            const float nu = viscosity_of(av.set);
            if (p == 0) last_n[0] = sed_brown(av.slope, av.vel, av.hr, av.sigma, av.d50);
            else if (p == 1) last_n[1] = sed_limerinos(av.d84, av.vel, av.hr, nu);
            else last_n[2] = sed_van_rijn(av.depth, av.vel, av.hr, nu, av.d90, av.d50).n;
        }
        const float n = last_n[p];
        Array1<float>& arr = *ns_n[p];
        for (int32_t ns = std::max(a, 1); ns <= std::min<int64_t>(b, arr.ubound()); ++ns) {
            const float old = arr(ns);
            arr(ns) = n;
            // A table built with the old n would give wrong conveyances, so it is emptied, but
            // only where n really changed, which spares rebuilding the others. NaN on either side
            // counts as a change.
            if (is_unsteady && (old != n || std::isnan(old) || std::isnan(n))) invalidate_table(ns);
        }
    }
}

// The first profile supplies the water surfaces and energies from which the ranges are averaged,
// and the second is computed with the resulting n. The flag is 1 only during the update and the
// second profile and must be back at 0 afterwards. Without range averaging one profile is enough.
void sed_profile(job_c& jc, const steady_calls& up) {
    mod_sed::profile_bed_roughness = 0;
    profile(jc, up);
    if (!mod_sed::is_bed_roughness_average) return;
    mod_sed::profile_bed_roughness = 1;
    auto xs = std::make_unique<xs_i>();
    auto o = std::make_unique<xs_o>();
    update_ranges(false, *xs, *o);
    profile(jc, up);
    mod_sed::profile_bed_roughness = 0;
}

// The caller's xs and o serve as work records and are overwritten with whichever section was
// computed last.
void sed_profile_us(xs_i& xs, xs_o& o) {
    update_ranges(true, xs, o);
}

}  // namespace wep
