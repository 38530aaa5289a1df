// The out-of-line bodies of the helpers declared in validation_fixture.h, compiled once.
#include "validation_fixture.h"

#include <cstdio>

namespace wep::test::validation {

// Builds plan descriptions as JSON, runs them inside the test process with the console output
// captured, and reads text and HDF5 results back for checking. The run helpers all end in this
// overload: run_with_steps wraps one entry of ops, run_plan_in parses and writes the plan, and
// this one runs it and gathers the RunResult. whole_run_balance and river_volume_af take no
// RunResult; they read the engine's global state, so their values belong to whichever run last
// filled it.
RunResult run_built_plan(const TempDir& dir, const planbuilder::PlanFileNames& files, bool may_stop,
                         const run_ops& ops, Areas2D* areas) {
    RunResult r;
    r.files = files;
    r.hdf_path = dir.file(r.files.hdf);
    CaptureOutput out;
    // Units are closed before the run and again after it, so none left open carries over between
    // runs in one process. Both catch blocks fall through, so the second call is also reached
    // after a stop.
    units::close_all();
    // A reference, so a callback holding the caller's pointer sees the areas while the run is
    // still going. Without a caller's holder it is r.areas itself, and the assignment after the
    // run changes nothing.
    Areas2D& holder = areas ? *areas : r.areas;
    try {
        r.status = run_program({dir.file(r.files.table), r.files.run_arg}, holder, ops);
    } catch (const RunStop& e) {
        // ADD_FAILURE does not leave the function, so the text and areas are still collected and
        // status stays -1. may_stop excuses a RunStop only; another exception fails the test
        // either way.
        if (may_stop) r.status = e.exit_status();
        else ADD_FAILURE() << "the run stopped: " << e.what() << "\n" << out.text();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "the run stopped: " << e.what() << "\n" << out.text();
    }
    units::close_all();
    r.text = out.text();
    r.areas = holder;
    return r;
}

RunResult run_plan_in(const TempDir& dir, const nlohmann::json& desc, const run_ops& ops,
                      Areas2D* areas) {
    namespace pb = ::wep::planbuilder;
    return run_built_plan(dir, pb::build_plan(pb::parse_description(desc), dir.path().string()), false, ops, areas);
}

RunResult run_with_steps(const TempDir& dir, const nlohmann::json& desc, const std::function<void()>& after_step,
                         run_ops ops, Areas2D* areas) {
    // The init-capture copies the old callable before the assignment replaces it; calling through
    // ops instead would make the wrapper call itself. after_step is held by reference, which is
    // enough because the run finishes before this function returns. If the original throws,
    // after_step is not called for that step.
    ops.update_unknowns = [original = ops.update_unknowns, &after_step](network_work& net, const q1d_step_state& fv, const step_clock& clock) {
        original(net, fv, clock);
        after_step();
    };
    return run_plan_in(dir, desc, ops, areas);
}

RunResult run_built_plan(const TempDir& dir, const planbuilder::PlanFileNames& files, bool may_stop,
                         Areas2D* areas) {
    return run_built_plan(dir, files, may_stop, run_ops(), areas);
}

RunResult run_plan_in(const TempDir& dir, const nlohmann::json& desc, Areas2D* areas) {
    return run_plan_in(dir, desc, run_ops(), areas);
}

std::string steps_at_limit_text(const std::string& text) {
    const std::size_t at = text.find(" time steps ended at the iteration limit");
    if (at == std::string::npos) return "0";
    // The count is whatever stands between the last line break before the phrase and the phrase
    // itself: "\n12 of 300 time steps ended..." gives "12 of 300". On the first line of the text
    // there is no break, so the count starts at 0.
    const std::size_t line = text.rfind('\n', at);
    const std::size_t from = line == std::string::npos ? 0 : line + 1;
    return text.substr(from, at - from);
}

bool steps_at_limit_counts(const std::string& text, int& at_limit, int& steps) {
    at_limit = steps = 0;
    const std::string lim = steps_at_limit_text(text);
    // A missing line counts as success with both counts 0. A partial match such as "12" returns
    // false but leaves at_limit at 12, so the counts mean something only on true.
    return lim == "0" || std::sscanf(lim.c_str(), "%d of %d", &at_limit, &steps) == 2;
}

RunResult run_with_steps(const TempDir& dir, const nlohmann::json& desc, const std::function<void()>& after_step,
                         Areas2D* areas) {
    return run_with_steps(dir, desc, after_step, run_ops(), areas);
}

double whole_run_balance(double dv_2d) {
    // The accounting is multiplied by 43560 to turn acre-ft into ft3, the unit of dv_2d.
    const double v_in = cvol_act.tqus * sqft_per_acre, v_out = cvol_act.tqds * sqft_per_acre;
    const double stored = (cvol_act.vol_reach_end - cvol_act.vol_reach_beg) * sqft_per_acre + dv_2d;
    // A positive result means water went missing: 100 in, 70 out, 20 more in the reaches and 8
    // more in the 2D areas leave 2, so 0.02. Without inflow the result is NaN, which fails any
    // tolerance comparison instead of passing as a perfect balance.
    return v_in > 0.0 ? ((v_in - v_out) - stored) / v_in : std::nan("");
}

double river_volume_af() {
    double v = 0.0;
    // Reaches are numbered from 1, so nrch itself is included.
    for (int32_t r = 1; r <= mod_cbnd::nrch; ++r) v += rchvol(r);
    return v;
}

nlohmann::json side_river(double q) {
    using nlohmann::json;
    // Stations 1000, 500 and 0 get inverts 100, 99.5 and 99, a slope of 0.001 that matches the
    // normal-depth end below. The last section has no reach downstream, hence its zero lengths.
    json xs = json::array();
    for (int i = 0; i < 3; ++i)
        xs.push_back(json{{"station", std::to_string(1000 - 500 * i)},
                          {"shape", {{"type", "rectangle"}, {"width", 50}, {"height", 20}, {"invert", 100.0 - 0.5 * i}}},
                          {"n", {0.03, 0.03, 0.03}},
                          {"lengths", {i < 2 ? 500 : 0, i < 2 ? 500 : 0, i < 2 ? 500 : 0}}});
    json reach{{"name", "Side"},
               {"initial_flow", q},
               {"cross_sections", xs},
               {"upstream", {{"type", "flow_hydrograph"}, {"series", {{0, q}, {48, q}}}}},
               {"downstream", {{"type", "normal_depth"}, {"slope", 0.001}}}};
    return json::array({json{{"name", "Brook"}, {"reaches", {reach}}}});
}

std::string tail_of(const std::string& t, std::size_t n) {
    return t.size() > n ? t.substr(t.size() - n) : t;
}

float h5_attr_float(const std::string& file, const std::string& object, const std::string& name) {
    // Stays NaN when the file or attribute cannot be opened, so a missing value cannot be mistaken
    // for a real zero.
    float v = std::nanf("");
    const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0) return v;
    const hid_t a = H5Aopen_by_name(f, object.c_str(), name.c_str(), H5P_DEFAULT, H5P_DEFAULT);
    if (a >= 0) {
        H5Aread(a, H5T_NATIVE_FLOAT, &v);
        H5Aclose(a);
    }
    H5Fclose(f);
    return v;
}

std::string h5_attr_text(const std::string& file, const std::string& object, const std::string& name) {
    std::string v;
    const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0) return v;
    const hid_t a = H5Aopen_by_name(f, object.c_str(), name.c_str(), H5P_DEFAULT, H5P_DEFAULT);
    if (a >= 0) {
        const hid_t t = H5Aget_type(a);
        // Only fixed-length strings are read; for a variable-length one H5Aread would store a
        // pointer in the buffer, not the characters.
        if (t >= 0 && H5Tget_class(t) == H5T_STRING && !H5Tis_variable_str(t)) {
            v.assign(H5Tget_size(t), '\0');
            if (H5Aread(a, t, v.data()) < 0) v.clear();
        }
        if (t >= 0) H5Tclose(t);
        H5Aclose(a);
    }
    H5Fclose(f);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\0')) v.pop_back();
    return v;
}

std::vector<double> h5_dataset(const std::string& file, const std::string& path, std::vector<hsize_t>& dims) {
    std::vector<double> out;
    dims.clear();
    const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0) return out;
    const hid_t d = H5Dopen2(f, path.c_str(), H5P_DEFAULT);
    if (d >= 0) {
        const hid_t sp = H5Dget_space(d);
        const int rank = H5Sget_simple_extent_ndims(sp);
        dims.resize(static_cast<std::size_t>(std::max(rank, 0)));
        H5Sget_simple_extent_dims(sp, dims.data(), nullptr);
        // Starting from 1 gives a scalar dataset, which has no dimensions, one value. An extent of
        // 0 makes the product 0 and the read is skipped.
        hsize_t n = 1;
        for (hsize_t k : dims) n *= k;
        out.resize(n);
        if (n > 0) H5Dread(d, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, out.data());
        H5Sclose(sp);
        H5Dclose(d);
    }
    H5Fclose(f);
    return out;
}

std::pair<std::vector<double>, std::vector<double>> h5_first_last_rows(const std::string& file,
                                                                       const std::string& path) {
    std::vector<hsize_t> dims;
    const std::vector<double> v = h5_dataset(file, path, dims);
    // For a 5 x 3 dataset the rows returned are values 0 to 2 and 12 to 14; with a single row both
    // are the same.
    if (dims.size() != 2 || dims[0] == 0) return {};
    return {std::vector<double>(v.begin(), v.begin() + static_cast<long>(dims[1])),
            std::vector<double>(v.end() - static_cast<long>(dims[1]), v.end())};
}

nlohmann::json prismatic_sections(const Channel& c, int count, double spacing, double invert_up, double slope,
                                  double height) {
    using nlohmann::json;
    json xs = json::array();
    for (int i = 0; i < count; ++i) {
        const double len = i + 1 < count ? spacing : 0.0;
        const double invert = invert_up - slope * spacing * i;
        json shape = c.z == 0.0 ? json{{"type", "rectangle"}, {"width", c.b}, {"height", height}, {"invert", invert}}
                                : json{{"type", "trapezoid"},
                                       {"bottom_width", c.b},
                                       {"side_slope", c.z},
                                       {"height", height},
                                       {"invert", invert}};
        // With 9 sections 400 apart the stations run from 3200 to 0. They are rounded to whole
        // numbers while the lengths are not, so a spacing below 1 can repeat a station.
        xs.push_back(json{{"station", std::to_string(static_cast<long>(std::lround(spacing * (count - 1 - i))))},
                          {"shape", shape},
                          {"n", {c.n, c.n, c.n}},
                          {"lengths", {len, len, len}}});
    }
    return xs;
}

nlohmann::json spill_reach(const nlohmann::json& inflow) {
    const Channel ch{50.0, 0.0, 0.03, manning_us, g_us};
    // inflow needs at least one pair, since its first flow is also the initial flow.
    return nlohmann::json{{"name", "Main"},
                          {"initial_flow", inflow[0][1]},
                          {"cross_sections", prismatic_sections(ch, 9, 400.0, 100.0, 0.001, 20.0)},
                          {"upstream", {{"type", "flow_hydrograph"}, {"series", inflow}}},
                          {"downstream", {{"type", "normal_depth"}, {"slope", 0.001}}}};
}

nlohmann::json spill_2d_plan(double weir_c, double weir_len, double crest, double ground, bool stage) {
    using J = nlohmann::json;
    // Flow holds at 200, peaks at 1500 at hour 4 and is back to 200 at hour 7; the series ends
    // with the ten-hour simulation set below.
    const J reach = spill_reach(J{{0, 200}, {1, 200}, {4, 1500}, {7, 200}, {10, 200}});
    const J lat{{"type", "lateral"},
                {"name", "Spill"},
                {"river", "Creek"},
                {"reach", "Main"},
                {"station", "1800"},
                {"weir", {{"coefficient", weir_c}, {"crest", {{0, crest}, {weir_len, crest}}}}},
                {"to", "Floodplain"},
                {"tailwater_2d", {{"from", {0, 600}}, {"to", {0, 400}}, {"stage", stage}}}};
    const J area{{"rectangle", {0, 0, 2000, 1000}},
                 {"cell_size", 100},
                 {"terrain", {{"plane", {{"elevation", ground}, {"slope_x", 0.0}, {"slope_y", 0.0}}}}},
                 {"mannings_n", 0.05},
                 {"samples", 2},
                 {"parameters", {{"ws_tolerance", 0.001}, {"volume_tolerance", 0.001}, {"max_iterations", 40}}}};
    // The names tie the parts together: "Creek", "Main" and "Floodplain" must match those in lat
    // and spill_reach. The area's initial water level equals the ground, so it starts dry.
    return J{{"units", "us"},
             {"stem", "spill2d"},
             {"rivers", J::array({J{{"name", "Creek"}, {"reaches", {reach}}}})},
             {"structures", J::array({lat})},
             {"storage_areas", J::array({J{{"name", "Floodplain"}, {"initial_elevation", ground}, {"area_2d", area}}})},
             {"settings_2d", {{"cores", 1}}},
             {"simulation",
              {{"start", "01JAN2001,0000"}, {"end", "01JAN2001,1000"}, {"interval", "2MIN"},
               {"tolerance_storage", 0.0001}, {"tolerance_wsel", 0.0001}, {"max_iterations", 30}}}};
}

nlohmann::json levee_structure(const LeveeBreach& lv, const std::string& to,
                               const nlohmann::json& extra) {
    // The breach centre of 100 is the middle of the 200 ft crest, so a change to the crest length
    // has to move it too.
    nlohmann::json levee{{"type", "lateral"},
                         {"name", "Levee"},
                         {"river", "Creek"},
                         {"reach", "Main"},
                         {"station", "1800"},
                         {"to", to},
                         {"weir", {{"coefficient", 2.6}, {"crest", {{0, lv.top}, {200, lv.top}}}}},
                         {"breach", lv.breach(100.0)}};
    // update replaces whole top-level keys: an extra holding "weir" drops both the coefficient and
    // the crest given above.
    levee.update(extra);
    return levee;
}

}  // namespace wep::test::validation
