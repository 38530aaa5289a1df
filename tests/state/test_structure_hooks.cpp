// Defaults of the structure hooks: the gate default leaves the groups as they are and
// reports no open sill; reset() brings the defaults back after a fake was installed.
#include <gtest/gtest.h>

#include "state/structure_hooks.h"
#include "test_util.h"

namespace wep {
namespace {

TEST(StructureHooks, DefaultsAndReset) {
    Fixed1<gate_i, 20> gates{};
    gates(1).opening = 1.5f;
    table_key key{};
    float elmin = 0.0f;
    structure_hooks::un_gate_open(true, 0, 0, 0, 0, 0, 0, false, 0, key, false, 0, gates, 1, elmin);
    EXPECT_EQ(elmin, undefined);
    EXPECT_EQ(gates(1).opening, 1.5f);
    structure_hooks::un_gate_open = [](bool, int, int, float, float, float, float, bool, int, table_key&, bool, int,
                                       Fixed1<gate_i, 20>&, int, float& e) { e = 1.0f; };
    structure_hooks::reset();
    structure_hooks::un_gate_open(true, 0, 0, 0, 0, 0, 0, false, 0, key, false, 0, gates, 1, elmin);
    EXPECT_EQ(elmin, undefined);
}

}  // namespace
}  // namespace wep
