// Sections B and C of the restart file (structure result tables, gates, breaches, navigation
// dams, groundwater results; connection states) written and read back at the model level, with the byte layout
// decoded from the layout table; the reader's rules for gates, breaches and navigation dams;
// stored counts larger than the model's tables; the writer's failures; and the host's
// snapshot request read from a real pipe on standard input.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/binary_stream.h"
#include "core/run_stop.h"
#include "output/connection_report.h"
#include "output/restart_file.h"
#include "run/restart_reader.h"
#include "run/time_loop.h"
#include "state/gates_breaches.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/result_generations.h"
#include "test_util.h"

namespace wep {
namespace {

using namespace mod_qvx_best;

// Two interior-boundary results, one storage-area result, two gate groups, one breach,
// one navigation dam and one groundwater result with three list values.
void small_tables() {
    mod_qvx_alloc(2, 2, 0, 0, 1, 0);
    for (int k = 1; k <= 2; ++k) {
        ibc_qvx_best_a(k).stage_hw = 100.0f + k;
        ibc_qvx_best_a(k).flow = 10.0f * k;
        ibc_qvx_best_a(k).node = 7 + k;
    }
    store_qvx_best_a(1).stage = 95.5f;
    store_qvx_best_a(1).time_dz_error_max = 1.25;
    mod_gw_qvx_alloc(1, 4);
    gw_qvx_best_a(1).num_xs = 3;
    gw_qvx_best_a(1).node = 5;
    for (int i = 1; i <= 3; ++i) {
        gw_qvx_best_a(1).flow_xs_a(i) = 1.5f * i;
        gw_qvx_best_a(1).wsel_ground_xs_a(i) = 90.0f + i;
        gw_qvx_best_a(1).coef_xs_a(i) = 0.1f * i;
    }
    mod_un_data::gate_con_a.allocate(2);
    mod_un_data::gate_group_total = 2;
    for (int k = 1; k <= 2; ++k) {
        mod_un_data::gate_con_a(k).opening = 2.0f * k;
        mod_un_data::gate_con_a(k).opening_target = 3.0f * k;
    }
    mod_un_data::levee_breach_con_a.allocate(1);
    mod_un_data::levee_breach_total = 1;
    mod_un_data::nav_dam_con_a.allocate(1);
    mod_un_data::nav_dam_total = 1;
    mod_data::job_c_sav.num_levee_breach = 1;
}

TEST(RestartSectionB, LayoutByTheTable) {
    small_tables();
    BinaryWriter w;
    write_ibc_qvx(w);
    const std::vector<uint8_t>& b = w.buffer();
    const uint8_t* p = b.data();
    // Fingerprint: allocated elements times record size, then the active-breach count.
    const int32_t expect_fp[9] = {2 * 80, 0, 0, 1 * 848, 0, 2 * 248, 1 * 936, 1 * 1048, 1};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(decode_i4(p + 4 * k), expect_fp[k]) << "fingerprint word " << k;
    std::size_t o = 36;
    EXPECT_EQ(decode_i4(p + o), 2);
    EXPECT_FLOAT_EQ(decode_r4(p + o + 4), 101.0f);       // first word of the first record
    EXPECT_FLOAT_EQ(decode_r4(p + o + 4 + 80), 102.0f);  // first word of the second record
    o += 4 + 2 * 80;
    EXPECT_EQ(decode_i4(p + o), 0);  // inline results
    o += 4;
    EXPECT_EQ(decode_i4(p + o), 0);  // lateral results
    o += 4;
    EXPECT_EQ(decode_i4(p + o), 1);  // storage results
    o += 4 + 848;
    EXPECT_EQ(decode_i4(p + o), 0);  // pumps
    o += 4;
    EXPECT_EQ(decode_i4(p + o), 2);  // gate groups
    o += 4 + 2 * 248;
    EXPECT_EQ(decode_i4(p + o), 1);  // breaches: 740-byte prefix each
    o += 4 + 740;
    EXPECT_EQ(decode_i4(p + o), 1);  // navigation dams
    o += 4 + 936;
    EXPECT_EQ(decode_i4(p + o), 1);  // groundwater results
    o += 4;
    EXPECT_EQ(decode_i4(p + o + 28), 3);  // list length in word 8 of the fixed part
    EXPECT_EQ(decode_i4(p + o + 20), 5);
    o += 88;
    const float lists[9] = {1.5f, 3.0f, 4.5f, 91.0f, 92.0f, 93.0f, 0.1f, 0.2f, 0.3f};
    for (int k = 0; k < 9; ++k) EXPECT_FLOAT_EQ(decode_r4(p + o + 4 * k), lists[k]) << k;
    o += 36;
    EXPECT_EQ(b.size(), o);
}

TEST(RestartSectionB, ReadBackRestoresTablesAndAppliesTheRules) {
    small_tables();
    // A begun breach with a time adjustment of 0.5 h.
    BinaryWriter w;
    write_ibc_qvx(w);
    std::vector<uint8_t> b = w.buffer();
    const std::size_t breach_at = 36 + 4 + 160 + 4 + 4 + 4 + 848 + 4 + 4 + 496 + 4;
    encode_l4(b.data() + breach_at + 660, true);
    encode_r4(b.data() + breach_at + 180, 0.5f);
    encode_r4(b.data() + breach_at + 4, 3.0f);
    encode_r4(b.data() + breach_at + 28, 4.0f);
    encode_r4(b.data() + breach_at + 44, 5.0f);
    const std::size_t nav_at = breach_at + 740 + 4;
    encode_r4(b.data() + nav_at + 632, 7.0f);
    encode_r4(b.data() + nav_at + 636, 8.0f);

    const auto ibc_written = ibc_qvx_best_a;
    // Scramble the model, then read.
    for (int k = 1; k <= 2; ++k) ibc_qvx_best_a(k) = ibc_qvx{};
    num_ibc_qvx = 0;
    gw_qvx_best_a(1).flow_xs_a(2) = -1.0f;
    mod_un_data::gate_con_a(1).opening = 0.0f;
    mod_un_data::gate_con_a(1).opening_target = 77.0f;
    test::CaptureOutput out;
    BinaryReader r(b, "test.rst");
    read_ibc_qvx(r);
    EXPECT_TRUE(r.at_end());
    EXPECT_EQ(num_ibc_qvx, 2);
    for (int k = 1; k <= 2; ++k) {
        EXPECT_EQ(ibc_qvx_best_a(k), ibc_written(k));
        EXPECT_EQ(ibc_qvx_a(k), ibc_written(k)) << "current table equals the best one";
    }
    EXPECT_FLOAT_EQ(store_qvx_best_a(1).stage, 95.5f);
    EXPECT_FLOAT_EQ(gw_qvx_best_a(1).flow_xs_a(2), 3.0f);
    // Gates regain their openings only.
    EXPECT_FLOAT_EQ(mod_un_data::gate_con_a(1).opening, 2.0f);
    EXPECT_FLOAT_EQ(mod_un_data::gate_con_a(1).opening_target, 77.0f);
    // The begun breach: times moved back by the adjustment, which then reads -1.0E38.
    std::vector<uint8_t> img(levee_breach_con_bytes);
    encode_levee_breach_con(img.data(), mod_un_data::levee_breach_con_a(1));
    EXPECT_FLOAT_EQ(decode_r4(img.data() + 4), 2.5f);
    EXPECT_FLOAT_EQ(decode_r4(img.data() + 28), 3.5f);
    EXPECT_FLOAT_EQ(decode_r4(img.data() + 44), 4.5f);
    EXPECT_FLOAT_EQ(decode_r4(img.data() + 180), -1.0e38f);
    // Navigation dams: the two values read 0 whatever the file held.
    std::vector<uint8_t> nav(nav_dam_op_bytes);
    encode_nav_dam_op(nav.data(), mod_un_data::nav_dam_con_a(1));
    EXPECT_EQ(decode_r4(nav.data() + 632), 0.0f);
    EXPECT_EQ(decode_r4(nav.data() + 636), 0.0f);
}

TEST(RestartSectionB, StoredCountsBeyondTheTablesStop) {
    struct Case {
        std::size_t offset;  // of the count in section B
        int32_t value;
        const char* item;
    };
    const std::vector<Case> cases = {{36, 3, "interior boundary results = 3"},
                                     {36, -1, "interior boundary results = -1"},
                                     {36 + 4 + 160 + 4 + 4, 2, "storage area results = 2"},
                                     {36 + 4 + 160 + 4 + 4 + 4 + 848 + 4, 3, "gate groups = 3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        small_tables();
        BinaryWriter w;
        write_ibc_qvx(w);
        std::vector<uint8_t> b = w.buffer();
        encode_i4(b.data() + c.offset, c.value);
        test::CaptureOutput out;
        BinaryReader r(b, "test.rst");
        EXPECT_THROW(read_ibc_qvx(r), RunStop);
        EXPECT_NE(out.text().find(c.item), std::string::npos) << out.text();
        EXPECT_NE(out.text().find("test.rst"), std::string::npos);
    }
    // A groundwater list longer than the model's lists.
    small_tables();
    BinaryWriter w;
    write_ibc_qvx(w);
    std::vector<uint8_t> b = w.buffer();
    encode_i4(b.data() + b.size() - 36 - 88 + 28, 5000);
    test::CaptureOutput out;
    BinaryReader r(b, "test.rst");
    EXPECT_THROW(read_ibc_qvx(r), RunStop);
    EXPECT_NE(out.text().find("list length of groundwater result 1 = 5000"), std::string::npos) << out.text();
}

TEST(RestartSectionB, FingerprintAndBreachCountDecide) {
    small_tables();
    BinaryWriter w;
    write_ibc_qvx(w);
    const std::vector<uint8_t> good = w.buffer();
    {
        // Breach table of another size with a breach in use: the breach message.
        std::vector<uint8_t> b = good;
        encode_i4(b.data() + 28, 2096);
        test::CaptureOutput out;
        BinaryReader r(b, "test.rst");
        EXPECT_THROW(read_ibc_qvx(r), RunStop);
        EXPECT_NE(out.text().find("The number of breaches appears to be different"), std::string::npos) << out.text();
    }
    {
        // The same without a breach in use: accepted.
        std::vector<uint8_t> b = good;
        encode_i4(b.data() + 28, 2096);
        encode_i4(b.data() + 32, 0);
        test::CaptureOutput out;
        BinaryReader r(b, "test.rst");
        EXPECT_NO_THROW(read_ibc_qvx(r)) << out.text();
    }
    {
        std::vector<uint8_t> b = good;
        encode_i4(b.data() + 12, 0);  // storage-area table size
        test::CaptureOutput out;
        BinaryReader r(b, "test.rst");
        EXPECT_THROW(read_ibc_qvx(r), RunStop);
        EXPECT_NE(out.text().find("The model data appears to be different"), std::string::npos) << out.text();
    }
}

// Section C: three connection states written by the connection table's own setter, decoded
// from the record layout (I4 kind, C3 type, 1 zero byte, I4 side, R4 stage, I4 side, R4 stage,
// R4 gate, R4 flow, R4 spill), then read back into a table of another size.
TEST(RestartSectionC, ConnectionStatesLayoutAndReadBack) {
    mod_data::is_no_1d_xsec = false;
    dim_con_update(3, 2);
    connection_at_timen(1, 9, "SC", -1, 101.5f, -2, 99.25f, 12.5f, 0.0f, -1.0f);
    connection_at_timen(2, 3, "LW", 14, 103.0f, -1, 98.0f, -4.75f, 1.5f, 2.25f);
    connection_at_timen(3, 2, "IW", 7, 110.0f, 8, 105.5f, 300.0f, 20.0f, 0.0f);
    BinaryWriter w;
    write_con_update_for_ic(w);
    const std::vector<uint8_t>& b = w.buffer();
    ASSERT_EQ(b.size(), 8u + 3u * 36u);
    const uint8_t* p = b.data();
    EXPECT_EQ(decode_i4(p), 3);
    EXPECT_EQ(decode_i4(p + 4), 2);
    struct Want {
        int32_t kind;
        const char* type;
        int32_t side_us;
        float z_us;
        int32_t side_ds;
        float z_ds, gate, q, spill;
    };
    const Want want[3] = {{9, "SC ", -1, 101.5f, -2, 99.25f, -901.0f, 12.5f, 0.0f},
                          {3, "LW ", 14, 103.0f, -1, 98.0f, 2.25f, -4.75f, 1.5f},
                          {2, "IW ", 7, 110.0f, 8, 105.5f, 0.0f, 300.0f, 20.0f}};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const uint8_t* e = p + 8 + 36 * k;
        const Want& x = want[k];
        EXPECT_EQ(decode_i4(e), x.kind);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(e + 4), 3), x.type);
        EXPECT_EQ(e[7], 0);
        EXPECT_EQ(decode_i4(e + 8), x.side_us);
        EXPECT_EQ(decode_r4(e + 12), x.z_us);
        EXPECT_EQ(decode_i4(e + 16), x.side_ds);
        EXPECT_EQ(decode_r4(e + 20), x.z_ds);
        EXPECT_EQ(decode_r4(e + 24), x.gate);
        EXPECT_EQ(decode_r4(e + 28), x.q);
        EXPECT_EQ(decode_r4(e + 32), x.spill);
    }

    const auto written = connection_update::sc;
    dim_con_update(1, 0);
    connection_update::sc(1).kind = 77;
    BinaryReader r(b, "test.rst");
    read_con_update_for_ic(r);
    EXPECT_TRUE(r.at_end());
    EXPECT_EQ(connection_update::msc, 3);
    EXPECT_EQ(connection_update::mocon, 2);
    ASSERT_EQ(connection_update::sc.ubound(), 3);
    for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(connection_update::sc(i), written(i)) << i;
    ASSERT_EQ(connection_update::ocon.ubound(), 2);  // sized, values reset, not read
    EXPECT_EQ(connection_update::ocon(1), 0);
    EXPECT_EQ(connection_update::ocon(2), 0);

    // Writing the restored table again gives the same bytes.
    BinaryWriter again;
    write_con_update_for_ic(again);
    EXPECT_EQ(again.buffer(), b);

    // An empty table: the two counts only, and reading it leaves no records.
    dim_con_update(0, 0);
    BinaryWriter empty;
    write_con_update_for_ic(empty);
    ASSERT_EQ(empty.buffer().size(), 8u);
    dim_con_update(2, 0);
    BinaryReader re(empty.buffer(), "test.rst");
    read_con_update_for_ic(re);
    EXPECT_TRUE(re.at_end());
    EXPECT_EQ(connection_update::msc, 0);
    EXPECT_FALSE(connection_update::sc.allocated());
}

TEST(RestartSectionC, CountsThatDoNotFitAndTruncationStop) {
    mod_data::is_no_1d_xsec = false;
    dim_con_update(2, 0);
    BinaryWriter w;
    write_con_update_for_ic(w);
    const std::vector<uint8_t> good = w.buffer();
    struct Case {
        std::size_t offset;
        int32_t value;
        const char* text;
    };
    const std::vector<Case> cases = {{0, 3, "connection states = 3"},
                                     {0, -1, "connection states = -1"},
                                     {0, 2000000000, "connection states = 2000000000"},
                                     {4, -5, "connection list length = -5"},
                                     {4, 2000000000, "connection list length = 2000000000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<uint8_t> b = good;
        encode_i4(b.data() + c.offset, c.value);
        test::CaptureOutput out;
        BinaryReader r(b, "test.rst");
        EXPECT_THROW(read_con_update_for_ic(r), RunStop);
        EXPECT_NE(out.text().find(c.text), std::string::npos) << out.text();
        EXPECT_NE(out.text().find("test.rst"), std::string::npos);
    }
    // The counts alone, cut short.
    const std::vector<uint8_t> cut(good.begin(), good.begin() + 6);
    test::CaptureOutput out;
    BinaryReader r(cut, "test.rst");
    EXPECT_THROW(read_con_update_for_ic(r), RunStop);
    EXPECT_NE(out.text().find("An error occurred while reading the restart file"), std::string::npos) << out.text();
}

// The writer puts the file in place only once every byte is written: a name it cannot
// write or replace stops the run naming the file, leaves what was at the name as it was
// and leaves no work file behind. A name that exists as a file is replaced whole.
TEST(RestartWriter, FailuresStopAndKeepWhatWasThere) {
    test::TempDir dir;
    const std::string old_file = dir.file("old.rst");
    std::ofstream(old_file) << "an older restart file";
    const std::string busy = dir.file("busy.rst");
    std::filesystem::create_directory(busy);
    std::ofstream(busy + "/inside") << "kept";
    struct Case {
        std::string name;
        bool is_stop;
        std::string why;
    };
    const Case cases[] = {
        {dir.file("missing/dir/plan.rst"), true, "The file could not be opened for writing."},
        {busy, true, "The file could not be replaced"},
        {old_file, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::CaptureOutput out;
        bool stopped = false;
        try {
            restart_write(c.name, 2001, 1, 1, false);
        } catch (const RunStop& e) {
            stopped = true;
            EXPECT_NE(e.exit_status(), 0);
        }
        EXPECT_EQ(stopped, c.is_stop);
        if (c.is_stop) {
            EXPECT_NE(out.text().find("Could not write the restart file " + c.name), std::string::npos) << out.text();
            EXPECT_NE(out.text().find(c.why), std::string::npos) << out.text();
        }
    }
    std::ifstream kept(busy + "/inside");
    std::string k;
    std::getline(kept, k);
    EXPECT_EQ(k, "kept");
    const auto size = std::filesystem::file_size(old_file);
    EXPECT_EQ(size, restart_image(2001, 1, 1, false).size());
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find(".rst."), std::string::npos) << "work file left: " << e.path();
}

// The default poller reads a line from a real pipe, and finds nothing when the pipe is
// empty, closed, or when standard input is /dev/null or not open at all.
TEST(SnapshotRequest, DefaultPollerOnAPipe) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        int fd[2];
        if (pipe(fd) != 0 || dup2(fd[0], 0) < 0) _exit(2);
        close(fd[0]);
        std::string line;
        if (stdin_line_waiting(line)) _exit(3);  // empty pipe
        const char msg[] = "Take Snapshot  \n";
        if (write(fd[1], msg, sizeof msg - 1) != static_cast<ssize_t>(sizeof msg - 1)) _exit(4);
        if (!stdin_line_waiting(line) || !is_snapshot_request(line)) _exit(5);
        if (stdin_line_waiting(line)) _exit(6);  // read once only
        close(fd[1]);
        if (stdin_line_waiting(line)) _exit(7);  // closed writer
        const FILE* nul = freopen("/dev/null", "r", stdin);
        if (!nul || stdin_line_waiting(line)) _exit(8);
        close(0);
        if (stdin_line_waiting(line)) _exit(9);  // no standard input at all
        _exit(0);
    }
    int ws = 0;
    waitpid(pid, &ws, 0);
    ASSERT_TRUE(WIFEXITED(ws));
    EXPECT_EQ(WEXITSTATUS(ws), 0) << "failed check number " << WEXITSTATUS(ws);
}

}  // namespace
}  // namespace wep
