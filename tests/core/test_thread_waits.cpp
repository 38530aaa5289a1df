// The wait behaviour the program gives its thread team at start: idle threads spin a short
// while and then sleep (GOMP_SPINCOUNT=1000) only when the user set neither OMP_WAIT_POLICY
// nor GOMP_SPINCOUNT; any value of either, an empty one included, is left as the user's choice.
// Truth: the rule as stated, case by case.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/thread_waits.h"

namespace {

// The environment of the case in hand: the value of each of the four variables, or nullptr.
const char* policy = nullptr;
const char* spincount = nullptr;
const char* bind = nullptr;
const char* places = nullptr;

const char* lookup(const char* name) {
    if (std::strcmp(name, "OMP_WAIT_POLICY") == 0) return policy;
    if (std::strcmp(name, "GOMP_SPINCOUNT") == 0) return spincount;
    if (std::strcmp(name, "OMP_PROC_BIND") == 0) return bind;
    if (std::strcmp(name, "OMP_PLACES") == 0) return places;
    return "unexpected";  // another variable asked for: the rule would see it as set
}

TEST(ThreadWaits, ShortSpinOnlyWhenTheUserChoseNoWaitBehaviour) {
    struct Case {
        const char* policy;
        const char* spincount;
        const char* bind;
        const char* places;
        bool sets;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, true},       {"active", nullptr, nullptr, nullptr, false},
        {"PASSIVE", nullptr, nullptr, nullptr, false},    {"", nullptr, nullptr, nullptr, false},
        {nullptr, "100", nullptr, nullptr, false},        {nullptr, "", nullptr, nullptr, false},
        {"active", "300000", nullptr, nullptr, false},    {nullptr, nullptr, "close", nullptr, false},
        {nullptr, nullptr, nullptr, "cores", false},      {nullptr, nullptr, "", nullptr, false},
        {nullptr, nullptr, "spread", "threads", false},
    };
    for (const Case& c : cases) {
        policy = c.policy;
        spincount = c.spincount;
        bind = c.bind;
        places = c.places;
        const wep::threads::EnvSetting s = wep::threads::wait_default(lookup);
        SCOPED_TRACE(std::string(c.policy ? c.policy : "(unset)") + " / " + (c.spincount ? c.spincount : "(unset)") +
                     " / " + (c.bind ? c.bind : "(unset)") + " / " + (c.places ? c.places : "(unset)"));
        if (c.sets) {
            EXPECT_EQ(s.name, "GOMP_SPINCOUNT");
            EXPECT_EQ(s.value, "1000");
        } else {
            EXPECT_TRUE(s.name.empty());
        }
    }
}

}  // namespace
