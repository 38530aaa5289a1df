// Links to the sediment side of the steady profile. See movable_bed_links.h.
#include "hydraulics/movable_bed_links.h"

#include <algorithm>
#include <cmath>

#include "state/mod_data.h"
#include "core/state_reset.h"

namespace wep {
void sed_potential_link(job_c& jc) { movable_bed_links::potential(jc); }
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

std::function<int32_t()> profile_bed_roughness;
std::function<int32_t(int, int32_t)> counter;
std::function<bool(int32_t, diameters&)> gradation;
std::function<sed_params(int32_t)> params;
std::function<float(float, float, float, float, float)> sed_brown;
std::function<float(float, float, float, float)> sed_limerinos;
std::function<float(float, float, float, float, float, float, float)> sed_van_rijn;

std::function<Array1<float>&(int)> predicted_n;
std::function<void(job_c&)> potential;

namespace {
Array1<float>& own_predicted_n(int pred) {
    Array1<float>& a = predicted[std::clamp(pred, 1, 3) - 1];
    const long n = std::max<long>(static_cast<long>(mod_data::node_a.size()), 1);
    if (!a.allocated() || a.ubound() < n) a.allocate_fill(1, n, 0.0f);
    return a;
}
}  // namespace

void reset() {
    profile_bed_roughness = [] { return int32_t{0}; };
    counter = [](int, int32_t) { return int32_t{0}; };
    gradation = [](int32_t, diameters&) { return false; };
    params = [](int32_t) { return sed_params{}; };
    // No prediction (0): the section keeps its n.
    sed_brown = [](float, float, float, float, float) { return 0.0f; };
    sed_limerinos = limerinos;
    sed_van_rijn = [](float, float, float, float, float, float, float) { return 0.0f; };
    predicted_n = own_predicted_n;
    potential = [](job_c&) {};
    for (Array1<float>& a : predicted) a.deallocate();
}

namespace {
const bool installed = (reset(), true);
}  // namespace

}  // namespace wep::movable_bed_links

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(movable_bed_links::predicted, movable_bed_links::profile_bed_roughness,
                 movable_bed_links::counter, movable_bed_links::gradation, movable_bed_links::params,
                 movable_bed_links::sed_brown, movable_bed_links::sed_limerinos,
                 movable_bed_links::sed_van_rijn, movable_bed_links::predicted_n,
                 movable_bed_links::potential);
}  // namespace wep
