// The steady profile's movable-bed hooks connected to the sediment model.
#include "sediment/sed_steady_hooks.h"

#include <algorithm>

#include "hydraulics/movable_bed_links.h"
#include "state/mod_sed.h"
#include "state/mod_sed_loads.h"
#include "sediment/roughness_predictors.h"
#include "sediment/sed_bed_roughness.h"

namespace wep {

namespace {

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

void sed_steady_connect() {
    namespace mb = movable_bed_links;
    mb::profile_bed_roughness = [] { return mod_sed::profile_bed_roughness; };
    mb::counter = [](int pred, int32_t node) {
        const Array1<int32_t>& a = counter_array(std::clamp(pred, 1, 3));
        return a.allocated() && node >= a.lbound() && node <= a.ubound() ? a(node) : int32_t{0};
    };
    mb::gradation = [](int32_t nxs, mb::diameters& d) {
        sed_rough_diam r;
        if (!sed_rough_diameters(nxs, r)) return false;
        d.d50 = r.d50;
        d.d84 = r.d84;
        d.d90 = r.d90;
        d.d16 = r.d16;
        return true;
    };
    mb::params = [](int32_t nxs) {
        mb::sed_params p;
        const int32_t i = set_of_section(nxs);
        if (i == 0) return p;
        const sed_i& set = mod_sed::sed_i_a(i);
        p.limerinos = set.viscosity;
        p.van_rijn = set.viscosity;
        p.temperature = (set.temperature - 32.0f) / 1.8f;
        return p;
    };
    mb::sed_brown = [](float s, float v, float r, float sigma, float d50) { return sed_brown(s, v, r, sigma, d50); };
    mb::sed_limerinos = [](float d84, float v, float r, float nu) { return sed_limerinos(d84, v, r, nu); };
    mb::sed_van_rijn = [](float h, float v, float r, float nu, float d90, float d50, float /*temperature*/) {
        return sed_van_rijn(h, v, r, nu, d90, d50).n;
    };
    // The predicted n lives in mod_sed where the input allocated it for the predictor.
    const auto fallback = mb::predicted_n;
    mb::predicted_n = [fallback](int pred) -> Array1<float>& {
        Array1<float>& a = n_array(std::clamp(pred, 1, 3));
        return a.allocated() ? a : fallback(pred);
    };
}

}  // namespace wep
