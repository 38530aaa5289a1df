// Slice routines (see slice_records.h).
#include "model_services/slice_records.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "services/mod_writ.h"
#include "services/table_search.h"

namespace wep {

std::size_t slices_in_use(int num) { return static_cast<std::size_t>(std::clamp(num, 0, slice_max)); }

namespace {
// The stations and areas of the counted slices, which both slice records hold; the
// count of slices copied is returned.
template <class Slices>
std::size_t copy_stations_and_areas(Slices& to, const Slices& from) {
    const std::size_t n = slices_in_use(from.num);
    std::copy_n(from.sta_beg.data(), n, to.sta_beg.data());
    std::copy_n(from.sta_end.data(), n, to.sta_end.data());
    std::copy_n(from.area.data(), n, to.area.data());
    return n;
}
}  // namespace

void copy_used(pslice& to, const pslice& from) {
    if (&to == &from) return;
    const std::size_t n = copy_stations_and_areas(to, from);
    std::copy_n(from.is_wall_slice.begin(), n + 1, to.is_wall_slice.begin());
    std::copy_n(from.is_wall_left.begin(), n + 1, to.is_wall_left.begin());
    to.num = from.num;
    to.is_lid = from.is_lid;
}

void copy_used(kslice& to, const kslice& from) {
    if (&to == &from) return;
    const std::size_t n = copy_stations_and_areas(to, from);
    std::copy_n(from.wp.data(), n, to.wp.data());
    std::copy_n(from.k.data(), n, to.k.data());
    to.num = from.num;
}

void shift_slices_up(pslice& ps, int count, int from) {
    for (int k = count; k >= from; --k) {
        ps.sta_beg(k + 1) = ps.sta_beg(k);
        ps.sta_end(k + 1) = ps.sta_end(k);
        ps.area(k + 1) = ps.area(k);
        ps.is_wall_slice[static_cast<size_t>(k + 1)] = ps.is_wall_slice[static_cast<size_t>(k)];
        ps.is_wall_left[static_cast<size_t>(k + 1)] = ps.is_wall_left[static_cast<size_t>(k)];
    }
}

void new_sl(pslice& ps, int& count, int i, float x) {
    if (count >= slice_max) {
        mod_writ::error_stop({"Subroutine NEW_SL", " Too many slices: a cross section is divided into at most " +
                                                       std::to_string(slice_max) + " slices."});
    }
    shift_slices_up(ps, count, i);
    ps.sta_end(i) = x;
    ps.sta_beg(i + 1) = x;
    ++count;
}

void ps_lid(const se_record& se, pslice& ps, bool& dry, bool& wall_only) {
    dry = false;
    wall_only = false;
    const float x = ps.sta_beg(1);
    if (x > ps.sta_end(1)) {
        dry = true;
        return;
    }
    if (x < ps.sta_end(1)) return;
    wall_only = true;
    ps.is_wall_slice[1] = true;
    int l = 1, r = se.num;
    bool exact_l = false, exact_r = false;
    findct(se.sta.data(), se.num, x, l, exact_l);
    findct_r(se.sta.data(), se.num, x, r, exact_r);
    const bool is_wall = exact_l && exact_r && l < r;
    ps.is_wall_left.fill(is_wall);
}

}  // namespace wep
