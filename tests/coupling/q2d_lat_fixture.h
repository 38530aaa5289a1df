// A lateral structure joined to the three-cell basin of q2d_step_fixture.h, for the tests of
// its 2D sides within a step.
//
//   LatBasin(bottoms)   structure 1 with working records sized for a side of four face points
//                       (stations 0, 100, 200, 400) along the south faces of cells 1 to 3;
//                       the merged stationing 0, 50, 100, 300, 400
//   side(is_hw)         that side put on the area as its tailwater (false) or headwater
//   declare_flow_cells(with_vel)   its boundary cells declared as flow (or flow-and-velocity)
//   check_cells_stops(text)   whether the check of the structure's cells stops the run, with
//                       the lines it sent
#pragma once

#include <utility>
#include <vector>

#include <string>

#include "core/run_stop.h"
#include "coupling/q2d_links.h"
#include "coupling/q2d_lateral.h"
#include "coupling/q2d_step_fixture.h"
#include "solver/q2d_boundary_store.h"
#include "structures/lateral_unsteady.h"
#include "test_util.h"

namespace wep::test {

// Structure 1 with a side of four face points (stations 0, 100, 200, 400) along the south
// faces of the basin's cells 1 to 3, and its working records sized for that side.
struct LatBasin : test::StepBasin {
    std::vector<int32_t> bcells;  // the virtual cells south of cells 1, 2, 3
    explicit LatBasin(std::vector<double> bottoms = {0, 0, 0}) : StepBasin(std::move(bottoms)) {
        bcells = {v(1, 's'), v(2, 's'), v(3, 's')};
        links.lats.assign(1, q2d_lat_link{});
        links.stores[0].lat_con = {1};
        mod_lw_un::rec_a.assign(1, lw_un_rec{});
        lw_un_rec& u = rec();
        u.is_set_up = true;
        u.l.sta = {0, 50, 100, 300, 400};
        u.l.hw_sta = u.l.tw_sta = {0, 100, 200, 400};  // either side can lie on the area
        u.st.c.size_for(u.l);
    }
    ~LatBasin() { mod_lw_un::rec_a.clear(); }
    lw_un_rec& rec() { return mod_lw_un::rec_a[0]; }
    q2d_lat_link& lat() { return links.lats[0]; }
    // The side on the area: tailwater (is_hw false) or headwater.
    void side(bool is_hw) {
        q2d_lat_link& l = lat();
        std::vector<int32_t> faces;
        for (int32_t c : bcells) faces.push_back(face_of(c));
        (is_hw ? l.is_hw_q2d : l.is_tw_q2d) = true;
        (is_hw ? l.nqd_hw : l.nqd_tw) = 1;
        (is_hw ? l.seg_cell_hw : l.seg_cell_tw) = bcells;
        (is_hw ? l.seg_face_hw : l.seg_face_tw) = faces;
        (is_hw ? l.seg_cell_in_hw : l.seg_cell_in_tw) = {1, 2, 3};
        (is_hw ? l.sta_fp_hw : l.sta_fp_tw) = {0, 100, 200, 400};
    }
    void declare_flow_cells(bool with_vel) {
        if (with_vel) {
            std::vector<int32_t> faces;
            for (int32_t c : bcells) faces.push_back(face_of(c));
            hydraulicsetup::sethydraulicsextbdryflowvel(region().setup, hydraulicsetup::list_of(bcells), hydraulicsetup::list_of(faces));
        } else {
            hydraulicsetup::sethydraulicsextbdryflow(region().setup, hydraulicsetup::list_of(bcells));
        }
    }
    bool check_cells_stops(std::string& text) {
        CaptureOutput cap;
        bool stopped = false;
        try {
            q2d_lateral_check_cells(region(), a, links);
        } catch (const RunStop&) {
            stopped = true;
        }
        text = cap.text();
        return stopped;
    }
};

}  // namespace wep::test
