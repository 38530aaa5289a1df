// What the assembly tests share: the state the example run leaves (three reaches, a
// junction and a storage area), on which the network rows are built again, and a bit-for-bit
// comparison of float vectors.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "run/run_fixture.h"
#include "state/topology.h"
#include "state/xs_tables.h"

namespace wep::test::assembly {

// Runs the example river plan; the model state stays as the run left it, the instability
// switch cleared so that the rows can be built again.
inline void run_example_river() {
    std::ifstream in(std::string(WEP_SOURCE_DIR) + "/examples/small_river.json");
    ASSERT_TRUE(in.good());
    const run_result run = run_plan(nlohmann::json::parse(in));
    ASSERT_EQ(run.status, 0) << tail(run.text);
    ASSERT_EQ(mod_cbnd::nrch, 3);
    mod_misc::is_unstable = false;
}

inline bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

}  // namespace wep::test::assembly
