// Newton systems of 2D runs stored for the solver benchmark: one system per file, written
// by bench_q2d_floodplain (WEP_BENCH_DUMP) and read by bench_linear_solvers.
//
//   LinearSystem               one system: 1-based compressed rows, right-hand side, per
//                              row the plan area its Newton residual is divided by, the
//                              cell's whole plan area and whether it is a boundary cell
//   write_system(path, s)      the file: "WEPSYS01", then int32 n, nnz, partial, step,
//                              solve, set; double tol_inner; int32 ia[n+1], ja[nnz];
//                              double a[nnz], b[n], area[n], geo_area[n]; uint8 bdry[n]
//                              (native byte order: the files stay on the machine)
//   read_system(path, s)       false when the file is not such a file
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace bench_systems {

struct LinearSystem {
    int32_t n = 0;
    int32_t partial = 0;    // 1: the partial-grid span system, 0: the full grid
    int32_t step = 0;       // time step of the run
    int32_t solve = 0;      // solve within the step (1 = first Newton iteration)
    int32_t set = 0;        // equation set (1 diffusion wave, 2 shallow water)
    double tol_inner = 0;   // Newton tolerance of the run (ft)
    std::vector<int32_t> ia, ja;
    std::vector<double> a, b, area, geo_area;  // ft^2 for the areas
    std::vector<uint8_t> bdry;
    int32_t nnz() const { return static_cast<int32_t>(ja.size()); }
};

inline bool write_system(const std::string& path, const LinearSystem& s) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const int32_t head[6] = {s.n, s.nnz(), s.partial, s.step, s.solve, s.set};
    bool ok = std::fwrite("WEPSYS01", 1, 8, f) == 8 && std::fwrite(head, sizeof head, 1, f) == 1 &&
              std::fwrite(&s.tol_inner, sizeof(double), 1, f) == 1;
    auto put = [&](const auto& v) {
        if (!v.empty()) ok = ok && std::fwrite(v.data(), sizeof(v[0]), v.size(), f) == v.size();
    };
    put(s.ia), put(s.ja), put(s.a), put(s.b), put(s.area), put(s.geo_area), put(s.bdry);
    return std::fclose(f) == 0 && ok;
}

inline bool read_system(const std::string& path, LinearSystem& s) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    char magic[8];
    int32_t head[6];
    bool ok = std::fread(magic, 1, 8, f) == 8 && std::memcmp(magic, "WEPSYS01", 8) == 0 &&
              std::fread(head, sizeof head, 1, f) == 1 && std::fread(&s.tol_inner, sizeof(double), 1, f) == 1;
    ok = ok && head[0] >= 1 && head[1] >= 1 && head[0] < 100000000 && head[1] < 1000000000;
    if (ok) {
        s.n = head[0], s.partial = head[2], s.step = head[3], s.solve = head[4], s.set = head[5];
        const std::size_t n = static_cast<std::size_t>(head[0]), nnz = static_cast<std::size_t>(head[1]);
        s.ia.resize(n + 1), s.ja.resize(nnz), s.a.resize(nnz), s.b.resize(n), s.area.resize(n), s.geo_area.resize(n),
            s.bdry.resize(n);
        auto get = [&](auto& v) { ok = ok && std::fread(v.data(), sizeof(v[0]), v.size(), f) == v.size(); };
        get(s.ia), get(s.ja), get(s.a), get(s.b), get(s.area), get(s.geo_area), get(s.bdry);
    }
    std::fclose(f);
    return ok && s.ia[0] == 1 && s.ia[static_cast<std::size_t>(s.n)] == s.nnz() + 1;
}

}  // namespace bench_systems
