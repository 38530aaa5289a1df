// The computation-level exchange file of whole runs, decoded here from byte offsets
// worked out by hand (4-byte records from 1; record n = bytes 4(n-1) .. 4n-1):
//   header records = 277 + 57 (with storage areas) + 9 + 16 NV + 13 NSA + 17 NREACH
//                    + 26 NXS + 8; each time record = 13 + values records.
// Each run is its own TEST (the module state is not reset between two runs).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../run/run_fixture.h"
#include "output/exchange_file.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/shared_blocks.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/run_options.h"
#include "state/unsteady_arrays.h"

using namespace wep;
using nlohmann::json;

namespace {

// The file as bytes, read by record number.
struct Qw {
    std::vector<uint8_t> b;
    long records() const { return static_cast<long>(b.size() / 4); }
    const uint8_t* at(long rec) const { return b.data() + 4 * (rec - 1); }
    int32_t i4(long rec) const {
        int32_t v;
        std::memcpy(&v, at(rec), 4);
        return v;
    }
    float r4(long rec) const {
        float v;
        std::memcpy(&v, at(rec), 4);
        return v;
    }
    double r8(long rec) const {
        double v;
        std::memcpy(&v, at(rec), 8);
        return v;
    }
    std::string text(long rec, int n, int byte_offset = 0) const {
        return std::string(reinterpret_cast<const char*>(at(rec)) + byte_offset, static_cast<std::size_t>(n));
    }
};

std::string pad(const std::string& s, std::size_t n = 32) {
    std::string t = s;
    t.resize(n, ' ');
    return t;
}

// Column fields of the exchange-output line of the unsteady run file (8 columns each):
// 1 on, 2 start, 3 end, 4..12 the optional section switches, 13 the matrix switch.
struct qw_options {
    double start = -1.0, end = 1000.0;
    bool opt[9] = {};  // wsel err, flow err, depth, invert, vel ch, vel total, courant ch, courant total, matrix
};

// Runs a plan with the exchange file switched on and returns the file's bytes.
Qw run_with_exchange(const json& desc, const qw_options& o) {
    namespace pb = ::wep::planbuilder;
    test::TempDir dir;
    const pb::PlanFileNames f = pb::build_plan(pb::parse_description(desc), dir.path().string());
    {
        const std::string path = dir.file(f.unsteady);
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string text = ss.str();
        const std::string key = "EXCHANGE OUTPUT\n";
        const std::size_t p = text.find(key);
        EXPECT_NE(p, std::string::npos);
        const std::size_t b = p + key.size(), e = text.find('\n', b);
        std::string line = text.substr(b, e - b);
        pb::Line l;
        l.l(true).r(o.start).r(o.end);
        for (bool s : o.opt) l.l(s);
        line = l.str() + std::string(line.begin() + 96, line.end());
        text.replace(b, e - b, line);
        std::ofstream(path, std::ios::binary) << text;
    }
    test::CaptureOutput out;
    units::close_all();
    int status = -1;
    try {
        status = run_program({dir.file(f.table), f.run_arg});
    } catch (const std::exception& e) {
        ADD_FAILURE() << "the run stopped: " << e.what() << "\n" << test::tail(out.text());
    }
    units::close_all();
    EXPECT_EQ(status, 0) << test::tail(out.text());
    Qw q;
    for (const auto& ent : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = ent.path().filename().string();
        if (name.find(".hyd") != std::string::npos || name.find("hyd0") != std::string::npos) {
            std::ifstream in(ent.path(), std::ios::binary);
            q.b.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    EXPECT_FALSE(q.b.empty()) << "no exchange file";
    return q;
}

// An entry: its 32-character title at rec and (for a descriptor) its unit at rec + 8.
void expect_descriptor(const Qw& q, long rec, const std::string& name, const std::string& unit) {
    SCOPED_TRACE(name);
    EXPECT_EQ(q.text(rec, 32), pad(name));
    EXPECT_EQ(q.text(rec + 8, 32), pad(unit));
}

void expect_fixed_part(const Qw& q, int32_t nsa, int32_t nvg) {
    EXPECT_EQ(q.text(1, 32), pad("FIRST TIME SERIES POINTER"));
    EXPECT_EQ(q.text(10, 32), pad("TIME SERIES POINTER OFFSET"));
    EXPECT_EQ(q.text(19, 32), pad("VERSION DATE"));
    EXPECT_EQ(q.i4(27), 2008);
    EXPECT_EQ(q.i4(28), 1);
    EXPECT_EQ(q.i4(29), 11);
    EXPECT_EQ(q.text(30, 32), pad("STARTING DATE"));
    EXPECT_EQ(q.text(38, 9), "01JAN2001");
    EXPECT_EQ(q.text(40, 3, 1), std::string(3, '\0'));  // bytes 157-159: padding
    EXPECT_EQ(q.text(41, 32), pad("STARTING TIME"));
    EXPECT_EQ(q.text(49, 4), "0000");
    EXPECT_EQ(q.text(50, 32), pad("NUMBER OF STORAGE AREAS (SA)"));
    EXPECT_EQ(q.i4(58), nsa);
    EXPECT_EQ(q.text(59, 32), pad("NUMBER OF REACHES"));
    EXPECT_EQ(q.i4(67), 1);
    EXPECT_EQ(q.text(68, 32), pad("NUMBER OF VARIABLE GROUPS (VG)"));
    EXPECT_EQ(q.i4(76), nvg);
    EXPECT_EQ(q.text(77, 32), pad("VG TIME SERIES OVERALL"));
    EXPECT_EQ(q.i4(85), 12);
    expect_descriptor(q, 86, "TIME", "DOUBLE PRECISION DAYS");
    expect_descriptor(q, 102, "NUMBER OF ITERATIONS", "INTEGER");
    expect_descriptor(q, 166, "XS NODE WSEL ERROR MAX", "INTEGER POINTER");
    expect_descriptor(q, 214, "XS WSEL ERROR MAX", "ft");
    expect_descriptor(q, 230, "XS FLOW ERROR MAX", "cfs");
    expect_descriptor(q, 246, "SA WSEL ERROR MAX", "ft");
    expect_descriptor(q, 262, "THETA", "");
}

}  // namespace

// One reach of 11 sections, no storage area, the three forced section values:
// header = 277 + 9 + 16*3 + 17 + 26*11 + 8 = 645 records, a time record 13 + 33 = 46.
TEST(ExchangeFile, OneReachThreeValuesPerSection) {
    const Qw q = run_with_exchange(test::uniform::plan(), {});
    ASSERT_GT(q.records(), 645);
    expect_fixed_part(q, 0, 2);
    EXPECT_EQ(q.text(278, 32), pad("VG CROSS SECTIONS (XS)"));
    EXPECT_EQ(q.i4(286), 3);
    expect_descriptor(q, 287, "xs wsel", "ft");
    expect_descriptor(q, 303, "xs flow", "cfs");
    expect_descriptor(q, 319, "lateral inflow", "cfs");
    EXPECT_EQ(q.text(335, 32), pad("RIVER NAME, REACH NAME, NUM XS"));
    EXPECT_EQ(q.text(343, 16), pad("Channel", 16));
    EXPECT_EQ(q.text(347, 16), pad("Reach", 16));
    EXPECT_EQ(q.i4(351), 11);
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        const long rec = 352 + 26 * i;
        EXPECT_EQ(q.text(rec, 32), pad("XS NODE PT, RIV. STA., CH LENGTH"));
        EXPECT_GE(q.i4(rec + 8), 1);
        EXPECT_EQ(q.text(rec + 9, 32), pad(std::to_string(500 * (10 - i))));
        EXPECT_FLOAT_EQ(q.r4(rec + 25), i < 10 ? 500.0f : 0.0f);
    }
    EXPECT_EQ(q.text(638, 32), pad("START OF TIME SERIES DATA"));
    EXPECT_EQ(q.i4(9), 646);
    EXPECT_EQ(q.i4(18), 47);

    // 6 hours of 5-minute steps: 72 time records, back to back.
    ASSERT_EQ(q.records(), 645 + 72 * 46);
    for (int k = 1; k <= 72; ++k) {
        const long rec = 646 + 46L * (k - 1);
        SCOPED_TRACE(k);
        EXPECT_ABS(q.r8(rec), k * 5.0 / 1440.0, 1e-6);
        EXPECT_GE(q.i4(rec + 2), 0);  // iterations of the step
        EXPECT_EQ(q.i4(rec + 4), 0);  // not unstable
        EXPECT_FLOAT_EQ(q.r4(rec + 12), 1.0f);  // theta
    }
    // The last record holds the final state of every section.
    const long last = 646 + 46L * 71 + 13;
    for (int i = 1; i <= 11; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(q.r4(last + 3 * (i - 1)), mod_ccomp::z(i));
        EXPECT_FLOAT_EQ(q.r4(last + 3 * (i - 1) + 1), mod_ccomp::q(i));
        EXPECT_REL(q.r4(last + 3 * (i - 1) + 1), test::uniform::flow, 0.005);
        EXPECT_FLOAT_EQ(q.r4(last + 3 * (i - 1) + 2), 0.0f);
    }
}

// The two Courant switches at a fixed step (nothing else reads the Courant numbers, so
// only the switches ask for them): NV = 3 + 2; header = 277 + 9 + 16*5 + 17 + 26*11 + 8
// = 677 records, a time record 13 + 5*11 = 68. Truth: uniform flow, V = Q / (b y) at
// Manning's normal depth, Courant number V dt / L with dt = 300 s and L = 500 ft for
// every section with a reach length below it; channel and total agree (one subsection).
TEST(ExchangeFile, CourantNumbersAtAFixedStep) {
    qw_options o;
    o.opt[6] = o.opt[7] = true;  // courant channel, courant total
    const Qw q = run_with_exchange(test::uniform::plan(), o);
    ASSERT_EQ(q.records(), 677 + 72 * 68);
    expect_descriptor(q, 286 + 1 + 16 * 3, "courant channel", "");
    expect_descriptor(q, 286 + 1 + 16 * 4, "courant total", "");
    namespace u = test::uniform;
    const double courant = u::flow / (u::width * u::normal_depth()) * 300.0 / u::spacing;
    for (int k : {1, 36, 72}) {
        const long rec = 678 + 68L * (k - 1) + 13;
        for (int i = 1; i <= 10; ++i) {
            SCOPED_TRACE(testing::Message() << "step " << k << " section " << i);
            EXPECT_REL(q.r4(rec + 5 * (i - 1) + 3), courant, 0.01);
            EXPECT_REL(q.r4(rec + 5 * (i - 1) + 4), courant, 0.01);
        }
    }
}

// A reach of 5 sections into one storage area, with depth, invert and the matrix terms:
// NV = 3 + 2 + 20 = 25; header = 277 + 57 + 9 + 400 + 13 + 17 + 130 + 8 = 911 records;
// a time record = 13 + 3 + 5*25 = 141 records, so record 18 holds 142.
TEST(ExchangeFile, StorageAreaDepthInvertAndMatrix) {
    const json plan = test::pond_plan(2, "10MIN");
    qw_options o;
    o.opt[2] = o.opt[3] = o.opt[8] = true;  // depth, invert, matrix
    const Qw q = run_with_exchange(plan, o);
    ASSERT_GT(q.records(), 911);
    expect_fixed_part(q, 1, 4);
    EXPECT_EQ(q.text(278, 32), pad("VG SA"));
    EXPECT_EQ(q.i4(286), 3);
    expect_descriptor(q, 287, "SA WSEL", "ft");
    expect_descriptor(q, 303, "SA FLOW", "cfs");
    expect_descriptor(q, 319, "SA WSEL ERROR", "ft");
    EXPECT_EQ(q.text(335, 32), pad("VG CROSS SECTIONS (XS)"));
    EXPECT_EQ(q.i4(343), 25);
    expect_descriptor(q, 344, "xs wsel", "ft");
    expect_descriptor(q, 392, "depth", "ft");
    expect_descriptor(q, 408, "invert", "ft");
    expect_descriptor(q, 424, "dQ/dxe", "ft2/s");
    expect_descriptor(q, 424 + 16 * 8, "AREA AVERAGE", "sq ft");
    expect_descriptor(q, 424 + 16 * 9, "INERTIAL REDUCTION", "DECIMAL FRACTION");
    expect_descriptor(q, 424 + 16 * 19, "FROUDE", "");
    // storage-area names: 424 + 320 = 744
    EXPECT_EQ(q.text(744, 32), pad("SA NODE PT, NAME"));
    EXPECT_EQ(q.i4(752), 1);
    EXPECT_EQ(q.text(753, 16), pad("Pond", 16));
    EXPECT_EQ(q.text(757, 32), pad("RIVER NAME, REACH NAME, NUM XS"));
    EXPECT_EQ(q.i4(773), 5);
    EXPECT_EQ(q.text(774 + 26 * 4, 32), pad("XS NODE PT, RIV. STA., CH LENGTH"));
    EXPECT_EQ(q.text(774 + 26 * 5, 32), pad("START OF TIME SERIES DATA"));
    EXPECT_EQ(q.i4(9), 912);
    EXPECT_EQ(q.i4(18), 142);

    // 2 hours of 10-minute steps: 12 records.
    ASSERT_EQ(q.records(), 911 + 12 * 141);
    const long last = 912 + 141L * 11;
    EXPECT_ABS(q.r8(last), 2.0 / 24.0, 1e-6);
    const long v = last + 13;
    EXPECT_FLOAT_EQ(q.r4(v), mod_storage::zsa(1) + mod_storage::dzsa(1));
    EXPECT_FLOAT_EQ(q.r4(v + 1), mod_qvx_best::store_qvx_a(1).flow_net);
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        const long s = v + 3 + 25L * (i - 1);
        const float invert = 100.0f - 0.5f * static_cast<float>(i - 1);
        EXPECT_FLOAT_EQ(q.r4(s), mod_ccomp::z(i));
        EXPECT_ABS(q.r4(s + 3), mod_ccomp::z(i) - invert, 1e-4);  // depth
        EXPECT_ABS(q.r4(s + 4), invert, 1e-4);                    // invert
        if (i == 1) {
            // First section of a reach: 10 undefined, the lateral inflow, 9 undefined.
            for (int j = 0; j < 20; ++j)
                if (j != 10) {
                    EXPECT_FLOAT_EQ(q.r4(s + 5 + j), 3.4e38f) << j;
                }
            EXPECT_FLOAT_EQ(q.r4(s + 15), 0.0f);
        } else {
            // Segment i-1 -> i of the 40 ft rectangle, 1000 ft long, theta 1: closed forms
            // from the final stage and flow (the trial values of the last step).
            const double y = mod_ccomp::z(i) - invert, qf = mod_ccomp::q(i);
            const double y1 = mod_ccomp::z(i - 1) - (invert + 0.5), a = 40.0 * y, a1 = 40.0 * y1;
            EXPECT_REL(q.r4(s + 5 + 8), 0.5 * (a + a1), 1e-3);           // AREA AVERAGE
            EXPECT_FLOAT_EQ(q.r4(s + 5 + 9), 1.0f);                      // no Froude reduction
            EXPECT_REL(q.r4(s + 5 + 11), -1.0 / 1000.0, 1e-4);            // CQ1 = -theta/DXE
            EXPECT_REL(q.r4(s + 5 + 13), 1.0 / 1000.0, 1e-4);             // CQ2
            EXPECT_REL(q.r4(s + 5 + 12), 40.0 / (2.0 * 600.0), 1e-3);     // CZ1: top width / (2 dt)
            EXPECT_REL(q.r4(s + 5 + 19), std::sqrt(qf * qf * 40.0 / (a * a * a * 32.174)), 2e-3);  // FROUDE
            // Continuity of the converged step: dQ/dxe + the three storage-rate terms = 0
            // (no lateral inflow), within the iteration tolerance.
            const double dqdx = q.r4(s + 5 + 0);
            const double store = q.r4(s + 5 + 1) + q.r4(s + 5 + 2) + q.r4(s + 5 + 3);
            EXPECT_ABS(dqdx + store, 0.0, 0.05 * std::fabs(dqdx) + 1e-5) << dqdx << " " << store;
        }
    }
}

// The writer on its own, with no reach and no storage area: header = 277 + 9 + 48 + 8 =
// 342 records, one value per time record (qw_total at least 1): 14 records each.
namespace {

Qw read_file(const std::string& path) {
    Qw q;
    std::ifstream in(path, std::ios::binary);
    q.b.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return q;
}

struct WriterFixture {
    test::TempDir dir;
    std::string path = dir.file("planhyd01");
    WriterFixture() {
        units::close_all();
        shared_blocks_reset();
        mod_data::job_c_sav.num_store = 0;
        mod_data::job_c_sav.num_reach = 0;
        mod_data::si_feet = mod_data::si_cfs = 1.0f;
        mod_data::si_ch_feet = "ft";
        mod_data::si_ch_cfs = "cfs";
        c_job_cont.year = 2020;
        c_job_cont.month = 2;
        c_job_cont.day = 29;
        c_job_cont.hour = 24.0;
        namespace un = mod_un_con;
        un::is_qw_write = true;
        un::is_qw_wsel = un::is_qw_flow = un::is_qw_lat = true;
        un::is_qw_wsel_err = un::is_qw_flow_err = un::is_qw_depth = un::is_qw_invert = false;
        un::is_qw_vel_ch = un::is_qw_vel_total = un::is_qw_courant_ch = un::is_qw_courant_total = un::is_qw_matrix = false;
        un::time_qw_start = 1.0f;
        un::time_qw_end = 2.0f;
        mod_misc::is_unstable = false;
        mod_ccomp::nz_max = mod_ccomp::nq_max = mod_ccomp::nzsa_max = 0;
        units::open(qw_unit, path, UnitForm::direct, OpenStatus::replace, 4);
        qw_write_header();
    }
    void step(float t) {
        mod_time::d_time_step_end = t;
        qw_write_to_bin(t, 2, 1);
    }
    Qw close() {
        units::close_all();
        return read_file(path);
    }
};

}  // namespace

TEST(ExchangeFileWriter, HeaderOnlyKeepsPlaceholders) {
    WriterFixture f;
    EXPECT_EQ(mod_misc::qw_real_a.ubound(), 1);
    const Qw q = f.close();
    ASSERT_EQ(q.records(), 342);
    EXPECT_FLOAT_EQ(q.r4(9), -9999.0f);
    EXPECT_FLOAT_EQ(q.r4(18), -9999.0f);
    EXPECT_EQ(q.text(38, 9), "29FEB2020");
    EXPECT_EQ(q.text(49, 4), "2400");  // start hour 24: minute 1440
    EXPECT_EQ(q.i4(76), 2);
    EXPECT_EQ(q.i4(286), 3);
    EXPECT_EQ(q.text(335, 32), pad("START OF TIME SERIES DATA"));
}

// Window [1, 2] h inclusive at both ends; one record completes only the first pointer.
TEST(ExchangeFileWriter, WindowEdgesAndOneRecord) {
    {
        WriterFixture f;
        for (float t : {0.5f, 1.0f, 1.5f, 2.0f, 2.5f}) f.step(t);
        const Qw q = f.close();
        ASSERT_EQ(q.records(), 342 + 3 * 14);
        EXPECT_EQ(q.i4(9), 343);
        EXPECT_EQ(q.i4(18), 15);
        for (int k = 0; k < 3; ++k) EXPECT_ABS(q.r8(343 + 14 * k), (1.0 + 0.5 * k) / 24.0, 1e-12);
        EXPECT_EQ(q.i4(343 + 2), 2);
        EXPECT_EQ(q.i4(343 + 3), 1);
    }
    {
        WriterFixture f;
        f.step(1.5f);
        const Qw q = f.close();
        ASSERT_EQ(q.records(), 342 + 14);
        EXPECT_EQ(q.i4(9), 343);
        EXPECT_FLOAT_EQ(q.r4(18), -9999.0f);
    }
}

// The record of the step that made the run unstable is the last one, flagged true (-1).
TEST(ExchangeFileWriter, UnstableStepIsTheLast) {
    WriterFixture f;
    f.step(1.0f);
    mod_misc::is_unstable = true;
    f.step(1.25f);
    f.step(1.5f);
    const Qw q = f.close();
    ASSERT_EQ(q.records(), 342 + 2 * 14);
    EXPECT_EQ(q.i4(343 + 4), 0);
    EXPECT_EQ(q.i4(357 + 4), -1);
}
