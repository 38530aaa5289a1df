// Shared by the tests of the plan structure links to 2D cells: the reading of a plan file's
// "Geometry" group with the outcome of a stop, and the check of one side of an element.
//
//   read_struc_links(reader, job, geometry)   runs the reader, capturing the host lines
//                                             and the exit status of a stop
//   values(list)                              the entries of a 1-based list (none when it
//                                             is not allocated)
//   expect_side(conn, us, cells, stations)    the side's cells and stations as given, the
//                                             station count, and the per-cell lists at 0
#pragma once

#include <gtest/gtest.h>
#include <hdf5.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "state/node.h"
#include "state/struc_links.h"
#include "test_util.h"

namespace wep::test {

struct StrucOutcome {
    bool stopped = false;
    int status = 0;  // exit status of a stop
    std::string text;
};

inline StrucOutcome read_struc_links(const std::function<void(job_c&, hid_t)>& reader, job_c& job, hid_t geometry) {
    StrucOutcome o;
    CaptureOutput out;
    try {
        reader(job, geometry);
    } catch (const RunStop& e) {
        o.stopped = true;
        o.status = e.exit_status();
    }
    o.text = out.text();
    return o;
}

template <class T>
std::vector<T> values(const Array1<T>& a) {
    std::vector<T> v;
    if (!a.allocated()) return v;
    for (long i = 1; i <= a.ubound(); ++i) v.push_back(a(i));
    return v;
}

inline void expect_side(const lw_conn& c, bool us, const std::vector<int32_t>& cell, const std::vector<float>& sta) {
    SCOPED_TRACE(us ? "upstream" : "downstream");
    EXPECT_EQ(us ? c.num_pt_us : c.num_pt_ds, static_cast<int32_t>(sta.size()));
    EXPECT_EQ(values(us ? c.cell_us : c.cell_ds), cell);
    EXPECT_EQ(values(us ? c.sta_us : c.sta_ds), sta);
    for (const Array1<float>* a : {us ? &c.frac_us : &c.frac_ds, us ? &c.q_us : &c.q_ds, us ? &c.q_us_prev : &c.q_ds_prev})
        EXPECT_EQ(values(*a), std::vector<float>(cell.size(), 0.0f));
}

}  // namespace wep::test
