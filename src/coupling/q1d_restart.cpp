// The finite-volume network in a restart file. See the header.
#include "coupling/q1d_restart.h"

#include <string>

#include "core/text.h"
#include "coupling/q1d_solve.h"
#include "output/restart_file.h"
#include "services/mod_writ.h"

namespace wep {

namespace {

bool fits(const Array1<double>& a, long n) { return n == 0 || (a.allocated() && a.size() == n); }

[[noreturn]] void does_not_fit(const BinaryReader& r, const std::string& item, long value, long model) {
    mod_writ::error_stop({"", "The restart file " + r.name() + " does not fit this model:",
                          "block " + rtrim(std::string(restart_block_fv_network)) + ", " + item + " = " +
                              std::to_string(value) + " (the finite-volume network has " + std::to_string(model) + ")",
                          "Please recreate the Restart file with the current data", "Program execution halted"});
}

}  // namespace

void q1d_restart_write_none(BinaryWriter& w) {
    restart_write_block(w, restart_block_fv_network, [](BinaryWriter& b) {
        for (int k = 0; k < 3; ++k) b.i4(0);
    });
}

void q1d_restart_write(const q1d_step_state& st, const solverregion1d::SolverRegion1D& r, BinaryWriter& w) {
    const gridgeometry1d::GridGeometry1D& g = r.geometry.gridgeom;
    const solverengine1d::SolverEngine1D& e = r.engine;
    if (!q1d_region_has_state(st) || !fits(e.cellwsel, g.ncells) || !fits(e.facevel, g.nxsfaces) ||
        !fits(e.faceflow, static_cast<long>(g.nxsfaces) + g.nsides))
        return q1d_restart_write_none(w);
    restart_write_block(w, restart_block_fv_network, [&](BinaryWriter& b) {
        b.i4(g.ncells);
        b.i4(g.nxsfaces);
        b.i4(g.nsides);
        for (const Array1<double>* l : {&e.cellwsel, &e.facevel, &e.faceflow})
            for (double v : *l) b.r8(v);
        // what the cells are owed (0 where the region has no such list)
        const bool has_owed = fits(e.cellvolowed, g.ncells) && g.ncells > 0;
        for (int32_t i = 1; i <= g.ncells; ++i) b.r8(has_owed ? e.cellvolowed(i) : 0.0);
    });
}

void q1d_restart_read(solverregion1d::SolverRegion1D& reg, BinaryReader& r, std::size_t end) {
    const gridgeometry1d::GridGeometry1D& g = reg.geometry.gridgeom;
    solverengine1d::SolverEngine1D& e = reg.engine;
    const int32_t nc = r.i4(), nf = r.i4(), ns = r.i4();
    // a file without a state of the network (its run had none, or solved its network by
    // the four-point scheme): the region loads from the sections' stages, as at a start
    if (nc == 0 && nf == 0 && ns == 0 && r.offset() == end) return;
    if (nc != g.ncells || !fits(e.cellwsel, nc)) does_not_fit(r, "cells", nc, g.ncells);
    if (nf != g.nxsfaces || !fits(e.facevel, nf)) does_not_fit(r, "faces", nf, g.nxsfaces);
    if (ns != g.nsides || !fits(e.faceflow, static_cast<long>(nf) + ns)) does_not_fit(r, "sides", ns, g.nsides);
    // The lists, then what each cell is owed; a file written before that list was kept has
    // the lists alone, and its cells are owed nothing (as a step loaded from the sections).
    const std::size_t lists_bytes =
        8 * (static_cast<std::size_t>(nc) + 2 * static_cast<std::size_t>(nf) + static_cast<std::size_t>(ns));
    const std::size_t need = lists_bytes + 8 * static_cast<std::size_t>(nc);
    const bool has_owed = r.offset() + need == end;
    if (!has_owed && r.offset() + lists_bytes != end)
        does_not_fit(r, "bytes", static_cast<long>(end - r.offset()), static_cast<long>(need));
    const std::string where = "block " + rtrim(std::string(restart_block_fv_network));
    const struct {
        Array1<double>* list;
        const char* item;
        double limit;
    } lists[] = {{&e.cellwsel, "water surface of cell ", restart_elevation_limit},
                 {&e.facevel, "velocity of face ", restart_velocity_limit},
                 {&e.faceflow, "flow of face ", 0.0}};
    const Array1<double>& bottom = reg.geometry.bath.cellminelev;
    for (const auto& l : lists)
        for (long i = l.list->lbound(); i <= l.list->ubound(); ++i) {
            const double v = (*l.list)(i) = r.r8();
            if (!restart_value_fits(v, l.limit)) restart_check_value(r, where, l.item + std::to_string(i), v, l.limit);
            // a cell's water surface within the cell: from its bottom up
            if (l.list == &e.cellwsel && i >= bottom.lbound() && i <= bottom.ubound() &&
                !restart_stage_fits(v, bottom(i)))
                restart_check_stage(r, where, l.item + std::to_string(i), v, bottom(i));
        }
    if (e.cellvolowed.size() != e.cellwsel.size()) e.cellvolowed.allocate(e.cellwsel.lbound(), e.cellwsel.ubound());
    e.cellvolowed.fill(0.0);
    if (has_owed) {
        for (long i = e.cellvolowed.lbound(); i <= e.cellvolowed.ubound(); ++i) {
            const double v = e.cellvolowed(i) = r.r8();
            if (!restart_value_fits(v, restart_owed_volume_limit))
                restart_check_value(r, where, "water owed to cell " + std::to_string(i), v, restart_owed_volume_limit);
        }
    }
    // the region's start arrays as the step that wrote the file left them
    hydraulicsetup::HydraulicSetup& h = reg.hydraulics;
    if (h.wsel_start.allocated() && h.wsel_start.size() == e.cellwsel.size()) h.wsel_start = e.cellwsel;
    if (h.face_vel_start.allocated() && h.face_vel_start.size() == e.facevel.size()) h.face_vel_start = e.facevel;
    e.iscellstatecurrent = false;
    q1d_solve_mark_restored(reg);
}

}  // namespace wep
