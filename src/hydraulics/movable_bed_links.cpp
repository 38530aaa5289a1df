// Links to the sediment side of the steady profile. See movable_bed_links.h.
#include "hydraulics/movable_bed_links.h"

#include <algorithm>
#include <cmath>

#include "state/mod_data.h"
#include "state/node.h"
#include "state/mod_sed.h"
#include "state/mod_sed_loads.h"
#include "core/state_reset.h"

namespace wep {
void sed_potential_link(job_c& jc) { movable_bed_links::calls(jc).potential(jc); }
}  // namespace wep

namespace wep::movable_bed_links {

namespace {

// Limerinos: n = 0.0926 R^(1/6) / (1.16 + 2 log10(R / D84)), R and D84 in ft, within 0.005..0.1.
float limerinos(float d84, float /*velocity*/, float r, float /*param*/) {
    if (!(d84 > 0.0f) || !(r > 0.0f)) return 0.0f;
    const float den = 1.16f + 2.0f * std::log10(r / d84);
    if (!(den > 0.0f)) return 0.1f;
    return std::clamp(0.0926f * std::pow(r, 1.0f / 6.0f) / den, 0.005f, 0.1f);
}

Array1<float> predicted[3];

}  // namespace

namespace {
sed_calls make_without_sediment() {
    sed_calls c;
    c.gradation = [](int32_t, diameters&) { return false; };
    // No prediction (0): the section keeps its n.
    c.brown = [](float, float, float, float, float) { return 0.0f; };
    c.limerinos = limerinos;
    c.van_rijn = [](float, float, float, float, float, float, float) { return 0.0f; };
    c.potential = [](job_c&) {};
    return c;
}
const sed_calls no_sediment_calls = make_without_sediment();  // constant once made
}  // namespace

const sed_calls& without_sediment() { return no_sediment_calls; }

const sed_calls& calls(const job_c& jc) { return jc.movable_bed ? *jc.movable_bed : without_sediment(); }

namespace {
Array1<float>& own_predicted_n(int pred) {
    Array1<float>& a = predicted[std::clamp(pred, 1, 3) - 1];
    const long n = std::max<long>(static_cast<long>(mod_data::node_a.size()), 1);
    if (!a.allocated() || a.ubound() < n) a.allocate_fill(1, n, 0.0f);
    return a;
}

Array1<int32_t>& counter_array(int pred) {
    return pred == 1 ? mod_sed::i_brownlie_a : (pred == 2 ? mod_sed::i_limerinos_a : mod_sed::i_van_rijn_a);
}
Array1<float>& n_array(int pred) {
    return pred == 1 ? mod_sed::brownlie_a : (pred == 2 ? mod_sed::limerinos_a : mod_sed::van_rijn_a);
}

// The parameter set whose node range holds the node of section nxs (0 when none).
int32_t set_of_section(int32_t nxs) {
    if (nxs < 1 || nxs > mod_sed::sed_xs_a.ubound()) return 0;
    const int32_t node = mod_sed::sed_xs_a(nxs).ics;
    for (long i = mod_sed::sed_i_a.lbound(); i <= mod_sed::sed_i_a.ubound(); ++i)
        if (node >= mod_sed::sed_i_a(i).node_first && node <= mod_sed::sed_i_a(i).node_last)
            return static_cast<int32_t>(i);
    return 0;
}
}  // namespace

int32_t profile_bed_roughness() { return mod_sed::profile_bed_roughness; }

int32_t counter(int pred, int32_t node) {
    const Array1<int32_t>& a = counter_array(std::clamp(pred, 1, 3));
    return a.allocated() && node >= a.lbound() && node <= a.ubound() ? a(node) : int32_t{0};
}

sed_params params(int32_t nxs) {
    sed_params p;
    const int32_t i = set_of_section(nxs);
    if (i == 0) return p;
    const sed_i& set = mod_sed::sed_i_a(i);
    p.limerinos = set.viscosity;
    p.van_rijn = set.viscosity;
    p.temperature = (set.temperature - 32.0f) / 1.8f;
    return p;
}

Array1<float>& predicted_n(int pred) {
    Array1<float>& a = n_array(std::clamp(pred, 1, 3));
    return a.allocated() ? a : own_predicted_n(pred);
}

void reset() {
    for (Array1<float>& a : predicted) a.deallocate();
}

}  // namespace wep::movable_bed_links

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
// The record of a model without sediment is constant once made: nothing to put back.
WEP_KEEP_INITIAL(movable_bed_links::predicted, movable_bed_links::no_sediment_calls);
}  // namespace wep
