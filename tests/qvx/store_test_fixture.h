// The common frame of the store's tests: a fake clock at 5 March 2024, 14:07:09 (the date
// the files record), a temporary directory and a 400-word file table with 1-based access.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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

}  // namespace wep::test::qvxfile
