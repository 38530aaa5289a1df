// The structure hook's default: no start of a lateral structure's computation state until the
// structures layer installs one; reset() clears a fake again.
#include <gtest/gtest.h>

#include "state/structure_hooks.h"
#include "test_util.h"

namespace wep {
namespace {

TEST(StructureHooks, DefaultsAndReset) {
    EXPECT_FALSE(static_cast<bool>(structure_hooks::lw_beg));
    structure_hooks::lw_beg = [](int, const node&, l_weir_i&, l_weir_c&, int) {};
    structure_hooks::reset();
    EXPECT_FALSE(static_cast<bool>(structure_hooks::lw_beg));
}

}  // namespace
}  // namespace wep
