// How often the engine program starts its image, and how its team then waits. The OpenMP
// runtime reports the settings it took when it is loaded (OMP_DISPLAY_ENV=verbose, on
// standard error): one report for each start of the image. The engine with no arguments
// stops at once with its usage (exit status 2), after its wait setting was made.
//
// Started with neither wait variable, the engine makes its own setting and starts again:
// two reports, the second with the settings of a start that was given that setting. The
// test executable puts the setting into its own environment, and the mutation tool's runs
// put it into the engine's: an engine started from either starts once.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/thread_waits.h"
#include "mutate/engine_run.h"
#include "test_util.h"

namespace wep::test {
namespace {

namespace fs = std::filesystem;

std::string engine_path() { return (fs::read_symlink("/proc/self/exe").parent_path() / "WepUnsteady").string(); }

std::string text_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The runtime's reports in an output: for each, its wait lines (OMP_WAIT_POLICY and
// GOMP_SPINCOUNT as the runtime took them), in the order of the starts.
std::vector<std::string> wait_reports(const std::string& out) {
    std::vector<std::string> reports;
    std::optional<std::string> open;
    std::size_t at = 0;
    while (at < out.size()) {
        std::size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(at, end - at);
        at = end + 1;
        if (line.find("OPENMP DISPLAY ENVIRONMENT BEGIN") != std::string::npos) {
            open = std::string();
        } else if (line.find("OPENMP DISPLAY ENVIRONMENT END") != std::string::npos && open) {
            reports.push_back(*open);
            open.reset();
        } else if (open && (line.find("OMP_WAIT_POLICY =") != std::string::npos ||
                            line.find("GOMP_SPINCOUNT =") != std::string::npos)) {
            *open += line + "\n";
        }
    }
    return reports;
}

// The engine's reports when started through the shell with `env_prefix` before it.
std::vector<std::string> engine_reports(const std::string& env_prefix, int& exit_status) {
    TempDir dir;
    const int st = std::system((env_prefix + " OMP_DISPLAY_ENV=verbose '" + engine_path() + "' > '" +
                                dir.file("out.txt") + "' 2>&1")
                                   .c_str());
    exit_status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return wait_reports(text_of(dir.file("out.txt")));
}

// The setting the engine makes for a caller that chose none.
threads::EnvSetting own_setting() {
    return threads::wait_default([](const char*) -> const char* { return nullptr; });
}

const std::string kNoWaitChoice = "env -u OMP_WAIT_POLICY -u GOMP_SPINCOUNT";

TEST(EngineWaits, EachWayOfStartingTheEngineStartsItAsOftenAsItNeeds) {
    ASSERT_TRUE(fs::exists(engine_path())) << engine_path();
    const threads::EnvSetting own = own_setting();
    const std::string given = own.name.empty() ? kNoWaitChoice : kNoWaitChoice + " " + own.name + "=" + own.value;
    int status = -1;
    const std::vector<std::string> reference = engine_reports(given, status);
    ASSERT_EQ(reference.size(), 1u) << "given its own setting, the engine starts once";
    ASSERT_EQ(status, 2);

    struct Case {
        const char* what;
        std::string env_prefix;
        std::size_t starts;
        std::string last;   // the wait lines of the last start ("" : not compared)
    };
    const std::vector<Case> cases = {
        // the restart path: the engine sets its own setting and starts again
        {"neither variable set", kNoWaitChoice, own.name.empty() ? 1u : 2u, reference[0]},
        // this test's own environment, as the test executable left it for what it starts
        {"started from a test", "env", 1, reference[0]},
        // the user's choice wins and needs no new start
        {"the user's wait policy", kNoWaitChoice + " OMP_WAIT_POLICY=active", 1, ""},
        {"the user's spin count", kNoWaitChoice + " GOMP_SPINCOUNT=1000", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> reports = engine_reports(c.env_prefix, status);
        EXPECT_EQ(status, 2);
        ASSERT_EQ(reports.size(), c.starts);
        if (!c.last.empty()) {
            EXPECT_EQ(reports.back(), c.last);
        }
    }
    // the user's values as the runtime took them
    EXPECT_NE(engine_reports(kNoWaitChoice + " OMP_WAIT_POLICY=active", status)[0].find("'ACTIVE'"),
              std::string::npos);
    EXPECT_NE(engine_reports(kNoWaitChoice + " GOMP_SPINCOUNT=1000", status)[0].find("GOMP_SPINCOUNT = '1000'"),
              std::string::npos);
}

// A caller's environment without either variable, for the lifetime of the object.
class NoWaitChoice {
public:
    NoWaitChoice() {
        for (const char* name : {"OMP_WAIT_POLICY", "GOMP_SPINCOUNT"}) {
            if (const char* v = std::getenv(name)) saved_.push_back({name, v});
            ::unsetenv(name);
        }
    }
    ~NoWaitChoice() {
        for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    }
    NoWaitChoice(const NoWaitChoice&) = delete;
    NoWaitChoice& operator=(const NoWaitChoice&) = delete;

private:
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST(EngineWaits, TheMutationToolsRunsGiveTheEngineItsSetting) {
    ASSERT_TRUE(fs::exists(engine_path())) << engine_path();
    int status = -1;
    const threads::EnvSetting own = own_setting();
    const std::vector<std::string> reference =
        engine_reports(own.name.empty() ? kNoWaitChoice : kNoWaitChoice + " " + own.name + "=" + own.value, status);
    ASSERT_EQ(reference.size(), 1u);

    TempDir dir;
    ::setenv("OMP_DISPLAY_ENV", "verbose", 1);
    {
        NoWaitChoice none;
        mutate::EngineRun run;
        // no arguments the engine accepts: it stops with its usage
        run.start(engine_path(), dir.path().string(), "", "", mutate::RunLimits{});
        run.wait();
        EXPECT_TRUE(WIFEXITED(run.wait_status()) && WEXITSTATUS(run.wait_status()) == 2);
    }
    ::unsetenv("OMP_DISPLAY_ENV");
    const std::vector<std::string> reports = wait_reports(text_of(dir.file("stderr.txt")));
    ASSERT_EQ(reports.size(), 1u) << text_of(dir.file("stderr.txt"));
    EXPECT_EQ(reports[0], reference[0]);
}

}  // namespace
}  // namespace wep::test
