// Reading the unsteady-flow run file: whole files written by the plan builder read back
// section by section (truth: the description the file was written from), the derived
// clock values (truth: hand arithmetic), and a table of malformed variants that must
// stop the run through the failure path naming the record.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/markers.h"
#include "core/run_stop.h"
#include "core/text.h"
#include "input/plan_reading.h"
#include "input/read_un.h"
#include "input/read_un_values.h"
#include "planbuilder/plan_model.h"
#include "planbuilder/plan_writer.h"
#include "services/unit_table.h"
#include "state/bridge_culvert_weir.h"
#include "state/gates_breaches.h"
#include "state/inline_structure.h"
#include "state/mod_data.h"
#include "state/profile_results.h"
#include "state/mod_time.h"
#include "state/reach_records.h"
#include "state/run_options.h"
#include "state/scratch.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/unsteady_arrays.h"
#include "state/unsteady_series.h"
#include "state/xs_tables.h"
#include "test_util.h"

namespace pb = wep::planbuilder;
using nlohmann::json;
using namespace wep;
using wep::test::CaptureOutput;
using wep::test::TempDir;

namespace {

// Parses the fixture file afresh on each call and returns it by value, so a test can change its
// own copy without touching another test's plan. If the file cannot be opened, the parser gets no
// input and throws, which ends the test at this point.
json small() {
    std::ifstream in(std::string(WEP_FIXTURE_DIR) + "/golden/small.json");
    return json::parse(in);
}

// The model state the geometry input leaves behind, taken from the plan model.
job_c install_model(const pb::PlanModel& m) {
    // The readers leave their results in namespace-level variables that outlive a single test, so
    // the reset has to come before anything below fills them. A reset placed later could undo the
    // node and reach tables being installed here.
    shared_blocks_reset();
    // These three switches start at the opposite of what later checks look for: a listing turns
    // the first true, a largest flow change in force turns the second true, and the custom flags
    // turn the third false. A check on them therefore proves that the read changed the value.
    mod_un_con::is_bco_print = false;
    mod_un_con::is_hydro_q_critical = false;
    mod_un_con::is_time_slicing = true;
    const int nn = static_cast<int>(m.nodes.size());
    mod_data::node_a.allocate(nn);
    mod_tepo::node2ics.allocate(nn);
    // Node numbers run from 1 as in the run file, while the plan model's vectors start at 0, hence
    // the n - 1 here and the same shift for sections and reaches below.
    for (int n = 1; n <= nn; ++n) {
        const pb::ModelNode& mn = m.nodes[static_cast<std::size_t>(n - 1)];
        node& nd = mod_data::node_a(n);
        nd.node_type = mn.type;
        // The meaning of type_pt depends on the node type: for a storage node it is the storage
        // number, for other nodes the structure number. Code that follows it has to look at
        // node_type first.
        nd.type_pt = mn.type == pb::node_type_storage ? mn.storage : mn.structure;
        nd.nxs = mn.xs;
        nd.reach_pt = mn.reach;
        mod_tepo::node2ics(n) = mn.xs;
        // Nodes without a reach or a cross section hold 0 there. Without this test the subtraction
        // of 1 below would wrap to a huge unsigned index and read outside the vectors.
        if (mn.reach > 0 && mn.xs > 0) {
            const auto& r = m.d.reaches[static_cast<std::size_t>(mn.reach - 1)];
            nd.river_name = fit(r.river, 16);
            nd.reach_name = fit(r.name, 16);
            // Section numbers run through the whole model, while the description keeps a section
            // list per reach. Subtracting the reach's first section number gives the place in that
            // list: with first_xs 4, section 5 is index 1, the second section of the reach.
            nd.rs_text = fit(r.sections[static_cast<std::size_t>(mn.xs - m.reaches[static_cast<std::size_t>(mn.reach - 1)].first_xs)].station, 8);
        }
    }
    const int nx = static_cast<int>(m.xs_node.size());
    mod_tepo::ics2node.allocate(nx);
    // The reverse of node2ics filled above: from section number to node number. Both tables must
    // come from the same model, or a lookup there and back would end at another node.
    for (int i = 1; i <= nx; ++i) mod_tepo::ics2node(i) = m.xs_node[static_cast<std::size_t>(i - 1)];
    const int nr = static_cast<int>(m.reaches.size());
    mod_data::reach.allocate(nr);
    for (int r = 1; r <= nr; ++r) {
        const pb::ModelReach& mr = m.reaches[static_cast<std::size_t>(r - 1)];
        reach& rc = mod_data::reach(r);
        rc.node_first = mr.first_node;
        rc.node_last = mr.last_node;
        rc.is_jct_us = mr.us_junction != 0;
        rc.is_jct_ds = mr.ds_junction != 0;
        rc.is_store_us = mr.us_storage != 0;
        rc.is_store_ds = mr.ds_storage != 0;
        // An end that meets neither a junction nor a storage area counts as external. The junction
        // and storage switches therefore have to be set before these two lines.
        rc.is_ext_us = !rc.is_jct_us && !rc.is_store_us;
        rc.is_ext_ds = !rc.is_jct_ds && !rc.is_store_ds;
        rc.river_name = fit(m.d.reaches[static_cast<std::size_t>(r - 1)].river, 16);
        rc.reach_name = fit(m.d.reaches[static_cast<std::size_t>(r - 1)].name, 16);
    }
    // The job record carries the counts that go with the tables installed above. A test assigns it
    // to its UnRun before reading, so that counts and tables describe the same model.
    job_c job;
    job.num_node = nn;
    job.num_reach = nr;
    job.unit_out = 16;
    job.is_unsteady = true;
    return job;
}

// The lines of the unsteady file from the run header on (the opening records are
// consumed by the geometry input).
std::vector<std::string> header_on(const pb::PlanModel& m) {
    std::istringstream in(pb::unsteady_file_text(m));
    std::vector<std::string> lines;
    std::string l;
    bool on = false;
    while (std::getline(in, l)) {
        // getline splits at the newline alone, so a file text with CR LF endings leaves a carriage
        // return at the end of each line. Left in place it would make the header comparison below
        // and the whole-line search in find_line miss.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        // Once set, the switch stays on, so the header line itself and everything after it are
        // kept. If the title is absent the result is an empty vector.
        if (l == "UNSTEADY RUN HEADER") on = true;
        if (on) lines.push_back(l);
    }
    return lines;
}

// First line that starts with the text (a text ending in a newline: the whole line).
std::size_t find_line(const std::vector<std::string>& v, const std::string& start) {
    // The whole-line form is needed where one title begins another: LATERAL INFLOW is also the
    // start of LATERAL INFLOWS, so a plain prefix search could stop at the section title instead
    // of the single inflow record. The newline is a marker for the search and is cut off before
    // comparing.
    const bool whole = !start.empty() && start.back() == '\n';
    const std::string s = whole ? start.substr(0, start.size() - 1) : start;
    for (std::size_t i = 0; i < v.size(); ++i)
        if (whole ? v[i] == s : v[i].rfind(s, 0) == 0) return i;
    // A missing line marks the test as failed but does not stop it. The caller goes on with index
    // 0 and edits the first line, so further failures in the same case may simply follow from this
    // one.
    ADD_FAILURE() << "no line " << start;
    return 0;
}

// A labelled header record with new values from column 27.
std::string labelled(const std::string& label, const std::string& values) { return fit(label, 26) + values; }

// One run of the reader: a temporary directory, the run file in it, and the job. The order of use
// is to set job from install_model, then write, then read, since read opens the path that write
// stored. The directory is a member, so the file has to be used while this object exists.
struct UnRun {
    TempDir dir;
    std::string path;
    job_c job;
    // Writing again replaces the file under the same name. The stream closes at the end of the
    // function, which flushes the text before read opens it.
    void write(const std::vector<std::string>& lines) {
        path = dir.file("plan.b01");
        std::ofstream out(path);
        for (const auto& l : lines) out << l << "\n";
    }
    // read_un through the run-file unit 39.
    void read() {
        // Many cases run in one process and a stopped read may leave unit 39 open, so the units
        // are closed before the new file is attached. This closes other units too, so a test that
        // needs unit 16 open during the read cannot go through this method.
        units::close_all();
        units::open(39, path, UnitForm::text, OpenStatus::old);
        read_un(job);
    }
};

// Tests keep the returned model and use it twice, once for install_model and once for header_on.
// Both uses must take the same model so that the node, section and reach numbers in the file match
// the installed tables.
pb::PlanModel model_of(const json& j) { return pb::build_model(pb::parse_description(j)); }

// Extends the small plan with the optional records that the malformed variants edit and the round
// trip checks. Changing a name, a count or a station here also changes the expectations in those
// tests.
json with_lateral_and_flags() {
    json j = small();
    // The times are uneven, 0 to 4 and then 6, and each flow differs from the others, so a value
    // read from the wrong field shows up as a mismatch. The largest change of 50 is nonzero on
    // purpose, because 0 means that no limit is in force.
    j["lateral_inflows"] = {{{"river", "Creek"}, {"reach", "Main"}, {"station", "1000"}, {"name", "Side"},
                             {"series", {{0, 5}, {1, 6}, {2, 7}, {3, 8}, {4, 9}, {6, 10}}}, {"max_flow_change", 50}}};
    // The list mixes the forms a flag line can take: a comment, a keyword with a value, and
    // keywords standing alone. The value 4 is the one expected back in i_custom(15).
    j["custom_flags"] = {"! a comment", {{"keyword", "PARDISO"}, {"values", {4}}}, "MATRIX", "SKIP_HDF_QVX"};
    j["simulation"]["output_locations"] = {"Creek/Main/1000"};
    return j;
}

}  // namespace

// A whole file read back: header values, clock, boundaries, lateral inflow, output
// locations and custom flags equal what the description wrote (truth: the description
// and hand arithmetic of the window: 6 h of 1-minute steps = 360 steps).
TEST(ReadUn, WholeFileRoundTrip) {
    const json j = with_lateral_and_flags();
    const pb::PlanModel m = model_of(j);
    UnRun run;
    // This resets the shared state and must come before the read, because the boundary and output
    // records are resolved against the node and section tables it installs.
    run.job = install_model(m);
    run.write(header_on(m));
    CaptureOutput cap;
    run.read();

    // header
    EXPECT_EQ(rtrim(mod_data::proj_title), "Smallest plan");
    // The step is held in both hours and seconds: 1 minute is 1/60 h and 60 s. The remaining clock
    // values follow from the hour value and the window.
    EXPECT_NEAR(c_job_cont.dt_hr, 1.0 / 60.0, 1e-12);
    EXPECT_FLOAT_EQ(c_job_cont.dt_sec, 60.0f);
    EXPECT_EQ(mod_un_data::time_steps_total, 360);
    EXPECT_NEAR(mod_time::d_time_stop, 6.0, 1e-9);
    EXPECT_FLOAT_EQ(c_job_cont.t_run, 6.0f);
    EXPECT_EQ(c_job_cont.year, 2000);
    EXPECT_EQ(c_job_cont.month, 1);
    EXPECT_EQ(c_job_cont.day, 1);
    EXPECT_EQ(c_job_cont.day_of_year, 1);
    EXPECT_EQ(run.job.year, 2000);
    EXPECT_EQ(mod_time::ch_time_start, "0000");
    EXPECT_EQ(mod_time::ch_time_end, "0600");
    EXPECT_EQ(rtrim(read_un_values::csline), "Time Window:  01JAN2000 0000 01JAN2000 0600");
    // warm-up step 0 becomes the computation step; flow tolerance 0 becomes 3.0e38
    EXPECT_FLOAT_EQ(c_job_cont.dt_warmup, static_cast<float>(1.0 / 60.0));
    EXPECT_FLOAT_EQ(c_iter.tol_q, 3.0e38f);
    EXPECT_NEAR(mod_un_con::tabinc_db, 0.25, 1e-12);
    EXPECT_NEAR(c_job_cont.dt_detail, 1.0, 1e-12);
    EXPECT_EQ(c_iter.iter_max, 20);
    // 3.4e38 is the mark for a restart time that is never reached. It lies just under the largest
    // float, about 3.4028e38, so the comparison in single precision does not overflow to infinity.
    EXPECT_FLOAT_EQ(c_job_cont.t_restart, 3.4e38);
    EXPECT_FALSE(c_job_cont.is_restart_every);
    EXPECT_FALSE(run.job.w65);  // reading finished

    // boundaries: one upstream flow hydrograph, a normal-depth downstream end
    ASSERT_EQ(mod_un_data::size_un.num_hydro, 1);
    ASSERT_EQ(mod_un_data::total_un.n_hydro, 1);
    const reach_un& ru = mod_un_data::reach_un_a(1);
    EXPECT_TRUE(ru.is_us_flow && ru.is_us_hydro && ru.is_ds_normal && !ru.is_ds_hydro);
    EXPECT_FLOAT_EQ(ru.friction_slope, 0.001f);
    const hydro& h = mod_un_data::hydro_a(1);
    EXPECT_EQ(h.node, m.reaches[0].first_node);
    EXPECT_EQ(h.ics, m.reaches[0].first_xs);
    EXPECT_TRUE(h.is_upstream && h.is_flow && h.is_flow_now && !h.is_stage_now);
    ASSERT_EQ(h.num_pt, 4);
    const float t[] = {0, 2, 4, 6}, q[] = {100, 200, 100, 100};
    // The reader's arrays start at 1 and the expected values at 0, hence p - 1.
    for (int p = 1; p <= 4; ++p) {
        EXPECT_FLOAT_EQ(h.time_a(p), t[p - 1]);
        EXPECT_FLOAT_EQ(h.flow_a(p), q[p - 1]);
    }
    // After the read the hydrograph stands at the start of the run: the flow now is the first
    // point's 100, and the point index is 2, the point at 2 h that closes the first interval.
    EXPECT_FLOAT_EQ(h.flow, 100.0f);
    EXPECT_EQ(h.pt_now, 2);
    EXPECT_FALSE(h.is_flow_crit);  // a largest change of 0 is not in force

    // lateral inflow: six points take two series lines; a largest change of 50 is in force
    ASSERT_EQ(mod_un_data::lat_user_total, 1);
    const hydro_lat& l = mod_un_data::hydro_lat_a(1);
    EXPECT_EQ(l.num_pt, 6);
    // The sixth point is the last of the series, so checking it proves that the reader went on to
    // the continuation line and kept times and flows paired.
    EXPECT_FLOAT_EQ(l.time_a(6), 6.0f);
    EXPECT_FLOAT_EQ(l.flow_a(6), 10.0f);
    // xs_node is a plain vector from 0, so index 1 is the second section, station 1000, where the
    // description puts the inflow.
    EXPECT_EQ(l.node, m.xs_node[1]);
    EXPECT_TRUE(l.is_active && l.is_flow_crit && !l.is_uniform && !l.is_store);
    // The run-wide switch is on because of the lateral inflow alone: the upstream hydrograph has a
    // largest change of 0 and its own switch was checked as false above.
    EXPECT_TRUE(mod_un_con::is_hydro_q_critical);

    // output locations and custom flags
    ASSERT_EQ(hy_tepo::num_hy, 1);
    EXPECT_EQ(hy_tepo::hy_tepo_a(1), m.xs_node[1]);
    EXPECT_TRUE(mod_un_custom::custom(15));
    EXPECT_EQ(mod_un_custom::i_custom(15), 4);
    EXPECT_TRUE(mod_un_custom::custom(11));
    EXPECT_TRUE(mod_data::is_skip_hdf_qvx);
    EXPECT_TRUE(mod_un_custom::custom(3));
    EXPECT_FALSE(mod_un_con::is_time_slicing);
}

// Every malformed variant stops the run through the failure path (RunStop, red ending)
// and the message names the record or value (truth: the validation rules of the readers).
TEST(ReadUn, MalformedFilesStopNamingTheRecord) {
    // A case spoils a correct file: edit changes the lines in place, and expect is a piece of text
    // that must turn up in the messages. The piece should be specific to the record, or the case
    // could pass on a different stop.
    struct Case {
        const char* what;
        std::function<void(std::vector<std::string>&)> edit;
        const char* expect;  // a part of the message lines
    };
    const std::vector<Case> cases = {
        {"zero computation interval",
         [](auto& v) { v[find_line(v, "Computation interval")] = labelled("Computation interval", "0MIN"); }, "H10"},
        {"unreadable hydrograph interval",
         [](auto& v) { v[find_line(v, "Hydrograph output interval")] = labelled("Hydrograph output interval", "XYZ"); },
         "H13"},
        {"detailed output interval T",
         [](auto& v) { v[find_line(v, "Detailed output interval")] = labelled("Detailed output interval", "T"); },
         "record H12:\n detailed output interval is not an interval (T)"},
        {"unparsable window", [](auto& v) { v[find_line(v, "Start")] = labelled("Start", "99XXX2000,0000"); },
         "STOP!  Error in the time window."},
        {"restart at time 0 without warm-up",
         [](auto& v) {
             // The restart times are a record of their own that is present when the switch is on,
             // so the edit turns the switch on and inserts the record right behind it. Without the
             // insertion the reader would take the next header line for the times and stop for
             // another reason.
             const std::size_t k = find_line(v, "Restart files");
             v[k] = labelled("Restart files", "       T       F");
             v.insert(v.begin() + static_cast<long>(k) + 1, labelled("Restart times", "     0.0     1.0"));
         },
         "ERROR with Restart file/Warmup period"},
        {"logical field holding 1", [](auto& v) { v[find_line(v, "Input series listing")] = labelled("Input series listing", "       1"); },
         "H28"},
        {"hydrograph count below the hydrographs written",
         [](auto& v) { v[find_line(v, "BOUNDARY CONDITIONS") + 1] = "       0"; }, "more reach-end hydrographs"},
        {"hydrograph of 0 points",
         [](auto& v) { v[find_line(v, "FLOW HYDROGRAPH") + 1] = "       0"; }, "at least one point"},
        {"output location beyond the nodes",
         [](auto& v) { v[find_line(v, "OUTPUT LOCATIONS") + 2] = "     999"; },
         "hydrograph locations exceed number of nodes"},
        {"lateral inflow of 0 points",
         [](auto& v) { v[find_line(v, "LATERAL INFLOW\n") + 1] = "       0"; }, "ERROR Reading Lateral Hydrographs"},
        {"negative gate-group count", [](auto& v) { v[find_line(v, "GATE OPERATIONS") + 1] = "      -1       0       0       0"; },
         "negative gate-group"},
        // normal depth needs a positive friction slope (Manning: Q = K*sqrt(S))
        {"negative normal-depth slope", [](auto& v) { v[find_line(v, "NORMAL DEPTH") + 1] = " -0.9995"; },
         "record normal-depth boundary at the downstream end of reach 1 (Creek Main):\n"
         " the friction slope is not a positive slope (-0.9995)"},
        {"blank normal-depth slope", [](auto& v) { v[find_line(v, "NORMAL DEPTH") + 1] = ""; },
         "the friction slope is not a positive slope (0)\n File "},
        {"undefined normal-depth slope", [](auto& v) { v[find_line(v, "NORMAL DEPTH") + 1] = " 3.0E38"; },
         "the friction slope is not a positive slope (3e+38)"},
        {"file ends inside the boundary section",
         [](auto& v) { v.resize(find_line(v, "INTERIOR HYDROGRAPHS") + 1); }, "Unexpected end of file"},
        // the simulation window
        {"end before the start", [](auto& v) { v[find_line(v, "End")] = labelled("End", "31DEC1999,0000"); },
         "the end is not after the start"},
        {"end equal to the start", [](auto& v) { v[find_line(v, "End")] = labelled("End", "01JAN2000,0000"); },
         "the end is not after the start"},
        {"window shorter than half a step",
         [](auto& v) {
             // With a step of 1 hour, half a step is 30 minutes. The window of 20 minutes is 0.33
             // of a step, which would round to a run of 0 steps.
             v[find_line(v, "Computation interval")] = labelled("Computation interval", "1HOUR");
             v[find_line(v, "End")] = labelled("End", "01JAN2000,0020");
         },
         "shorter than half a computation interval"},
        {"end time 2500", [](auto& v) { v[find_line(v, "End")] = labelled("End", "01JAN2000,2500"); },
         "outside 0000 to 2400"},
        {"end time 1260", [](auto& v) { v[find_line(v, "End")] = labelled("End", "01JAN2000,1260"); },
         "outside 0000 to 2400"},
        {"warm-up count beyond any run", [](auto& v) { v[find_line(v, "Warm-up time steps")] = labelled("Warm-up time steps", "99999999"); },
         "number of warm-up time steps outside 0 to 100000"},
        {"negative warm-up count", [](auto& v) { v[find_line(v, "Warm-up time steps")] = labelled("Warm-up time steps", "      -1"); },
         "number of warm-up time steps outside 0 to 100000"},
        // an unconverged step runs its iterations to the maximum
        {"maximum iterations 99999999",
         [](auto& v) { v[find_line(v, "Maximum iterations")] = labelled("Maximum iterations", "99999999"); },
         "maximum iterations per time step above 1000 (99999999)"},
        {"start date cut short to a three-digit year",
         [](auto& v) { v[find_line(v, "Start")] = labelled("Start", "01JAN200,0000"); }, "no year of two or four digits"},
        {"end date without a year", [](auto& v) { v[find_line(v, "End")] = labelled("End", "02JAN,0000"); },
         "no year of two or four digits"},
        {"unknown friction-slope method",
         [](auto& v) { v[find_line(v, "Friction slope method")] = labelled("Friction slope method", "       7"); },
         "friction-slope method outside 0 to 4"},
        // counts that would size an allocation far beyond the file
        {"hydrograph count 99999999", [](auto& v) { v[find_line(v, "BOUNDARY CONDITIONS") + 1] = "99999999"; },
         "hydrograph count larger than the rest of the file can hold"},
        {"dam count 99999999 (times 30 gate entries)",
         [](auto& v) { v[find_line(v, "GATE OPERATIONS") + 1] = "       0       0       099999999"; },
         "gate-group, block or dam count larger than the rest of the file can hold"},
        {"gate-group count 2147483647",
         [](auto& v) { v[find_line(v, "GATE OPERATIONS") + 1] = "2147483647       0       0       0"; },
         "larger than the rest of the file can hold"},
        {"breach count 99999999", [](auto& v) { v[find_line(v, "BREACHES") + 1] = "99999999"; },
         "breach count larger than the rest of the file can hold"},
        {"ungaged lateral count 99999999",
         [](auto& v) { v[find_line(v, "LATERAL INFLOWS") + 1].replace(8, 8, "99999999"); },
         "lateral, ungaged, structure or observed count larger than the rest of the file can hold"},
        {"lateral inflow of 99999999 points",
         [](auto& v) { v[find_line(v, "LATERAL INFLOW\n") + 1] = "99999999"; }, "point count larger than"},
        {"negative output location count", [](auto& v) { v[find_line(v, "OUTPUT LOCATIONS") + 1] = "      -2"; },
         "negative output location count"},
        {"rule-set count 99999999",
         [](auto& v) { v[find_line(v, "OPERATION RULES") + 1] = "99999999       0       0"; },
         "rule-set count larger than the rest of the file can hold"},
        {"look-back count 99999999",
         [](auto& v) { v[find_line(v, "OPERATION RULES") + 1] = "       099999999       0"; },
         "look-back count larger than the rest of the file can hold"},
    };
    // The model is built once and stays constant; the cases change the lines made from it, not the
    // model itself.
    const pb::PlanModel m = model_of(with_lateral_and_flags());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UnRun run;
        // The state is installed again for each case because a read that stops part way has
        // already stored some of its values. Without this a case would start from what the
        // previous one left.
        run.job = install_model(m);
        std::vector<std::string> lines = header_on(m);
        c.edit(lines);
        run.write(lines);
        // A new capture for each case starts with empty text, so a message from an earlier case
        // cannot satisfy the searches below. It has to exist before the read begins.
        CaptureOutput cap;
        // The stop is expected, not asserted, so one variant that reads through does not keep the
        // remaining cases from running.
        EXPECT_THROW(run.read(), RunStop);
        EXPECT_NE(cap.text().find(c.expect), std::string::npos) << cap.text();
        // Checked apart from the message, since a reader could name the record and still leave
        // without the common failure ending.
        EXPECT_NE(cap.text().find("Unsteady flow encountered an error."), std::string::npos);
    }
}

// Header records present or absent by their switches, and the derived clock values
// (truth: the header rules and hand arithmetic: 24 h / 7 min = 205.7 -> 206 steps,
// 206 x 7 min = 24.0333 h; 24 h / 15 min = 96 steps).
TEST(ReadUn, HeaderVariantsAndClock) {
    // A case can act at two levels: desc changes the description before the model is built, edit
    // changes the finished lines. Either may be null and is then skipped, but check is called
    // without a test and must be given.
    struct Case {
        const char* what;
        std::function<void(json&)> desc;
        std::function<void(std::vector<std::string>&)> edit;
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"7-minute step over a day",
         [](json& j) {
             j["simulation"]["start"] = "01JAN2000,0000";
             j["simulation"]["end"] = "02JAN2000,0000";
             // The braces form one point, time 24 and flow 100, which is added as a single
             // element. The fixture's series ends at 6 h and would otherwise stop short of the
             // longer window.
             j["rivers"][0]["reaches"][0]["upstream"]["series"].push_back({24, 100});  // to the window's end
             j["simulation"]["interval"] = "7MIN";
         },
         nullptr,
         [] {
             EXPECT_EQ(mod_un_data::time_steps_total, 206);
             // The run time follows from the rounded number of steps, not from the window, so it
             // is about two minutes longer than 24 h.
             EXPECT_NEAR(c_job_cont.t_run, 24.0333f, 1e-3);
         }},
        {"end at 2400 is the end of that day",
         [](json& j) {
             j["simulation"]["start"] = "01JAN2000,0000";
             j["simulation"]["end"] = "01JAN2000,2400";
             j["rivers"][0]["reaches"][0]["upstream"]["series"].push_back({24, 100});  // to the window's end
             j["simulation"]["interval"] = "15MIN";
         },
         nullptr,
         [] {
             EXPECT_EQ(mod_un_data::time_steps_total, 96);
             // The text keeps 2400 as it was written; it is not turned into 0000 of the next day,
             // although the step count treats both as the same moment.
             EXPECT_EQ(mod_time::ch_time_end, "2400");
         }},
        {"store file, restart files and restart start present",
         nullptr,
         [](auto& v) {
             // The position is searched again before each group of edits, because every insertion
             // shifts the lines behind it. The switch line is replaced first and its record
             // inserted after it, so k still points at the switch.
             std::size_t k = find_line(v, "Restart files");
             v[k] = labelled("Restart files", "       T       T");
             v.insert(v.begin() + static_cast<long>(k) + 1, labelled("Restart times", "     0.5     2.0"));
             k = find_line(v, "Store output");
             v[k] = labelled("Store output", "       T");
             v.insert(v.begin() + static_cast<long>(k) + 1, "results/plan store.dss");
             k = find_line(v, "RESTART\n");
             // The line after the title holds the switch. The two records it calls for, a title
             // and a path, follow at k + 2 and k + 3; inserted in this order they end up in the
             // order the reader takes them.
             v[k + 1] = "       T";
             v.insert(v.begin() + static_cast<long>(k) + 2, "RESTART FILE");
             v.insert(v.begin() + static_cast<long>(k) + 3, "C:\\runs\\plan.rst");
         },
         [] {
             EXPECT_TRUE(mod_un_con::is_write_restart);
             EXPECT_TRUE(c_job_cont.is_restart_end);
             EXPECT_DOUBLE_EQ(c_job_cont.t_restart, 0.5);
             EXPECT_DOUBLE_EQ(c_job_cont.dt_restart, 2.0);
             EXPECT_TRUE(c_job_cont.is_restart_every);
             EXPECT_EQ(rtrim(mod_un_data::file_name_qvx), "results/plan store.dss");
             EXPECT_TRUE(c_job_cont.is_restart_start);
             EXPECT_EQ(rtrim(mod_un_con::file_initial_restart), "C:\\runs\\plan.rst");
         }},
        {"warm-up step 2e38 becomes the step; detailed interval 0 is none; Max Profile",
         nullptr,
         [](auto& v) {
             // 2e38 is a valid float, so it reads without an error; the reader has to recognise it
             // by size as an undefined step and put the computation step of 1/60 h in its place.
             v[find_line(v, "Warm-up time step")] = labelled("Warm-up time step", "   2e+38");
             v[find_line(v, "Detailed output interval")] = labelled("Detailed output interval", "0HOUR");
             // The text field begins directly behind the last 8-column switch, with no blank
             // between them. Adding a space would shift the text by one column.
             v[find_line(v, "EXCHANGE OUTPUT") + 1] = "       F     0.0     0.0       F       F       F       F       F       F       F       F       FMax Profile";
         },
         [] {
             EXPECT_FLOAT_EQ(c_job_cont.dt_warmup, static_cast<float>(1.0 / 60.0));
             EXPECT_DOUBLE_EQ(c_job_cont.dt_detail, 3.4e38);
             EXPECT_DOUBLE_EQ(read_un_values::hdf_hydro_output, 3.4e38);
         }},
        {"logicals .TRUE., t and True read true",
         nullptr,
         [](auto& v) {
             // The three spellings also differ in position: the first two end at the right edge of
             // the 8-column field, while True stands at its left edge and the line ends before the
             // field is full.
             v[find_line(v, "Input series listing")] = labelled("Input series listing", "  .TRUE.");
             v[find_line(v, "Parameter listing")] = labelled("Parameter listing", "       t");
             v[find_line(v, "Table listing")] = labelled("Table listing", "True");
         },
         [] {
             EXPECT_TRUE(mod_un_con::is_input_ts_print && mod_un_con::is_parameter_print && mod_un_con::is_table_print);
             EXPECT_TRUE(mod_un_con::is_bco_print);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json j = small();
        if (c.desc) c.desc(j);
        const pb::PlanModel m = model_of(j);
        UnRun run;
        run.job = install_model(m);
        // These switches are cleared by hand so that a true value seen by a check comes from this
        // read. The case with restart files, for one, leaves the restart switches on.
        mod_un_con::is_write_restart = false;
        mod_un_con::is_initial_restart = false;
        mod_un_con::is_input_ts_print = mod_un_con::is_parameter_print = mod_un_con::is_table_print = false;
        std::vector<std::string> lines = header_on(m);
        if (c.edit) c.edit(lines);
        run.write(lines);
        CaptureOutput cap;
        run.read();
        c.check();
    }
}

// The header echo and the input-series listing on the text output (unit 16): titles,
// window, each hydrograph with its place and its points as F10.4 times and F12.3 values,
// flows in the user's units (truth: 100 cfs x 0.02831684 = 2.832 by hand).
TEST(ReadUn, EchoAndInputSeriesListing) {
    const pb::PlanModel m = model_of(with_lateral_and_flags());
    UnRun run;
    run.job = install_model(m);
    std::vector<std::string> lines = header_on(m);
    // The listing is off in the file as built, so it is switched on here; the header echo and the
    // point lists are then looked for in the same output file.
    lines[find_line(lines, "Input series listing")] = labelled("Input series listing", "       T");
    run.write(lines);
    const std::string out = run.dir.file("plan.bco01");
    // The unit factor is shared by the whole program, so the old value is kept and put back after
    // the read. Otherwise later tests would list their flows with this factor.
    const float si_cfs = mod_data::si_cfs;
    mod_data::si_cfs = 0.02831684f;
    {
        CaptureOutput cap;
        // The steps of UnRun::read are written out here because that method closes all units
        // first, which would close the listing on unit 16 before the reader could write to it.
        units::close_all();
        units::open(16, out, UnitForm::text, OpenStatus::replace);
        cio.unit_out() = 16;
        units::open(39, run.path, UnitForm::text, OpenStatus::old);
        read_un(run.job);
        // Closing the units writes out what is still buffered; the file is opened for checking
        // only after this.
        units::close_all();
    }
    mod_data::si_cfs = si_cfs;
    std::ifstream in(out);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Project Name:  Smallest plan\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Starting Time:   01JAN2000,0000"), std::string::npos);
    EXPECT_NE(text.find("Ending Time:     01JAN2000,0600"), std::string::npos);
    EXPECT_NE(text.find("Input hydrographs"), std::string::npos);
    EXPECT_NE(text.find("flow hydrograph   Creek  Main  2000\n"), std::string::npos);
    // One line holds four points, each as a time in 10 columns and a value in 12. The second flow
    // is 200 x 0.02831684 = 5.663; the times stay in hours and are not scaled.
    EXPECT_NE(text.find("    0.0000       2.832    2.0000       5.663    4.0000       2.832    6.0000       2.832\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("lateral hydrograph   Creek  Main  1000\n"), std::string::npos);
    EXPECT_TRUE(mod_un_con::is_input_ts_print);
}

// A reach-end line that sets both the stage and the flow switch is read as a stage
// hydrograph (stage before flow); the input-series listing follows that kind and lists
// the stages it read (truth: the series written, listed as F10.4 times and F12.3 stages).
TEST(ReadUn, ListingFollowsTheHydrographKind) {
    const pb::PlanModel m = model_of(with_lateral_and_flags());
    UnRun run;
    run.job = install_model(m);
    std::vector<std::string> lines = header_on(m);
    lines[find_line(lines, "Input series listing")] = labelled("Input series listing", "       T");
    const std::size_t bc = find_line(lines, "BOUNDARY CONDITIONS");
    // Two lines below the title, past the count, stands the first reach-end line. The assertion
    // fixes its layout before it is replaced, so a change in the fixture or the writer shows up
    // here and not as a puzzling read error.
    ASSERT_EQ(lines[bc + 2], "       F       F       T");  // the upstream flow hydrograph
    // The second field is the stage switch and the third the flow switch; both are now on, while
    // the series behind them stays as it was written.
    lines[bc + 2] = "       F       T       T";
    // Counted from the title: the point count is at + 1, the four points fill one line at + 2, and
    // the flow-only record is at + 3. A series long enough to need a second line would move it.
    const std::size_t u5 = find_line(lines, "FLOW HYDROGRAPH\n") + 3;  // the flow-only record that follows
    // The record belongs to flow hydrographs alone. Left in the file, it would be taken for the
    // next record once the hydrograph is read as a stage series, and everything after it would be
    // read one line off.
    lines.erase(lines.begin() + static_cast<long>(u5));
    run.write(lines);
    const std::string out = run.dir.file("plan.bco01");
    {
        CaptureOutput cap;
        units::close_all();
        units::open(16, out, UnitForm::text, OpenStatus::replace);
        cio.unit_out() = 16;
        units::open(39, run.path, UnitForm::text, OpenStatus::old);
        read_un(run.job);
        units::close_all();
    }
    const hydro& h = mod_un_data::hydro_a(1);
    EXPECT_TRUE(h.is_stage_now);
    // The flow array is not allocated for a stage hydrograph, so a listing that picked its values
    // by the flow switch would reach for an array that does not exist.
    EXPECT_FALSE(h.flow_a.allocated());
    std::ifstream in(out);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("stage hydrograph   Creek  Main  2000\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("flow hydrograph   Creek  Main  2000\n"), std::string::npos) << text;
    // The value 100 is the first number of the series as written, now taken as a stage.
    EXPECT_NE(text.find("    0.0000     100.000"), std::string::npos) << text;
}

namespace {

// small.json with an inline structure between 2000 and 1000: two gate groups, each with
// an opening series, elevation control and rule limits, and a breach; an interior flow
// hydrograph, an observed stage series and a groundwater stretch.
json with_structure() {
    // The two gate groups differ on purpose. Group A opens at 9 and closes at 8 and names its
    // reference section; group B opens at 8 and closes at 9, which makes its control reversed, and
    // names no reference, so the default is used. Their rule limits also differ, so values swapped
    // between the groups are noticed.
    json j = small();
    j["structures"] = {{{"type", "inline"},
                        {"name", "Dam"},
                        {"river", "Creek"},
                        {"reach", "Main"},
                        {"station", "1500"},
                        {"weir", {{"coefficient", 3.0}, {"crest", {{0, 12}, {10, 12}, {20, 12}}}}},
                        {"gates",
                         {{{"name", "A"}, {"width", 4}, {"height", 5}, {"sill", 3}, {"stations", {5}},
                           {"series", {{0, 1}, {1, 2}}},
                           {"elevation_control",
                            {{"open_elevation", 9}, {"close_elevation", 8}, {"rate_open", 0.1}, {"rate_close", 0.2},
                             {"reference", {{"river", "Creek"}, {"reach", "Main"}, {"station", "2000"}}}}},
                           {"rule", {{"rate_open", 0.5}, {"rate_close", 0.6}, {"initial_opening", 1.5}}}},
                          {{"name", "B"}, {"width", 4}, {"height", 6}, {"sill", 3}, {"stations", {15}},
                           {"series", {{0, 2}, {1, 2}}},
                           {"elevation_control",
                            {{"open_elevation", 8}, {"close_elevation", 9}, {"rate_open", 0.1}, {"rate_close", 0.2}}},
                           {"rule", {{"rate_open", 0.3}, {"rate_close", 0.4}, {"max_opening", 4}, {"initial_opening", 2}}}}}},
                        {"breach",
                         {{"center_station", 10}, {"final_width", 8}, {"final_bottom", 4}, {"form_time", 0.5},
                          {"trigger", {{"elevation", 11.5}}}}}}};
    j["interior_hydrographs"] = {{{"river", "Creek"}, {"reach", "Main"}, {"station", "1000"}, {"kind", "flow"},
                                  {"series", {{0, 120}, {3, 130}}}}};
    j["observed"] = {{{"river", "Creek"}, {"reach", "Main"}, {"station", "1000"}, {"quantity", "stage"},
                      {"name", "Gage"}, {"series", {{0, 5.5}, {1, 5.6}}}}};
    // The stretch runs from station 2000 to station 0, the whole reach, so the nodes found must be
    // the reach's first and last node.
    j["groundwater"] = {{{"river", "Creek"}, {"reach", "Main"}, {"station", "2000"}, {"to_station", "0"},
                         {"seepage_length", 20}, {"conductivity", 0.3}, {"series", {{0, 4}}}}};
    return j;
}

}  // namespace

// Gate, breach, interior, observed and groundwater sections written by the plan builder
// read back equal to the description (truth: the description; breach rates by hand:
// top 12, DY = 8 <= DX = 8, so both rates 8 ft / 0.5 h = 16 ft/h).
// The model state of with_structure() that the structure sections link to.
void install_dam(const pb::PlanModel& m, UnRun& run) {
    // Holds the dam's node number counted from 1, so 0 can mean that no inline structure was
    // found.
    int dam = 0;
    for (std::size_t n = 0; n < m.nodes.size(); ++n)
        if (m.nodes[n].type == pb::node_type_inline) dam = static_cast<int>(n) + 1;
    // A fatal assertion needs a function that returns void, and it leaves this helper alone, not
    // the test that called it.
    ASSERT_GT(dam, 0);
    // The dam is the only inline structure here, so its node points to record 1, the one allocated
    // just below. The sections on gates and breaches reach the structure through this number.
    mod_data::node_a(dam).type_pt = 1;
    run.job.num_i_weir = 1;
    mod_data::i_weir_i_a.allocate(1);
    i_weir_i& iw = mod_data::i_weir_i_a(1);
    // The gate count and the heights 5 and 6 must agree with the two groups in the description.
    // The largest opening starts at the full height and can be lowered by a rule line, as group B
    // does with 4.
    iw.num_gate = 2;
    iw.gate(1).height = iw.gate(1).opening_max = 5.0f;
    iw.gate(2).height = iw.gate(2).opening_max = 6.0f;
    iw.niw = iw.nw = 1;
    mod_data::weir_i_a.allocate(1);
    mod_data::npr = 1;
    mod_profile::iw_sc_q_out_first_prof_a.allocate(1, 1);
    mod_ibc::nibc = 0;
}

// Breach method codes outside those the breach model knows (0, 1, 2; second code 0, 1)
// and gate series counts beyond the file stop naming the record.
TEST(ReadUn, StructureSectionCodesAndCountsChecked) {
    const pb::PlanModel m = model_of(with_structure());
    // The breach cases overwrite 8 characters in the first breach record: offset 72 is the tenth
    // field and offset 104 the fourteenth. replace throws when the offset lies beyond the end of
    // the line, so the record must be written at least that long.
    struct Case {
        const char* what;
        std::function<void(std::vector<std::string>&)> edit;
        const char* expect;
    };
    const std::vector<Case> cases = {
        {"breach method 7", [](auto& v) { v[find_line(v, "BREACHES") + 2].replace(72, 8, "       7"); },
         "breach method code outside 0 to 2"},
        {"second breach method 3", [](auto& v) { v[find_line(v, "BREACHES") + 2].replace(104, 8, "       3"); },
         "second breach method code outside 0 to 1"},
        {"opening series of 99999999 points",
         [](auto& v) { v[find_line(v, "GATE OPENING SERIES A") + 1] = "99999999"; }, "point count larger than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UnRun run;
        run.job = install_model(m);
        // Must follow install_model, which allocates and fills the node table anew and would
        // overwrite the dam's structure number.
        install_dam(m, run);
        std::vector<std::string> lines = header_on(m);
        c.edit(lines);
        run.write(lines);
        CaptureOutput cap;
        EXPECT_THROW(run.read(), RunStop);
        EXPECT_NE(cap.text().find(c.expect), std::string::npos) << cap.text();
    }
}

TEST(ReadUn, StructureSectionsRoundTrip) {
    const json j = with_structure();
    const pb::PlanModel m = model_of(j);
    UnRun run;
    run.job = install_model(m);
    // The dam's node number is kept in the test itself, because the breach record is compared with
    // it further down.
    int dam = 0;
    for (std::size_t n = 0; n < m.nodes.size(); ++n)
        if (m.nodes[n].type == pb::node_type_inline) dam = static_cast<int>(n) + 1;
    ASSERT_GT(dam, 0);
    mod_data::node_a(dam).type_pt = 1;
    run.job.num_i_weir = 1;
    mod_data::i_weir_i_a.allocate(1);
    i_weir_i& iw = mod_data::i_weir_i_a(1);
    iw.num_gate = 2;
    iw.gate(1).height = iw.gate(1).opening_max = 5.0f;
    iw.gate(2).height = iw.gate(2).opening_max = 6.0f;
    iw.niw = iw.nw = 1;
    mod_data::weir_i_a.allocate(1);
    mod_data::npr = 1;
    mod_profile::iw_sc_q_out_first_prof_a.allocate(1, 1);
    mod_ibc::nibc = 0;
    // The job holds a plain pointer to this object, so it has to outlive the read. The pointer is
    // set back to null afterwards so that the job keeps no link to a local variable.
    plan_reading crest;  // the dam's crest: a line without a geometry
    // Supplies the crest that the breach reader asks for: a level line at 12 from station 0 to 20,
    // the same as the weir crest in the description. The breach top of 12 and both rates checked
    // below depend on it.
    crest.breach_top_profile = [](int32_t, std::vector<float>& sta, std::vector<float>& el) {
        sta = {0.0f, 10.0f, 20.0f};
        el = {12.0f, 12.0f, 12.0f};
    };
    run.job.reading = &crest;
    run.write(header_on(m));
    {
        CaptureOutput cap;
        run.read();
    }
    run.job.reading = nullptr;

    // gates: group A referencing the section at 2000; the rule line's opening replaces
    // the series' first opening
    const gate_con& a = mod_un_data::gate_con_a(1);
    EXPECT_TRUE(a.is_time_series && a.is_elevation && a.is_rule && a.is_inline && a.is_ref);
    EXPECT_FLOAT_EQ(a.opening, 1.5f);
    EXPECT_FALSE(a.is_elev_set);
    EXPECT_FLOAT_EQ(a.elev_open, 9.0f);
    EXPECT_FLOAT_EQ(a.elev_close, 8.0f);
    EXPECT_FLOAT_EQ(a.rate_open, 0.5f);  // the rule line comes last
    // Group A opens at 9, above its closing level of 8, so its control is not reversed; group B
    // has these levels the other way round.
    EXPECT_FALSE(a.is_reverse);
    EXPECT_EQ(a.ref_ics, m.reaches[0].first_xs);
    // The control record does not hold the series itself but the number of a gate_time record,
    // which must be followed to reach the points.
    const gate_time& ta = mod_un_data::gate_time_a(a.gate_time);
    ASSERT_EQ(ta.num_pt, 2);
    EXPECT_FLOAT_EQ(ta.opening_a(2), 2.0f);
    const gate_con& b = mod_un_data::gate_con_a(2);
    EXPECT_TRUE(b.is_rule && b.is_time_series && b.is_reverse);
    EXPECT_EQ(b.ref_ics, m.reaches[0].first_xs);  // default: the section before the structure
    EXPECT_FLOAT_EQ(b.rate_open, 0.3f);
    EXPECT_FLOAT_EQ(b.rate_close, 0.4f);
    EXPECT_FLOAT_EQ(b.opening_max, 4.0f);
    EXPECT_FLOAT_EQ(b.opening, 2.0f);
    // The link is kept in both directions: the second gate of the structure must lead back to the
    // second control record.
    EXPECT_EQ(mod_data::i_weir_i_a(1).gate(2).gate_con_pt, 2);

    // breach
    ASSERT_EQ(run.job.num_levee_breach, 1);
    const levee_breach_con& br = mod_un_data::levee_breach_con_a(1);
    EXPECT_EQ(br.node, dam);
    EXPECT_FLOAT_EQ(br.station, 10.0f);
    EXPECT_FLOAT_EQ(br.width_max, 8.0f);
    EXPECT_FLOAT_EQ(br.bottom_final, 4.0f);
    EXPECT_TRUE(br.is_trigger_wsel);
    EXPECT_FLOAT_EQ(br.trigger_wsel, 11.5f);
    EXPECT_FLOAT_EQ(br.top, 12.0f);
    EXPECT_FLOAT_EQ(br.rate_wide, 16.0f);
    EXPECT_FLOAT_EQ(br.rate_down, 16.0f);
    EXPECT_TRUE(mod_data::i_weir_i_a(1).is_breach);

    // interior, observed, groundwater
    ASSERT_EQ(mod_un_data::kib_total, 1);
    const hydro_kib& k = mod_un_data::hydro_kib_a(1);
    // The dam takes a node of its own between the two stations, so the node of station 1000 is
    // looked up through its section number, which the dam does not shift.
    EXPECT_EQ(k.node, m.xs_node[1]);
    EXPECT_TRUE(k.is_flow && k.is_flow_now);
    EXPECT_FLOAT_EQ(k.flow_a(2), 130.0f);
    ASSERT_EQ(mod_un_data::other_total, 1);
    const hydro_other& o = mod_un_data::hydro_other_a(1);
    EXPECT_TRUE(o.is_observed);
    EXPECT_EQ(o.name, "Gage");
    EXPECT_FLOAT_EQ(o.value_a(2), 5.6f);
    ASSERT_EQ(mod_un_data::ground_total, 1);
    const hydro_ground& g = mod_un_data::hydro_ground_a(1);
    // The reader turns the two station names into node numbers, and these cover the reach from its
    // first node to its last.
    EXPECT_EQ(g.node_us, m.reaches[0].first_node);
    EXPECT_EQ(g.node_ds, m.reaches[0].last_node);
    EXPECT_FLOAT_EQ(g.path_length, 20.0f);
    EXPECT_FLOAT_EQ(g.conductivity, 0.3f);
}
