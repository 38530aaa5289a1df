// The plan description with every structure kind that the plan builder's tests and
// the readers' field tests share: one reach of six rectangular sections (Creek, Main)
// with a bridge, a culvert crossing, inline structures (gates, culverts, an outlet
// rating curve, a breach; one on hydraulic tables; a navigation dam), a lateral
// structure into a storage area, an area-to-area connection and a pump station,
// with interior hydrographs, observed series, groundwater, ungaged areas,
// encroachments, observed water surfaces, calibration and roughness tables.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace wep::test::every_structure {

using nlohmann::json;

json rect(const std::string& st, double inv);
inline json crest(double z, double w = 40) { return json::array({{0, z + 6}, {0.0, z}, {w, z}, {w, z + 6}}); }

// A contracted-opening parameter block: reals 1.5, 2.5, ... (word 5 needs rounding to
// its field), two integers, and one switch set (position `on`, -1: none).
json contracted_block(int on = -1);

json description();

}  // namespace wep::test::every_structure
