// Whole runs in a child process of their own (fork), for tests that run several plans or
// repeat a run: the engine's module state is not reset between two runs in one process, and
// each child starts from the state the test process had before it.
//
//   run_child(dir, desc, before_run, after_run, ops)   builds the plan described by desc into
//       dir and runs it in a child whose working directory is dir, with the run's calls into
//       the network, steady profile and output taken from ops; before_run may replace hooks
//       in the child, after_run writes what the child reports (called when the run returned)
//   run_child_built(dir, files, before_run, after_run, ops)   the same for a plan already in
//       dir (written by the builder, then changed by the test)
//   report_values(report, key)                    the numbers after the key word of a report
//                                                 line "key v1 v2 ..."
//   expect_lines(text, lines)                     each of lines appears in text, in this order
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "validation/validation_fixture.h"

namespace wep::test::validation {

struct ChildRun {
    int status = -1;     // exit status (98: stopped with status 0, 97: another exception)
    std::string text;    // host lines
    std::string report;  // what the child wrote
};

inline ChildRun run_child_built(const TempDir& dir, const planbuilder::PlanFileNames& files,
                                const std::function<void(std::ostream&)>& before_run = {},
                                const std::function<void(std::ostream&)>& after_run = {},
                                const run_ops& ops = run_ops()) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        int status = 99;
        {
            CaptureOutput out;
            std::ofstream report(dir.file("report.txt"));
            try {
                std::filesystem::current_path(dir.path());
                units::close_all();
                if (before_run) before_run(report);
                status = run_program({dir.file(files.table), files.run_arg}, ops);
                if (after_run) after_run(report);
            } catch (const RunStop& e) {
                status = e.exit_status() == 0 ? 98 : e.exit_status();
            } catch (const std::exception&) {
                status = 97;
            }
            std::ofstream(dir.file("host.txt")) << out.text();
        }
        _exit(status);
    }
    ChildRun r;
    int ws = 0;
    waitpid(pid, &ws, 0);
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    const auto slurp = [](const std::string& p) {
        std::ifstream f(p);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    };
    r.text = slurp(dir.file("host.txt"));
    r.report = slurp(dir.file("report.txt"));
    return r;
}

inline ChildRun run_child(const TempDir& dir, const nlohmann::json& desc,
                          const std::function<void(std::ostream&)>& before_run = {},
                          const std::function<void(std::ostream&)>& after_run = {}, const run_ops& ops = run_ops()) {
    const auto files = planbuilder::build_plan(planbuilder::parse_description(desc), dir.path().string());
    return run_child_built(dir, files, before_run, after_run, ops);
}

inline std::vector<double> report_values(const std::string& report, const std::string& key) {
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);) {
        std::istringstream l(line);
        std::string k;
        l >> k;
        if (k != key) continue;
        std::vector<double> v;
        for (double x; l >> x;) v.push_back(x);
        return v;
    }
    return {};
}

// Each line must appear, in this order.
inline void expect_lines(const std::string& text, const std::vector<std::string>& lines) {
    std::size_t at = 0;
    for (const std::string& l : lines) {
        const std::size_t k = text.find(l, at);
        ASSERT_NE(k, std::string::npos) << "missing: " << l << "\n" << text;
        at = k + l.size();
    }
}

}  // namespace wep::test::validation
