// Joints of reach ends with a 2D flow area ("reach_connections" of "area_2d"): a chain of
// perimeter faces that the reach's first or last cross section spans.
//
//   parse_reach_connections(o, path, a)   the list, each placed along the perimeter like a
//                                         boundary line (from -> to, area on the left)
//   write_reach_connections(m, areas_group, area_name, a)   one member of "Reach Connections"
//                                         per joint under the area's group in "2D Flow Areas": "Node Index" (the
//                                         end node), "Face Point Indexes", "Face Indexes"
//                                         (0-based) and "Face Point Fraction Along XS" (the
//                                         length along the chain from its first point over
//                                         the chain's length); refuses a reach that is not
//                                         in the plan or whose end is not at this area
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace wep::planbuilder {

struct Area2D;
struct PlanModel;

void parse_reach_connections(const nlohmann::json& o, const std::string& path, Area2D& a);
void write_reach_connections(const PlanModel& m, int64_t areas_group, const std::string& area_name, const Area2D& a);

}  // namespace wep::planbuilder
