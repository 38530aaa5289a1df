// Look-back statistics of rule variables over a series stored step by step. Truth: the
// window averages, values and extremes worked by hand (trapezoids between stored values,
// the oldest value held before the stored history).
#include <gtest/gtest.h>

#include <vector>

#include "network/rule_lookback.h"
#include "rule_fixture.h"
#include "state/mod_time.h"
#include "state/step_clock.h"
#include "state/ungaged_puls.h"
#include "test_util.h"

namespace wep {
namespace {

// Look-back variable 1 reads catalogue entry 1, the hour of the simulation at the step end,
// which the test sets to the value it wants stored; the lists start with room for `cap`.
void start_lists(float window, int cap) {
    var_get_misc& e = test::entry(1);
    e = var_get_misc{};
    e.is_time = true;
    e.time_sw(13) = true;
    e.is_at_step_end = true;
    mod_un_data::mod_lookback_var_alloc(1);
    lookback_var& v = mod_un_data::lookback_var_a(1);
    v.var_ref = 1;
    v.time_back = window;
    v.num_value_max = cap;
    v.num_value = 0;
    v.at_hint = v.end_hint = 1;
    mod_un_data::mod_lookback_var_val_alloc(1);
    lookback_time_rec& lt = mod_un_data::lookback_time;
    lt.num_var = 1;
    lt.time_span = window;
    lt.num_time_max = cap;
    lt.num_time = 0;
    mod_un_data::mod_lookback_time_alloc();
}

// Stores value v[k] at time t[k], oldest first.
void store(const std::vector<std::pair<double, float>>& series) {
    for (const auto& [t, v] : series) {
        mod_time::time_step_end = v;
        step_clock clock;
        clock.d_t_end = t;
        lookback_update(clock);
    }
}

var_get_misc stat(const char* kind, float start, float end) {
    var_get_misc e;
    e.lookback_start_hr = start;
    e.lookback_end_hr = end;
    const std::string k = kind;
    e.is_lb_at = k == "at";
    e.is_lb_average = k == "avg";
    e.is_lb_accumulate = k == "sum";
    e.is_lb_max = k == "max";
    e.is_lb_min = k == "min";
    return e;
}

TEST(RuleLookback, WindowStatistics) {
    struct Case {
        std::vector<std::pair<double, float>> series;
        const char* kind;
        float start, end, want;
        const char* what;
    };
    const std::vector<std::pair<double, float>> s123{{10, 1}, {11, 2}, {12, 3}};
    const Case cases[] = {
        {s123, "avg", 2, 0, 2.0f, "(1.5 + 2.5) / 2"},
        {s123, "sum", 2, 0, 4.0f, "1.5 + 2.5"},
        {{{11, 2}, {12, 3}}, "avg", 2, 0, 2.25f, "missing hour takes the oldest value: (2.5 + 2) / 2"},
        {{{10, 2}, {11, 4}, {12, 9}}, "at", 1.5f, 0, 3.0f, "between 2 and 4"},
        {{{10, 2}, {11, 4}, {12, 9}}, "at", 2.0f, 0, 2.0f, "on a stored time"},
        {{{11, 2}, {12, 3}}, "avg", 5, 3, 2.0f, "window ends before the oldest value"},
        {{{10, 5}, {11, 1}, {12, 7}, {13, 4}}, "min", 2.5f, 0.5f, 1.0f, "smallest inside"},
        {{{10, 5}, {11, 1}, {12, 7}, {13, 4}}, "max", 2.5f, 0.5f, 7.0f, "largest stored inside"},
        {{{10, 5}, {11, 1}, {12, 7}, {13, 4}}, "max", 0.5f, 0.0f, 5.5f, "interpolated start 0.5 h ago"},
        {{{10, 5}, {11, 1}, {12, 7}, {13, 4}}, "min", 1.5f, 0.5f, 4.0f, "interpolated start 1.5 h ago"},
        {{{10, 5}, {11, 1}, {12, 7}, {13, 4}}, "avg", 2.0f, 1.0f, 4.0f, "one whole segment (1 + 7) / 2"},
        {{{10, 5}, {11, 1}, {12, 7}, {13, 4}}, "avg", 1.5f, 0.5f, 5.875f,
         "(4 + 7)/2 * 0.5 + (7 + 5.5)/2 * 0.5"},
        {{{12, 8}}, "sum", 2, 0, 16.0f, "one value: value times the window length"},
    };
    for (const Case& c : cases) {
        start_lists(c.start, 20);
        store(c.series);
        EXPECT_NEAR(lookback_get_value(1, stat(c.kind, c.start, c.end), step_clock{}), c.want, 1e-5) << c.what;
    }
}

// A full list that does not span its window grows by 50 and keeps every value; once it
// spans the window it rolls, dropping the oldest.
TEST(RuleLookback, ListsGrowThenRoll) {
    start_lists(10.0f, 3);
    for (int k = 0; k < 5; ++k) store({{k * 0.1, static_cast<float>(k)}});
    const lookback_var& v = mod_un_data::lookback_var_a(1);
    EXPECT_EQ(v.num_value, 5);
    EXPECT_EQ(v.num_value_max, 53);
    EXPECT_EQ(mod_un_data::lookback_time.num_time_max, 53);
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(v.value_a(k), static_cast<float>(5 - k));
    EXPECT_GT(v.value_a(6), 1.0e38f);

    start_lists(1.0f, 3);
    for (int k = 0; k < 6; ++k) store({{static_cast<double>(k), static_cast<float>(k)}});
    EXPECT_EQ(mod_un_data::lookback_time.num_time, 3);
    EXPECT_EQ(mod_un_data::lookback_time.time_a(3), 3.0);
    EXPECT_EQ(mod_un_data::lookback_var_a(1).value_a(1), 5.0f);
}

}  // namespace
}  // namespace wep
