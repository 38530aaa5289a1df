// A small 2D area for the tests of the start and end of a step: three cells in a row
// (x 0-100, 100-200, 200-400 ft, 50 ft wide; plan areas 5000, 5000, 10000 ft^2) with flat
// sub-grid tables at the given bottoms, the area's plan record, hydrographs and links.
//
//   StepBasin(bottoms)          area 1 named "Basin"
//   v(c, side), face_of(virt)   the virtual cell behind a side of cell c, and its face
//   line_hydro(k, slot, cells, kind)   hydrograph k of area 1 ('q' flow, 's' stage) on line
//                               slot over the given cells; shares and velocities zero
//   put_line(l, cells)          a boundary line over the given virtual cells and their faces
#pragma once

#include <vector>

#include "coupling/q2d_links.h"
#include "coupling/q2d_run_settings.h"
#include "coupling/q2d_fixture.h"
#include "coupling/q2d_engine_step.h"
#include "state/q2d_area.h"
#include "state/unsteady_series.h"

namespace wep::test {

struct StepBasin : Areas {
    q2d_area a;
    Array1<hydro> hydros;
    q2d_links links;
    q2d_run_settings s;
    explicit StepBasin(std::vector<double> bottoms = {0, 0, 0})
        : Areas({[&] {
              TestMesh m = strip_mesh({0, 100, 200, 400}, 50.0);
              flat_tables(m, [&](int c) { return bottoms[static_cast<std::size_t>(c)]; }, 0.04);
              return m;
          }()}) {
        a.nqd = 1;
        a.name = "Basin";
        links.stores.resize(1);
        states(1).num_cell = region().geometry.grid.ncells;
    }
    q2d_area_state& st() { return states(1); }
    int32_t v(int32_t c, char side) { return virtual_cell(region(), c, side); }
    int32_t face_of(int32_t virt) { return region().geometry.bdry.bdrycellface(virt); }

    hydro& line_hydro(int32_t k, int32_t slot, const std::vector<int32_t>& cells, char kind) {
        hydro& h = hydros(k);
        h.is_flow = kind == 'q';
        h.is_stage = kind == 's';
        h.area_2d = 1;
        h.bc_line = slot;
        h.num_cell = static_cast<int32_t>(cells.size());
        h.cell_a.allocate(h.num_cell);
        h.frac_a.allocate(h.num_cell);
        h.vel_a.allocate(h.num_cell);
        h.frac_a.fill(0.0f);
        h.vel_a.fill(0.0f);
        for (int32_t j = 1; j <= h.num_cell; ++j) h.cell_a(j) = cells[static_cast<std::size_t>(j - 1)];
        return h;
    }

    template <class Line>
    void put_line(Line& l, const std::vector<int32_t>& cells) {
        l.num = static_cast<int32_t>(cells.size());
        l.cell_a.allocate(l.num);
        l.face_a.allocate(l.num);
        l.val_a.allocate(l.num);
        l.val_a.fill(0.0f);
        for (int32_t j = 1; j <= l.num; ++j) {
            l.cell_a(j) = cells[static_cast<std::size_t>(j - 1)];
            l.face_a(j) = face_of(l.cell_a(j));
        }
    }
};

}  // namespace wep::test
