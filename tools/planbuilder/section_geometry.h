// Plain cross-section geometry of the plan builder, independent of the engine's
// hydraulics: flow area, wetted perimeter, top width and Manning conveyance below a
// water surface, by subsection (left overbank, channel, right overbank), and the
// property tables of the binary table file built from them.
//
//   section_properties(xs, z)  properties at water surface z (internal units: ft)
//   property_table(xs, t)      the rows of one cross section's property table
//   overbank_elevation(xs)     lowest water surface that puts flow in an overbank
//
// Rules: the ground line is extended upwards as vertical walls at its end points;
// stations left of the left bank are the left overbank, right of the right bank the
// right overbank, the banks themselves and everything between them the channel. The
// ground behind a levee (outside its station) stays dry until the water surface rises
// above the levee crest. Water over an ineffective area at or below its elevation is
// storage: it counts in the storage area and top width but not in flow area, wetted
// perimeter or conveyance. Conveyance of a subsection is K = 1.48592 / n * A * R^(2/3).
#pragma once

#include <array>
#include <vector>

#include "planbuilder/description.h"

namespace wep::planbuilder {

constexpr double manning_constant = 1.48592;  // ft^(1/3)/s

struct SectionProps {
    std::array<double, 3> area{};       // flow area of left overbank, channel, right overbank
    std::array<double, 3> perimeter{};  // wetted perimeter
    std::array<double, 3> width{};      // top width of the flowing water
    std::array<double, 3> conveyance{};
    double storage_area = 0;            // water over ineffective areas
    double storage_width = 0;
    double total_width() const { return width[0] + width[1] + width[2] + storage_width; }
    double flow_area() const { return area[0] + area[1] + area[2]; }
    double total_conveyance() const { return conveyance[0] + conveyance[1] + conveyance[2]; }
    double alpha() const;  // velocity-distribution coefficient, 1 when nothing conveys
};

SectionProps section_properties(const CrossSection& xs, double z);

// One cross section's property table: row k (1-based) lies at z_start + (k-1)*dz.
struct PropertyTable {
    int np = 0;
    float z_stor = 0, z_min = 0, z_start = 0, z_pt = 0, w_slot = 0, z_slot = 0, dz = 0;
    float elv = 0;  // at and below it no overbank flow
    // per row: channel area, overbank area, storage area, channel conveyance,
    // overbank conveyance, total top width, alpha
    std::vector<std::array<float, 7>> rows;
};

PropertyTable property_table(const CrossSection& xs, const TableSettings& t);

double overbank_elevation(const CrossSection& xs);

}  // namespace wep::planbuilder
