// The steady profile's movable-bed calls answered by the sediment model.
#include "sediment/sed_steady_hooks.h"

#include "core/state_reset.h"
#include "sediment/roughness_predictors.h"
#include "sediment/sed_bed_roughness.h"

namespace wep {

namespace mb = movable_bed_links;

namespace {
// Set by the sediment start-up; a state reset clears it.
bool is_sed_steady_connected = false;
}  // namespace

void sed_steady_connect() { is_sed_steady_connected = true; }

bool sed_steady_gradation(int32_t nxs, mb::diameters& d) {
    if (!is_sed_steady_connected) return mb::without_sediment().gradation(nxs, d);
    sed_rough_diam r;
    if (!sed_rough_diameters(nxs, r)) return false;
    d.d50 = r.d50;
    d.d84 = r.d84;
    d.d90 = r.d90;
    d.d16 = r.d16;
    return true;
}

float sed_steady_brown(float s, float v, float r, float sigma, float d50) {
    return is_sed_steady_connected ? sed_brown(s, v, r, sigma, d50) : mb::without_sediment().brown(s, v, r, sigma, d50);
}

float sed_steady_limerinos(float d84, float v, float r, float nu) {
    return is_sed_steady_connected ? sed_limerinos(d84, v, r, nu) : mb::without_sediment().limerinos(d84, v, r, nu);
}

float sed_steady_van_rijn(float h, float v, float r, float nu, float d90, float d50, float temperature) {
    return is_sed_steady_connected ? sed_van_rijn(h, v, r, nu, d90, d50).n
                                   : mb::without_sediment().van_rijn(h, v, r, nu, d90, d50, temperature);
}

namespace {
mb::sed_calls make_sed_steady_calls() {
    return {.gradation = sed_steady_gradation, .brown = sed_steady_brown, .limerinos = sed_steady_limerinos,
            .van_rijn = sed_steady_van_rijn, .potential = [](job_c&) {}};
}
const mb::sed_calls sed_steady_record = make_sed_steady_calls();  // constant once made
}  // namespace

const mb::sed_calls& sed_steady_calls() { return sed_steady_record; }

// The flag goes back to its initial value on a state reset; the record is constant once made.
WEP_KEEP_INITIAL(is_sed_steady_connected, sed_steady_record);

}  // namespace wep
