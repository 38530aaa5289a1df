// Boundary hydrograph section, block 1: the reach-end boundaries, and the echo listing
// of the input hydrographs.
#include "input/read_hydro_reach.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "core/markers.h"
#include "core/text.h"
#include "input/read_hydro_interior.h"
#include "input/read_un_common.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/reach_records.h"
#include "state/run_options.h"
#include "state/unsteady_series.h"

namespace wep {

using namespace read_un_common;

namespace {

// Reads the hydrographs at the open ends of the reaches, then hands the same file on to
// read_hydro_interior for the remaining blocks, and finally echoes the input series. For each
// reach the upstream end comes before the downstream one, and the flags on an end's first record
// decide which further records follow. The kind derived from those flags controls the column
// count, the arrays allocated and the starting control, so reader and listing both use kind_of.
// Entries go to hydro_a in reading order, and the reach records keep their numbers.
constexpr const char* section = "BOUNDARY CONDITIONS";

// Kind of a reach-end hydrograph: the first of stage-and-flow, stage, flow that is set.
enum class Kind { none, stage_flow, stage, flow };
Kind kind_of(bool sf, bool st, bool fl) {
    // With stage and flow both set but not stage-and-flow, the result is stage, so no flow array
    // exists for that entry.
    return sf ? Kind::stage_flow : st ? Kind::stage : fl ? Kind::flow : Kind::none;
}

std::string reach_text(int32_t r) {
    const reach& rc = mod_data::reach(r);
    return "reach " + std::to_string(r) + " (" + rtrim(rc.river_name) + " " + rtrim(rc.reach_name) + ")";
}

// Creates the next hydrograph entry and reads its series; returns its number.
int32_t read_end_hydrograph(TextFile& f, int32_t r, bool upstream, Kind kind, bool sf, bool st, bool fl,
                            int32_t n, float switch_time) {
    const std::string rec = std::string(upstream ? "upstream" : "downstream") + " hydrograph of " + reach_text(r);
    // Point 1 supplies the starting values below, so an empty series cannot be accepted.
    if (n < 1) un_stop(section, rec, "a boundary hydrograph needs at least one point", std::to_string(n));
    auto& tot = mod_un_data::total_un.n_hydro;
    // Testing tot + 1 before the increment keeps k within the hydro_a table, which was sized by
    // the declared count.
    if (tot + 1 > mod_un_data::size_un.num_hydro)
        un_stop(section, rec, "more reach-end hydrographs than the declared count",
                std::to_string(mod_un_data::size_un.num_hydro));
    const int32_t k = ++tot;
    const reach& rc = mod_data::reach(r);
    hydro& h = mod_un_data::hydro_a(k);
    h.reach = r;
    h.node = upstream ? rc.node_first : rc.node_last;
    h.ics = un_node_ics(h.node);
    h.is_upstream = upstream;
    // The raw flags are stored, not the kind. An entry may therefore have is_flow set while it
    // holds a stage series; code that picks an array should go through kind_of.
    h.is_stage_flow = sf;
    h.is_stage = st;
    h.is_flow = fl;
    h.pt_now = 2;
    // The flow-change criterion starts off; the caller may switch it on afterwards for an upstream
    // flow hydrograph.
    h.is_stage_now = h.is_flow_now = h.is_flow_crit = false;

    // Anything that is not stage-and-flow is read as time and one value. The last branches below
    // assume flow, so callers must not pass Kind::none.
    const int cols = kind == Kind::stage_flow ? 3 : 2;
    un_check_room(f, section, rec, "point count", static_cast<long>(n) * cols, per_line);
    const std::vector<float> v = un_timed_series(f, section, rec + " series", n, cols);
    if (kind == Kind::stage_flow) {
        mod_un_data::mod_hydro_stage_flow_alloc(k, n);
        h.time_switch = switch_time;
    } else if (kind == Kind::stage) {
        mod_un_data::mod_hydro_stage_alloc(k, n);
    } else {
        mod_un_data::mod_hydro_flow_alloc(k, n);
    }
    h.num_pt = n;
    for (int32_t p = 1; p <= n; ++p) {
        // Offset of point p in the flat vector: with 2 columns point 3 starts at b = 4, so its
        // time is v[4] and its value v[5].
        const std::size_t b = static_cast<std::size_t>((p - 1) * cols);
        h.time_a(p) = v[b];
        if (kind == Kind::stage_flow) {
            h.stage_a(p) = v[b + 1];
            h.flow_a(p) = v[b + 2];
        } else if (kind == Kind::stage) {
            h.stage_a(p) = v[b + 1];
        } else {
            h.flow_a(p) = v[b + 1];
        }
    }
    if (kind == Kind::stage_flow || kind == Kind::stage) {
        h.stage = h.stage_a(1);
        // A stage-and-flow hydrograph begins under stage control. Its first flow is stored as
        // well, but is_flow_now is set for the pure flow kind alone.
        h.is_stage_now = true;
    }
    if (kind == Kind::stage_flow || kind == Kind::flow) {
        h.flow = h.flow_prev = h.flow_a(1);
        if (kind == Kind::flow) h.is_flow_now = true;
    }
    return k;
}

void listing_series(int unit, const std::string& title, const Array1<float>& t, const Array1<float>& v, int32_t n,
                    float factor) {
    units::write_line(unit, "");
    units::write_line(unit, title);
    units::write_line(unit, "");
    std::string line;
    for (int32_t p = 1; p <= n; ++p) {
        line += fmt::F(t(p), 10, 4) + fmt::F(static_cast<double>(v(p) * factor), 12, 3);
        // Four time and value pairs go on a line, and the last line may be shorter: 6 points give
        // lines of 4 and 2 pairs. Testing p == n flushes that remainder.
        if (p % 4 == 0 || p == n) {
            units::write_line(unit, line);
            line.clear();
        }
    }
}

std::string place(int32_t n) {
    const node& nd = mod_data::node_a(n);
    return trim(nd.river_name) + "  " + trim(nd.reach_name) + "  " + trim(nd.rs_text);
}

// The echo listing of the input hydrographs (when the input-series listing is on).
void hydro_listing(const job_c& job) {
    if (!mod_un_con::is_input_ts_print) return;
    for (int32_t k = 1; k <= mod_un_data::size_un.num_hydro; ++k) {
        // A node of 0 marks an entry that the reach loop did not fill, for instance when part of
        // the count belongs to precipitation. The listing is then switched off as a whole, and the
        // flag stays off for later code.
        if (mod_un_data::hydro_a(k).node == 0) {
            mod_un_con::is_input_ts_print = false;
            return;
        }
    }
    const int unit = job.unit_out;
    // This test comes after the loop above, so the flag can be cleared even when there is no open
    // output unit.
    if (unit <= 0 || !units::is_open(unit)) return;
    units::write_line(unit, "");
    units::write_line(unit, "Input hydrographs");
    for (int32_t k = 1; k <= mod_un_data::size_un.num_hydro; ++k) {
        const hydro& h = mod_un_data::hydro_a(k);
        // the listing follows the kind the reader took (stage before flow when both are set):
        // only that kind's series exists
        const Kind kind = kind_of(h.is_stage_flow, h.is_stage, h.is_flow);
        // A stage-and-flow hydrograph matches neither branch and is not listed. The factor
        // converts the listed values alone; the stored series is unchanged.
        if (kind == Kind::flow)
            listing_series(unit, "flow hydrograph   " + place(h.node), h.time_a, h.flow_a, h.num_pt, mod_data::si_cfs);
        else if (kind == Kind::stage)
            listing_series(unit, "stage hydrograph   " + place(h.node), h.time_a, h.stage_a, h.num_pt,
                           mod_data::si_feet);
    }
    // lat_user_total covers just the laterals read from this file, leaving out the ungaged slots
    // that share the table.
    for (int32_t k = 1; k <= mod_un_data::lat_user_total; ++k) {
        const hydro_lat& l = mod_un_data::hydro_lat_a(k);
        std::string title;
        if (l.is_uniform)
            title = "uniform lateral hydrograph from   " + place(l.node) + "  to  " +
                    trim(mod_data::node_a(l.node_ds).rs_text);
        else
            title = "lateral hydrograph   " + place(l.node);
        listing_series(unit, title, l.time_a, l.flow_a, l.num_pt, mod_data::si_cfs);
    }
}

}  // namespace

void read_hydro(TextFile& f, job_c& job) {
    un_guard(section, [&] {
        const int32_t num_hydro = un_label_then_line(f, "B1", "B2").i(8);
        if (num_hydro < 0) un_stop(section, "B2", "negative hydrograph count", std::to_string(num_hydro));
        // reach-end hydrographs take lines of this file; precipitation entries of the plan
        // HDF5 file (at most one per storage area) share the count
        if (num_hydro > read_support::count_room(f, 1) + std::max(job.num_store, 0))
            un_check_room(f, section, "B2", "hydrograph count", num_hydro, 1);
        mod_un_data::size_un.num_hydro = num_hydro;
        mod_un_data::mod_size_un_alloc_hydro();

        // The file carries no reach number for these records; the order of the reaches and their
        // external-end flags determine which records are expected. A wrong flag would shift the
        // reading of all that follows.
        for (int32_t r = 1; r <= job.num_reach; ++r) {
            const reach& rc = mod_data::reach(r);
            reach_un& ru = mod_un_data::reach_un_a(r);
            ru.is_us_bnd = rc.is_ext_us;
            ru.is_us_store = rc.is_store_us;
            ru.is_ds_bnd = rc.is_ext_ds;
            ru.is_ds_store = rc.is_store_ds;
            const std::string rt = reach_text(r);

            if (ru.is_us_bnd) {
                FieldCursor c = un_line_at(f, "U1 of " + rt);
                ru.is_us_stage_flow = c.l(8);
                ru.is_us_stage = c.l(8);
                ru.is_us_flow = c.l(8);
                // The point count is read whether or not a kind flag is set, because the upstream
                // end has this record in both cases.
                const int32_t n = un_label_then_line(f, "U2 of " + rt, "U3 of " + rt).i(8);
                const Kind kind = kind_of(ru.is_us_stage_flow, ru.is_us_stage, ru.is_us_flow);
                ru.is_us_hydro = kind != Kind::none;
                if (ru.is_us_hydro) {
                    float switch_time = 0.0f;
                    // The switch time stands between the count and the series, so it must be read
                    // before read_end_hydrograph takes the series lines.
                    if (kind == Kind::stage_flow) {
                        switch_time = un_line_at(f, "U4 of " + rt).f(8);
                    }
                    const int32_t k = read_end_hydrograph(f, r, true, kind, ru.is_us_stage_flow, ru.is_us_stage,
                                                          ru.is_us_flow, n, switch_time);
                    ru.hydro_us = k;
                    // The criterion record follows the series, and for the flow kind alone, so it
                    // is read here after the entry exists.
                    if (kind == Kind::flow) {
                        hydro& h = mod_un_data::hydro_a(k);
                        un_flow_change_crit(f, "U5 of " + rt, h.flow_change_crit, h.is_flow_crit);
                    }
                }
            }

            if (ru.is_ds_bnd) {
                FieldCursor c = un_line_at(f, "D1 of " + rt);
                ru.is_ds_stage_flow = c.l(8);
                ru.is_ds_stage = c.l(8);
                ru.is_ds_flow = c.l(8);
                ru.is_ds_normal = c.l(8);
                ru.is_ds_rating = c.l(8);
                un_at("D2 of " + rt);
                // The label line is present for any downstream type, so it is consumed before the
                // type is looked at. Unlike upstream, the point count follows only if a hydrograph
                // is given.
                un_label(f);
                const Kind kind = kind_of(ru.is_ds_stage_flow, ru.is_ds_stage, ru.is_ds_flow);
                ru.is_ds_hydro = kind != Kind::none;
                // A hydrograph takes precedence over normal depth, and normal depth over a rating
                // curve. If several flags are set, just the records of the first are read.
                if (ru.is_ds_hydro) {
                    const int32_t n =
                        un_line_at(f, "point count of the downstream hydrograph of " + rt).i(8);
                    float switch_time = 0.0f;
                    if (kind == Kind::stage_flow) {
                        switch_time =
                            un_line_at(f, "switch time of the downstream hydrograph of " + rt).f(8);
                    }
                    ru.hydro_ds = read_end_hydrograph(f, r, false, kind, ru.is_ds_stage_flow, ru.is_ds_stage,
                                                      ru.is_ds_flow, n, switch_time);
                    if (kind == Kind::flow) {
                        // read and not used
                        (void)un_line_at(f, "starting water surface of the downstream hydrograph of " + rt).f(8);
                    }
                } else if (ru.is_ds_normal) {
                    // The slope is tested in negated form, so a value that is not a number is
                    // refused along with zero, negative and undefined ones.
                    ru.friction_slope = un_line_at(f, "friction slope of " + rt).f(8);
                    // Normal depth is the depth at which Manning's flow K(z)*sqrt(S) carries
                    // the reach's flow: it needs a positive friction slope. A slope of 0 or
                    // below (a blank field reads 0) gives no depth; the network rows would
                    // take it as a closed end or feed the reach from its outlet.
                    if (!(ru.friction_slope > 0.0f && ru.friction_slope < defined_limit))
                        un_stop(section, "normal-depth boundary at the downstream end of " + rt,
                                "the friction slope is not a positive slope", g7_text(ru.friction_slope),
                                {" File " + f.path() + ", line " + std::to_string(f.line_number())});
                } else if (ru.is_ds_rating) {
                    const int32_t n = un_line_at(f, "rating curve of " + rt).i(8);
                    // A single point gives no segment to interpolate on, hence the minimum of two.
                    if (n < 2)
                        un_stop(section, "rating curve of " + rt, "a rating curve needs at least two points",
                                std::to_string(n));
                    un_check_room(f, section, "rating curve of " + rt, "point count", 2L * n, per_line);
                    // A rating curve has no time column, so the plain series reader is used. The
                    // values are pairs of stage and flow: 3 points are 6 values, with the stages
                    // at v[0], v[2] and v[4].
                    const std::vector<float> v = un_series(f, n, 2);
                    mod_un_data::mod_reach_rating_alloc(r, n);
                    ru.num_rating = n;
                    un_split_pairs(v, n, ru.rating_stage_a, ru.rating_flow_a);
                }
            }
        }
        // The reach loop must have consumed its last record by now, since the next block continues
        // on the following line of f.
        read_hydro_interior(f, job);
    });
    // The listing runs last because it also prints the lateral hydrographs, which
    // read_hydro_interior fills.
    hydro_listing(job);
}

}  // namespace wep
