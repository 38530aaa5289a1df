// The common frame of the store's tests: a fake clock at 5 March 2024, 14:07:09 (the date
// the files record), a temporary directory and a 400-word file table with 1-based access;
// and child processes for the tests of several processes on one file.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "core/run_stop.h"
#include "services/clock.h"
#include "test_util.h"

namespace wep::test::qvxfile {

struct StoreTest : ::testing::Test {
    wep::FakeClock clock;
    wep::ScopedClock use{clock};
    wep::test::TempDir dir;
    std::vector<int32_t> t = std::vector<int32_t>(400, 0);
    StoreTest() {
        wep::LocalTime lt;
        lt.year = 2024;
        lt.month = 3;
        lt.day = 5;
        lt.hour = 14;
        lt.minute = 7;
        lt.second = 9;
        clock.set_local_time(lt);
    }
    int32_t& at(int i) { return t[static_cast<std::size_t>(i - 1)]; }
};

// Runs `body` in a child process; its return value is the child's exit status.
inline pid_t run_child(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (const wep::RunStop&) {
            code = 77;
        } catch (...) {
            code = 98;
        }
        ::_exit(code);
    }
    return pid;
}

// The exit status of child pid (-1: not waited for, -2: it did not exit).
inline int wait_child(pid_t pid) {
    int st = 0;
    if (::waitpid(pid, &st, 0) != pid) return -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -2;
}

}  // namespace wep::test::qvxfile
