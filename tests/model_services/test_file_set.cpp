// The run's file set. Truth: the naming rules (stem up to the last period plus a
// suffix; directory up to the last '\' or '/'), the heading and messages as laid
// out for the host and the text output file, and the failure endings.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/run_stop.h"
#include "core/text.h"
#include "input/read_siz.h"
#include "model_services/file_set.h"
#include "services/host_protocol.h"
#include "services/mod_global.h"
#include "services/mod_writ.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/mod_sed.h"
#include "state/node.h"
#include "state/scratch.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/xs_tables.h"
#include "test_util.h"

namespace wep {
namespace {

const std::string ending = "FONT= RED LARGE\n\nUnsteady flow encountered an error.\n\nFONT= NORMAL\n";
// The opening message (built on use: the version name is set at program start).
std::string opening_lines() {
    return "FONT= BOLD\n\nPerforming Unsteady Flow Simulation  " + rtrim(mod_global::program_version_name) +
           "\n\nFONT= NORMAL\n";
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Names of the two-digit form: every derived name beside the table file.
TEST(RunFileNames, TwoDigitForm) {
    const RunFileNames n = run_file_names("D:\\work\\demo.c02", "b05");
    EXPECT_EQ(n.text_output, "D:\\work\\demo.bco05");
    EXPECT_EQ(n.unsteady, "D:\\work\\demo.b05");
    EXPECT_EQ(n.geometry, "D:\\work\\demo.x02");
    EXPECT_EQ(n.initial_cond, "D:\\work\\demo.IC.O05");
    EXPECT_EQ(n.fname_bin_op, "D:\\work\\demo.O05");
    EXPECT_EQ(n.hdf_filename, "D:\\work\\demo.p05.tmp.hdf");
    EXPECT_EQ(n.blf_filename, "D:\\work\\demo.p05.blf");
    EXPECT_EQ(n.hdf_in_filename, n.hdf_filename);
    EXPECT_EQ(n.name_prj, "D:\\work\\demo.prj");
    EXPECT_EQ(n.qvx_filename, "D:\\work\\demo.qvx");
    EXPECT_EQ(n.qw_write_filename, "D:\\work\\demo.hyd05");
    EXPECT_EQ(n.dir, "D:\\work\\");
    EXPECT_EQ(n.base_name, "D:\\work\\demo.p05");
    EXPECT_EQ(n.log, "D:\\work\\demo.log");
    EXPECT_EQ(n.sed_head_xs, "D:\\work\\demo.SedHeadXS05");
    EXPECT_EQ(n.sed_qw_text, "D:\\work\\demo.sed05.TXT");
    EXPECT_FALSE(n.is_single_char);
}

// The one-character form: no run number, the project's HDF5 file as plan input.
TEST(RunFileNames, OneCharacterForm) {
    const RunFileNames n = run_file_names("D:\\work\\demo.c02", "x");
    EXPECT_TRUE(n.is_single_char);
    EXPECT_EQ(n.hdf_in_filename, "D:\\work\\demo.hdf");
    EXPECT_EQ(n.unsteady, "D:\\work\\demo.x");
    EXPECT_EQ(n.text_output, "D:\\work\\demo.bco");
    EXPECT_EQ(n.hdf_filename, "D:\\work\\demo.p.tmp.hdf");
}

// Forward slashes, no period, and a missing argument 2.
TEST(RunFileNames, OtherShapes) {
    const RunFileNames slash = run_file_names("/data/work/demo.c02", "b05");
    EXPECT_EQ(slash.dir, "/data/work/");
    EXPECT_EQ(slash.geometry, "/data/work/demo.x02");
    const RunFileNames mixed = run_file_names("/data/a.b\\demo.c02", "b05");
    EXPECT_EQ(mixed.dir, "/data/a.b\\");
    const RunFileNames nodot = run_file_names("tablefile", "b05");
    EXPECT_EQ(nodot.prj, "");
    EXPECT_EQ(nodot.text_output, "bco05");
    EXPECT_EQ(nodot.table, "tablefile");
    const RunFileNames noarg2 = run_file_names("/w/demo.c02", "");
    EXPECT_EQ(noarg2.nnb, "");
    EXPECT_EQ(noarg2.unsteady, "/w/demo.");
    const RunFileNames long2 = run_file_names("/w/demo.c02", "b0512");
    EXPECT_EQ(long2.ext, "b05");
    // A name longer than 511 characters is cut at 511.
    const RunFileNames longp = run_file_names("/" + std::string(600, 'a') + ".c01", "b01");
    EXPECT_EQ(longp.table.size(), 511u);
}

std::string i8(int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%8d", v);
    return b;
}

class OpenFiles : public ::testing::Test {
protected:
    void SetUp() override {
        units::close_all();
        reset_host_protocol();
        mod_writ::line_a.clear();
        mod_sed::is_unsteady_sed = false;
        mod_sed::is_qw_sed_text = false;
        mod_tepo::job_c = job_c{};
        cio = cio_t{};
        old_cwd = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
    }
    void TearDown() override {
        std::filesystem::current_path(old_cwd);
        units::close_all();
        mod_sed::is_unsteady_sed = false;
        mod_sed::is_qw_sed_text = false;
    }
    // The three input files of a plan "demo", run 01, with or without a log-file request.
    void write_plan(bool is_log) {
        { std::ofstream(dir.file("demo.c01")) << "table"; }
        { std::ofstream(dir.file("demo.b01")) << "Unsteady\n" + i8(1) + "\n" + i8(0) + "\n"; }
        std::string g = "Geometry\nline 2\nDemo plan\n" + i8(1) + "\n" + i8(5) + i8(5) + "\n";
        g += i8(0) + i8(0) + i8(0) + (is_log ? "       T" : "       F") + "\n\n\n";
        std::ofstream(dir.file("demo.x01")) << g;
    }
    test::TempDir dir;
    test::CaptureOutput out;
    std::filesystem::path old_cwd;
    file_set_calls calls{.read_sizes = read_siz};  // the size reader; no HDF5 result file
};

// A complete open: units, heading, names, run switches, log file and the HDF5 open request.
TEST_F(OpenFiles, OpensTheSet) {
    write_plan(true);
    std::string hdf_version;
    calls.open_result_file = [&](const std::string& v) { hdf_version = v; };
    set_command_line({dir.file("demo.c01"), "b01"});
    openfiles("", false, calls);

    EXPECT_EQ(out.text(), opening_lines());
    for (int u : {16, 22, 39, 8, 51, 9}) EXPECT_TRUE(units::is_open(u)) << u;
    for (int u : {70, 71, 92, 94, 98, 99}) EXPECT_FALSE(units::is_open(u)) << u;
    const job_c& j = mod_tepo::job_c;
    EXPECT_EQ(j.unit_out, 16);
    EXPECT_EQ(j.unit_un, 39);
    EXPECT_EQ(j.unit_geo, 51);
    EXPECT_EQ(j.unit_log, 9);
    EXPECT_TRUE(j.is_unsteady);
    EXPECT_EQ(cio.unit_aux(), 15);
    EXPECT_EQ(cio.unit_out(), 16);
    EXPECT_EQ(cio.unit_table(), 22);
    EXPECT_EQ(cio.base_name, dir.file("demo.p01"));
    EXPECT_EQ(mod_data::pathname_dir, dir.path().string() + "/");
    EXPECT_EQ(mod_data::name_prj, dir.file("demo.prj"));
    EXPECT_EQ(mod_qvx::qvx_filename, dir.file("demo.qvx"));
    EXPECT_EQ(mod_misc::qw_write_filename, dir.file("demo.hyd01"));
    EXPECT_EQ(mod_data::size.num_node, 5);  // the sizes were read
    EXPECT_EQ(hdf_version, mod_global::program_version_name);

    units::close_all();
    EXPECT_EQ(slurp(dir.file("demo.bco01")), "\n" + std::string(46, ' ') + "JOV-WEP - Talquist\n\n\nProject File:  " +
                                                 dir.file("demo.prj") + "\n\n");
    EXPECT_EQ(slurp(dir.file("demo.log")), "OPENED LOG FILE\n");
    EXPECT_EQ(slurp(dir.file("demo.IC.O01")), "");
}

// Without a log-file request the log unit is standard output.
TEST_F(OpenFiles, NoLogFile) {
    write_plan(false);
    set_command_line({dir.file("demo.c01"), "b01"});
    openfiles("", false, calls);
    EXPECT_EQ(mod_tepo::job_c.unit_log, 6);
    EXPECT_FALSE(units::is_open(9));
    EXPECT_FALSE(std::filesystem::exists(dir.file("demo.log")));
}

// "No Default": the heading and the error line go to the text output file, the table file is
// not opened, and the host gets "FONT= NORMAL" again and the red ending.
TEST_F(OpenFiles, NoDefaultTableFile) {
    set_command_line({"No Default", "b01"});
    try {
        openfiles("", false, calls);
        FAIL() << "no stop";
    } catch (const RunStop& s) {
        EXPECT_EQ(s.exit_status(), 1);
    }
    EXPECT_EQ(out.text(), opening_lines() + "FONT= NORMAL\n" + ending);
    EXPECT_FALSE(units::is_open(22));
    const std::string text = slurp(dir.file("bco01"));  // no period in argument 1: empty stem
    EXPECT_NE(text.find("Project File:  prj\n\n\nError!  A unique cross section table file must be defined on the "
                        "command line.\n"),
              std::string::npos)
        << text;
}

// A missing input file stops the run with lines naming the file and the unit, the reason,
// and what the folder holds of the file's kind, and exit status 1.
TEST_F(OpenFiles, MissingInputFiles) {
    struct Case { const char* remove; const char* expected; const char* unit; };
    const Case cases[] = {
        {"demo.c01", "Error!  Could not open the cross section table file ", " (unit 22)"},
        {"demo.b01", "Error!  Could not open the unsteady flow file ", " (unit 39)"},
        {"demo.x01", "Error!  Could not open the geometry file ", " (unit 51)"},
    };
    for (const Case& c : cases) {
        units::close_all();
        reset_host_protocol();
        out.clear();
        write_plan(false);
        std::filesystem::remove(dir.file(c.remove));
        set_command_line({dir.file("demo.c01"), "b01"});
        EXPECT_THROW(openfiles("", false, calls), RunStop);
        const std::string expected_first = c.expected + dir.file(c.remove) + c.unit;
        EXPECT_EQ(out.text().rfind(opening_lines() + expected_first + "\n", 0), 0u) << out.text();
        EXPECT_NE(out.text().find("\nThe folder " + dir.path().string() + " holds no file named " + c.remove + ".\n"),
                  std::string::npos)
            << out.text();
        EXPECT_NE(out.text().find(expected_first + "\n" + ending), std::string::npos) << out.text();
    }
}

// A table file name typed wrong beside the plan's own: the folder's table files are named.
TEST_F(OpenFiles, AMisspeltTableFileNamesTheFolderSTableFiles) {
    write_plan(false);
    set_command_line({dir.file("dmeo.c01"), "b01"});
    EXPECT_THROW(openfiles("", false, calls), RunStop);
    EXPECT_NE(out.text().find("Error!  Could not open the cross section table file " + dir.file("dmeo.c01") +
                              " (unit 22)\n"),
              std::string::npos)
        << out.text();
    EXPECT_NE(out.text().find("\nThe folder " + dir.path().string() + " holds no file named dmeo.c01; it holds demo.c01.\n"),
              std::string::npos)
        << out.text();
}

// No arguments at all: a clear message instead of a blank file name.
TEST_F(OpenFiles, MissingArguments) {
    set_command_line({});
    EXPECT_THROW(openfiles("", false, calls), RunStop);
    EXPECT_NE(out.text().find("cross section table file (no name given on the command line) (unit 22)"),
              std::string::npos)
        << out.text();
}

// A text output file that cannot be created gives the one-line message with the stem and
// status, then the file itself and, when the table file the run was started on cannot be
// read either (a wrong folder), that file and its folder.
TEST_F(OpenFiles, TextOutputCannotBeOpened) {
    set_command_line({dir.file("nodir/demo.c01"), "b01"});
    EXPECT_THROW(openfiles("", false, calls), RunStop);
    const std::string line = "Error!  The VARO Output File, " + dir.file("nodir/demo.") + ", could not be opened; Status =" +
                             "    2.";
    EXPECT_EQ(out.text(), opening_lines() + line + "\n" + "The text output file " + dir.file("nodir/demo.bco01") +
                              " cannot be written: No such file or directory\n" + "The cross section table file " +
                              dir.file("nodir/demo.c01") + " cannot be read: No such file or directory\n" +
                              "The folder " + dir.file("nodir") + " does not exist.\n" + line + "\n" + ending);
}

// An unsteady sediment run opens the sediment files; the header file starts with two zero
// records. The outputs an earlier run's files of the same names would lose (initial
// conditions, sediment header, exchange and exchange text files) are written under their
// name + ".part" until the run has started: then they take their names and replace the
// earlier files; a run that stops before leaves the earlier files as they were and no
// ".part" file. Truth: the bytes written.
TEST_F(OpenFiles, SedimentFiles) {
    const char* const staged[] = {"demo.IC.O01", "demo.SedHeadXS01", "demo.sed01", "demo.sed01.TXT"};
    for (bool starts : {true, false}) {
        SCOPED_TRACE(starts ? "the run starts" : "the run stops before it starts");
        units::close_all();
        write_plan(false);
        for (const char* f : staged) std::ofstream(dir.file(f)) << "earlier run";
        mod_sed::is_unsteady_sed = true;
        mod_sed::is_qw_sed_text = true;
        set_command_line({dir.file("demo.c01"), "b01"});
        openfiles("", false, calls);
        for (int u : {70, 71, 92, 94, 98, 99}) EXPECT_TRUE(units::is_open(u)) << u;
        EXPECT_EQ(cio.unit_qw(), 70);
        EXPECT_EQ(file_set::nr_sed_head_xs_next_profile, 2);
        // The sediment model takes the exchange and geometry files over.
        EXPECT_TRUE(mod_sed::is_qw_sed_write);
        EXPECT_EQ(mod_sed::if70, 70);
        EXPECT_EQ(mod_sed::if98, 98);
        EXPECT_EQ(mod_sed::nr_sed_head_xs_next_profile, 2);
        EXPECT_EQ(mod_sed::sed_qw_write_filename, dir.file("demo.sed01"));
        EXPECT_TRUE(mod_tepo::job_c.is_sed);
        for (const char* f : staged) {
            EXPECT_EQ(slurp(dir.file(f)), "earlier run") << f;
            EXPECT_TRUE(std::filesystem::exists(dir.file(std::string(f) + ".part"))) << f;
        }
        if (starts) {
            file_set_commit_outputs();
            EXPECT_EQ(units::get(99).path(), dir.file("demo.SedHeadXS01"));
            units::close_all();
            EXPECT_EQ(slurp(dir.file("demo.SedHeadXS01")), std::string(8, '\0'));
            EXPECT_EQ(slurp(dir.file("demo.IC.O01")), "");
        } else {
            file_set_discard_outputs();
            for (int u : {8, 70, 71, 99}) EXPECT_FALSE(units::is_open(u)) << u;
            units::close_all();
            for (const char* f : staged) EXPECT_EQ(slurp(dir.file(f)), "earlier run") << f;
        }
        for (const char* f : staged) EXPECT_FALSE(std::filesystem::exists(dir.file(std::string(f) + ".part"))) << f;
    }
}

}  // namespace
}  // namespace wep
