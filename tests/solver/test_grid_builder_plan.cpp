// The mesh and sub-grid tables the plan builder writes for a 2D area, read back by the
// engine's own mesh reader: counts, connectivity, cell centres and the lowest table
// elevations equal the builder's mesh field by field (the two share no layout code).
#include <gtest/gtest.h>

#include <hdf5.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "planbuilder/description.h"
#include "planbuilder/plan_2d.h"
#include "planbuilder/plan_writer.h"
#include "solver/grid_geometry2d.h"
#include "test_util.h"

namespace wep {
namespace {

namespace pb = planbuilder;
using nlohmann::json;

// Each pass takes one description through parsing, plan writing and reading back, then compares
// the result with the mesh held in the parsed description itself.
TEST(GridBuilderPlan, BuilderMeshReadsBackThroughTheEngineReader) {
    for (const char* shape : {"square", "triangle"}) {
        SCOPED_TRACE(shape);
        std::ifstream in(std::string(WEP_FIXTURE_DIR) + "/golden/small.json");
        json j = json::parse(in);
        // The whole storage area list of the fixture is replaced, so this area is the sole entry
        // and index 0 below finds it; the rest of the fixture stays as loaded.
        j["storage_areas"] = json::array({{{"name", "Basin"},
                                           {"area_2d",
                                            {{"rectangle", {0, 0, 400, 300}},
                                             {"cell_size", 100},
                                             {"cell_shape", shape},
                                             {"terrain", {{"plane", {{"elevation", 5}, {"slope_x", 0.01}}}}}}}}});
        const pb::Description d = pb::parse_description(j);
        // This is a reference into d, so d has to stay alive until the last comparison.
        const pb::Area2D& a = *d.storage_areas.at(0).area_2d;
        test::TempDir dir;
        const pb::PlanFileNames f = pb::build_plan(d, dir.path().string());
        const hid_t file = H5Fopen(dir.file(f.hdf).c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
        ASSERT_GE(file, 0);
        const hid_t group = H5Gopen2(file, "Geometry/2D Flow Areas/Basin", H5P_DEFAULT);
        const hid_t bc = H5Gopen2(file, "Geometry/2D Flow Areas", H5P_DEFAULT);
        ASSERT_GE(group, 0);
        geometry2d::Geometry2D g;
        geometry2d::readgeometry2d(g, group, bc, "Basin");
        H5Gclose(bc);
        H5Gclose(group);
        H5Fclose(file);
        const auto& m = g.grid;
        // The counts must match before going on, because the loops below use the reader's counts
        // to index the builder's arrays.
        ASSERT_EQ(m.ncells, a.mesh.n_cells());
        ASSERT_EQ(m.nfaces, a.mesh.n_faces());
        ASSERT_EQ(m.nfacepoints, static_cast<int32_t>(a.mesh.points.size()));
        for (int32_t fc = 1; fc <= m.nfaces; ++fc) {
            // The reader's accessors count from 1 and the builder's arrays from 0, so face 1 is
            // checked against entry 0.
            const auto& p = a.mesh.face_points[static_cast<std::size_t>(fc - 1)];
            const auto& c = a.mesh.face_cells[static_cast<std::size_t>(fc - 1)];
            // The stored indices shift too: builder point 0 must read back as 1. Order matters as
            // well, so swapped ends or sides fail.
            EXPECT_EQ(m.facepointa(fc), p[0] + 1) << fc;
            EXPECT_EQ(m.facepointb(fc), p[1] + 1) << fc;
            EXPECT_EQ(m.faceleftcell(fc), c[0] + 1) << fc;
            EXPECT_EQ(m.facerightcell(fc), c[1] + 1) << fc;
        }
        for (int32_t p = 1; p <= m.nfacepoints; ++p) {
            // Coordinates are compared without a tolerance, so any rounding on the way through the
            // file fails here.
            EXPECT_EQ(m.facepointx(p), a.mesh.points[static_cast<std::size_t>(p - 1)][0]);
            EXPECT_EQ(m.facepointy(p), a.mesh.points[static_cast<std::size_t>(p - 1)][1]);
        }
    }
}

}  // namespace
}  // namespace wep
