// The program itself, run as a child process, writes the same steady results file of the
// initial conditions as a run of the same plan inside a test process. The steady profile
// reaches the network's records through hooks that the run connects; in the program they
// were once connected by a static initialiser that the hooks' own initialisers then
// undid, so the program's node records held undefined values. The in-process run is made
// in a fresh process of this test executable, so that no earlier test's state can reach it.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "run/run_fixture.h"

namespace wep::test {
namespace {

namespace fs = std::filesystem;

std::vector<char> bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string text_of(const fs::path& p) {
    const std::vector<char> b = bytes_of(p);
    return {b.begin(), b.end()};
}

// The one steady results file of the initial conditions in dir.
fs::path ic_file(const TempDir& dir) {
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().extension() == ".O01" && e.path().stem().extension() == ".IC") return e.path();
    ADD_FAILURE() << "no initial-conditions file in " << dir.path();
    return {};
}

// The example plan, as its description gives it.
nlohmann::json example_plan() {
    std::ifstream in(std::string(WEP_SOURCE_DIR) + "/examples/small_river.json");
    return nlohmann::json::parse(in);
}

// Exit status of a shell command, or -1 when it did not exit normally.
int exit_status(const std::string& cmd) {
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The in-process half: runs the example in this process and leaves its files in the
// directory named by WEP_IN_PROCESS_DIR. Only the test below starts it.
TEST(ProgramEntry, InProcessRunForTheProgramComparison) {
    const char* dir = std::getenv("WEP_IN_PROCESS_DIR");
    if (dir == nullptr) GTEST_SKIP() << "started by ProgramEntry.ProgramWritesTheInitialConditionsOfAnInProcessRun";
    namespace pb = ::wep::planbuilder;
    const pb::PlanFileNames f = pb::build_plan(pb::parse_description(example_plan()), dir);
    CaptureOutput out;
    units::close_all();
    const int status = run_program({(fs::path(dir) / f.table).string(), f.run_arg});
    units::close_all();
    EXPECT_EQ(status, 0) << out.text();
}

TEST(ProgramEntry, ProgramWritesTheInitialConditionsOfAnInProcessRun) {
    namespace pb = ::wep::planbuilder;
    const fs::path self = fs::read_symlink("/proc/self/exe");

    TempDir in_process;
    ASSERT_EQ(exit_status("WEP_IN_PROCESS_DIR='" + in_process.path().string() + "' '" + self.string() +
                          "' --gtest_filter=ProgramEntry.InProcessRunForTheProgramComparison > '" +
                          in_process.file("gtest.txt") + "' 2>&1"),
              0)
        << text_of(in_process.path() / "gtest.txt");

    TempDir child;
    const pb::PlanFileNames f = pb::build_plan(pb::parse_description(example_plan()), child.path().string());
    const std::string exe = (self.parent_path() / "WepUnsteady").string();
    ASSERT_TRUE(fs::exists(exe)) << exe;
    ASSERT_EQ(exit_status("cd '" + child.path().string() + "' && '" + exe + "' '" + child.file(f.table) + "' " +
                          f.run_arg + " > host.txt 2>&1"),
              0)
        << text_of(child.path() / "host.txt");

    const std::vector<char> a = bytes_of(ic_file(in_process)), b = bytes_of(ic_file(child));
    ASSERT_EQ(a.size(), b.size());
    long differing = 0, first = -1;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (a[k] != b[k]) {
            ++differing;
            if (first < 0) first = static_cast<long>(k);
        }
    EXPECT_EQ(differing, 0) << "first differing byte at offset " << first << " (record " << first / 64 + 1 << ")";
}

// A disk that fills during the run (here: a file-size limit of 200 kB on the program, its
// host lines passed through a pipe) fails the store's writes and then the close of the
// result file. The program ends on its failure path: the close's message, the red ending,
// exit status 1. It ended with a segmentation fault: the HDF5 library's own shut-down at
// exit met the file whose close had failed.
TEST(ProgramEntry, AFullDiskEndsOnTheFailurePath) {
    namespace pb = ::wep::planbuilder;
    TempDir dir;
    const pb::PlanFileNames f = pb::build_plan(pb::parse_description(example_plan()), dir.path().string());
    const std::string exe = (fs::read_symlink("/proc/self/exe").parent_path() / "WepUnsteady").string();
    ASSERT_TRUE(fs::exists(exe)) << exe;
    {
        std::ofstream script(dir.file("run.sh"));
        script << "cd '" << dir.path().string() << "' || exit 9\n"
               << "(trap '' XFSZ; ulimit -f 200; exec '" << exe << "' '" << dir.file(f.table) << "' " << f.run_arg
               << ") 2>&1 | cat > host.txt\n"
               << "exit ${PIPESTATUS[0]}\n";
    }
    const int status = exit_status("bash '" + dir.file("run.sh") + "'");
    const std::string host = text_of(dir.path() / "host.txt");
    EXPECT_EQ(status, 1) << host;
    EXPECT_NE(host.find("HDF_ERROR trying to close HDF output file:"), std::string::npos) << host;
    EXPECT_NE(host.find("Unsteady flow encountered an error."), std::string::npos) << host;
}

}  // namespace
}  // namespace wep::test
