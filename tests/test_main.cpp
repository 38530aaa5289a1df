// The main of every test executable. Each test starts from the module state of a
// fresh process: the listener puts every registered module variable, hook and
// injection back to its initial value before the test's fixture is made, so the
// tests of one executable pass in any order and any number of times.
//
// With --wep_each_alone the executable runs each of its selected tests (the usual
// --gtest_filter and the GTEST_TOTAL_SHARDS/GTEST_SHARD_INDEX sharding choose them) in
// a child process of its own, forked before any test has run: every test meets the
// state of a fresh process, so a test that only passes after another test left
// something behind fails, as it would when the executable is started for it alone.
// Forking costs a small part of starting the executable again per test.
//
// The engine's OpenMP threads wait asleep in a test executable as they do in the program:
// unless the caller chose how they wait, the executable starts its image again with the
// program's setting (core/thread_waits.h). The setting stays in its environment, so that
// the programs a test starts (the engine, the tools, this executable again) find the wait
// behaviour chosen and do not start themselves again for it: the tests start the engine
// some hundreds of times, and each second start cost about as much as the first.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/state_reset.h"
#include "core/thread_waits.h"

namespace {

// Set in a child of the runs of each test alone: it was forked before any test ran, so
// its module state is the one of a fresh process already. Putting it back there would
// write every module variable of the child again (a fresh heap record for each held work
// record), each written page a fault that copies or clears it: most of what a test alone
// cost beyond its own run.
bool fresh_process = false;

class ResetModelState final : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        if (fresh_process) {
            fresh_process = false;
            return;
        }
        wep::reset_model_state();
    }
};

// The runtime reads its settings once, when it is loaded: the setting that the program
// would make goes into the environment of a new start of this image (which then finds it
// set and goes on). Waiting threads that spin keep their cores while the test beside this
// one under CTest needs one of them, and every barrier of the engine's parallel loops then
// waits for the thread that shares a core.
void wait_as_the_program_does(char** argv) {
    const wep::threads::EnvSetting s = wep::threads::wait_default([](const char* n) -> const char* {
        return std::getenv(n);
    });
    if (s.name.empty() || argv == nullptr || argv[0] == nullptr) return;
    if (::setenv(s.name.c_str(), s.value.c_str(), 0) != 0) return;
    ::execv("/proc/self/exe", argv);
    // the new start failed: the run goes on here with the runtime's default, and the
    // programs the tests start choose for themselves
    ::unsetenv(s.name.c_str());
}

// Seconds one test may run in its child before it is stopped as hung.
constexpr unsigned kAloneTimeout = 600;

// The full names of the tests that the filter and the shard select, in their order.
std::vector<std::string> selected_tests() {
    // gtest marks the selected tests while it lists them; the list itself is not wanted.
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    const int null_fd = ::open("/dev/null", O_WRONLY);
    if (saved >= 0 && null_fd >= 0) ::dup2(null_fd, STDOUT_FILENO);
    GTEST_FLAG_SET(list_tests, true);
    const int listed = RUN_ALL_TESTS();
    static_cast<void>(listed);
    GTEST_FLAG_SET(list_tests, false);
    std::fflush(stdout);
    if (saved >= 0) {
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
    }
    if (null_fd >= 0) ::close(null_fd);

    std::vector<std::string> names;
    const auto* unit = ::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit->total_test_suite_count(); ++i) {
        const auto* suite = unit->GetTestSuite(i);
        for (int j = 0; j < suite->total_test_count(); ++j) {
            const auto* info = suite->GetTestInfo(j);
            if (info->should_run()) names.push_back(std::string(suite->name()) + "." + info->name());
        }
    }
    return names;
}

std::string read_all(int fd) {
    std::string text;
    char buf[65536];
    ::lseek(fd, 0, SEEK_SET);
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            text.append(buf, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    return text;
}

// Runs every selected test in a fresh child; prints the output of each one that fails.
int run_each_alone() {
    const std::vector<std::string> names = selected_tests();
    // The children are separate processes: none of them may inherit the sharding, which
    // would select within their single test.
    ::unsetenv("GTEST_TOTAL_SHARDS");
    ::unsetenv("GTEST_SHARD_INDEX");
    std::vector<std::string> failed;
    for (const std::string& name : names) {
        std::FILE* log = std::tmpfile();
        if (log == nullptr) {
            std::fprintf(stderr, "cannot make the output file of %s: %s\n", name.c_str(), std::strerror(errno));
            return 1;
        }
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t pid = ::fork();
        if (pid < 0) {
            std::fprintf(stderr, "cannot start %s: %s\n", name.c_str(), std::strerror(errno));
            return 1;
        }
        if (pid == 0) {
            ::dup2(::fileno(log), STDOUT_FILENO);
            ::dup2(::fileno(log), STDERR_FILENO);
            ::alarm(kAloneTimeout);
            fresh_process = true;
            GTEST_FLAG_SET(filter, name);
            std::exit(RUN_ALL_TESTS());
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        std::string why;
        if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
            why = "exit code " + std::to_string(WEXITSTATUS(status));
        } else if (WIFSIGNALED(status)) {
            why = WTERMSIG(status) == SIGALRM ? "timed out after " + std::to_string(kAloneTimeout) + " s"
                                              : std::string("signal ") + ::strsignal(WTERMSIG(status));
        }
        if (!why.empty()) {
            const std::string text = read_all(::fileno(log));
            std::printf("%s[  ALONE FAILED  ] %s (%s)\n", text.c_str(), name.c_str(), why.c_str());
            failed.push_back(name);
        }
        std::fclose(log);
    }
    std::printf("[  ALONE  ] %zu tests, each in a process of its own; %zu failed\n", names.size(), failed.size());
    for (const std::string& name : failed) std::printf("[  ALONE FAILED  ] %s\n", name.c_str());
    std::fflush(stdout);
    return failed.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    wait_as_the_program_does(argv);
    ::testing::InitGoogleTest(&argc, argv);
    bool each_alone = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--wep_each_alone") == 0) each_alone = true;
    }
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetModelState);
    if (each_alone) return run_each_alone();
    return RUN_ALL_TESTS();
}
