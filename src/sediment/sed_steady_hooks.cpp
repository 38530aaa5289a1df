// The steady profile's movable-bed hooks connected to the sediment model.
#include "sediment/sed_steady_hooks.h"

#include "hydraulics/movable_bed_links.h"
#include "sediment/roughness_predictors.h"
#include "sediment/sed_bed_roughness.h"

namespace wep {

void sed_steady_connect() {
    namespace mb = movable_bed_links;
    mb::gradation = [](int32_t nxs, mb::diameters& d) {
        sed_rough_diam r;
        if (!sed_rough_diameters(nxs, r)) return false;
        d.d50 = r.d50;
        d.d84 = r.d84;
        d.d90 = r.d90;
        d.d16 = r.d16;
        return true;
    };
    mb::sed_brown = [](float s, float v, float r, float sigma, float d50) { return sed_brown(s, v, r, sigma, d50); };
    mb::sed_limerinos = [](float d84, float v, float r, float nu) { return sed_limerinos(d84, v, r, nu); };
    mb::sed_van_rijn = [](float h, float v, float r, float nu, float d90, float d50, float /*temperature*/) {
        return sed_van_rijn(h, v, r, nu, d90, d50).n;
    };
}

}  // namespace wep
