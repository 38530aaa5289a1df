// The program on a disk that fills up during its run. The fault library tests/shim/full_disk.c,
// preloaded into the program, lets the writes into the files of the plan's directory (or into
// one of them) take a given number of bytes and then fails them as a full disk does. Each case
// runs the plan once with room to spare (an earlier run, which also measures the bytes the
// file takes), then again with the disk full after a fraction of those bytes. The second run
// ends on the failure path: exit status 1 (not a signal), the red failure ending, no
// "Finished" line, a message naming the file; and a file that the run writes under a
// temporary name and renames only when it is whole keeps the earlier run's bytes.
// Only on Linux x86-64, where the program links the C library dynamically.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "run/restart_fixture.h"
#include "run/run_fixture.h"

namespace wep::test {
namespace {

namespace fs = std::filesystem;

std::string bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The program and the fault library, built beside this test executable.
std::string engine_path() { return (fs::read_symlink("/proc/self/exe").parent_path() / "WepUnsteady").string(); }
std::string shim_path() { return (fs::read_symlink("/proc/self/exe").parent_path() / "libwep_full_disk.so").string(); }

struct disk_run {
    int status = -1;         // exit status, -1 when the program did not exit normally
    std::string host;        // its host lines and error stream
    long long taken = 0;     // bytes the watched files took
    long long refused = -1;  // calls refused for the full disk (-1: no report)
};

// The plan in dir run by the program with the fault library, the disk full after `bytes`
// bytes written into the files of dir whose names hold `name` (every file when empty).
disk_run run_on_disk(const TempDir& dir, const planbuilder::PlanFileNames& f, const std::string& name,
                     long long bytes, const std::string& error) {
    const std::string d = dir.path().string();
    const std::string report = d + "/../" + dir.path().filename().string() + ".disk";
    const std::string cmd = "cd '" + d + "' && WEP_FULL_DISK_DIR='" + d + "' WEP_FULL_DISK_BYTES=" +
                            std::to_string(bytes) + " WEP_FULL_DISK_NAME='" + name + "' WEP_FULL_DISK_ERRNO=" + error +
                            " WEP_FULL_DISK_REPORT='" + report + "' LD_PRELOAD='" + shim_path() + "' '" +
                            engine_path() + "' '" + dir.file(f.table) + "' " + f.run_arg + " > '" + d +
                            "/../" + dir.path().filename().string() + ".host' 2>&1";
    disk_run r;
    const int ws = std::system(cmd.c_str());
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    const fs::path host = fs::path(d).parent_path() / (dir.path().filename().string() + ".host");
    r.host = bytes_of(host);
    std::ifstream rep(report);
    std::string w1, w2;
    rep >> w1 >> r.taken >> w2 >> r.refused;
    std::error_code ec;
    fs::remove(host, ec);
    fs::remove(report, ec);
    return r;
}

// The one file of dir whose name holds part (a restart file's name carries its date).
fs::path file_with(const TempDir& dir, const std::string& part) {
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().filename().string().find(part) != std::string::npos) return e.path();
    return {};
}

struct disk_case {
    const char* what;
    const char* name;     // the files that fill the disk (part of their names; "" every file)
    double fraction;      // of the bytes they took in the earlier run
    const char* error;    // the error of the refused calls
    const char* message;  // a line the failure sends
    bool is_kept;         // the file keeps the earlier run's bytes
    bool is_sediment = false;  // the unsteady sediment plan (its binary result file on) in place of the channel
};

// An unsteady sediment run with its binary sediment result file, which stays open to the
// program's end.
nlohmann::json sediment_plan() {
    std::ifstream in(std::string(WEP_FIXTURE_DIR) + "/mutants/plans/unsteady_sediment.json");
    nlohmann::json d = nlohmann::json::parse(in);
    d["sediment"]["output"] = {{"binary", true}};
    return d;
}

// Truth: the failure path's own lines and exit status; the earlier file's bytes as it was
// read before the run. The text output file's close and the result file's close failed
// silently or without the failure ending before they were checked (cases 1, 2 and 5), and the
// last records of the binary sediment result file were lost at the program's exit while the
// run reported success (case 8).
TEST(FullDisk, EveryWriteFailureEndsOnTheFailurePath) {
#if !defined(__linux__) || !defined(__x86_64__)
    GTEST_SKIP() << "the fault library needs the dynamic C library of Linux x86-64";
#else
    if (!fs::exists(shim_path())) GTEST_SKIP() << "no fault library: " << shim_path();
    ASSERT_TRUE(fs::exists(engine_path())) << engine_path();
    const disk_case cases[] = {
        {"text output file at its close", "bco", 0.0, "ENOSPC", "Error!  The run's output could not be written completely:", false},
        {"result file during the run", ".hdf", 0.5, "ENOSPC", "HDF_ERROR trying to close HDF output file:", false},
        {"result file at its first write", ".hdf", 0.0, "EIO", "HDF_ERROR trying to open HDF output file:", false},
        {"initial-conditions file", "IC.O", 0.0, "ENOSPC", "write failed on unit 8", true},
        {"every file, late in the run", "", 0.9, "EFBIG", "Unsteady flow encountered an error.", false},
        {"store file during the export", ".qvx", 0.5, "EIO", "ERROR ON WRITE REQUEST", false},
        {"restart file", ".rst", 0.5, "ENOSPC", "Could not write the restart file", true},
        {"binary sediment result file at the end", "sed01", 0.9, "ENOSPC", "write failed on unit 70", false, true},
    };
    namespace pb = ::wep::planbuilder;
    for (const disk_case& c : cases) {
        SCOPED_TRACE(c.what);
        const nlohmann::json desc = c.is_sediment ? sediment_plan() : uniform::plan();
        TempDir dir;
        const pb::PlanFileNames f = pb::build_plan(pb::parse_description(desc), dir.path().string());
        if (std::string(c.name) == ".rst") validation::patch_unsteady(dir, desc, 1.0, "");
        std::vector<fs::path> plan_files;
        for (const auto& e : fs::directory_iterator(dir.path())) plan_files.push_back(e.path());
        // the earlier run, with room to spare (on a copy of the plan's HDF5 file: the engine
        // takes only a plan file without results)
        fs::copy_file(dir.file(f.hdf), dir.path().parent_path() / (dir.path().filename().string() + ".plan"));
        const disk_run first = run_on_disk(dir, f, c.name, 1LL << 40, c.error);
        ASSERT_EQ(first.status, 0) << first.host;
        ASSERT_EQ(first.refused, 0);
        ASSERT_GT(first.taken, 0) << "the files " << c.name << " took nothing";
        const fs::path file = file_with(dir, c.name);
        const std::string earlier = c.is_kept ? bytes_of(file) : std::string();
        // Outputs an earlier run leaves are kept only where the case checks them: the second
        // run then writes the bytes the first one measured (a store file that exists already
        // takes fewer).
        if (!c.is_kept)
            for (const auto& e : fs::directory_iterator(dir.path()))
                if (std::find(plan_files.begin(), plan_files.end(), e.path()) == plan_files.end()) fs::remove(e.path());
        // the run on the full disk, on the plan's own HDF5 file again
        fs::rename(dir.path().parent_path() / (dir.path().filename().string() + ".plan"), dir.file(f.hdf));
        const disk_run r = run_on_disk(dir, f, c.name, static_cast<long long>(c.fraction * first.taken), c.error);
        EXPECT_GT(r.refused, 0) << "the disk never filled";
        EXPECT_EQ(r.status, 1) << r.host;
        EXPECT_NE(r.host.find("FONT= RED LARGE\n\nUnsteady flow encountered an error."), std::string::npos) << r.host;
        EXPECT_EQ(r.host.find("Finished Unsteady Flow Simulation"), std::string::npos) << r.host;
        EXPECT_NE(r.host.find(c.message), std::string::npos) << r.host;
        if (std::string(c.name) != "") {
            const std::string base = file.filename().string();
            EXPECT_NE(r.host.find(base), std::string::npos) << "the message names " << base << "\n" << r.host;
        }
        if (c.is_kept) {
            EXPECT_EQ(bytes_of(file), earlier) << file << " lost the earlier run's bytes";
        }
    }
#endif
}

// The in-process half of the test below: runs the plan in the directory named by
// WEP_FULL_DISK_PLAN inside this process (which the test below starts with the fault library
// preloaded) and prints its host lines. Only the test below starts it.
TEST(FullDisk, InProcessRunForTheLibraryShutdown) {
    const char* plan = std::getenv("WEP_FULL_DISK_PLAN");
    if (plan == nullptr) GTEST_SKIP() << "started by FullDisk.ProcessOfAFailedResultCloseExitsWithoutACrash";
    const std::string dir = plan;
    CaptureOutput out;
    units::close_all();
    int status = -1;
    try {
        status = run_program({dir + "/uniform.c01", "b01"});
    } catch (const RunStop& stop) {
        status = stop.exit_status();
    }
    units::close_all();
    std::printf("%s\nrun status %d\n", out.text().c_str(), status);
}

// A run inside a process whose result file could not be closed (the disk full after half the
// bytes the file takes) stops on its failure path; the process then exits with its own status.
// The HDF5 library's shut-down at the exit of the process met the file whose close had failed
// and ended the process with a segmentation fault (a test that had run such a plan crashed
// after its last line). Truth: the exit status of the process and its lines.
TEST(FullDisk, ProcessOfAFailedResultCloseExitsWithoutACrash) {
#if !defined(__linux__) || !defined(__x86_64__)
    GTEST_SKIP() << "the fault library needs the dynamic C library of Linux x86-64";
#else
    if (!fs::exists(shim_path())) GTEST_SKIP() << "no fault library: " << shim_path();
    namespace pb = ::wep::planbuilder;
    TempDir dir;
    const pb::PlanFileNames f = pb::build_plan(pb::parse_description(uniform::plan()), dir.path().string());
    ASSERT_EQ(f.table, "uniform.c01");
    const fs::path plan_copy = dir.path().parent_path() / (dir.path().filename().string() + ".plan");
    fs::copy_file(dir.file(f.hdf), plan_copy);
    const disk_run first = run_on_disk(dir, f, ".hdf", 1LL << 40, "ENOSPC");
    ASSERT_EQ(first.status, 0) << first.host;
    fs::rename(plan_copy, dir.file(f.hdf));
    const std::string d = dir.path().string();
    const std::string out = d + ".out";
    const std::string cmd = "WEP_FULL_DISK_PLAN='" + d + "' WEP_FULL_DISK_DIR='" + d + "' WEP_FULL_DISK_BYTES=" +
                            std::to_string(first.taken / 2) + " WEP_FULL_DISK_NAME=.hdf LD_PRELOAD='" + shim_path() +
                            "' '" + fs::read_symlink("/proc/self/exe").string() +
                            "' --gtest_filter=FullDisk.InProcessRunForTheLibraryShutdown > '" + out + "' 2>&1";
    const int ws = std::system(cmd.c_str());
    const std::string text = bytes_of(out);
    std::error_code ec;
    fs::remove(out, ec);
    ASSERT_TRUE(WIFEXITED(ws)) << "ended by signal " << (WIFSIGNALED(ws) ? WTERMSIG(ws) : 0) << "\n" << text;
    EXPECT_EQ(WEXITSTATUS(ws), 0) << text;
    EXPECT_NE(text.find("HDF_ERROR trying to close HDF output file:\n" + dir.file(f.hdf)), std::string::npos) << text;
    EXPECT_NE(text.find("run status 1"), std::string::npos) << text;
#endif
}

}  // namespace
}  // namespace wep::test
