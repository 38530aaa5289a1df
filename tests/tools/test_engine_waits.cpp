// How often the engine program starts its image, and how its team then waits. The OpenMP
// runtime reports the settings it took when it is loaded (OMP_DISPLAY_ENV=verbose, on
// standard error): one report for each start of the image. The engine with no arguments
// stops at once with its usage (exit status 2), after its wait setting was made.
//
// Started with neither wait variable, the engine makes its own setting and starts again:
// two reports, the second with the settings of a start that was given that setting. The
// test executable puts the setting into its own environment, and the mutation tool's runs
// put it into the engine's: an engine started from either starts once. So does one whose
// threads the user binds to places.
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

const std::string kNoWaitChoice = "env -u OMP_WAIT_POLICY -u GOMP_SPINCOUNT -u OMP_PROC_BIND -u OMP_PLACES";

// The shell prefix that gives the engine its own setting, and nothing else of the kind.
std::string own_setting_given(const threads::EnvSetting& own) {
    return own.name.empty() ? kNoWaitChoice : kNoWaitChoice + " " + own.name + "=" + own.value;
}

// Whether this process's wait variables are the engine's own setting alone, as the test
// executable makes them for a caller that chose none.
bool harness_chose(const threads::EnvSetting& own) {
    if (own.name.empty()) return false;
    const char* v = std::getenv(own.name.c_str());
    const char* other = std::getenv(own.name == "OMP_WAIT_POLICY" ? "GOMP_SPINCOUNT" : "OMP_WAIT_POLICY");
    return v != nullptr && own.value == v && other == nullptr;
}

TEST(EngineWaits, EachWayOfStartingTheEngineStartsItAsOftenAsItNeeds) {
    ASSERT_TRUE(fs::exists(engine_path())) << engine_path();
    const threads::EnvSetting own = own_setting();
    int status = -1;
    const std::vector<std::string> reference = engine_reports(own_setting_given(own), status);
    ASSERT_EQ(reference.size(), 1u) << "given its own setting, the engine starts once";
    ASSERT_EQ(status, 2);

    struct Case {
        const char* what;
        std::string env_prefix;
        std::size_t starts;
        std::string last;    // the wait lines of the last start ("": not compared)
        std::string shows;   // a line that the last start's report holds ("": none asked)
    };
    const std::vector<Case> cases = {
        // the restart path: the engine sets its own setting and starts again
        {"neither variable set", kNoWaitChoice, own.name.empty() ? 1u : 2u, reference[0], ""},
        // this test's own environment, as the test executable left it for what it starts
        // (the settings compared where the caller of the tests chose none)
        {"started from a test", "env", 1, harness_chose(own) ? reference[0] : "", ""},
        // the user's choice wins, as the runtime took it, and needs no new start
        {"the user's wait policy", kNoWaitChoice + " OMP_WAIT_POLICY=active", 1, "", "OMP_WAIT_POLICY = 'ACTIVE'"},
        {"the user's spin count", kNoWaitChoice + " GOMP_SPINCOUNT=300", 1, "", "GOMP_SPINCOUNT = '300'"},
        // threads bound by the user: a new start would inherit the one processor the
        // runtime bound the first start's thread to, so there is none
        {"the user's thread binding", kNoWaitChoice + " OMP_PROC_BIND=close OMP_PLACES=threads", 1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> reports = engine_reports(c.env_prefix, status);
        EXPECT_EQ(status, 2);
        ASSERT_EQ(reports.size(), c.starts);
        if (!c.last.empty()) {
            EXPECT_EQ(reports.back(), c.last);
        }
        EXPECT_NE(reports.back().find(c.shows), std::string::npos) << reports.back();
    }
}

// A variable of this process set to a value or taken out (nullptr) for the lifetime of
// the object, and then put back as it was.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* v = std::getenv(name)) saved_ = v;
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedVariable() {
        if (saved_) {
            ::setenv(name_.c_str(), saved_->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string name_;
    std::optional<std::string> saved_;
};

TEST(EngineWaits, TheMutationToolsRunsGiveTheEngineItsSetting) {
    ASSERT_TRUE(fs::exists(engine_path())) << engine_path();
    int status = -1;
    const std::vector<std::string> reference = engine_reports(own_setting_given(own_setting()), status);
    ASSERT_EQ(reference.size(), 1u);

    TempDir dir;
    {
        const ScopedVariable display("OMP_DISPLAY_ENV", "verbose");
        const ScopedVariable policy("OMP_WAIT_POLICY", nullptr);
        const ScopedVariable spin("GOMP_SPINCOUNT", nullptr);
        mutate::EngineRun run;
        // no arguments the engine accepts: it stops with its usage
        run.start(engine_path(), dir.path().string(), "", "", mutate::RunLimits{});
        run.wait();
        EXPECT_TRUE(WIFEXITED(run.wait_status()) && WEXITSTATUS(run.wait_status()) == 2);
    }
    const std::vector<std::string> reports = wait_reports(text_of(dir.file("stderr.txt")));
    ASSERT_EQ(reports.size(), 1u) << text_of(dir.file("stderr.txt"));
    EXPECT_EQ(reports[0], reference[0]);
}

}  // namespace
}  // namespace wep::test
