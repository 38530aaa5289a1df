// Timing of the export into the time-series store after a large run: the dendritic
// network of bench/flood_network.h (100 reaches x 100 natural sections, a 24-hour flood at
// a 1-minute step) with every cross section a hydrograph output location at 5 minutes, and
// the combined 1D/2D plan (the same network with a 2D floodplain beside its outlet reach).
//
// Each case builds its plan in a temporary directory and runs it in a fresh process (this
// program started again with --run-plan). The child wraps the run driver's export call
// (no engine code changes) and, right after the export, while the result file is still
// open, reads the same datasets with the HDF5 library alone through the identifiers the
// result writer keeps:
//   hdf_col_s   one hyperslab read per column of "Water Surface", "Flow" and "Flow Volume
//               Cumulative" of the hydrograph block through the writer's identifiers (the
//               read pattern the export would have column by column; timed on at most 100
//               columns of each dataset and scaled to all of them)
//   hdf_all_s   the three datasets, each in one read of all its rows written
//
// excl: exclusive access requested before the export's open. The export takes exclusive
// access itself when no other process uses the file (one flush, at its close), so both
// variants now write alike; the pair stays comparable with figures of the default access.
//
// Counters: export_s (wall seconds of the export), run_s (the whole run without the
// export and without the plain reads), export_pct (export_s against run_s, %; target below 10), col_ratio and
// all_ratio (export_s over hdf_col_s and hdf_all_s; target within 2 of the plain reads),
// series (store series written), rows (rows of the hydrograph block), store_MB (size of
// the store file), rss_MB (peak resident memory of the run process), ok (1 when the run
// ended normally).
//
// Run: build/<dir>/bench_qvx_export [--benchmark_filter=...].
#include <benchmark/benchmark.h>
#include <hdf5.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "flood_network.h"
#include "output/hdf_xs_results.h"
#include "planbuilder/plan_writer.h"
#include "qvx/store_params.h"
#include "state/mod_hdf.h"
#include "state/mod_hdf_output.h"
#include "whole_run.h"

namespace {

// Every cross section of the plan a hydrograph output location, hydrographs at 5 minutes,
// the store file in the plan's directory.
nlohmann::json export_plan(const wep::bench::NetworkShape& shape, const std::string& store_file) {
    nlohmann::json plan = wep::bench::flood_network(shape);
    nlohmann::json locations = nlohmann::json::array();
    for (const auto& river : plan["rivers"])
        for (const auto& reach : river["reaches"])
            for (const auto& xs : reach["cross_sections"])
                locations.push_back(river["name"].get<std::string>() + "/" + reach["name"].get<std::string>() + "/" +
                                    xs["station"].get<std::string>());
    auto& sim = plan["simulation"];
    sim["output_locations"] = locations;
    sim["hydrograph_output"] = "5MIN";
    sim["store_file"] = store_file;
    return plan;
}

// Block nh exists in the output tables.
bool mod_hdf_output_ok(int nh) {
    return wep::mod_hdf_output::hdf_c.num_ob >= nh && wep::mod_hdf::ob_hdf_a.ubound() >= nh;
}

struct PlainReads {
    double col_s = 0.0, all_s = 0.0;  // the two read patterns (col_s scaled to all columns)
    double spent_s = 0.0;             // wall seconds the reads took (not part of the run)
};

// The hydrograph block's three cross-section datasets read with HDF5 alone.
PlainReads plain_reads() {
    PlainReads r;
    const int nh = 2;
    if (!mod_hdf_output_ok(nh)) return r;
    const wep::ob& b = wep::mod_hdf_output::ob_a(nh);
    const wep::ob_hdf& h = wep::mod_hdf::ob_hdf_a(nh);
    const hsize_t rows = static_cast<hsize_t>(b.num_times_read), cols = static_cast<hsize_t>(b.num_node_norm);
    if (rows == 0 || cols == 0) return r;
    const hid_t ds[3] = {h.xs_dset_a[wep::xs_slot::wsel], h.xs_dset_a[wep::xs_slot::flow],
                         h.xs_dset_a[wep::xs_slot::flow_cum]};
    std::vector<double> buf(rows * cols);
    const auto t0 = clock_type::now();
    // at most 100 columns of each dataset, evenly spread, the time scaled to all columns
    // (each column read decompresses every chunk of the dataset)
    const hsize_t step = std::max<hsize_t>(1, cols / 100);
    hsize_t sampled = 0;
    for (int k = 0; k < 3; ++k) {
        const hid_t mem = k == 2 ? H5T_NATIVE_DOUBLE : H5T_NATIVE_FLOAT;
        const hsize_t dims[2] = {rows, cols}, mdims[1] = {rows};
        for (hsize_t c = 0; c < cols; c += step) {
            const hid_t fs = H5Screate_simple(2, dims, nullptr);
            const hsize_t start[2] = {0, c}, count[2] = {rows, 1};
            H5Sselect_hyperslab(fs, H5S_SELECT_SET, start, nullptr, count, nullptr);
            const hid_t ms = H5Screate_simple(1, mdims, nullptr);
            H5Dread(ds[k], mem, ms, fs, H5P_DEFAULT, buf.data());
            H5Sclose(ms);
            H5Sclose(fs);
            if (k == 0) ++sampled;
        }
    }
    r.col_s = seconds_since(t0) * static_cast<double>(cols) / static_cast<double>(std::max<hsize_t>(sampled, 1));
    const auto t1 = clock_type::now();
    for (int k = 0; k < 3; ++k) {
        const hid_t mem = k == 2 ? H5T_NATIVE_DOUBLE : H5T_NATIVE_FLOAT;
        const hid_t fs = H5Dget_space(ds[k]);
        const hsize_t start[2] = {0, 0}, count[2] = {rows, cols};
        H5Sselect_hyperslab(fs, H5S_SELECT_SET, start, nullptr, count, nullptr);
        const hid_t ms = H5Screate_simple(2, count, nullptr);
        H5Dread(ds[k], mem, ms, fs, H5P_DEFAULT, buf.data());
        H5Sclose(ms);
        H5Sclose(fs);
    }
    r.all_s = seconds_since(t1);
    return r;
}


int run_child(const char* table, const char* run_arg, const char* out_path, bool exclusive) {
    QuietSink sink;
    wep::run_ops ops;
    double export_s = 0.0;
    PlainReads plain;
    int series = 0, rows = 0;
    const auto real_export = ops.qvx_export;
    ops.qvx_export = [&] {
        // the store's exclusive access for the next open (the export's): no lock, write-back
        // and flush to disk at every series; shows what the flushes of the default mode cost
        if (exclusive) wep::qvx::zset("EXCL", "ON", 0);
        const auto t0 = clock_type::now();
        const double e = real_export();
        export_s = seconds_since(t0);
        const auto t1 = clock_type::now();
        plain = plain_reads();
        plain.spent_s = seconds_since(t1);
        if (mod_hdf_output_ok(2)) {
            rows = wep::mod_hdf_output::ob_a(2).num_times_read;
            series = 3 * wep::mod_hdf_output::ob_a(2).num_node_norm;
        }
        return e;
    };
    const PlanRun run = run_plan(table, run_arg, sink, ops);
    std::error_code ec;
    const std::string store = (std::filesystem::path(table).parent_path() / "export.qvx").string();
    const double store_mb = static_cast<double>(std::filesystem::file_size(store, ec)) / 1048576.0;
    std::ofstream out(out_path);
    out << "total_s " << run.wall_s << "\nexport_s " << export_s << "\nhdf_col_s " << plain.col_s << "\nhdf_all_s "
        << plain.all_s << "\nplain_spent_s " << plain.spent_s << "\nseries " << series << "\nrows " << rows << "\nstore_MB " << (ec ? 0.0 : store_mb)
        << "\nrss_kb " << peak_rss_kb() << "\nok " << (run.status == 0 && sink.finished && run.error.empty() ? 1 : 0) << "\n";
    if (run.status != 0 || !run.error.empty() || std::getenv("WEP_BENCH_SHOW_TAIL"))
        std::fprintf(stderr, "run: status %d %s\n--- last host lines ---\n%s", run.status, run.error.c_str(),
                     sink.tail().c_str());
    return 0;
}

double get(const std::map<std::string, double>& r, const char* k) {
    const auto it = r.find(k);
    return it == r.end() ? 0.0 : it->second;
}

void export_case(benchmark::State& state, const wep::bench::NetworkShape& shape, bool exclusive) {
    std::random_device rd;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("wepbenchx_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    namespace pb = wep::planbuilder;
    const pb::PlanFileNames f =
        pb::build_plan(pb::parse_description(export_plan(shape, (dir / "export.qvx").string())), dir.string());
    const std::string out = (dir / "bench_result.txt").string();
    for (auto _ : state) {
        const auto r = run_in_child(self_path,
                                    {"--run-plan", (dir / f.table).string(), f.run_arg, out, exclusive ? "1" : "0"},
                                    out, std::max(1, shape.cores_2d));
        const double export_s = get(r, "export_s");
        const double run_s = std::max(get(r, "total_s") - export_s - get(r, "plain_spent_s"), 1e-9);
        state.SetIterationTime(std::max(export_s, 1e-9));
        state.counters["export_s"] = export_s;
        state.counters["run_s"] = run_s;
        state.counters["export_pct"] = 100.0 * export_s / run_s;
        state.counters["hdf_col_s"] = get(r, "hdf_col_s");
        state.counters["hdf_all_s"] = get(r, "hdf_all_s");
        state.counters["col_ratio"] = export_s / std::max(get(r, "hdf_col_s"), 1e-9);
        state.counters["all_ratio"] = export_s / std::max(get(r, "hdf_all_s"), 1e-9);
        state.counters["series"] = get(r, "series");
        state.counters["rows"] = get(r, "rows");
        state.counters["store_MB"] = get(r, "store_MB");
        state.counters["rss_MB"] = get(r, "rss_kb") / 1024.0;
        state.counters["ok"] = get(r, "ok") * (r.count("child_failed") ? 0 : 1);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// Arguments: reaches, sections per reach, exclusive store access (0: the default mode).
void BM_qvx_export_network(benchmark::State& state) {
    wep::bench::NetworkShape s;
    s.reaches = static_cast<int>(state.range(0));
    s.sections = static_cast<int>(state.range(1));
    export_case(state, s, state.range(2) != 0);
}

// Arguments: reaches, sections per reach, thousands of floodplain cells, exclusive access.
void BM_qvx_export_combined(benchmark::State& state) {
    wep::bench::NetworkShape s;
    s.reaches = static_cast<int>(state.range(0));
    s.sections = static_cast<int>(state.range(1));
    s.floodplain_cells = 1000 * static_cast<int>(state.range(2));
    s.max_iterations_1d2d = 3;
    export_case(state, s, state.range(3) != 0);
}

}  // namespace

BENCHMARK(BM_qvx_export_network)
    ->ArgNames({"reaches", "xs", "excl"})
    ->ArgsProduct({{100}, {100}, {0, 1}})  // 10,000 sections
    ->ArgsProduct({{20}, {50}, {0, 1}})    // 1,000 sections
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_qvx_export_combined)
    ->ArgNames({"reaches", "xs", "kcells", "excl"})
    ->ArgsProduct({{100}, {100}, {10}, {0, 1}})  // 10,000 sections, 10,000 cells
    ->Args({100, 100, 100, 0})                  // 10,000 sections, 100,000 cells
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    if (argc == 6 && std::strcmp(argv[1], "--run-plan") == 0)
        return run_child(argv[2], argv[3], argv[4], std::strcmp(argv[5], "1") == 0);
    return run_benchmarks(argc, argv);
}
