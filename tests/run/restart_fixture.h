// Whole runs restarted from a restart file, for the restart tests: the plan's unsteady run
// file switched to write a restart file at a time or to start from one, runs in child
// processes, and the result rows of a continued run set against the uninterrupted run's.
//
//   shifted(points, shift)      a series from hour shift on, times counted from shift
//   patch_unsteady(dir, desc, t_write, file)   restart writing at t_write (< 0: none) and
//                               starting from file (empty: from the plan)
//   run_restart(dir, desc, t_write, file, ops)   the plan run so in a child, with the run's
//                               calls into the network, steady profile and output from ops
//   find_rst(dir), hdf_of(dir, desc), file_bytes(path), put_bytes(path, bytes)
//   result_rows(hdf, dataset, start_hours)   rows of an unsteady time-series dataset
//   expect_same_rows(a, b, tol_abs, tol_rel, what, with_first)   every row of b after its
//                               first (with_first: the first too) against the row of a at the
//                               same hour
//   expect_reread_unchanged(dir, desc, rst, write_2d, check)   the file read into a fresh
//                               model of desc and written again at once, write_2d writing the
//                               run's 2D areas, the blocks after the last section as a run
//                               writes them (check, run after the reading, tells whether the
//                               model holds what it should): the same bytes but the time items
//   blocks_start(bytes)         offset of the blocks after the last section (the first,
//                               the sections' lateral flows, opens a chain of named blocks
//                               that ends with the file); the size when none is found
//   expect_continued(desc1, desc2, t_write, checks)  desc1 writes a restart file at t_write,
//                               desc2 (the same plan from then on) starts from it; the checks'
//                               datasets of both runs compared by expect_same_rows (the first
//                               row too unless a check says otherwise); returns
//                               the host lines of the first run
#pragma once

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "coupling/q1d_solve.h"
#include "output/restart_file.h"
#include "planbuilder/fields.h"
#include "run/restart_reader.h"
#include "run/run_ops.h"
#include "test_util.h"
#include "validation/child_run.h"

namespace wep::test::validation {

const std::string restart_ts = "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/";

// The points of a series from hour shift on, times counted from shift (the value at the new
// start interpolated).
inline nlohmann::json shifted(const std::vector<std::pair<double, double>>& pts, double shift) {
    nlohmann::json s = nlohmann::json::array();
    for (std::size_t k = 0; k < pts.size(); ++k) {
        const auto [t, q] = pts[k];
        if (t < shift) continue;
        if (t > shift && k > 0 && pts[k - 1].first < shift) {
            const auto [t0, q0] = pts[k - 1];
            s.push_back(nlohmann::json::array({0.0, q0 + (q - q0) * (shift - t0) / (t - t0)}));
        }
        s.push_back(nlohmann::json::array({t - shift, q}));
    }
    return s;
}


inline std::string label26(const std::string& s) {
    std::string l = s;
    l.resize(26, ' ');
    return l;
}

// The unsteady run file of desc in dir switched to write a restart file at t_write (hours;
// < 0: none) and to start from restart_file (empty: not).
inline void patch_unsteady(const TempDir& dir, const nlohmann::json& desc, double t_write, const std::string& restart_file) {
    const std::string path = dir.file(planbuilder::file_names(planbuilder::parse_description(desc)).unsteady);
    std::vector<std::string> out;
    {
        std::ifstream f(path);
        std::vector<std::string> lines;
        for (std::string l; std::getline(f, l);) lines.push_back(l);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string& l = lines[i];
            if (l.rfind("Restart files", 0) == 0 && t_write >= 0.0) {
                out.push_back(label26("Restart files") + planbuilder::logical_field(true) + planbuilder::logical_field(false));
                out.push_back(label26("Restart time") + planbuilder::real_field(t_write) + planbuilder::real_field(0.0));
            } else if (l == "RESTART" && !restart_file.empty() && i + 1 < lines.size()) {
                out.insert(out.end(), {l, planbuilder::logical_field(true), "Restart file name", restart_file});
                ++i;
            } else {
                out.push_back(l);
            }
        }
    }
    std::ofstream f(path, std::ios::trunc);
    for (const std::string& l : out) f << l << "\n";
}

inline std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void put_bytes(const std::string& path, const std::vector<uint8_t>& b) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline std::string find_rst(const TempDir& dir) {
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().extension() == ".rst") return e.path().string();
    return "";
}

// A run of desc in dir that starts from restart_file (empty: from the plan) and writes a
// restart file at t_write (< 0: none).
inline ChildRun run_restart(const TempDir& dir, const nlohmann::json& desc, double t_write, const std::string& restart_file,
                            const run_ops& ops = run_ops()) {
    return run_child(
        dir, desc, [&](std::ostream&) { patch_unsteady(dir, desc, t_write, restart_file); }, {}, ops);
}

inline std::string hdf_of(const TempDir& dir, const nlohmann::json& desc) {
    return dir.file(planbuilder::file_names(planbuilder::parse_description(desc)).hdf);
}

// Rows of a result dataset (hours from the plan's start, values per column).
struct Rows {
    std::vector<double> hours;
    std::vector<double> v;
    std::size_t cols = 0;
};
inline Rows result_rows(const std::string& hdf, const std::string& dataset, double start_hours) {
    Rows r;
    std::vector<hsize_t> td, wd;
    const std::vector<double> t = h5_dataset(hdf, restart_ts + "Time", td);
    r.v = h5_dataset(hdf, restart_ts + dataset, wd);
    if (wd.size() == 2) r.cols = wd[1];
    for (double d : t) r.hours.push_back(d * 24.0 + start_hours);
    return r;
}

// Every output row of the continued run b after its first (with_first: the first, at the
// restart, too) against the row of the uninterrupted run a at the same hour:
// |b - a| <= tol_abs + tol_rel |a| in every column.
inline void expect_same_rows(const Rows& a, const Rows& b, double tol_abs, double tol_rel, const std::string& what,
                             bool with_first = false) {
    ASSERT_GT(a.cols, 0u) << what;
    ASSERT_EQ(a.cols, b.cols) << what;
    int compared = 0;
    const std::size_t from = with_first ? 0 : 1;
    for (std::size_t j = from; j < b.hours.size(); ++j)
        for (std::size_t i = 0; i < a.hours.size(); ++i) {
            if (std::fabs(a.hours[i] - b.hours[j]) > 1e-4) continue;
            for (std::size_t c = 0; c < a.cols; ++c) {
                const double va = a.v[i * a.cols + c];
                EXPECT_ABS(b.v[j * b.cols + c], va, tol_abs + tol_rel * std::fabs(va))
                    << what << " hour " << b.hours[j] << " column " << c;
            }
            ++compared;
        }
    EXPECT_EQ(compared, static_cast<int>(b.hours.size() - from)) << what << ": every output compared";
    EXPECT_GE(compared, 3) << what;
}

inline std::size_t blocks_start(const std::vector<uint8_t>& b) {
    const std::string first = restart_block_lateral_flows;
    for (std::size_t p = 0; p + restart_block_head_bytes <= b.size(); ++p) {
        if (std::string(reinterpret_cast<const char*>(&b[p]), restart_block_name_bytes) != first) continue;
        std::size_t q = p;
        while (q + restart_block_head_bytes <= b.size()) {
            const int32_t len = decode_i4(&b[q + restart_block_name_bytes]);
            if (len < 0) break;
            q += restart_block_head_bytes + static_cast<std::size_t>(len);
        }
        if (q == b.size()) return p;
    }
    return b.size();
}

// Writes the 2D section of a restart file from the run's 2D areas (q2d_restart_write).
using restart_areas_writer = std::function<void(const q2d_run* areas, BinaryWriter& w)>;

inline void expect_reread_unchanged(const TempDir& dir, const nlohmann::json& desc, const std::string& rst,
                                    const restart_areas_writer& write_2d = {}, const std::function<bool()>& check = {}) {
    const std::vector<uint8_t> written = file_bytes(rst);
    const std::string again = dir.file("again.bin");
    run_ops ops;
    ops.rdintc = [again, write_2d, check](q2d_run* areas) {
        rdintc(areas);
        restart_2d_writer areas_2d;
        if (write_2d) areas_2d = [&write_2d, areas](BinaryWriter& w) { write_2d(areas, w); };
        // (the restart file is read before the run's first step: a fresh finite-volume step record)
        put_bytes(again, restart_image(0, 0, 0, false, areas_2d, [areas](BinaryWriter& w) {
                      restart_blocks_write(areas, q1d_step_state{}, w);
                  }));
        _exit(!check || check() ? 40 : 41);
    };
    const ChildRun r = run_restart(dir, desc, -1.0, rst, ops);
    ASSERT_EQ(r.status, 40) << (r.status == 41 ? "the model read is not as expected" : tail_of(r.text));
    const std::vector<uint8_t> reread = file_bytes(again);
    ASSERT_EQ(reread.size(), written.size());
    EXPECT_TRUE(std::equal(written.begin(), written.begin() + 265, reread.begin())) << "header and theta";
    EXPECT_TRUE(std::equal(written.begin() + 349, written.end(), reread.begin() + 349)) << "state after the time items";
}

struct restart_check {
    std::string dataset;      // under the unsteady time series
    double tol_abs, tol_rel;  // plan units
    bool with_first = true;   // the first row (at the restart) compared too
};

// The body of expect_continued (a void function, for the fatal assertions); text gets the
// host lines of the uninterrupted run.
inline void continue_runs(const nlohmann::json& desc1, const nlohmann::json& desc2, double t_write,
                          const std::vector<restart_check>& checks, std::string& text) {
    TempDir dir1;
    const ChildRun r1 = run_restart(dir1, desc1, t_write, "");
    text = r1.text;
    ASSERT_TRUE(is_finished(r1.status)) << tail_of(r1.text);
    const std::string rst = find_rst(dir1);
    ASSERT_FALSE(rst.empty()) << "no restart file written";
    TempDir dir2;
    const ChildRun r2 = run_restart(dir2, desc2, -1.0, rst);
    ASSERT_TRUE(is_finished(r2.status)) << tail_of(r2.text);
    for (const restart_check& c : checks)
        expect_same_rows(result_rows(hdf_of(dir1, desc1), c.dataset, 0.0), result_rows(hdf_of(dir2, desc2), c.dataset, t_write),
                         c.tol_abs, c.tol_rel, c.dataset, c.with_first);
}

// Returns the host lines of the uninterrupted run.
inline std::string expect_continued(const nlohmann::json& desc1, const nlohmann::json& desc2, double t_write,
                                    const std::vector<restart_check>& checks) {
    std::string text;
    continue_runs(desc1, desc2, t_write, checks, text);
    return text;
}

}  // namespace wep::test::validation
