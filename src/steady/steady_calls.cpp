// The defaults of the steady profile's calls into the layers above it.
#include "steady/steady_calls.h"

#include "hydraulics/hydpar.h"
#include "state/mod_data.h"
#include "state/topology.h"
#include "steady/steady_work.h"

namespace wep {

namespace {

// The hydraulic properties of section ics at water surface z and flow q from the section's own
// properties (the work record's), or null for a section number out of range.
const xs_o* own_properties(float q, float z, int32_t ics) {
    if (ics < 1 || ics > static_cast<int32_t>(mod_tepo::ics2node.size())) return nullptr;
    steady_work& w = mod_steady::work();
    md_xs_i(mod_tepo::ics2node(ics), w.area_xs);
    xs_ctl xc;
    hydpar(z, q, w.area_xs, xc, w.area_o);
    return &w.area_o;
}

}  // namespace

// Channel flow area of section ics at water surface z from the section's own
// properties (the property tables give the same within their interpolation).
float steady_calls::channel_area(float q, float z, int32_t ics) const {
    const xs_o* o = own_properties(q, z, ics);
    return o && is_defined(o->hp.area(3)) ? o->hp.area(3) : 0.0f;
}

// Total conveyance of section ics at water surface z from the section's own properties.
float steady_calls::conveyance(float q, float z, int32_t ics) const {
    const xs_o* o = own_properties(q, z, ics);
    return o && is_defined(o->hp.k(1)) ? o->hp.k(1) : 0.0f;
}

}  // namespace wep
