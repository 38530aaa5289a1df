// Builder plans read through the engine's start-up readers (tests of tools/planbuilder).
//
//   read_plan_files(dir, names)   reads the plan in dir (table file and run-file argument
//                                 of names) with the geometry/plan, table and unsteady-flow
//                                 readers; returns the host lines; a stop of the run fails
//                                 the calling test
//   read_through_engine(desc)     builds the description's plan into a fresh directory
//                                 and reads it the same way
//   section_node(river, reach, station)  number of that cross section's node in the node
//                                 list the engine read (0: none)
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "core/run_stop.h"
#include "core/text.h"
#include "input/read_siz.h"
#include "model_services/file_set.h"
#include "network/read_model.h"
#include "planbuilder/plan_writer.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "test_util.h"

namespace wep::test {

// Reads the plan in dir (stem.cNN, bNN) through the engine's start-up readers.
// Returns the host lines; a stop of the run fails the calling test.
inline std::string read_plan_files(const TempDir& dir, const planbuilder::PlanFileNames& f) {
    CaptureOutput out;
    wep::units::close_all();
    wep::set_command_line({dir.file(f.table), f.run_arg});
    try {
        wep::openfiles("", false, {.read_sizes = wep::read_siz});
        wep::read_model();
    } catch (const wep::RunStop&) {
        ADD_FAILURE() << "the engine stopped reading the plan:\n" << out.text();
    }
    wep::units::close_all();
    return out.text();
}

// Builds the description's plan into a fresh directory and reads it through the engine.
inline std::string read_through_engine(const nlohmann::json& desc) {
    TempDir dir;
    const planbuilder::PlanFileNames f = planbuilder::build_plan(planbuilder::parse_description(desc), dir.path().string());
    return read_plan_files(dir, f);
}

inline int section_node(const std::string& river, const std::string& reach, const std::string& station) {
    for (int n = 1; n <= wep::mod_data::node_a.ubound(); ++n) {
        const wep::node& nd = wep::mod_data::node_a(n);
        if (nd.node_type == 1 && wep::rtrim(nd.river_name) == river && wep::rtrim(nd.reach_name) == reach &&
            wep::trim(nd.rs_text) == station)
            return n;
    }
    return 0;
}

}  // namespace wep::test
