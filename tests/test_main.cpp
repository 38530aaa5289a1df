// The main of every test executable. Each test starts from the module state of a
// fresh process: the listener puts every registered module variable, hook and
// injection back to its initial value before the test's fixture is made, so the
// tests of one executable pass in any order and any number of times.
#include <gtest/gtest.h>

#include "core/state_reset.h"

namespace {

class ResetModelState final : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { wep::reset_model_state(); }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetModelState);
    return RUN_ALL_TESTS();
}
