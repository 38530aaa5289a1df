// Plan builder: the store-output switch of the unsteady run file's header and the store
// file's name on the line after it (truth: the header layout the run-file reader reads, a
// labelled logical in columns 34-40, then the name as a whole line).
#include <gtest/gtest.h>

#include <string>

#include "planbuilder/plan_writer.h"
#include "run/run_fixture.h"

namespace wep::test {
namespace {

namespace pb = ::wep::planbuilder;

std::string header_from_switch(const nlohmann::json& d) {
    const std::string u = pb::unsteady_file_text(pb::build_model(pb::parse_description(d)));
    const std::size_t at = u.find("Store output");
    return at == std::string::npos ? std::string() : u.substr(at, u.find("TIME WINDOW") - at);
}

TEST(PlanBuilderStoreOutput, SwitchAndFileName) {
    nlohmann::json d = uniform::plan();
    EXPECT_EQ(header_from_switch(d), "Store output                     F\n");
    d["simulation"]["store_file"] = "/data/results/plan 1.qvx";
    EXPECT_EQ(header_from_switch(d), "Store output                     T\n/data/results/plan 1.qvx\n");
    d["simulation"]["store_file"] = "   ";
    try {
        pb::parse_description(d);
        ADD_FAILURE() << "a blank store file name was accepted";
    } catch (const pb::DescriptionError& e) {
        EXPECT_EQ(e.field(), "simulation.store_file");
    }
}

}  // namespace
}  // namespace wep::test
