// Restart files through whole runs: the byte layout read by a decoder written from the
// layout table (not from the engine's writer), a read into a fresh model of the same plan
// that restores every stored array bit for bit, a run continued from a restart file that
// matches the uninterrupted run, and the rejections of files that do not fit.
//
// Every whole run goes into a child process of its own (fork), so that no module state of
// one run leaks into the next.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <regex>
#include <iterator>
#include <sstream>

#include "core/binary_stream.h"
#include "core/text.h"
#include "coupling/q1d_solve.h"
#include "output/connection_report.h"
#include "output/restart_file.h"
#include "core/run_stop.h"
#include "planbuilder/fields.h"
#include "run/restart_reader.h"
#include "run/run_ops.h"
#include "state/network_unknowns.h"
#include "state/result_generations.h"
#include "state/xs_tables.h"
#include "pond_spill.h"
#include "q2d_basins.h"
#include "validation_fixture.h"

namespace wep::test::validation {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr int num_xs = 6;
constexpr double t_restart = 2.0;  // hours

// The hydrograph pts (hours, value) as seen from `shift` hours on, its value at the new
// start interpolated.
json shifted_series(const std::vector<std::pair<double, double>>& pts, double shift) {
    json series = json::array();
    for (std::size_t k = 0; k < pts.size(); ++k) {
        const auto [t, q] = pts[k];
        if (t - shift < 0.0) continue;
        if (t - shift > 0.0 && k > 0 && pts[k - 1].first < shift) {  // the flow at the new start
            const auto [t0, q0] = pts[k - 1];
            series.push_back(json::array({0.0, q0 + (q - q0) * (shift - t0) / (t - t0)}));
        }
        series.push_back(json::array({t - shift, q}));
    }
    return series;
}

// One reach of six rectangular sections, a rising and falling inflow, a normal-depth end.
json plan_desc(const std::string& start, const std::string& end, double shift, bool with_structures = false) {
    Channel c;
    c.b = 40.0;
    c.n = 0.035;
    const json series =
        shifted_series({{0, 300}, {1, 300}, {2.5, 900}, {4, 500}, {6, 300}, {12, 300}}, shift);
    json reach{{"name", "Lower"},
               {"initial_flow", 300},
               {"cross_sections", prismatic_sections(c, num_xs, 1000.0, 100.0, 0.001, 30.0)},
               {"upstream", {{"type", "flow_hydrograph"}, {"series", series}}},
               {"downstream", {{"type", "normal_depth"}, {"slope", 0.001}}}};
    json d{{"stem", "rst"},
           {"rivers", json::array({json{{"name", "Creek"}, {"reaches", {reach}}}})},
           {"simulation", {{"start", start}, {"end", end}, {"interval", "1MIN"}, {"hydrograph_output", "10MIN"}}}};
    if (with_structures) {
        // A weir between two storage areas: an inline structure between them.
        d["storage_areas"] = {{{"name", "Pond"}, {"area", 50}, {"min_elevation", 95}, {"initial_elevation", 104}},
                              {{"name", "Lake"}, {"area", 30}, {"min_elevation", 95}, {"initial_elevation", 100}}};
        d["structures"] = {{{"type", "connection"}, {"name", "Pond to Lake"}, {"from", "Pond"}, {"to", "Lake"},
                            {"weir", {{"coefficient", 2.0}, {"crest", {{0, 101}, {200, 101}}}}}}};
    }
    return d;
}

std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream f(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(f, l);) out.push_back(l);
    return out;
}

void write_lines(const std::string& path, const std::vector<std::string>& lines) {
    std::ofstream f(path, std::ios::trunc);
    for (const std::string& l : lines) f << l << "\n";
}

std::string label26(const std::string& s) {
    std::string l = s;
    l.resize(26, ' ');
    return l;
}

// Switches restart writing at t_write (hours; < 0: off) and starting from restart_file
// (empty: off) in the unsteady run file the plan builder wrote.
void patch_unsteady(const std::string& path, double t_write, const std::string& restart_file) {
    std::vector<std::string> lines = read_lines(path);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (l.rfind("Restart files", 0) == 0 && t_write >= 0.0) {
            out.push_back(label26("Restart files") + planbuilder::logical_field(true) + planbuilder::logical_field(false));
            out.push_back(label26("Restart time") + planbuilder::real_field(t_write) + planbuilder::real_field(0.0));
        } else if (l == "RESTART" && !restart_file.empty() && i + 1 < lines.size()) {
            out.push_back(l);
            out.push_back(planbuilder::logical_field(true));
            out.push_back("Restart file name");
            out.push_back(restart_file);
            ++i;
        } else {
            out.push_back(l);
        }
    }
    write_lines(path, out);
}

struct ChildRun {
    int status = -1;
    std::string text;
};

// Runs the plan in dir in a child process, with the run's calls into the network, steady
// profile and output taken from ops.
ChildRun run_child(const TempDir& dir, const planbuilder::PlanFileNames& files, const run_ops& ops = run_ops()) {
    const std::string log = dir.file("child.log");
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        int status = 99;
        {
            CaptureOutput out;
            try {
                units::close_all();
                status = run_program({dir.file(files.table), files.run_arg}, ops);
            } catch (const RunStop& e) {
                status = e.exit_status() == 0 ? 98 : e.exit_status();
            } catch (const std::exception& e) {
                status = 97;
            }
            std::ofstream(log) << out.text();
        }
        _exit(status);
    }
    ChildRun r;
    int ws = 0;
    waitpid(pid, &ws, 0);
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    std::ifstream f(log);
    r.text.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return r;
}

std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string find_rst(const TempDir& dir) {
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().extension() == ".rst") return e.path().string();
    return "";
}

const std::string ts = "/Results/Unsteady/Output/Output Blocks/Base Output/Unsteady Time Series/";

// Builds the plan (full window) with a restart file at t_restart and runs it.
struct FirstRun {
    TempDir dir;
    planbuilder::PlanFileNames files;
    ChildRun run;
    std::string rst;
};
// The network solved by the finite-volume method.
void finite_volume(json& d) { d["simulation"]["plan_hdf"] = {{"methodology", "Finite Volume"}, {"solver_cores", 1}}; }

void first_run(FirstRun& f, bool with_structures = false, bool is_fv = false) {
    json d = plan_desc("01JAN2001,0000", "01JAN2001,0600", 0.0, with_structures);
    if (is_fv) finite_volume(d);
    f.files = planbuilder::build_plan(planbuilder::parse_description(d), f.dir.path().string());
    patch_unsteady(f.dir.file(f.files.unsteady), t_restart, "");
    f.run = run_child(f.dir, f.files);
    f.rst = find_rst(f.dir);
}

// Runs the plan d (built into dir; files: its names) started from the restart file image b,
// written into dir as given.rst (path: its path).
ChildRun run_from_restart(const TempDir& dir, const json& d, const std::vector<uint8_t>& b, std::string& path,
                          planbuilder::PlanFileNames* files = nullptr) {
    const auto names = planbuilder::build_plan(planbuilder::parse_description(d), dir.path().string());
    if (files) *files = names;
    path = dir.file("given.rst");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    patch_unsteady(dir.file(names.unsteady), -1.0, path);
    return run_child(dir, names);
}

// The size of the block of the solvers' step-to-step states at offset at, walked by its
// layout (C8 name, I4 length; I4 tables; per table C16 name, I4 records, I4 fields,
// per field C32 name and I4 type; the records' values: 8 bytes for type 1, else 4), with the
// names of its tables; 0 where no such block stands there or it does not end at the file's end.
std::size_t step_block_by_layout(const std::vector<uint8_t>& b, std::size_t at, std::vector<std::string>* tables = nullptr) {
    if (at + 16 > b.size() || std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + 8)) != "STEPSTAT")
        return 0;
    std::size_t p = at + 12;
    const int32_t n_tables = decode_i4(&b[p]);
    p += 4;
    for (int32_t t = 0; t < n_tables && p + 24 <= b.size(); ++t) {
        if (tables) tables->push_back(rtrim(std::string(b.begin() + static_cast<long>(p), b.begin() + static_cast<long>(p + 16))));
        const int32_t n_rec = decode_i4(&b[p + 16]), n_fld = decode_i4(&b[p + 20]);
        p += 24;
        std::size_t rec = 0;
        for (int32_t k = 0; k < n_fld && p + 36 <= b.size(); ++k, p += 36) rec += decode_i4(&b[p + 32]) == 1 ? 8 : 4;
        p += rec * static_cast<std::size_t>(n_rec);
    }
    if (p != b.size() || static_cast<std::size_t>(decode_i4(&b[at + 8])) != p - at - 12) return 0;
    return p - at;
}

// The byte layout, decoded from the layout table independently of the engine's writer.
TEST(RestartFile, LayoutOfAWrittenFile) {
    FirstRun f;
    first_run(f);
    ASSERT_EQ(f.run.status, 0) << tail_of(f.run.text);
    ASSERT_FALSE(f.rst.empty()) << "no restart file written";
    const std::string rst_name = fs::path(f.rst).filename().string();
    EXPECT_EQ(rst_name.substr(rst_name.size() - 19), ".01JAN2001 0200.rst") << rst_name;
    const std::vector<uint8_t> b = file_bytes(f.rst);
    const std::size_t end_a = 357 + 62 * num_xs;  // no storage areas
    // Sections B (9 fingerprint words, 9 counts, all tables empty but the fingerprint) and C,
    // then the blocks: the sections' lateral flows (name, length, count, a flow per section),
    // the lateral structures' 2D cells and their gate and culvert groups (name, length, no
    // records), the finite-volume network's (name, length, three counts 0: this run has no
    // such network).
    const std::size_t end_c = end_a + 9 * 4 + 9 * 4 + 8;
    const std::size_t lat_block = 12 + 4 + 4 * num_xs, cells_block = 12 + 4, openings_block = 12 + 4;
    // then the solvers' step-to-step states: the sections' records, the points' and reaches'
    // books, the velocities, the run's scalars, the storage areas' books (none here), the
    // sections lifted to their floor, the drained ends' holds and the floor's water a pond
    // heading its reach has still to owe (none here), and the take of the 2D areas the river
    // gives up through lateral structures (none here), and the starting flows of the reach ends
    // into 2D areas (none here)
    const std::size_t fv_block = 12 + 12;
    std::vector<std::string> tables;
    const std::size_t step_block =
        step_block_by_layout(b, end_c + lat_block + cells_block + openings_block + fv_block, &tables);
    ASSERT_GT(step_block, 0u) << "no block of the step-to-step states closing the file";
    EXPECT_EQ(tables, (std::vector<std::string>{"sections", "points", "reaches", "velocities", "run", "storage areas",
                                                "floor holds", "drained ends", "pond lifts", "lateral takes",
                                                "2d ends"}));
    ASSERT_EQ(b.size(), end_c + lat_block + cells_block + openings_block + fv_block + step_block);
    const uint8_t* p = b.data();
    EXPECT_NE(std::string(reinterpret_cast<const char*>(p), 64).find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 64), 9), "05Jun2018");
    int32_t nodes = 0;
    std::memcpy(&nodes, p + 73, 4);  // little-endian host
    EXPECT_GE(nodes, num_xs);
    float theta;
    std::memcpy(&theta, p + 257, 4);
    EXPECT_GT(theta, 0.5f);
    EXPECT_LE(theta, 1.0f);
    int32_t scratch;
    std::memcpy(&scratch, p + 265, 4);
    EXPECT_EQ(scratch, 0);
    float t;
    std::memcpy(&t, p + 269, 4);
    EXPECT_NEAR(t, t_restart, 1e-4);
    double beg, end;
    std::memcpy(&beg, p + 293, 8);
    std::memcpy(&end, p + 301, 8);
    EXPECT_NEAR(end - beg, 1.0 / 60.0, 1e-9);
    int32_t ncs, zero;
    std::memcpy(&ncs, p + 349, 4);
    std::memcpy(&zero, p + 353, 4);
    EXPECT_EQ(ncs, num_xs);
    EXPECT_EQ(zero, 0);
    // Cross-section entries against the stored HDF5 results at the restart time.
    std::vector<hsize_t> tdims, zdims, qdims;
    const std::string hdf = f.dir.file(f.files.hdf);
    const std::vector<double> time = h5_dataset(hdf, ts + "Time", tdims);
    const std::vector<double> ws = h5_dataset(hdf, ts + "Cross Sections/Water Surface", zdims);
    const std::vector<double> flow = h5_dataset(hdf, ts + "Cross Sections/Flow", qdims);
    ASSERT_EQ(zdims.size(), 2u);
    std::size_t row = time.size();
    for (std::size_t i = 0; i < time.size(); ++i)
        if (std::fabs(time[i] * 24.0 - t_restart) < 1e-3 || std::fabs(time[i] - t_restart) < 1e-3) row = i;
    ASSERT_LT(row, time.size()) << "no output at the restart time";
    for (int i = 0; i < num_xs; ++i) {
        const uint8_t* e = p + 357 + 62 * i;
        double z;
        float q;
        std::memcpy(&z, e, 8);
        std::memcpy(&q, e + 8, 4);
        const std::string rs(reinterpret_cast<const char*>(e + 12), 8);
        EXPECT_EQ(rs.substr(0, rs.find_last_not_of(' ') + 1), std::to_string(1000 * (num_xs - 1 - i))) << i;
        EXPECT_NEAR(z, ws[row * zdims[1] + static_cast<std::size_t>(i)], 1e-3) << i;
        EXPECT_NEAR(q, flow[row * qdims[1] + static_cast<std::size_t>(i)], 1e-2 * std::fabs(q)) << i;
    }
    const uint8_t* s = p + end_a;
    for (int k = 0; k < 18 + 2; ++k) {
        int32_t v;
        std::memcpy(&v, s + 4 * k, 4);
        if (k == 8 || k >= 9) {
            EXPECT_EQ(v, 0) << "word " << k << " of sections B and C";
        }
    }
    // The blocks, against the lateral flows of the restart row.
    const uint8_t* blk = p + end_c;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(blk), 8), "XSLATQ  ");
    int32_t len, count;
    std::memcpy(&len, blk + 8, 4);
    std::memcpy(&count, blk + 12, 4);
    EXPECT_EQ(len, static_cast<int32_t>(lat_block - 12));
    EXPECT_EQ(count, num_xs);
    std::vector<hsize_t> ldims;
    const std::vector<double> lat = h5_dataset(hdf, ts + "Cross Sections/Flow Lateral", ldims);
    ASSERT_EQ(ldims.size(), 2u);
    for (int i = 0; i < num_xs; ++i) {
        float q;
        std::memcpy(&q, blk + 16 + 4 * i, 4);
        EXPECT_EQ(q, lat[row * ldims[1] + static_cast<std::size_t>(i)]) << i;
    }
    blk += lat_block;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(blk), 8), "LWCELLS ");
    std::memcpy(&len, blk + 8, 4);
    std::memcpy(&count, blk + 12, 4);
    EXPECT_EQ(len, 4);
    EXPECT_EQ(count, 0);
    blk += cells_block;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(blk), 8), "LWOPENS ");
    std::memcpy(&len, blk + 8, 4);
    std::memcpy(&count, blk + 12, 4);
    EXPECT_EQ(len, 4);
    EXPECT_EQ(count, 0);
    blk += openings_block;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(blk), 8), "FV1DSTAT");
    std::memcpy(&len, blk + 8, 4);
    EXPECT_EQ(len, 12);
    for (int k = 0; k < 3; ++k) {
        std::memcpy(&count, blk + 12 + 4 * k, 4);
        EXPECT_EQ(count, 0) << "count " << k << " of the finite-volume block";
    }
}

// Reading the file into a fresh model of the same plan and writing it again gives the same
// bytes: every stored array is restored bit for bit (the time items are read past).
// The bytes of the blocks that close every file of the plan: the sections' lateral flows, the
// lateral structures' 2D cells and their gate and culvert groups (none), then the
// finite-volume network's (its state in a finite-volume plan; three counts 0 in the others).
constexpr std::size_t lateral_blocks = 12 + 4 + 4 * num_xs + 12 + 4 + 12 + 4;
constexpr std::size_t closing_blocks = lateral_blocks + 12 + 12;

// Offset of the block of the step-to-step states, which closes every file (the size when
// there is none).
std::size_t step_block_at(const std::vector<uint8_t>& b) {
    for (std::size_t at = b.size() >= 16 ? b.size() - 16 : 0; at-- > 0;)
        if (step_block_by_layout(b, at) > 0) return at;
    return b.size();
}

// Offset of the body of the first block named name (the size when there is none).
std::size_t block_body(const std::vector<uint8_t>& b, const std::string& name) {
    const auto at = std::search(b.begin(), b.end(), name.begin(), name.end());
    return at == b.end() ? b.size() : static_cast<std::size_t>(at - b.begin()) + 12;
}

// The file without its block named name (its head and body).
void remove_block(std::vector<uint8_t>& b, const std::string& name) {
    const std::size_t body = block_body(b, name);
    ASSERT_LT(body, b.size()) << "no block " << name;
    const std::size_t len = static_cast<std::size_t>(decode_i4(&b[body - 4]));
    b.erase(b.begin() + static_cast<long>(body - 12), b.begin() + static_cast<long>(body + len));
}

// The block named name renamed to `to`.
void rename_block(std::vector<uint8_t>& b, const std::string& name, const std::string& to) {
    const std::size_t body = block_body(b, name);
    ASSERT_LT(body, b.size()) << "no block " << name;
    std::copy(to.begin(), to.end(), b.begin() + static_cast<long>(body - 12));
}

constexpr double inf = std::numeric_limits<double>::infinity();

void round_trip(bool with_structures, bool is_fv = false) {
    FirstRun f;
    first_run(f, with_structures, is_fv);
    ASSERT_EQ(f.run.status, 0) << tail_of(f.run.text);
    ASSERT_FALSE(f.rst.empty());
    const std::vector<uint8_t> written = file_bytes(f.rst);
    if (with_structures) {
        // Storage-area entries in section A; the inline structure's part of section E after B
        // and C ends with its breach flag (false: no breach block), then the closing blocks.
        const std::size_t end_c = restart_section_a_size(num_xs, 2) + 9 * 4 + 9 * 4 + 8;
        ASSERT_GT(written.size(), end_c + restart_i_weir_part_bytes + 4 + closing_blocks) << "no inline structure section";
        int32_t breach_flag = -1;
        std::memcpy(&breach_flag, written.data() + step_block_at(written) - closing_blocks - 4, 4);
        EXPECT_EQ(breach_flag, 0);
    }
    if (is_fv) {
        // The network's block after them: 2 end cells and 5 reach cells, 6 faces, no sides.
        const std::size_t fv = block_body(written, restart_block_fv_network);
        ASSERT_EQ(fv, restart_section_a_size(num_xs, 0) + 80 + lateral_blocks + 12) << "no finite-volume block";
        EXPECT_EQ(decode_i4(&written[fv]), 7);
        EXPECT_EQ(decode_i4(&written[fv + 4]), num_xs);
        EXPECT_EQ(decode_i4(&written[fv + 8]), 0);
        // the cells' water surfaces, the faces' velocities and flows, the water each cell is owed
        EXPECT_EQ(step_block_at(written), fv + 12 + 8 * (7 + 2 * num_xs + 7));
    }

    TempDir dir2;
    json d2 = plan_desc("01JAN2001,0200", "01JAN2001,0600", t_restart, with_structures);
    if (is_fv) finite_volume(d2);
    const auto files2 = planbuilder::build_plan(planbuilder::parse_description(d2), dir2.path().string());
    patch_unsteady(dir2.file(files2.unsteady), -1.0, f.rst);
    const std::string again = dir2.file("again.bin");
    run_ops ops;
    ops.rdintc = [again](q2d_run* areas) {
        rdintc(areas);
        // z single precision follows the double stage.
        for (int i = 1; i <= mod_cxs::ncs; ++i)
            if (mod_ccomp::z(i) != static_cast<float>(mod_ccomp::z_d_a(i))) _exit(41);
        const std::vector<uint8_t> img =
            restart_image(0, 0, 0, false, {}, [areas](BinaryWriter& w) { restart_blocks_write(areas, q1d_step_state{}, w); });
        std::ofstream(again, std::ios::binary).write(reinterpret_cast<const char*>(img.data()),
                                                     static_cast<std::streamsize>(img.size()));
        _exit(40);
    };
    const ChildRun r = run_child(dir2, files2, ops);
    ASSERT_EQ(r.status, 40) << tail_of(r.text);
    const std::vector<uint8_t> reread = file_bytes(again);
    ASSERT_EQ(reread.size(), written.size());
    EXPECT_TRUE(std::equal(written.begin(), written.begin() + 265, reread.begin())) << "header and theta";
    EXPECT_TRUE(std::equal(written.begin() + 349, written.end(), reread.begin() + 349)) << "state after the time items";
    // The source file is never touched by the reading run.
    EXPECT_EQ(file_bytes(f.rst), written);
}

// Every dataset of the unsteady time series under group (recursively), by path.
std::vector<std::string> series_datasets(const std::string& file, const std::string& group) {
    std::vector<std::string> out;
    const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0) return out;
    struct walk {
        static herr_t visit(hid_t, const char* name, const H5O_info_t* info, void* data) {
            if (info->type == H5O_TYPE_DATASET) static_cast<std::vector<std::string>*>(data)->push_back(name);
            return 0;
        }
    };
    const hid_t g = H5Gopen2(f, group.c_str(), H5P_DEFAULT);
    if (g >= 0) {
        H5Ovisit(g, H5_INDEX_NAME, H5_ITER_INC, walk::visit, &out);
        H5Gclose(g);
    }
    H5Fclose(f);
    return out;
}

// The date and time of 01JAN2001 0000 plus `hours` (whole minutes).
using pond_spill::date_of;

// A steep stretch below a control: a reach of 21 trapezoidal sections (50 ft wide, sides 2:1,
// n 0.035) `dx` ft apart on a bed of 0.001 but for `n_steep` intervals at `steep` from the
// ninth section, where the flow passes critical depth (the control), runs supercritical down
// the stretch and jumps below it. The inflow rises from q0 (to 1 h) to qp at 4 h and holds
// there, normal depth at the end, 1-minute steps, over the window from `start` to 01JAN2001
// 0800; the inflow given by date and time, so that a plan started later reads the same
// series (held from 4 h on: the continued plan's inflow is the uninterrupted one's to the
// last bit, where an interpolation from another start can differ in its last bit).
struct steep_stretch {
    double dx, steep;
    int n_steep;
    double q0, qp;
};
json steep_plan(const std::string& start, const steep_stretch& c) {
    std::vector<double> z(21, 100.0);
    for (int k = 19; k >= 0; --k)
        z[static_cast<std::size_t>(k)] =
            z[static_cast<std::size_t>(k) + 1] + c.dx * (k >= 8 && k < 8 + c.n_steep ? c.steep : 0.001);
    json xs = json::array();
    for (int i = 0; i < 21; ++i) {
        const double len = i < 20 ? c.dx : 0.0;
        xs.push_back({{"station", std::to_string(std::lround(c.dx * (21 - i)))},
                      {"shape", {{"type", "trapezoid"}, {"bottom_width", 50}, {"side_slope", 2}, {"height", 14},
                                 {"invert", z[static_cast<std::size_t>(i)]}}},
                      {"n", {0.035, 0.035, 0.035}},
                      {"lengths", {len, len, len}}});
    }
    json series = json::array();
    for (const auto& [h, q] : std::vector<std::pair<double, double>>{{0, c.q0}, {1, c.q0}, {4, c.qp}, {12, c.qp}})
        series.push_back(json::array({date_of(h), q}));
    json reach{{"name", "Fall"},
               {"initial_flow", c.q0},
               {"cross_sections", xs},
               {"upstream", {{"type", "flow_hydrograph"}, {"series", series}}},
               {"downstream", {{"type", "normal_depth"}, {"slope", 0.001}}}};
    return json{{"stem", "stp"},
                {"rivers", json::array({json{{"name", "Creek"}, {"reaches", {reach}}}})},
                {"simulation", {{"start", start}, {"end", "01JAN2001,0800"}, {"interval", "1MIN"}, {"hydrograph_output", "10MIN"}}}};
}

// Where the step-to-step states' table `table` lies in the restart file's bytes b (the block of
// those states closes the file), decoded by the layout: the block's start, the table's first
// byte and the byte after it, its records and the offset of its first record's values; none
// (block = npos) where the file holds no such table.
struct table_span {
    std::size_t block = std::string::npos, first = 0, end = 0, values = 0;
    int32_t n_rec = 0;
};
table_span step_table_span(const std::vector<uint8_t>& b, const std::string& table) {
    table_span sp;
    std::size_t at = std::string::npos;
    for (std::size_t p = 0; p + 8 <= b.size(); ++p)
        if (std::memcmp(&b[p], "STEPSTAT", 8) == 0 && step_block_by_layout(b, p) == b.size() - p) at = p;
    if (at == std::string::npos) return sp;
    std::size_t p = at + 16;
    const int32_t n_tables = decode_i4(&b[at + 12]);
    for (int32_t t = 0; t < n_tables; ++t) {
        const std::string name = rtrim(std::string(b.begin() + static_cast<long>(p), b.begin() + static_cast<long>(p + 16)));
        const int32_t n_rec = decode_i4(&b[p + 16]), n_fld = decode_i4(&b[p + 20]);
        std::size_t q = p + 24, rec = 0;
        for (int32_t k = 0; k < n_fld; ++k, q += 36) rec += decode_i4(&b[q + 32]) == 1 ? 8 : 4;
        const std::size_t values = q;
        q += rec * static_cast<std::size_t>(n_rec);
        if (name == table) return {at, p, q, values, n_rec};
        p = q;
    }
    return sp;
}

// The restart file at path without its step-to-step states' table `table`: a file as a run
// written before the table existed leaves it.
void drop_step_table(const std::string& path, const std::string& table) {
    std::vector<uint8_t> b = file_bytes(path);
    const table_span sp = step_table_span(b, table);
    ASSERT_NE(sp.block, std::string::npos) << "no table \"" << table << "\" in " << path;
    const int32_t n = decode_i4(&b[sp.block + 12]) - 1;
    b.erase(b.begin() + static_cast<long>(sp.first), b.begin() + static_cast<long>(sp.end));
    const int32_t len = static_cast<int32_t>(b.size() - sp.block - 12);
    std::memcpy(&b[sp.block + 8], &len, 4);  // little-endian host
    std::memcpy(&b[sp.block + 12], &n, 4);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
}

// What a continued run is compared on: the stages and flows with their own tolerances, every
// other dataset with a tolerance relative to its largest magnitude in the uninterrupted run.
struct continuation_case {
    bool with_structures = false;
    bool is_fv = false;       // the network solved by the finite-volume method
    bool is_2d = false;       // the reach spilling over a lateral weir into a 2D area
    bool is_2d_stage = false;  // with is_2d: the weir's tailwater the stage form
    bool is_2d2d = false;     // two 2D areas joined by a weir (2D only)
    bool is_2d2d_gate = false;  // with is_2d2d: the weir's crest above the water, a gate instead
    bool is_2d2d_culvert = false;  // with is_2d2d: the weir's crest above the water, a culvert instead
    std::optional<steep_stretch> steep;  // a reach with a steep stretch below a control (steep_plan)
    // a pond spilling out of the model heading a reach (pond_spill.h, tolerances 0.01 ft)
    bool is_pond_spill = false;
    // with is_pond_spill: a gate out of the pond into the reach's third section too (the pond
    // drains into the reach it heads and out of the model)
    bool is_pond_gated = false;
    // a step-to-step states' table taken out of the restart file before the second run (a file
    // written before the table existed)
    std::string dropped_table = {};
    double t_rst = t_restart; // hours: the restart file written, the second run started
    // the restart file written and taken up through the plan builder's restart options (not
    // by patching the unsteady run files), the second plan's series given by date and time
    // (the first plan's, unshifted)
    bool is_by_builder = false;
    // datasets whose first row after the restart is held to another tolerance (relative to
    // the dataset's largest magnitude), or not compared (a negative one)
    std::vector<std::pair<std::string, double>> first_row_tol = {};
    double tol_z = 1e-4;      // ft
    double tol_q = 1e-4;      // relative to max(1, |Q|)
    double tol_other = 1e-4;  // relative to the dataset's largest magnitude (at least 1)
    // both runs' books (the volume accounting error, % of the volume that entered) within this
    // (negative: not compared)
    double tol_books = -1.0;
    // the finite-volume network's cells owe the step after the file's water (a cell's entry of
    // the block's last list not 0)
    bool is_fv_owing = false;
};

// The run continued at T from the file written at T gives the uninterrupted run's results in
// every result row from T on, the first row included (its velocities, lateral and connection
// flows are those of the state read, as the uninterrupted run's at T).
void continuation(const continuation_case& cc) {
    FirstRun f;
    json d1 = plan_desc("01JAN2001,0000", "01JAN2001,0600", 0.0, cc.with_structures);
    json d2 = plan_desc("01JAN2001,0200", "01JAN2001,0600", cc.t_rst, cc.with_structures);
    if (cc.is_2d) {
        d1 = spill_2d_plan(2.6, 200.0, 103.0, 95.0, cc.is_2d_stage);
        d1["simulation"]["end"] = "01JAN2001,0800";
        d1["simulation"]["hydrograph_output"] = "10MIN";
        // the floodplain drains through its east side
        d1["storage_areas"][0]["area_2d"]["boundary_lines"] = json::array(
            {{{"name", "Outlet"}, {"type", "normal_depth"}, {"from", {2000, 0}}, {"to", {2000, 1000}}, {"slope", 0.001}}});
        d2 = d1;
        d2["simulation"]["start"] = "01JAN2001,0500";
        d2["rivers"][0]["reaches"][0]["upstream"]["series"] =
            shifted_series({{0, 200}, {1, 200}, {4, 1500}, {7, 200}, {10, 200}}, cc.t_rst);
    }
    if (cc.is_2d2d) {
        // the basins "West" (10 ft) and "East" (1 ft) joined by "Link": its side lines three
        // faces along the facing perimeters under a crest of 300 ft at 9 ft
        d1 = q2d_basins::plan(10.0, 1.0, 9.0, cc.is_2d2d_culvert, "01JAN2000,0100");
        json& s = d1["structures"][0];
        if (cc.is_2d2d_culvert) s["weir"]["crest"] = {{0, 30.0}, {300, 30.0}};
        s["weir"]["crest"] = {{0, 9.0}, {300, 9.0}};
        s["headwater_2d"] = {{"from", {1000, 100}}, {"to", {1000, 400}}};
        s["tailwater_2d"] = {{"from", {1100, 400}}, {"to", {1100, 100}}};
        if (cc.is_2d2d_gate) {
            // a sluice gate 2 ft wide opened 1 ft at station 10, its sill on the ground
            s["weir"]["crest"] = {{0, 30.0}, {300, 30.0}};
            s["gates"] = json::array({json{{"name", "G1"}, {"openings", 1}, {"width", 2.0}, {"height", 4},
                                           {"sill", 0.0}, {"coefficient", 0.6}, {"orifice_coefficient", 0.8},
                                           {"initial_opening", 1.0}, {"stations", {10}}}});
        }
        d1["simulation"]["hydrograph_output"] = d1["simulation"]["mapping_output"] = "5MIN";
        d2 = d1;
        d2["simulation"]["start"] = "01JAN2000,0030";
    }
    if (cc.steep) {
        d1 = steep_plan("01JAN2001,0000", *cc.steep);
        d2 = steep_plan(date_of(cc.t_rst), *cc.steep);
        d1["simulation"]["restart"] = {{"write_at", date_of(cc.t_rst)}};
    }
    if (cc.is_pond_spill) {
        d1 = pond_spill::plan(0.01);
        d2 = pond_spill::plan(0.01, date_of(cc.t_rst));
        d1["simulation"]["restart"] = {{"write_at", date_of(cc.t_rst)}};
        if (cc.is_pond_gated) {
            // a 10 ft gate open 4 ft over a sill at 99.5 ft (the weir above it at 106 ft)
            const json gate{{"type", "connection"},
                            {"name", "Gate"},
                            {"from", "Pond"},
                            {"tailwater", {{"river", "Creek"}, {"reach", "Main"}, {"station", "1000"}}},
                            {"weir", {{"coefficient", 3.0}, {"crest", {{0, 106.0}, {40, 106.0}}}}},
                            {"gates", json::array({json{{"name", "G"}, {"width", 10}, {"height", 4}, {"sill", 99.5},
                                                        {"initial_opening", 4}, {"stations", {20}}}})}};
            d1["structures"].push_back(gate);
            d2["structures"].push_back(gate);
            // results every 10 minutes: a departure in the first steps after the file's is seen
            d1["simulation"]["mapping_output"] = d2["simulation"]["mapping_output"] = "10MIN";
        }
    }
    if (cc.is_fv) {
        finite_volume(d1);
        finite_volume(d2);
    }
    if (cc.is_by_builder) {
        // the restart time as a date and time, the series by date and time from 01JAN2001 0000
        d1["simulation"]["restart"] = {{"write_at", "01JAN2001,0200"}};
        json& up = d2["rivers"][0]["reaches"][0]["upstream"]["series"];
        up = json::array();
        for (const auto& [t, q] : std::vector<std::pair<int, double>>{{0, 300}, {60, 300}, {150, 900}, {240, 500}, {360, 300}, {720, 300}}) {
            char when[32];
            std::snprintf(when, sizeof when, "01JAN2001,%02d%02d", t / 60, t % 60);
            up.push_back(json::array({std::string(when), q}));
        }
    }
    const bool by_builder = cc.is_by_builder || cc.steep.has_value() || cc.is_pond_spill;
    f.files = planbuilder::build_plan(planbuilder::parse_description(d1), f.dir.path().string());
    if (!by_builder) patch_unsteady(f.dir.file(f.files.unsteady), cc.t_rst, "");
    f.run = run_child(f.dir, f.files);
    f.rst = find_rst(f.dir);
    ASSERT_EQ(f.run.status, 0) << tail_of(f.run.text);
    ASSERT_FALSE(f.rst.empty());
    if (cc.is_pond_spill) {
        // the pond's row owes the step after the file's water (its one field, a float): the
        // case carries books across the restart
        const std::vector<uint8_t> b = file_bytes(f.rst);
        const table_span sp = step_table_span(b, "storage areas");
        ASSERT_NE(sp.block, std::string::npos) << "no storage areas' table in " << f.rst;
        ASSERT_EQ(sp.n_rec, 1);
        EXPECT_NE(decode_r4(&b[sp.values]), 0.0f) << "the pond owes nothing at the restart";
    }
    if (cc.is_fv_owing) {
        // the block's counts, its three lists, then the water each cell is owed
        const std::vector<uint8_t> b = file_bytes(f.rst);
        const std::size_t fv = block_body(b, restart_block_fv_network);
        ASSERT_LT(fv + 12, b.size()) << "no finite-volume block";
        const int32_t nc = decode_i4(&b[fv]), nf = decode_i4(&b[fv + 4]), ns = decode_i4(&b[fv + 8]);
        const std::size_t owed = fv + 12 + 8 * static_cast<std::size_t>(nc + 2 * nf + ns);
        ASSERT_EQ(static_cast<std::size_t>(decode_i4(&b[fv - 4])), owed + 8 * static_cast<std::size_t>(nc) - fv)
            << "the block's length";
        double most = 0.0;
        for (int32_t k = 0; k < nc; ++k) most = std::max(most, std::fabs(decode_r8(&b[owed + 8 * static_cast<std::size_t>(k)])));
        EXPECT_GT(most, 0.0) << "no cell owes water at the restart";
    }
    if (!cc.dropped_table.empty()) {
        ASSERT_NO_FATAL_FAILURE(drop_step_table(f.rst, cc.dropped_table));
    }

    TempDir dir2;
    if (by_builder) d2["simulation"]["restart"] = {{"start_from", f.rst}};
    const auto files2 = planbuilder::build_plan(planbuilder::parse_description(d2), dir2.path().string());
    if (!by_builder) patch_unsteady(dir2.file(files2.unsteady), -1.0, f.rst);
    const ChildRun r = run_child(dir2, files2);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);

    const std::string h1 = f.dir.file(f.files.hdf), h2 = dir2.file(files2.hdf);
    std::vector<hsize_t> d1t, d2t;
    const auto t1 = h5_dataset(h1, ts + "Time", d1t), t2 = h5_dataset(h2, ts + "Time", d2t);
    ASSERT_GE(t2.size(), 4u);
    // Times are days from the window start (hours when the stored times say so).
    const double unit = t1.back() < 1.0 ? 24.0 : 1.0;
    std::vector<std::size_t> row_of(t2.size(), t1.size());  // the uninterrupted run's row of each
    for (std::size_t j = 0; j < t2.size(); ++j)
        for (std::size_t i = 0; i < t1.size(); ++i)
            if (std::fabs(t1[i] * unit - (t2[j] * unit + cc.t_rst)) < 1e-4) row_of[j] = i;
    for (std::size_t j = 0; j < t2.size(); ++j) ASSERT_LT(row_of[j], t1.size()) << "row " << j << " not in the first run";

    const std::vector<std::string> names = series_datasets(h2, ts);
    int compared = 0;
    for (const std::string& name : names) {
        if (name == "Time" || name == "Time Date Stamp" || name.find("Time Step") != std::string::npos ||
            name.find("Computations") != std::string::npos || name.find("Cumulative") != std::string::npos ||
            name.find("Iteration") != std::string::npos || name.find("Error") != std::string::npos)
            continue;  // the clock, the run's diagnostics and the sums from the run's start
        std::vector<hsize_t> a_d, b_d;
        const auto a = h5_dataset(h1, ts + name, a_d), b = h5_dataset(h2, ts + name, b_d);
        if (a_d.size() != 2 || b_d.size() != 2 || a_d[1] != b_d[1] || b_d[0] != t2.size()) continue;
        const bool is_z = name == "Cross Sections/Water Surface";
        const bool is_q = name == "Cross Sections/Flow";
        double big = 1.0;
        for (double v : a)
            if (std::isfinite(v)) big = std::max(big, std::fabs(v));
        double worst = 0.0;
        std::size_t worst_row = 0, worst_col = 0;
        const auto own = std::find_if(cc.first_row_tol.begin(), cc.first_row_tol.end(),
                                      [&](const auto& e) { return e.first == name; });
        const double tol = is_z ? cc.tol_z : is_q ? cc.tol_q : cc.tol_other;
        for (std::size_t j = own != cc.first_row_tol.end() && own->second < 0.0 ? 1 : 0; j < t2.size(); ++j)
            for (std::size_t c = 0; c < b_d[1]; ++c) {
                const double x = a[row_of[j] * a_d[1] + c], y = b[j * b_d[1] + c];
                if (std::isnan(x) && std::isnan(y)) continue;
                const double scale = is_z ? 1.0 : is_q ? std::max(1.0, std::fabs(x)) : big;
                double e = std::isfinite(x) && std::isfinite(y) ? std::fabs(y - x) / scale : HUGE_VAL;
                if (j == 0 && own != cc.first_row_tol.end()) e *= tol / own->second;  // on the row's own tolerance
                if (e > worst) {
                    worst = e;
                    worst_row = j;
                    worst_col = c;
                }
            }
        EXPECT_LE(worst, tol) << name << ": row " << worst_row << " (hour " << t2[worst_row] * unit + cc.t_rst
                              << "), column " << worst_col << ": " << a[row_of[worst_row] * a_d[1] + worst_col]
                              << " uninterrupted, " << b[worst_row * b_d[1] + worst_col] << " continued";
        ++compared;
    }
    EXPECT_GE(compared, 4) << "datasets compared";
    if (cc.tol_books >= 0.0) {
        for (const std::string& h : {h1, h2}) {
            EXPECT_LT(std::fabs(h5_attr_float(h, "/Results/Unsteady/Summary", "Vol Accounting Error Percentage")),
                      cc.tol_books)
                << (h == h1 ? "uninterrupted" : "continued");
        }
    }
}

TEST(RestartFile, ReadIntoAFreshModelRestoresEveryArray) { round_trip(false); }
TEST(RestartFile, ReadIntoAFreshModelRestoresEveryArrayWithStructures) { round_trip(true); }
// The finite-volume network's cells, face velocities and face flows among them, bit for bit.
TEST(RestartFile, ReadIntoAFreshModelRestoresTheFiniteVolumeNetwork) { round_trip(false, true); }
TEST(RestartFile, ContinuedRunMatchesTheUninterruptedRun) { continuation({}); }
TEST(RestartFile, ContinuedRunWithStructuresMatchesTheUninterruptedRun) { continuation({.with_structures = true}); }
// The same through the plan builder: the first plan asks for the restart file at 01JAN2001
// 0200, the second starts from it and gives its inflow by date and time, as the first plan's
// hours from its start (no series shifted by hand); on the norm of the case above.
TEST(RestartFile, ContinuedRunThroughThePlanBuilderMatchesTheUninterruptedRun) {
    continuation({.is_by_builder = true});
}
// A reach spilling into a 2D area that drains through a normal-depth line: the structure's
// flows and cells and the area's results, the first row included: the river's lateral flows,
// the structure's 2D cells as its last evaluation took them, the line's flows, the velocities
// of the faces under the weir and on the line, and the face shear are those of the step that
// wrote the file (the blocks after the last section hold them). Norm: every row from the
// restart on within 1e-4 ft (stages), 1e-4 relative (flows), 1e-4 of each other dataset's
// largest magnitude. (Before the blocks the first row showed 0 for the lateral flows, the
// line's flows, the shear and the velocities of those faces.)
TEST(RestartFile, ContinuedRunIntoA2dAreaMatchesTheUninterruptedRun) {
    continuation({.is_2d = true, .t_rst = 5.0});
}
// The same weir with its tailwater in the stage form: what the river gives up of the area's
// take (in flight and within the step) is part of the state the file carries.
TEST(RestartFile, ContinuedRunIntoA2dAreaOverAStageFormWeirMatchesTheUninterruptedRun) {
    continuation({.is_2d = true, .is_2d_stage = true, .t_rst = 5.0});
}
// Two 2D areas joined by a weir, restarted at half an hour: the structure's segment flows and
// water surfaces, its cells and both areas' results, the first row included (the structure's
// cells as its last evaluation took them, the faces' velocities and the shear of the step
// that wrote the file), on the norm of the case above.
TEST(RestartFile, ContinuedRunOfTwoAreasJoinedByAWeirMatchesTheUninterruptedRun) {
    continuation({.is_2d2d = true, .t_rst = 0.5});
}
// The same two areas joined by a gate alone (the weir's crest above the water): the gate's
// record (its flow, opening, stages) in the first row after the restart is that of the state
// read, as the uninterrupted run's at the restart time, within the tolerances of the weir case
// (a block after the last section holds the gate and culvert groups' values of the lateral
// structures' result records; before it the first row showed 0 for the whole gate record).
TEST(RestartFile, ContinuedRunOfTwoAreasJoinedByAGateMatchesTheUninterruptedRun) {
    continuation({.is_2d2d = true,
                  .is_2d2d_gate = true,
                  .t_rst = 0.5});
}
// The same with the box culvert of q2d_basins.h between West's cell 29 and East's cell 20
// instead of the gate: the culvert group's record (its flow and stages) likewise.
TEST(RestartFile, ContinuedRunOfTwoAreasJoinedByACulvertMatchesTheUninterruptedRun) {
    continuation({.is_2d2d = true, .is_2d2d_culvert = true, .t_rst = 0.5});
}
// The finite-volume region continues from the cells, face velocities and face flows the file
// holds as if the run had not stopped. Norm: in every row from the restart on, the first
// included, stages within 1e-5 ft (asked: 0.01 ft), flows within 1e-6 relative, the cells and
// the rest within 1e-6 of their largest magnitude: the round-off of single-precision results.
// (Started from the sections' stages alone, the cells stood up to 0.53 ft off in the first row
// and the stages 2e-3 ft off an hour later.)
TEST(RestartFile, ContinuedFiniteVolumeRunMatchesTheUninterruptedRun) {
    continuation({.is_fv = true, .tol_z = 1e-5, .tol_q = 1e-6, .tol_other = 1e-6});
}
// The same plan, whose cells owe the step after the file's what their equations left unstored
// (the block's last list): the continued run takes it in as the uninterrupted run's next step
// does, on the norms above, and both runs' books close within 0.01 % of the water that entered.
TEST(RestartFile, ContinuedFiniteVolumeRunTakesInTheWaterItsCellsAreOwed) {
    continuation({.is_fv = true, .tol_z = 1e-5, .tol_q = 1e-6, .tol_other = 1e-6, .tol_books = 0.01, .is_fv_owing = true});
}

// A steep stretch under a control (steep_plan: 500 ft apart, eight intervals at 0.02, 100 to
// 3,000 cfs), continued from the file written at 5 h: the rows' records of each section (the
// control and its hysteresis, the friction's lean and the steps that set it, the counts of
// alternating depths), the velocities the next step's first iteration decides from, the water
// the rows owe and the reaches' books carry on as the uninterrupted run's. Norm: every row
// from the restart on within 1e-4 ft (stages), 1e-4 relative (flows), 1e-4 of each other
// dataset's largest magnitude. (Without those states in the file the continued run departed
// by 0.38 ft; with them it gives the uninterrupted run's results to the last bit.)
TEST(RestartFile, ContinuedRunThroughASteepStretchMatchesTheUninterruptedRun) {
    continuation({.steep = steep_stretch{500.0, 0.02, 8, 100.0, 3000.0}, .t_rst = 5.0});
}
// The same plan run through finishes cleanly. Norm: exit 0, the volume accounting error under
// 0.1 %, under 1 % of the steps at the iteration limit. Near 01:30 the flow runs at critical
// over the whole stretch, and the first iteration of a step, with the control's critical
// condition carried down it, threw the control's flow far off (252 -> 407, 270 -> 531,
// 289 -> 15,860 cfs), which ended the run with a failed solution and 1.66 % of the water lost.
// An iteration's changes are now applied in part where they would move a control's flow by
// more than three tenths of it (control_change_share); with the first iteration alone so
// limited the run finished or failed by turns as that share went from a twentieth to one.
TEST(RestartFile, SteepStretchNearCriticalFinishesCleanly) {
    TempDir dir;
    const json d = steep_plan("01JAN2001,0000", steep_stretch{500.0, 0.02, 8, 100.0, 3000.0});
    const auto files = planbuilder::build_plan(planbuilder::parse_description(d), dir.path().string());
    const ChildRun r = run_child(dir, files);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    EXPECT_LT(std::fabs(h5_attr_float(dir.file(files.hdf), "/Results/Unsteady/Summary", "Vol Accounting Error Percentage")), 0.1);
    std::smatch m;
    int at_limit = 0, steps = 1;
    if (std::regex_search(r.text, m, std::regex(R"((\d+) of (\d+) time steps ended at the iteration limit)"))) {
        at_limit = std::stoi(m[1]);
        steps = std::stoi(m[2]);
    }
    EXPECT_LT(at_limit, 0.01 * steps) << at_limit << " of " << steps;
}
// A steep stretch (1,000 ft apart, six intervals at 0.01, 200 to 6,000 cfs) solved by finite
// volumes, continued from the file written at 5 h, on the norm of the case above. (The
// four-point scheme on this plan departed by 0.012 ft without the rows' states.)
TEST(RestartFile, ContinuedFiniteVolumeRunThroughASteepStretchMatchesTheUninterruptedRun) {
    continuation({.is_fv = true, .steep = steep_stretch{1000.0, 0.01, 6, 200.0, 6000.0}, .t_rst = 5.0});
}
// The same plan by the four-point scheme.
TEST(RestartFile, ContinuedRunThroughAMildSteepStretchMatchesTheUninterruptedRun) {
    continuation({.steep = steep_stretch{1000.0, 0.01, 6, 200.0, 6000.0}, .t_rst = 5.0});
}

// A pond spilling out of the model while it heads a reach (pond_spill.h, tolerances 0.01 ft),
// continued from the file written at 1 h as its spill falls: the water the pond's row owes the
// next step (the share of its balance the relaxed corrections leave at an accepted step) is in
// the file, the continued run takes it in at its first step as the uninterrupted run does, and
// its books count it in their start volume. Norm: every row from the restart on within 1e-4 ft
// (stages), 1e-4 relative (flows), 1e-4 of each other dataset's largest magnitude, and both
// runs' books within 0.005 % of the volume that entered (without the owed water in the start
// volume the continued run's were 0.0099 %). The first row holds the pond's connection flows at
// the restart time, as the file gave them.
TEST(RestartFile, ContinuedRunOfAPondOwingWaterMatchesTheUninterruptedRun) {
    continuation({.is_pond_spill = true, .t_rst = 1.0, .tol_books = 0.005});
}
// The same pond draining also through a gate into the reach it heads, continued from the file
// written at 1 h: the share of the pond's and the gate's segment's rows' balance that the
// relaxed corrections leave is owed to the step after the file's, and the continued run takes
// it in. Norm: every row from the restart on within 1e-4 ft (stages), 1e-4 relative (flows),
// 1e-4 of each other dataset's largest magnitude, results every 10 minutes, both runs' books
// within 0.005 % (with the owed share left out of the file a section stood 2.3e-4 ft off and
// the pond's flow 2e-4 of its largest off 10 minutes after the restart; with the share not
// owed the uninterrupted run's books were 0.24 %).
TEST(RestartFile, ContinuedRunOfAPondDrainingIntoItsReachMatchesTheUninterruptedRun) {
    continuation({.is_pond_spill = true, .is_pond_gated = true, .t_rst = 1.0, .tol_books = 0.005});
}
// The same file without the storage areas' table, as a run written before the table existed
// leaves it: it reads, the pond owes nothing at the continued run's first step, and the run
// follows the uninterrupted one within what a step's owed water moves the pond. Norm: exit 0,
// stages within 1e-3 ft, flows within 1e-3 relative, the rest within 1e-3 of its largest
// magnitude, the continued run's books within 0.005 %.
TEST(RestartFile, FileWithoutTheStorageAreasBooksContinues) {
    continuation({.is_pond_spill = true,
                  .dropped_table = "storage areas",
                  .t_rst = 1.0,
                  .tol_z = 1e-4,
                  .tol_q = 1e-4,
                  .tol_other = 1e-4,
                  .tol_books = 0.005});
}

// The first result row of a run continued from f's restart file (its result file hdf2) shows
// the file's stages: those of f's row at the restart time, within 1e-4 ft.
void expect_first_row_stages(const FirstRun& f, const std::string& hdf2) {
    std::vector<hsize_t> d1t, d1z, d2z;
    const std::vector<double> t1 = h5_dataset(f.dir.file(f.files.hdf), ts + "Time", d1t);
    const std::vector<double> z1 = h5_dataset(f.dir.file(f.files.hdf), ts + "Cross Sections/Water Surface", d1z);
    const std::vector<double> z2 = h5_dataset(hdf2, ts + "Cross Sections/Water Surface", d2z);
    ASSERT_EQ(d1z.size(), 2u);
    ASSERT_EQ(d2z.size(), 2u);
    ASSERT_EQ(d1z[1], d2z[1]);
    std::size_t row = t1.size();
    for (std::size_t i = 0; i < t1.size(); ++i)
        if (std::fabs(t1[i] * 24.0 - t_restart) < 1e-4) row = i;
    ASSERT_LT(row, t1.size());
    for (std::size_t k = 0; k < d2z[1]; ++k) EXPECT_NEAR(z2[k], z1[row * d1z[1] + k], 1e-4) << "section " << k;
}

// The finite-volume network's block in the file of a finite-volume run: a plan of the same
// network solved by the four-point scheme passes over it and starts from the sections' stages
// (its first row shows the file's stages: those of the uninterrupted run's row at the restart,
// within 1e-4 ft); a finite-volume plan refuses a block whose counts are not its network's,
// a file without the block (or with it under the name of another block), and a block whose
// water surface, velocity or flow is no number its region can take (a cell water surface
// beyond 1e6 ft, a value that is not finite), naming the file, the block and the value; the
// given file is left as it was. (Before, a file without the block started the run from the
// sections' stages, 0.57 ft and 333 cfs off the uninterrupted run in its first hour.) A
// finite-volume plan started from the file of a four-point run, whose network's block holds
// no state, starts from the sections' stages.
TEST(RestartFile, FiniteVolumeBlockIsPassedOverOrChecked) {
    FirstRun f;
    first_run(f, false, true);
    ASSERT_EQ(f.run.status, 0) << tail_of(f.run.text);
    ASSERT_FALSE(f.rst.empty());
    const std::vector<uint8_t> good = file_bytes(f.rst);
    const std::size_t fv = block_body(good, restart_block_fv_network);
    ASSERT_LT(fv, good.size()) << "no finite-volume block";
    struct Case {
        std::string name;
        bool is_fv;
        std::function<void(std::vector<uint8_t>&)> patch;
        std::string expect;  // empty: the run goes on
    };
    const std::vector<Case> cases = {
        {"four-point plan", false, [](auto&) {}, ""},
        {"cells", true, [fv](auto& b) { encode_i4(b.data() + fv, 8); }, "block FV1DSTAT, cells = 8 (the finite-volume network has 7)"},
        {"sides", true, [fv](auto& b) { encode_i4(b.data() + fv + 8, 1); }, "block FV1DSTAT, sides = 1 (the finite-volume network has 0)"},
        {"cut short", true, [](auto& b) { b.resize(step_block_at(b) - 8); }, "block FV1DSTAT, length"},
        {"no block", true, [](auto& b) { remove_block(b, restart_block_fv_network); },
         "block FV1DSTAT (the finite-volume network's cells and faces) is missing"},
        {"renamed to another block", true, [](auto& b) { rename_block(b, restart_block_fv_network, restart_block_lateral_flows); },
         "block XSLATQ is given twice"},
        {"renamed to the 2D areas' block", true, [](auto& b) { rename_block(b, restart_block_fv_network, restart_block_2d_step); },
         "block FV1DSTAT (the finite-volume network's cells and faces) is missing"},
        {"cell water surface infinite", true, [fv](auto& b) { encode_r8(b.data() + fv + 12, inf); },
         "block FV1DSTAT, water surface of cell 1 = inf (a finite number of magnitude at most 1000000)"},
        {"cell water surface -1e30", true, [fv](auto& b) { encode_r8(b.data() + fv + 12 + 8 * 3, -1.0e30); },
         "block FV1DSTAT, water surface of cell 4 = -1e+30 (a finite number of magnitude at most 1000000)"},
        {"face velocity 3e38", true, [fv](auto& b) { encode_r8(b.data() + fv + 12 + 8 * 7, 3.0e38); },
         "block FV1DSTAT, velocity of face 1 = 3e+38 (a finite number of magnitude at most 1000)"},
        {"owed water infinite", true, [fv](auto& b) { encode_r8(b.data() + fv + 12 + 8 * (7 + 2 * num_xs), inf); },
         "block FV1DSTAT, water owed to cell 1 = inf (a finite number of magnitude at most 1e+12)"},
        {"without the owed list (a file written before it was kept)", true,
         [fv](auto& b) {
             const std::size_t cut = 8 * 7, len = static_cast<std::size_t>(decode_i4(&b[fv - 4]));
             b.erase(b.begin() + static_cast<long>(fv + len - cut), b.begin() + static_cast<long>(fv + len));
             encode_i4(&b[fv - 4], static_cast<int32_t>(len - cut));
         },
         ""},
        {"face flow not a number", true,
         [fv](auto& b) { encode_r8(b.data() + fv + 12 + 8 * (7 + num_xs + 1), std::numeric_limits<double>::quiet_NaN()); },
         "block FV1DSTAT, flow of face 2 = nan (a finite number)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir2;
        json d2 = plan_desc("01JAN2001,0200", "01JAN2001,0600", t_restart);
        if (c.is_fv) finite_volume(d2);
        std::vector<uint8_t> b = good;
        c.patch(b);
        std::string path;
        planbuilder::PlanFileNames files2;
        const ChildRun r = run_from_restart(dir2, d2, b, path, &files2);
        EXPECT_EQ(file_bytes(path), b) << "the given file was changed";
        if (!c.expect.empty()) {
            EXPECT_NE(r.status, 0);
            EXPECT_NE(r.text.find(c.expect), std::string::npos) << tail_of(r.text);
            EXPECT_NE(r.text.find("The restart file " + path), std::string::npos) << tail_of(r.text);
            EXPECT_NE(r.text.find("Unsteady flow encountered an error."), std::string::npos);
            continue;
        }
        ASSERT_EQ(r.status, 0) << tail_of(r.text);
        expect_first_row_stages(f, dir2.file(files2.hdf));
    }
    // A finite-volume plan started from the file of a four-point run (its network's block
    // holds no state) loads its region from the sections' stages.
    FirstRun four;
    first_run(four);
    ASSERT_EQ(four.run.status, 0) << tail_of(four.run.text);
    TempDir dir2;
    json d2 = plan_desc("01JAN2001,0200", "01JAN2001,0600", t_restart);
    finite_volume(d2);
    std::string path;
    planbuilder::PlanFileNames files2;
    const ChildRun r = run_from_restart(dir2, d2, file_bytes(four.rst), path, &files2);
    ASSERT_EQ(r.status, 0) << tail_of(r.text);
    expect_first_row_stages(four, dir2.file(files2.hdf));
}


// Offset of the first cell water surface of section F's first area: its wet flag, its three
// mesh counts, then as many R8 water surfaces as cells (numbers of a few feet, not 0), its
// equation-set flag and as many R8 face velocities as faces (found by that shape, from the
// end of section A on).
std::size_t first_area_cells(const std::vector<uint8_t>& b) {
    const auto flag = [&](std::size_t at) {
        const int32_t v = decode_i4(&b[at]);
        return v == 0 || v == -1;
    };
    for (std::size_t at = restart_xs_offset; at + 16 <= b.size(); ++at) {
        const int32_t nc = decode_i4(&b[at + 4]), np = decode_i4(&b[at + 8]), nf = decode_i4(&b[at + 12]);
        if (!flag(at) || nc < 1 || np < 1 || nf < 1 || nc > 100000 || np > 100000 || nf > 100000) continue;
        const std::size_t after = at + 16 + 8 * static_cast<std::size_t>(nc);
        if (after + 4 + 8 * static_cast<std::size_t>(nf) > b.size() || !flag(after)) continue;
        // every water surface and velocity a number the area can hold
        bool plausible = true;
        for (int32_t i = 0; i < nc && plausible; ++i) {
            const double z = decode_r8(&b[at + 16 + 8 * static_cast<std::size_t>(i)]);
            plausible = std::isfinite(z) && std::fabs(z) < 1.0e4 && z != 0.0;
        }
        for (int32_t i = 0; i < nf && plausible; ++i) {
            const double v = decode_r8(&b[after + 4 + 8 * static_cast<std::size_t>(i)]);
            plausible = std::isfinite(v) && std::fabs(v) < 1.0e3;
        }
        if (plausible) return at + 16;
    }
    return b.size();
}

// Offset of the first face shear value of the 2D areas' block (the size when no area holds one).
std::size_t first_shear(const std::vector<uint8_t>& b) {
    std::size_t at = block_body(b, restart_block_2d_step);
    if (at >= b.size()) return b.size();
    const int32_t n = decode_i4(&b[at]);
    at += 4;
    for (int32_t j = 0; j < n && at < b.size(); ++j) {
        at += 4 + 12 * static_cast<std::size_t>(decode_i4(&b[at]));  // boundary-cell flows
        at += 4 + 8 * static_cast<std::size_t>(decode_i4(&b[at]));   // face velocities
        const int32_t ns = decode_i4(&b[at]);
        if (ns > 0) return at + 4;
        at += 4;
    }
    return b.size();
}

// The 2D areas' values in a restart file of two areas joined by a weir: a cell water surface
// of section F, a face shear value of the areas' block that is not finite, and a file without
// that block, are refused naming the file, the place and the value. (Before, an infinite face
// shear came out as the first row's "Face Shear Stress", an infinite cell water surface
// failed the run as unstable without naming the file.)
TEST(RestartFile, TwoDimensionalValuesAreChecked) {
    FirstRun f;
    json d = q2d_basins::plan(10.0, 1.0, 9.0, false, "01JAN2000,0100");
    d["simulation"]["hydrograph_output"] = d["simulation"]["mapping_output"] = "5MIN";
    f.files = planbuilder::build_plan(planbuilder::parse_description(d), f.dir.path().string());
    patch_unsteady(f.dir.file(f.files.unsteady), 0.5, "");
    f.run = run_child(f.dir, f.files);
    f.rst = find_rst(f.dir);
    ASSERT_EQ(f.run.status, 0) << tail_of(f.run.text);
    ASSERT_FALSE(f.rst.empty());
    const std::vector<uint8_t> good = file_bytes(f.rst);
    const std::size_t cells = first_area_cells(good), shear = first_shear(good);
    ASSERT_LT(cells, good.size()) << "no cell water surfaces of a 2D area";
    ASSERT_LT(shear, good.size()) << "no face shear of a 2D area";
    struct Case {
        std::string name;
        std::function<void(std::vector<uint8_t>&)> patch;
        std::string expect;
    };
    const int32_t nc = decode_i4(good.data() + cells - 12);
    const std::size_t faces = cells + 8 * static_cast<std::size_t>(nc) + 4;  // after the equation-set flag
    const std::vector<Case> cases = {
        {"cell water surface", [cells](auto& b) { encode_r8(b.data() + cells, inf); },
         "section F, 2D Area West, water surface of cell 1 = inf (its range is "},
        // a stage of 50,000 ft stands far above any water the cell can hold (its bottom near 0 ft)
        {"cell water surface 50000 ft", [cells](auto& b) { encode_r8(b.data() + cells + 8, 50000.0); },
         "section F, 2D Area West, water surface of cell 2 = 50000"},
        {"face velocity 5e237", [faces](auto& b) { encode_r8(b.data() + faces, 5.0e237); },
         "section F, 2D Area West, velocity of face 1 = 5e+237 (a finite number of magnitude at most 1000)"},
        {"face shear", [shear](auto& b) { encode_r4(b.data() + shear, static_cast<float>(inf)); }, ", shear of face 1 = inf"},
        {"no step block", [](auto& b) { remove_block(b, restart_block_2d_step); },
         "block Q2DSTEP (the 2D areas' step results) is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir2;
        json d2 = d;
        d2["simulation"]["start"] = "01JAN2000,0030";
        std::vector<uint8_t> b = good;
        c.patch(b);
        std::string path;
        const ChildRun r = run_from_restart(dir2, d2, b, path);
        EXPECT_EQ(r.status, 1) << tail_of(r.text);
        EXPECT_NE(r.text.find("The restart file " + path), std::string::npos) << tail_of(r.text);
        EXPECT_NE(r.text.find(c.expect), std::string::npos) << tail_of(r.text);
        EXPECT_EQ(r.text.find("Unsteady Flow Simulation Terminated"), std::string::npos) << tail_of(r.text);
    }
}

// The connection states the restart reader restores stand when the time loop starts: the
// plot definitions written after the initial conditions size the table (here 3 records and
// 4 output series) and keep the states of the records both have. The reader's own decoding
// is checked by the round trip above; here the table it left is marked.
TEST(RestartFile, ConnectionStatesReadFromTheFileStandAtTheFirstStep) {
    FirstRun f;
    first_run(f);
    ASSERT_EQ(f.run.status, 0) << tail_of(f.run.text);
    ASSERT_FALSE(f.rst.empty());
    TempDir dir2;
    const auto files2 = planbuilder::build_plan(
        planbuilder::parse_description(plan_desc("01JAN2001,0200", "01JAN2001,0600", t_restart)), dir2.path().string());
    patch_unsteady(dir2.file(files2.unsteady), -1.0, f.rst);
    con_state a;
    a.kind = 9;
    a.type = "SA ";
    a.side_us = -1;
    a.z_us = 104.25f;
    a.side_ds = -2;
    a.z_ds = 103.5f;
    a.q = 812.5f;
    con_state b = a;
    b.kind = 2;
    b.type = "IS ";
    b.side_us = 3;
    b.side_ds = 4;
    b.gate = 2.5f;
    b.q_spill = 17.0f;
    run_ops ops;
    ops.rdintc = [a, b](q2d_run* areas) {
        rdintc(areas);
        dim_con_update(2, 5);  // as the reader sizes it from a file with two states
        connection_update::sc(1) = a;
        connection_update::sc(2) = b;
    };
    ops.hplotd = [] { dim_con_update(3, 4); };
    ops.copy_best = [a, b](network_work&) {
        namespace cu = connection_update;
        const bool kept = cu::msc == 3 && cu::mocon == 4 && cu::sc.size() == 3 && cu::sc(1) == a &&
                          cu::sc(2) == b && cu::sc(3) == con_state{};
        _exit(kept ? 40 : 41);
    };
    const ChildRun r = run_child(dir2, files2, ops);
    EXPECT_EQ(r.status, 40) << tail_of(r.text);
}

// Files that do not fit stop the run with their messages and a non-zero status; the file
// itself is left as it was.
TEST(RestartFile, FilesThatDoNotFitAreRejected) {
    FirstRun f;
    first_run(f);
    ASSERT_EQ(f.run.status, 0) << tail_of(f.run.text);
    ASSERT_FALSE(f.rst.empty());
    const std::vector<uint8_t> good = file_bytes(f.rst);
    const std::size_t end_a = 357 + 62 * num_xs;
    const std::size_t end_c = end_a + 72;  // the connection counts, then the blocks
    const int32_t num_nodes = decode_i4(good.data() + 73);
    const double stage_2 = decode_r8(good.data() + 357 + 62);  // a few feet above the section's bed

    struct Case {
        std::string name;
        std::function<void(std::vector<uint8_t>&)> patch;
        std::string expect;
    };
    auto put_i4 = [](std::vector<uint8_t>& b, std::size_t off, int32_t v) { encode_i4(b.data() + off, v); };
    const std::vector<Case> cases = {
        {"version", [](auto& b) { b[0] = static_cast<uint8_t>(b[0] == 'X' ? 'Y' : 'X'); }, "The Restart file is not from "},
        {"format", [](auto& b) { b[65] = 'X'; }, "The Restart file appears to be outdated"},
        {"nodes", [&](auto& b) { put_i4(b, 73, decode_i4(b.data() + 73) + 1); }, "The model data appears to be different"},
        {"nodes named", [&](auto& b) { put_i4(b, 73, decode_i4(b.data() + 73) + 1); },
         " was written by another model: " + std::to_string(num_nodes + 1) + " computation nodes in the file, " +
             std::to_string(num_nodes) + " in this plan"},
        {"fingerprint", [&](auto& b) { put_i4(b, end_a, 80); }, "The model data appears to be different"},
        {"fingerprint named", [&](auto& b) { put_i4(b, end_a + 12, decode_i4(b.data() + end_a + 12) + 2 * store_qvx_bytes); },
         "storage area results: 2 in the file, 0 in this plan"},
        {"theta 5", [](auto& b) { encode_r4(b.data() + 257, 5.0f); },
         "section A, theta = 5"},
        {"theta 5 range", [](auto& b) { encode_r4(b.data() + 257, 5.0f); }, "(a plan's weighting lies from 0.5 to 1)"},
        {"stage 150 ft below the bed", [&](auto& b) { encode_r8(b.data() + 357 + 62, stage_2 - 150.0); },
         "section A, stage of cross section 2 (4000) = "},
        {"stage below the bed range", [&](auto& b) { encode_r8(b.data() + 357 + 62, stage_2 - 150.0); },
         "(its range is "},
        {"cross-section count", [&](auto& b) { put_i4(b, 349, 1000000); }, "section A, cross sections = 1000000"},
        {"result count", [&](auto& b) { put_i4(b, end_a + 36, 7); }, "section B, interior boundary results = 7"},
        {"connection count", [&](auto& b) { put_i4(b, end_c, 1 << 30); }, "section C, connection states"},
        {"block length", [&](auto& b) { put_i4(b, end_c + 8 + 8, 1 << 30); }, "block XSLATQ, length = 1073741824"},
        {"block count", [&](auto& b) { put_i4(b, end_c + 8 + 12, num_xs + 1); }, "block XSLATQ, cross sections = 7"},
        {"unknown block", [&](auto& b) { b[end_c + 8] = 'Z'; }, "bytes after the last section"},
        {"bytes after the blocks", [](auto& b) { b.insert(b.end(), {1, 2, 3}); }, "bytes after the last section = 3"},
        {"truncated block", [](auto& b) { b.resize(step_block_at(b) - 2); }, "block FV1DSTAT, length = 12 (room for 10)"},
        {"gate and culvert records", [&](auto& b) { put_i4(b, step_block_at(b) - 24 - 4, 1); }, "block LWOPENS, length = 4 (room for 604)"},
        {"gate and culvert record count", [&](auto& b) { put_i4(b, step_block_at(b) - 24 - 4, 1 << 30); },
         "block LWOPENS, lateral structure results = 1073741824"},
        {"stage infinite", [&](auto& b) { encode_r8(b.data() + 357 + 62, inf); },
         "section A, stage of cross section 2 (4000) = inf (a finite number of magnitude at most 1000000)"},
        {"flow not a number", [&](auto& b) { encode_r4(b.data() + 357 + 8, std::numeric_limits<float>::quiet_NaN()); },
         "section A, flow of cross section 1 (5000) = nan (a finite number)"},
        {"lateral flow infinite", [&](auto& b) { encode_r4(b.data() + end_c + 8 + 16 + 4 * 2, static_cast<float>(inf)); },
         "block XSLATQ, lateral flow of cross section 3 = inf (a finite number)"},
        {"no lateral flow block", [](auto& b) { remove_block(b, restart_block_lateral_flows); },
         "block XSLATQ (the sections' lateral flows) is missing"},
        {"lateral flow block renamed", [](auto& b) { rename_block(b, restart_block_lateral_flows, restart_block_2d_step); },
         "block XSLATQ (the sections' lateral flows) is missing"},
        {"lateral flow block renamed to the network's", [](auto& b) { rename_block(b, restart_block_lateral_flows, restart_block_fv_network); },
         "block FV1DSTAT is given twice"},
        {"block given twice", [](auto& b) { rename_block(b, restart_block_lateral_cells, restart_block_lateral_openings); },
         "block LWOPENS is given twice"},
        {"truncated", [](auto& b) { b.resize(300); }, "An error occurred while reading the restart file"},
        {"truncated named", [](auto& b) { b.resize(300); }, "given.rst: section A, byte "},
        {"truncated in B", [&](auto& b) { b.resize(end_a + 20); }, "An error occurred while reading the restart file"},
        {"truncated in B named", [&](auto& b) { b.resize(end_a + 20); },
         "given.rst: section B, byte " + std::to_string(end_a + 20) + " of " + std::to_string(end_a + 20) +
             " (the file ends there: it was cut short)"},
        {"missing", [](auto& b) { b.clear(); }, "Could not find Restart File"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir2;
        const auto files2 = planbuilder::build_plan(
            planbuilder::parse_description(plan_desc("01JAN2001,0200", "01JAN2001,0600", t_restart)),
            dir2.path().string());
        const std::string path = dir2.file("given.rst");
        std::vector<uint8_t> b = good;
        c.patch(b);
        if (c.name != "missing")
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                        static_cast<std::streamsize>(b.size()));
        patch_unsteady(dir2.file(files2.unsteady), -1.0, path);
        // Every input file of the plan but the result file (which the plan file is) stays as it was.
        std::vector<std::pair<std::string, std::vector<uint8_t>>> inputs;
        for (const auto& e : fs::directory_iterator(dir2.path()))
            if (e.path().filename() != files2.hdf) inputs.emplace_back(e.path().string(), file_bytes(e.path().string()));
        const ChildRun r = run_child(dir2, files2);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.text.find(c.expect), std::string::npos) << tail_of(r.text);
        EXPECT_NE(r.text.find("Unsteady flow encountered an error."), std::string::npos);
        if (c.name != "missing") {
            EXPECT_EQ(file_bytes(path), b) << "the given file was changed";
        } else {
            EXPECT_FALSE(fs::exists(path));
            // the file the plan names, with the reason (the system's two lines name none)
            EXPECT_NE(r.text.find("Could not find Restart File\nIt may need to be recreated\n " + path +
                                  ": No such file or directory\n"),
                      std::string::npos)
                << tail_of(r.text);
        }
        for (const auto& [name, bytes] : inputs) EXPECT_EQ(file_bytes(name), bytes) << name << " was changed";
        EXPECT_EQ(find_rst(dir2), c.name == "missing" ? "" : path) << "a restart file was written";
    }
}

// The custom keyword "VERSION" skips the program-version test only: the format version and
// the model checks still apply.
TEST(RestartFile, VersionKeywordSkipsOnlyTheVersionTest) {
    FirstRun f;
    first_run(f);
    ASSERT_EQ(f.run.status, 0) << tail_of(f.run.text);
    ASSERT_FALSE(f.rst.empty());
    for (const bool is_format_changed : {false, true}) {
        SCOPED_TRACE(is_format_changed ? "format changed too" : "version only");
        std::vector<uint8_t> b = file_bytes(f.rst);
        b[0] = static_cast<uint8_t>(b[0] == 'X' ? 'Y' : 'X');
        if (is_format_changed) b[65] = 'X';
        TempDir dir2;
        json desc = plan_desc("01JAN2001,0200", "01JAN2001,0600", t_restart);
        desc["custom_flags"] = json::array({"VERSION"});
        const auto files2 = planbuilder::build_plan(planbuilder::parse_description(desc), dir2.path().string());
        const std::string path = dir2.file("given.rst");
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                    static_cast<std::streamsize>(b.size()));
        patch_unsteady(dir2.file(files2.unsteady), -1.0, path);
        const ChildRun r = run_child(dir2, files2);
        if (is_format_changed) {
            EXPECT_NE(r.status, 0);
            EXPECT_NE(r.text.find("The Restart file appears to be outdated"), std::string::npos) << tail_of(r.text);
        } else {
            EXPECT_EQ(r.status, 0) << tail_of(r.text);
        }
        EXPECT_EQ(r.text.find("The Restart file is not from "), std::string::npos);
    }
}

}  // namespace
}  // namespace wep::test::validation
