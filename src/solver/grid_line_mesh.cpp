// The mesh of a 2D area as the boundary-line placement of the plan reader takes it:
// the area's mesh and sub-grid tables read from its group by the mesh readers, brought
// to ft in a metric project, and handed over as face points, face cells, the cells
// around each face point and the lowest elevation of each cell.

#include "solver/grid_line_mesh.h"

#include <string>

#include "solver/grid_bathymetry.h"
#include "solver/grid_bdry_geometry.h"
#include "solver/grid_geometry.h"
#include "solver/grid_geometry_read.h"
#include "state/mod_data.h"

namespace wep {

namespace {

// The last component of the group's path: the area's name, for the readers' messages.
std::string group_leaf(hid_t group) {
    const ssize_t n = H5Iget_name(group, nullptr, 0);
    if (n <= 0) return {};
    std::string path(static_cast<std::size_t>(n) + 1, '\0');
    H5Iget_name(group, path.data(), path.size());
    path.resize(static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

q2d_line_mesh grid_line_mesh(int32_t /*area*/, hid_t group) {
    gridgeometry::GridGeometry grid;
    bdrygeometry::BdryGeometry bdry;
    gridbathymetry::GridBathymetry bath;
    gridgeometry::readgridgeometry(grid, group, group_leaf(group));
    bdrygeometry::initbdrygeometry(bdry, grid);
    gridbathymetry::readbathymetry(bath, group, grid, bdry);
    const double f = mod_data::is_metric ? 3.28084 : 1.0;  // the placement works in ft

    q2d_line_mesh m;
    m.is_available = true;
    m.face_points.reserve(static_cast<std::size_t>(grid.nfaces));
    m.face_cells.reserve(static_cast<std::size_t>(grid.nfaces));
    for (int32_t fc = 1; fc <= grid.nfaces; ++fc) {
        m.face_points.push_back({grid.facepointa(fc), grid.facepointb(fc)});
        m.face_cells.push_back({grid.faceleftcell(fc), grid.facerightcell(fc)});
    }
    m.point_cells.resize(static_cast<std::size_t>(grid.nfacepoints));
    for (int32_t p = 1; p <= grid.nfacepoints; ++p) {
        const auto cells = gridgeometry::getccwcellsaroundnode(grid, p);
        for (int32_t k = 1; k <= gridgeometry::getnumcellsaroundnode(grid, p); ++k)
            m.point_cells[static_cast<std::size_t>(p - 1)].push_back(cells(k));
    }
    m.cell_z.reserve(static_cast<std::size_t>(grid.ncells));
    for (int32_t c = 1; c <= grid.ncells; ++c) m.cell_z.push_back(bath.cellminelev(c) * f);
    m.face_z.reserve(static_cast<std::size_t>(grid.nfaces));
    for (int32_t fc = 1; fc <= grid.nfaces; ++fc) m.face_z.push_back(bath.faceminelev(fc) * f);
    gridbathymetry::deallocatebath(bath);
    bdrygeometry::deallocatebdrygeometry(bdry);
    gridgeometry::deallocategridgeometry(grid);
    return m;
}

}  // namespace wep
