// Reading and setting up a large 2D area: a 1000 x 1000 rectangular mesh (1,000,000 real
// cells, 4,000 virtual cells) with flat cells and rectangular faces, written once to a
// temporary plan HDF5 file by the tests' mesh generator and writer. Reported: the time of
// one read (mesh, connectivity, boundary, tables), the resident memory the area holds
// per cell, and the time of one evaluation of every face and every cell table.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "input/hdf_read.h"
#include "solver/grid_bath_state.h"
#include "solver/grid_geometry2d.h"
#include "solver/grid_hdf_writer.h"
#include "solver/grid_mesh_builder.h"

namespace {

using namespace wep;

constexpr int side = 1000;

// Resident memory of the process (bytes).
double resident_bytes() {
    std::ifstream f("/proc/self/statm");
    long pages = 0, resident = 0;
    f >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

struct PlanFile {
    std::string path;
    PlanFile() {
        path = (std::filesystem::temp_directory_path() / ("bench_mesh_" + std::to_string(getpid()) + ".hdf")).string();
        test::TestMesh m = test::cartesian_mesh(side, side, 10.0, 10.0);
        test::flat_tables(m, [](int c) { return 100.0 + 0.001 * (c % 997); }, 0.035);
        test::TestPlanHdf f(path);
        f.write_area("Big", m);
    }
    ~PlanFile() { std::remove(path.c_str()); }
};

PlanFile& plan() {
    static PlanFile p;
    return p;
}

void read(geometry2d::Geometry2D& geo) {
    const HdfId file(H5Fopen(plan().path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT));
    const HdfId g(H5Gopen2(file, "/Geometry/2D Flow Areas/Big", H5P_DEFAULT));
    const HdfId bc(H5Gopen2(file, "/Event Conditions/Unsteady/Boundary Conditions", H5P_DEFAULT));
    geometry2d::readgeometry2d(geo, g, bc, "Big");
}

void BM_ReadArea(benchmark::State& state) {
    plan();
    double per_cell = 0.0;
    for (auto _ : state) {
        auto geo = std::make_unique<geometry2d::Geometry2D>();
        const double before = resident_bytes();
        read(*geo);
        per_cell = (resident_bytes() - before) / geo->grid.ncells;
        benchmark::DoNotOptimize(geo->grid.ncells);
    }
    state.counters["cells"] = side * side;
    state.counters["bytes_per_cell"] = per_cell;
}
BENCHMARK(BM_ReadArea)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UpdateState(benchmark::State& state) {
    geometry2d::Geometry2D geo;
    read(geo);
    gridbathstate::GridBathState faces, cells;
    gridbathstate::initbathstatefaces(faces, geo.bath, geo.grid.nfaces, true, true);
    gridbathstate::initbathstatecells(cells, geo.bath, geo.grid.ncells);
    Array1<double> ws(geo.grid.ncells);
    double level = 101.0;
    for (auto _ : state) {
        level += 0.01;
        for (int32_t c = 1; c <= geo.grid.ncells; ++c) ws(c) = level + 1e-4 * (c % 13);
        gridbathstate::updatecellstate(cells, ws);
        gridbathstate::updatefacestate(faces, ws);
        benchmark::DoNotOptimize(faces.faceconv(1));
    }
    state.counters["cells"] = side * side;
}
BENCHMARK(BM_UpdateState)->Unit(benchmark::kMillisecond);

}  // namespace
