// A station-elevation line from a list of (station, elevation) points, for the tests of
// the station-elevation services.
#pragma once

#include <initializer_list>
#include <utility>

#include "state/se_points.h"

namespace wep::test {

inline se_record se_line_of(std::initializer_list<std::pair<float, float>> pts) {
    se_record se;
    for (auto [s, e] : pts) {
        ++se.num;
        se.sta(se.num) = s;
        se.el(se.num) = e;
    }
    return se;
}

}  // namespace wep::test
