// Runs a piece of engine code that must end the run on bad data: the host lines it sent
// (captured) and the check that it stopped through RunStop with a non-zero status.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/run_stop.h"
#include "services/mod_writ.h"
#include "test_util.h"

namespace wep::test {

// The failure ending sent after every report: line 1 again, then the red block.
inline std::string failure_ending(const std::string& line1) {
    return line1 + "\nFONT= RED LARGE\n\nUnsteady flow encountered an error.\n\nFONT= NORMAL\n";
}

template <class F>
std::string stop_lines(F&& f) {
    mod_writ::line_a.clear();
    CaptureOutput out;
    try {
        f();
    } catch (const RunStop& e) {
        EXPECT_NE(e.exit_status(), 0);
        return out.text();
    }
    ADD_FAILURE() << "the run did not stop";
    return out.text();
}

}  // namespace wep::test
