// The program itself, run as a child process, writes the same steady results file of the
// initial conditions as a run of the same plan inside the test process. The steady
// profile reaches the network's records through hooks that the run connects; in the
// program they were once connected by a static initialiser that the hooks' own
// initialisers then undid, so the program's node records held undefined values.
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

// The one steady results file of the initial conditions in dir.
fs::path ic_file(const TempDir& dir) {
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().extension() == ".O01" && e.path().stem().extension() == ".IC") return e.path();
    ADD_FAILURE() << "no initial-conditions file in " << dir.path();
    return {};
}

TEST(ProgramEntry, ProgramWritesTheInitialConditionsOfAnInProcessRun) {
    namespace pb = ::wep::planbuilder;
    std::ifstream in(std::string(WEP_SOURCE_DIR) + "/examples/small_river.json");
    const nlohmann::json desc = nlohmann::json::parse(in);

    TempDir in_process;
    const run_result r = run_plan_in(in_process, desc);
    ASSERT_EQ(r.status, 0) << r.text;

    TempDir child;
    const pb::PlanFileNames f = pb::build_plan(pb::parse_description(desc), child.path().string());
    const std::string exe = (fs::read_symlink("/proc/self/exe").parent_path() / "WepUnsteady").string();
    ASSERT_TRUE(fs::exists(exe)) << exe;
    const std::string cmd = "cd '" + child.path().string() + "' && '" + exe + "' '" + child.file(f.table) + "' " +
                            f.run_arg + " > host.txt 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << bytes_of(child.path() / "host.txt").data();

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

}  // namespace
}  // namespace wep::test
