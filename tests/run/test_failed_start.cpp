// A start that fails before the run can begin (an input file missing or unreadable, the
// plan HDF5 file missing or already holding the results of a run, a file the run replaces
// that cannot be written) ends through the failure path: its message lines, the file and
// the system's reason (for the plan HDF5 file first, with what to do), the red failure
// ending and exit status 1; and it leaves every file
// of an earlier run in the directory byte for byte as it was, and adds none. Truth: the
// files of a good run, kept before each failing start.
#include <gtest/gtest.h>

#include <hdf5.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/run_stop.h"
#include "input/read_siz.h"
#include "model_services/file_set.h"
#include "planbuilder/plan_writer.h"
#include "run/run_sequence.h"
#include "services/unit_table.h"
#include "test_util.h"

namespace wep::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Three sections of a trapezoidal channel, one hour at 5-minute steps.
json small_plan() {
    json xs = json::array();
    for (int i = 0; i < 3; ++i) {
        const double len = i < 2 ? 1000.0 : 0.0;
        xs.push_back(json{{"station", std::to_string(3000 - 1000 * i)},
                          {"shape", {{"type", "trapezoid"}, {"invert", 30.0 - i}, {"bottom_width", 40}, {"side_slope", 2}, {"height", 15}}},
                          {"n", {0.035, 0.035, 0.035}},
                          {"lengths", {len, len, len}}});
    }
    json reach{{"name", "Main"},
               {"initial_flow", 800},
               {"cross_sections", xs},
               {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, 800}, {1, 900}}}}},
               {"downstream", {{"type", "normal_depth"}, {"slope", 0.001}}}};
    return json{{"stem", "start"},
                {"rivers", {{{"name", "Creek"}, {"reaches", {reach}}}}},
                {"simulation", {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,0100"}, {"interval", "5MIN"}}}};
}

std::string last_lines(const std::string& t) { return t.size() > 2000 ? t.substr(t.size() - 2000) : t; }

std::string bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Every plain file of a directory with its bytes.
std::map<std::string, std::string> files_of(const fs::path& dir) {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) m[e.path().filename().string()] = bytes_of(e.path());
    return m;
}

struct Start {
    int status = 0;    // exit status the stop carries; 0 when the run did not stop
    std::string text;  // host lines
};

// A run started as the program entry starts it.
Start start_run(const std::string& table, const std::string& ext) {
    Start s;
    CaptureOutput out;
    units::close_all();
    try {
        run_program({table, ext});
    } catch (const RunStop& e) {
        s.status = e.exit_status();
    }
    units::close_all();
    s.text = out.text();
    return s;
}

const std::string red_ending = "FONT= RED LARGE\n\nUnsteady flow encountered an error.\n\nFONT= NORMAL\n";

// The lines appear in this order, each a whole line, followed by `detail`: the file and
// the reason, which the host gets in lines of at most 100 characters (broken at a blank).
// A non-empty `lead` (what is wrong and what to do) comes first, in lines of at most 100
// characters right after the banner of the run, before the first of the lines.
void expect_lines(const std::string& text, const std::string& lead, const std::vector<std::string>& lines,
                  const std::string& detail) {
    std::size_t at = 0;
    const std::string t = "\n" + text;
    if (!lead.empty()) {
        ASSERT_FALSE(lines.empty());
        const std::size_t first = t.find("\n" + lines[0] + "\n");
        ASSERT_NE(first, std::string::npos) << "missing line: " << lines[0] << "\n" << text;
        const std::string banner = "\nFONT= NORMAL\n";
        const std::size_t b = t.rfind(banner, first);
        ASSERT_NE(b, std::string::npos) << text;
        std::string joined;
        for (std::size_t k = b + banner.size(); k <= first;) {
            const std::size_t e = t.find('\n', k);
            const std::string line = t.substr(k, e - k);
            EXPECT_LE(line.size(), 100u) << line;
            joined += (joined.empty() ? "" : " ") + line;
            k = e + 1;
        }
        EXPECT_EQ(joined, lead) << text;
        at = first;
    }
    for (const std::string& l : lines) {
        const std::size_t k = t.find("\n" + l + "\n", at);
        ASSERT_NE(k, std::string::npos) << "missing line: " << l << "\n" << text;
        at = k + l.size() + 1;
    }
    std::string rest;
    for (std::size_t k = at + 1; k < t.size() && rest.size() < detail.size();) {
        const std::size_t e = t.find('\n', k);
        const std::string line = t.substr(k, e - k);
        EXPECT_LE(line.size(), 100u) << line;
        rest += (rest.empty() || line.empty() ? "" : " ") + line;
        k = e == std::string::npos ? t.size() : e + 1;
    }
    EXPECT_EQ(rest, detail) << text;
}

// The failing starts and what each reports. `spoil` changes the directory before the
// start (moving a file away, putting a directory in a file's place) and `mend` puts it
// back; `table` is the table file the start names; `lead` the report's first line ("" when
// the lines themselves come first).
struct Case {
    const char* name;
    std::function<void(const TempDir&)> spoil, mend;
    std::function<std::string(const TempDir&)> table;
    std::function<std::string(const TempDir&)> lead;
    std::function<std::vector<std::string>(const TempDir&)> lines;
    std::function<std::string(const TempDir&)> detail;
};

void move(const TempDir& d, const std::string& from, const std::string& to) { fs::rename(d.file(from), d.file(to)); }

TEST(FailedStart, LeavesTheFilesOfAnEarlierRunAsTheyWere) {
    TempDir dir;
    namespace pb = ::wep::planbuilder;
    const pb::PlanFileNames f = pb::build_plan(pb::parse_description(small_plan()), dir.path().string());
    const Start good = start_run(dir.file(f.table), f.run_arg);
    ASSERT_EQ(good.status, 0) << last_lines(good.text);
    ASSERT_NE(good.text.find("Finished Unsteady Flow Simulation"), std::string::npos) << last_lines(good.text);
    const std::map<std::string, std::string> before = files_of(dir.path());
    // What the good run wrote: the text output, the initial conditions, the results.
    ASSERT_GT(before.at("start.bco01").size(), 100u);
    ASSERT_GT(before.at("start.IC.O01").size(), 0u);

    const auto noop = [](const TempDir&) {};
    const auto own_table = [&](const TempDir& d) { return d.file(f.table); };
    const auto no_lead = [](const TempDir&) { return std::string(); };
    const auto no_detail = no_lead;
    const std::vector<Case> cases = {
        {"table file path wrong", noop, noop, [](const TempDir& d) { return d.file("start.c09"); }, no_lead,
         [](const TempDir& d) {
             const std::string p = d.file("start.c09");
             return std::vector<std::string>{"Error!  Could not open the cross section table file " + p + " (unit 22)"};
         },
         [](const TempDir& d) {
             return d.file("start.c09") + ": No such file or directory The folder " + d.path().string() +
                    " holds no file named start.c09; it holds start.c01.";
         }},
        {"plan HDF5 file missing", [&](const TempDir& d) { move(d, f.hdf, "kept"); },
         [&](const TempDir& d) { move(d, "kept", f.hdf); }, own_table,
         [&](const TempDir& d) {
             return "The plan HDF5 file " + d.file(f.hdf) +
                    " cannot be opened: No such file or directory. Write the plan's input files again, or copy all "
                    "of them, into the folder of the run.";
         },
         [&](const TempDir& d) {
             const std::string p = d.file(f.hdf);
             return std::vector<std::string>{"HDF_ERROR trying to open HDF output file:", p, "",
                                             "*** The file must be closed if it is being used by another application ***",
                                             "", "Check the properties/attributes/permissions of the file",
                                             "Or try closing and reopening WEP"};
         },
         no_detail},
        {"plan HDF5 file not an HDF5 file",
         [&](const TempDir& d) {
             move(d, f.hdf, "kept");
             std::ofstream(d.file(f.hdf)) << "not a plan\n";
         },
         [&](const TempDir& d) {
             fs::remove(d.file(f.hdf));
             move(d, "kept", f.hdf);
         },
         own_table,
         [&](const TempDir& d) { return "The plan HDF5 file " + d.file(f.hdf) + " cannot be opened: not an HDF5 file."; },
         [&](const TempDir& d) {
             return std::vector<std::string>{"HDF_ERROR trying to open HDF output file:", d.file(f.hdf), "",
                                             "*** The file must be closed if it is being used by another application ***"};
         },
         no_detail},
        {"results already in the plan HDF5 file", noop, noop, own_table,
         [&](const TempDir& d) {
             return "The plan HDF5 file " + d.file(f.hdf) +
                    " already holds the results of an earlier run (\"Solution\" of /Results/Unsteady/Summary is "
                    "\"Unsteady Finished Successfully\"). Run the engine on a fresh copy of the plan's input files.";
         },
         [](const TempDir&) {
             return std::vector<std::string>{"HDF_ERROR trying to use HDF output file", "Subroutine HDF_ATTRI_SCALAR_CH"};
         },
         no_detail},
        {"unsteady flow file missing", [&](const TempDir& d) { move(d, f.unsteady, "kept"); },
         [&](const TempDir& d) { move(d, "kept", f.unsteady); }, own_table, no_lead,
         [&](const TempDir& d) {
             const std::string p = d.file(f.unsteady);
             return std::vector<std::string>{"Error!  Could not open the unsteady flow file " + p + " (unit 39)"};
         },
         [&](const TempDir& d) {
             return d.file(f.unsteady) + ": No such file or directory The folder " + d.path().string() +
                    " holds no file named " + f.unsteady + ".";
         }},
        {"geometry file missing", [&](const TempDir& d) { move(d, f.geometry, "kept"); },
         [&](const TempDir& d) { move(d, "kept", f.geometry); }, own_table, no_lead,
         [&](const TempDir& d) {
             const std::string p = d.file(f.geometry);
             return std::vector<std::string>{"Error!  Could not open the geometry file " + p + " (unit 51)"};
         },
         [&](const TempDir& d) {
             return d.file(f.geometry) + ": No such file or directory The folder " + d.path().string() +
                    " holds no file named " + f.geometry + ".";
         }},
        {"unsteady flow file a directory",
         [&](const TempDir& d) {
             move(d, f.unsteady, "kept");
             fs::create_directory(d.file(f.unsteady));
         },
         [&](const TempDir& d) {
             fs::remove(d.file(f.unsteady));
             move(d, "kept", f.unsteady);
         },
         own_table, no_lead,
         [&](const TempDir& d) {
             const std::string p = d.file(f.unsteady);
             return std::vector<std::string>{"Error!  Could not open the unsteady flow file " + p + " (unit 39)"};
         },
         [&](const TempDir& d) { return d.file(f.unsteady) + ": Is a directory"; }},
        {"initial-conditions file cannot be replaced",
         [](const TempDir& d) {
             move(d, "start.IC.O01", "kept");
             fs::create_directory(d.file("start.IC.O01"));
         },
         [](const TempDir& d) {
             fs::remove(d.file("start.IC.O01"));
             move(d, "kept", "start.IC.O01");
         },
         own_table, no_lead,
         [](const TempDir& d) {
             const std::string p = d.file("start.IC.O01");
             return std::vector<std::string>{"Error!  Could not open the initial conditions file " + p + " (unit 8)"};
         },
         [](const TempDir& d) { return d.file("start.IC.O01") + ": Is a directory"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil(dir);
        const Start s = start_run(c.table(dir), f.run_arg);
        c.mend(dir);
        EXPECT_EQ(s.status, 1) << s.text;
        expect_lines(s.text, c.lead(dir), c.lines(dir), c.detail(dir));
        ASSERT_GE(s.text.size(), red_ending.size());
        EXPECT_EQ(s.text.substr(s.text.size() - red_ending.size()), red_ending) << s.text;
        EXPECT_EQ(s.text.find("PROGRESS="), std::string::npos) << "the run went on reading: " << s.text;
        const std::map<std::string, std::string> after = files_of(dir.path());
        ASSERT_EQ(after.size(), before.size()) << "a file was added or removed";
        for (const auto& [name, bytes] : before) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(after.count(name));
            EXPECT_TRUE(after.at(name) == bytes) << "changed: " << bytes.size() << " bytes before, "
                                                  << after.at(name).size() << " after";
        }
    }
}

// A result file whose "Solution" marker is gone but whose output blocks are there still
// holds an earlier run's results: the start ends at once with the layout's report.
TEST(FailedStart, OutputBlocksWithoutTheSolutionMarker) {
    TempDir dir;
    namespace pb = ::wep::planbuilder;
    const pb::PlanFileNames f = pb::build_plan(pb::parse_description(small_plan()), dir.path().string());
    ASSERT_EQ(start_run(dir.file(f.table), f.run_arg).status, 0);
    {
        const hid_t h = H5Fopen(dir.file(f.hdf).c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
        ASSERT_GE(h, 0);
        EXPECT_GE(H5Adelete_by_name(h, "Results/Unsteady/Summary", "Solution", H5P_DEFAULT), 0);
        H5Fclose(h);
    }
    const std::map<std::string, std::string> before = files_of(dir.path());
    const Start s = start_run(dir.file(f.table), f.run_arg);
    EXPECT_EQ(s.status, 1) << s.text;
    expect_lines(s.text,
                 "The plan HDF5 file " + dir.file(f.hdf) +
                     " already holds the results of an earlier run (/Results/Unsteady/Output/Output Blocks). Run the "
                     "engine on a fresh copy of the plan's input files.",
                 {"HDF_ERROR trying to use HDF output file", "Subroutine HDF_OPEN_OB"}, "");
    EXPECT_EQ(s.text.find("PROGRESS="), std::string::npos) << s.text;
    EXPECT_TRUE(files_of(dir.path()) == before);
}

// The one-character form creates the result file anew and reads the plan from the
// project's own HDF5 file: without that file the start ends before the earlier result
// file, text output and initial conditions are replaced.
TEST(FailedStart, OneCharacterFormWithoutTheProjectHdf5File) {
    TempDir dir;
    namespace pb = ::wep::planbuilder;
    const pb::PlanFileNames f = pb::build_plan(pb::parse_description(small_plan()), dir.path().string());
    fs::rename(dir.file(f.unsteady), dir.file("start.x"));
    fs::rename(dir.file(f.hdf), dir.file("start.hdf"));
    const Start good = start_run(dir.file(f.table), "x");
    ASSERT_EQ(good.status, 0) << last_lines(good.text);
    ASSERT_TRUE(fs::exists(dir.file("start.p.tmp.hdf")));
    ASSERT_TRUE(fs::exists(dir.file("start.bco")));
    fs::rename(dir.file("start.hdf"), dir.path().parent_path() / (dir.path().filename().string() + ".kept"));
    const std::map<std::string, std::string> before = files_of(dir.path());
    const Start s = start_run(dir.file(f.table), "x");
    fs::rename(dir.path().parent_path() / (dir.path().filename().string() + ".kept"), dir.file("start.hdf"));
    EXPECT_EQ(s.status, 1) << s.text;
    expect_lines(s.text,
                 "The project HDF5 file " + dir.file("start.hdf") +
                     " cannot be opened: No such file or directory. Write the plan's input files again, or copy all "
                     "of them, into the folder of the run.",
                 {"HDF_ERROR trying to use HDF output file", "Subroutine READ_UN_HDF"}, "");
    fs::remove(dir.file("start.hdf"));
    EXPECT_TRUE(files_of(dir.path()) == before);
}

// The program itself exits with status 1 from a failed start.
TEST(FailedStart, TheProgramExitsWithStatusOne) {
    TempDir dir;
    namespace pb = ::wep::planbuilder;
    const pb::PlanFileNames f = pb::build_plan(pb::parse_description(small_plan()), dir.path().string());
    fs::remove(dir.file(f.hdf));
    const fs::path exe = fs::read_symlink("/proc/self/exe").parent_path() / "WepUnsteady";
    ASSERT_TRUE(fs::exists(exe)) << exe;
    const int st = std::system(("cd '" + dir.path().string() + "' && '" + exe.string() + "' '" + dir.file(f.table) +
                                "' " + f.run_arg + " > host.txt 2>&1")
                                   .c_str());
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 1);
    const std::string text = bytes_of(dir.path() / "host.txt");
    expect_lines(text,
                 "The plan HDF5 file " + dir.file(f.hdf) +
                     " cannot be opened: No such file or directory. Write the plan's input files again, or copy all "
                     "of them, into the folder of the run.",
                 {"HDF_ERROR trying to open HDF output file:", dir.file(f.hdf), "",
                  "*** The file must be closed if it is being used by another application ***", "",
                  "Check the properties/attributes/permissions of the file", "Or try closing and reopening WEP"},
                 "");
    EXPECT_FALSE(fs::exists(dir.file("start.bco01")));
    EXPECT_FALSE(fs::exists(dir.file("start.IC.O01")));
}

// The unsteady-flow file given in place of the table file is refused as a file that is no
// binary table file, naming it and the text it begins with (its bytes were taken for a
// cross-section count of 1970413687).
TEST(FailedStart, ATextFileGivenAsTheTableFileIsNamedAsSuch) {
    TempDir dir;
    namespace pb = ::wep::planbuilder;
    const pb::PlanFileNames f = pb::build_plan(pb::parse_description(small_plan()), dir.path().string());
    fs::copy_file(dir.file(f.unsteady), dir.file("start.c02"));
    fs::copy_file(dir.file(f.geometry), dir.file("start.x02"));
    const Start s = start_run(dir.file("start.c02"), f.run_arg);
    EXPECT_EQ(s.status, 1) << s.text;
    const std::string head = bytes_of(dir.path() / f.unsteady).substr(0, 8);
    EXPECT_NE(s.text.find(" An error occurred while reading the binary table file " + dir.file("start.c02") + "\n"),
              std::string::npos)
        << s.text;
    EXPECT_NE(s.text.find("the file is not a binary table file"), std::string::npos) << s.text;
    EXPECT_NE(s.text.find("(it begins with the text \"" + head + "\")"), std::string::npos) << s.text;
    EXPECT_EQ(s.text.find("cross-section count"), std::string::npos) << s.text;
}

// An extension typed with its dot, or longer than three characters, is refused with the
// usage text and status 2 before anything is opened (".b01" was cut to ".b0", and the run
// looked for "start..b0").
TEST(FailedStart, TheProgramRefusesAnExtensionWithItsDot) {
    TempDir dir;
    namespace pb = ::wep::planbuilder;
    const pb::PlanFileNames f = pb::build_plan(pb::parse_description(small_plan()), dir.path().string());
    const fs::path exe = fs::read_symlink("/proc/self/exe").parent_path() / "WepUnsteady";
    ASSERT_TRUE(fs::exists(exe)) << exe;
    for (const std::string ext : {".b01", "b001"}) {
        SCOPED_TRACE(ext);
        const int st = std::system(("cd '" + dir.path().string() + "' && '" + exe.string() + "' '" + dir.file(f.table) +
                                    "' '" + ext + "' > host.txt 2>&1")
                                       .c_str());
        ASSERT_TRUE(WIFEXITED(st));
        EXPECT_EQ(WEXITSTATUS(st), 2);
        const std::string text = bytes_of(dir.path() / "host.txt");
        EXPECT_NE(text.find("WepUnsteady: RUN_EXTENSION \"" + ext +
                            "\" is not an extension of 1 to 3 characters without its dot\nusage: WepUnsteady"),
                  std::string::npos)
            << text;
        EXPECT_FALSE(fs::exists(dir.file("start.bco01")));
    }
}

}  // namespace
}  // namespace wep::test
