// The reset of the module state: every writable variable of the engine is registered,
// a reset puts data, hooks and injections back, a run's own reset keeps what the caller
// installed, and a second run in one process gives what the first gave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/output_sink.h"
#include "core/state_reset.h"
#include "run/run_wiring.h"
#include "run_fixture.h"
#include "services/clock.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "test_util.h"

namespace wep {
namespace {

// A writable variable of the engine as the symbol table of this executable lists it.
struct symbol {
    std::uintptr_t address;  // link-time address
    std::string name;        // demangled name
};

// The engine's data symbols: namespace-scope variables and function-local statics alike
// (a work record kept in a function from one call to the next carries one run's values
// into the next run just as a module variable does).
std::vector<symbol> engine_data_symbols() {
    std::vector<symbol> out;
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    FILE* p = popen(("nm -C --defined-only '" + exe + "'").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) {
        std::istringstream in(buf);
        std::string addr, type, name;
        in >> addr >> type;
        std::getline(in, name);
        name.erase(0, name.find_first_not_of(' '));
        if (!name.empty() && name.back() == '\n') name.pop_back();
        if (type.size() != 1 || std::string("bBdDuV").find(type[0]) == std::string::npos) continue;
        if (name.rfind("wep::", 0) != 0) continue;
        out.push_back({static_cast<std::uintptr_t>(std::stoull(addr, nullptr, 16)), name});
    }
    pclose(p);
    return out;
}

// Whether an address lies in a writable mapping of this process.
bool is_writable(std::uintptr_t a) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::uintptr_t lo = 0, hi = 0;
        char perms[5] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &lo, &hi, perms) == 3 && a >= lo && a < hi) return perms[1] == 'w';
    }
    return false;
}

// References to the state of another module: their referents are registered there; and
// the registry itself.
const std::vector<std::string> references = {"wep::(anonymous namespace)::trace_level",
                                             "wep::(anonymous namespace)::trace_unit",
                                             "wep::(anonymous namespace)::the_registry()::r"};

// Symbols of the tests themselves and of the test-side tools (plan builder, store decoder),
// not of the engine.
bool is_test_symbol(const std::string& name) {
    return name.find("::test::") != std::string::npos || name.find("_Test::test_info_") != std::string::npos ||
           name.rfind("wep::planbuilder::", 0) == 0 || name.rfind("wep::qvxdecode::", 0) == 0 ||
           name == "wep::(anonymous namespace)::references";
}

// Every writable namespace-scope variable of the engine linked into this executable
// (nearly all of it: the run sequence reaches every layer) is registered for the reset.
// Truth: the executable's own symbol table, relocated by the address of mod_data::size.
TEST(StateReset, EveryEngineVariableIsRegistered) {
    const std::vector<symbol> syms = engine_data_symbols();
    ASSERT_GT(syms.size(), 500u) << "nm gave no symbol table";
    const auto anchor = std::find_if(syms.begin(), syms.end(), [](const symbol& s) { return s.name == "wep::mod_data::size"; });
    ASSERT_NE(anchor, syms.end());
    const std::uintptr_t shift = reinterpret_cast<std::uintptr_t>(&mod_data::size) - anchor->address;
    const std::vector<kept_range> kept = kept_ranges();
    std::vector<std::string> missing;
    for (const symbol& s : syms) {
        const std::uintptr_t a = s.address + shift;
        if (std::find(references.begin(), references.end(), s.name) != references.end() || is_test_symbol(s.name) ||
            !is_writable(a))
            continue;
        const bool found = std::any_of(kept.begin(), kept.end(), [a](const kept_range& r) {
            const auto lo = reinterpret_cast<std::uintptr_t>(r.address);
            return a >= lo && a < lo + r.size;
        });
        if (!found) missing.push_back(s.name);
    }
    std::string list;
    for (const auto& m : missing) list += "  " + m + "\n";
    EXPECT_TRUE(missing.empty()) << missing.size()
                                 << " module variables are not registered for the reset (WEP_KEEP_INITIAL after their definitions):\n"
                                 << list;
}

// A hook as an upper layer or a test installs one, registered as the engine's hooks are
// (in a namespace of the tests, which the symbol scan above leaves out).
}  // namespace
namespace test {
std::function<bool()> reset_sample_hook = [] { return false; };
WEP_KEEP_INITIAL(reset_sample_hook);
}  // namespace test
namespace {
using test::reset_sample_hook;

// Data, hooks and injections go back to their initial values; the files of the unit
// table are closed.
TEST(StateReset, ModelResetRestoresDataHooksAndInjections) {
    const float gravity = mod_data::gravity;
    mod_data::gravity = 9.81f;
    mod_data::is_metric = true;
    mod_data::ksumtype_sav[2] = 7;
    mod_data::num_se_a.allocate(5);
    mod_data::op_name = "changed";
    reset_sample_hook = [] { return true; };
    FakeClock clock;
    set_wall_clock(&clock);
    StringSink sink;
    set_output_sink(&sink);
    test::TempDir dir;
    units::open(41, dir.file("unit41.txt"), UnitForm::text, OpenStatus::replace);
    ASSERT_TRUE(units::is_open(41));

    reset_model_state();

    EXPECT_EQ(mod_data::gravity, gravity);
    EXPECT_FALSE(mod_data::is_metric);
    EXPECT_EQ(mod_data::ksumtype_sav[2], 0);
    EXPECT_FALSE(mod_data::num_se_a.allocated());
    EXPECT_TRUE(mod_data::op_name.empty());
    EXPECT_FALSE(reset_sample_hook());
    EXPECT_NE(&wall_clock(), static_cast<Clock*>(&clock));
    EXPECT_NE(output_sink(), static_cast<OutputSink*>(&sink));
    EXPECT_FALSE(units::is_open(41));
}

// The reset a run starts with puts the data back and keeps the hooks and injections
// the caller installed.
TEST(StateReset, RunResetKeepsHooksAndInjections) {
    mod_data::is_metric = true;
    reset_sample_hook = [] { return true; };
    StringSink sink;
    set_output_sink(&sink);

    reset_run_state();

    EXPECT_FALSE(mod_data::is_metric);
    EXPECT_TRUE(reset_sample_hook());
    EXPECT_EQ(output_sink(), static_cast<OutputSink*>(&sink));
    set_output_sink(nullptr);
    reset_sample_hook = [] { return false; };
}

// A run of the pond plan, a run of the uniform channel, and the pond plan again in one
// process: the second pond run ends with the host lines of the first and bit for bit
// the same stages and flows (nothing of the earlier runs carries over).
// Truth: the first run, made from the state of a fresh process.
TEST(StateReset, SecondRunInOneProcessRepeatsTheFirst) {
    FakeClock clock;  // the timing lines of the runs alike
    set_wall_clock(&clock);
    const nlohmann::json pond = test::pond_plan(2, "5MIN");
    const test::run_result first = test::run_plan(pond);
    ASSERT_EQ(first.status, 0) << test::tail(first.text);
    const std::vector<float> z1(&mod_ccomp::z(1), &mod_ccomp::z(1) + mod_cxs::ncs);
    const std::vector<float> q1(&mod_ccomp::q(1), &mod_ccomp::q(1) + mod_cxs::ncs);

    ASSERT_EQ(test::run_plan(test::uniform::plan()).status, 0);
    const test::run_result again = test::run_plan(pond);
    ASSERT_EQ(again.status, 0) << test::tail(again.text);
    ASSERT_EQ(static_cast<std::size_t>(mod_cxs::ncs), z1.size());
    for (int32_t i = 1; i <= mod_cxs::ncs; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mod_ccomp::z(i), z1[i - 1]);
        EXPECT_EQ(mod_ccomp::q(i), q1[i - 1]);
    }
    EXPECT_EQ(again.text, first.text);
    set_wall_clock(nullptr);
}

}  // namespace
}  // namespace wep
