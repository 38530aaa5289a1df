// Stand-ins for the steady-profile helpers (see steady_standin.h).
#include "hydraulics/steady_standin.h"

#include <cmath>

#include "core/markers.h"
#include "state/mod_data.h"

namespace wep {

float froude_e(float q, float alpha, float tw, float area) {
    if (!(area > 0.0f) || area >= defined_limit) return 0.0f;
    return std::sqrt(q * q * alpha * tw / (mod_data::gravity * area * area * area));
}

}  // namespace wep
