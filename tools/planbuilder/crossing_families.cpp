// Families of culvert crossings and bridges through the engine's steady crossing routine:
// the plan is read back by the engine in this process, and each point of a family is one
// call of the structure-node routine of the steady profile with the section after the node
// as the known section (see crossing_families.h).
#include "planbuilder/crossing_families.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>

#include "core/output_sink.h"
#include "core/run_stop.h"
#include "core/state_reset.h"
#include "hydraulics/critical_ws.h"
#include "hydraulics/hydpar.h"
#include "hydraulics/steady_records.h"
#include "input/plan_reading.h"
#include "input/read_siz.h"
#include "input/read_un_values.h"
#include "model_services/close_files.h"
#include "model_services/file_set.h"
#include "output/hdf_file.h"
#include "network/read_model.h"
#include "planbuilder/fields.h"
#include "planbuilder/plan_writer.h"
#include "services/host_protocol.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/inline_structure.h"
#include "state/mod_hdf_output.h"
#include "state/pump_storage.h"
#include "state/reach_records.h"
#include "state/topology.h"
#include "structures/culvert_setup.h"
#include "structures/inline_steady_node.h"
#include "structures/structure_node_open.h"

namespace wep::planbuilder {

namespace {

namespace fs = std::filesystem;

// The free-flow curve has as many points as the engine's family record holds (120: the zero
// flow and 119 flows); the submerged curves take every other one of those flows and the
// largest, so that at a tailwater too low to matter their points lie on the free-flow curve
// (a curve through fewer flows of their own lies above it between its points, and the
// structure's rows would take it for submerged flow). There are 20 submerged curves of the 60
// the record holds: each point is one steady crossing computation, and a family is built with
// every plan that has a crossing.
constexpr int n_flows = 119;      // flows of the free-flow curve after the zero flow
constexpr int n_tailwaters = 20;  // submerged curves
constexpr int n_low = 8;          // flows at or below the plan's lowest flow

double field16(double v) { return std::stod(real_field(v, 16)); }

bool is_crossing(int type) {
    return type == node_type_culvert || type == node_type_bridge || type == node_type_multiple;
}

double series_peak(const std::vector<SeriesPoint>& s) {
    double q = 0;
    for (const auto& p : s) q = std::max(q, p.v);
    return q;
}

double series_low(const std::vector<SeriesPoint>& s) {
    double q = std::numeric_limits<double>::infinity();
    for (const auto& p : s) q = std::min(q, p.v);
    return s.empty() ? 0.0 : q;
}

// Largest flow (`low` false) or smallest flow (`low` true) that reaches reach r (1-based): its
// upstream end's flow hydrograph, the reaches joining at its upstream junction and the lateral
// inflows into it, their peaks (at least the reach's initial flow) or their least values (a
// lateral's at least 0; the reach's initial flow when they give no positive flow). `depth`
// bounds the walk up a network that joins itself again.
double reach_flow(const PlanModel& m, int r, std::size_t depth, bool low) {
    const Reach& rc = m.d.reaches[static_cast<std::size_t>(r - 1)];
    const ModelReach& mr = m.reaches[static_cast<std::size_t>(r - 1)];
    double q = 0;
    if (rc.upstream.kind == EndKind::flow_hydrograph) q += low ? series_low(rc.upstream.series) : series_peak(rc.upstream.series);
    if (rc.upstream.kind == EndKind::stage_and_flow && !rc.upstream.flows.empty()) {
        const auto& f = rc.upstream.flows;
        q += low ? *std::min_element(f.begin(), f.end()) : *std::max_element(f.begin(), f.end());
    }
    if (mr.us_junction && depth < m.reaches.size())
        for (int u : m.junctions[static_cast<std::size_t>(mr.us_junction - 1)].us_reaches)
            q += reach_flow(m, u, depth + 1, low);
    for (const LateralInflow& l : m.d.laterals)
        if (l.storage_area.empty() && l.river == rc.river && l.reach == rc.name)
            q += low ? std::max(0.0, series_low(l.series)) : series_peak(l.series);
    if (low) return q > 0 ? q : rc.initial_flow;
    return std::max(q, rc.initial_flow);
}

void save(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

// The engine's state while the families are computed. The plan is read as a run reads it
// (its plan HDF5 file included: the session's file-set calls and reading calls); however
// the computation ends, the files are closed, the data reset, and the failure ending's file
// closing, the HDF5 switch and the output sink are put back as the caller had them.
class EngineSession {
public:
    EngineSession()
        : sink_(output_sink()), close_files_(host_hooks::close_run_files), use_hdf_(mod_hdf_output::is_use_hdf5) {
        set_output_sink(&quiet_);
        units::close_all();
        reset_run_state();
        hdf_use_result_file();
        host_hooks::close_run_files = [] { fclose_unsteady(hdf_call_close); };
        reading_.is_plan_hdf = true;
        mod_tepo::job_c.reading = &reading_;
    }
    ~EngineSession() {
        units::close_all();
        try {
            hdf_call_close();
        } catch (const RunStop&) {
        }
        reset_run_state();
        host_hooks::close_run_files = close_files_;
        mod_hdf_output::is_use_hdf5 = use_hdf_;
        set_output_sink(sink_);
    }
    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;
    std::string lines() const { return quiet_.text(); }
    // The file set's calls of a run: the size reader, the result file's check and open.
    file_set_calls files() const { return {read_siz, hdf_check_before_open, hdf_call_open_file}; }

private:
    StringSink quiet_;
    OutputSink* sink_;
    decltype(host_hooks::close_run_files) close_files_;
    bool use_hdf_;
    plan_reading reading_;  // the plan readers' calls: the plan HDF5 file is read
};

// The crossing at node ns of the model the engine has read.
class CrossingPoints {
public:
    CrossingPoints(job_c& jc, int32_t ns) : jc_(jc), ns_(ns) {}

    // Invert of the section after the node.
    float tailwater_invert() {
        load_section(ns_ + 1, ds_);
        return ds_.xs->elmin.w(1);
    }

    // Headwater for flow q with the section after the node at the water surface tw, or at
    // critical depth when tw lies below it (or is not given); *critical gets the critical
    // water surface of that section.
    float headwater(float q, float tw = -undefined, float* critical = nullptr) {
        for (long k = 1; k <= mod_data::q_a.ubound(1); ++k) mod_data::q_a(k, mod_data::npr) = q;
        load_section(ns_ + 1, ds_);
        critws(jc_, q, ds_.cc, *ds_.xs, ds_.co, *ds_.o, ds_.flags);
        if (critical) *critical = ds_.o->hp.wsel;
        if (!(ds_.o->hp.wsel >= tw)) hydpar(tw, q, *ds_.xs, ds_.xc, *ds_.o);
        hyd_pr known = ds_.o->hp, calc = known;
        load_section(ns_, node_);
        int32_t n = ns_;
        intbound(n, -1, jc_, node_, known, calc);
        return calc.wsel;
    }

private:
    job_c& jc_;
    int32_t ns_;
    step_recs ds_, node_;
};

// The power p of the flows q_max (k/n)^p of a family, closer together at the low end
// (headwater grows about as q^(2/3)): 2, or larger (at most 4) so that n_low of them lie at or
// below the plan's lowest flow q_low.
double flow_power(double q_max, double q_low) {
    if (!(q_low > 0 && q_low < q_max)) return 2.0;
    return std::clamp(std::log(q_low / q_max) / std::log(static_cast<double>(n_low) / n_flows), 2.0, 4.0);
}

// Flows 0 .. q_max: 0 and q_max (k/n)^p for k = 1 .. n.
std::vector<double> family_flows(double q_max, double p) {
    std::vector<double> q{0.0};
    for (int k = 1; k <= n_flows; ++k) {
        const double v = field16(q_max * std::pow(static_cast<double>(k) / n_flows, p));
        if (v > q.back()) q.push_back(v);
    }
    return q;
}

// Appends (headwater, flow) when both rise over the last point and the headwater is a value.
void add_point(std::vector<std::pair<double, double>>& c, float hw, double q) {
    if (!std::isfinite(hw) || !is_defined(hw)) return;
    const double h = field16(hw);
    if (c.empty() || (h > c.back().first && q > c.back().second)) c.push_back({h, q});
}

// The culvert connection at node ns between storage areas s_us and s_ds of the model the
// engine has read: the flow between two levels by the steady connection routine.
class ConnectionPoints {
public:
    ConnectionPoints(job_c& jc, int32_t ns, int s_us, int s_ds) : jc_(jc), ns_(ns), s_us_(s_us), s_ds_(s_ds) {}

    // Flow from the upstream area at level z_us to the downstream one at z_ds (negative the
    // other way).
    double flow(double z_us, double z_ds) {
        mod_data::store_a(s_us_).wsel = static_cast<float>(z_us);
        mod_data::store_a(s_ds_).wsel = static_cast<float>(z_ds);
        const node nd = mod_data::node_a(ns_);
        const int32_t e = mod_data::cuv_i_a(nd.type_pt).sc.nsp;
        mod_spec::spec_a(e).q = 0.0f;
        i_sc(ns_, jc_, nd);
        return mod_spec::spec_a(e).q;
    }

private:
    job_c& jc_;
    int32_t ns_;
    int s_us_, s_ds_;
};

// The family of a culvert connection between two storage areas, for flow from its upstream
// area: free flow with the downstream area at the lowest downstream invert, 40 submerged
// curves for downstream levels evenly spaced from there to the top. Each curve's headwaters lie
// from its tailwater to the top at heads growing as (k/n)^2, so that the flows of a full
// barrel (growing as the root of the head) are about evenly spaced.
RatingFamily connection_family(ConnectionPoints& x, double z_low, double z_tw, double z_top, const std::string& what) {
    constexpr int n_points = 60;
    auto curve = [&](double tw, double from) {
        std::vector<std::pair<double, double>> c{{field16(from), 0.0}};
        for (int k = 1; k <= n_points; ++k) {
            const double f = static_cast<double>(k) / n_points;
            const double hw = field16(from + (z_top - from) * f * f);
            add_point(c, static_cast<float>(hw), field16(x.flow(hw, tw)));
        }
        return c;
    };
    RatingFamily f;
    f.free = curve(z_tw, z_low);
    if (f.free.size() < 2) throw std::runtime_error("the culvert connection routine gives no flow for " + what);
    constexpr int n_levels = 40;  // submerged curves: the stages of both ends vary
    for (int j = 1; j <= n_levels; ++j) {
        RatingFamily::Curve cv;
        cv.tw = field16(z_tw + j * (z_top - z_tw) / (n_levels + 1));
        cv.points = curve(cv.tw, std::max(cv.tw, z_low));
        if (cv.points.size() >= 2 && (f.curves.empty() || cv.tw > f.curves.back().tw)) f.curves.push_back(cv);
    }
    if (f.curves.size() == 1) f.curves.clear();
    return f;
}

// Levels of a culvert connection's family: the lowest upstream invert, the lowest downstream
// invert, and the top: the highest elevation of the two areas' curves, not below the road
// crest (without curves: the crest's height over the lowest invert above the crest).
struct ConnectionLevels {
    double low = 0, tw = 0, top = 0;
};

ConnectionLevels connection_levels(const PlanModel& m, const Structure& s, const ModelStructure& ms) {
    ConnectionLevels z{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), 0};
    for (const auto& g : s.culverts) {
        z.low = std::min(z.low, g.invert_us);
        z.tw = std::min(z.tw, g.invert_ds);
    }
    double crest = s.weir.crest.front().elev;
    for (const auto& p : s.weir.crest) crest = std::min(crest, p.elev);
    double curve_top = -std::numeric_limits<double>::infinity();
    for (int sa : {ms.from_storage, ms.to_storage}) {
        const StorageArea& a = m.d.storage_areas[static_cast<std::size_t>(sa - 1)];
        if (!a.curve.empty()) curve_top = std::max(curve_top, a.curve.back().first);
    }
    z.top = std::isfinite(curve_top) ? std::max(curve_top, crest) : crest + std::max(1.0, crest - std::min(z.low, z.tw));
    return z;
}

// The family of a crossing. Its submerged curves reach from the invert after the node to the
// highest free-flow headwater, and on above it, at the spacing of the last two below: one
// curve, or as many as reach z_tw_top (the highest stage the section after the node holds)
// where that lies higher, within the curves the engine's family record holds. Over a road
// the free-flow headwater rises a few tenths over the whole range of flows, and a flood backed
// up from below the crossing, drowning it, stands higher than any of them.
RatingFamily crossing_family(CrossingPoints& x, double q_max, double q_low, double z_low, double z_tw_top,
                             const std::string& what) {
    const std::vector<double> flows = family_flows(q_max, flow_power(q_max, q_low));
    RatingFamily f;
    f.free.push_back({field16(z_low), 0.0});
    // The free-flow headwater and the critical water surface after the node of each flow: a
    // submerged curve whose tailwater lies at or below that surface has the free headwater
    // (the steady routine computes the same).
    std::vector<float> hw_free(flows.size()), critical(flows.size());
    for (std::size_t k = 1; k < flows.size(); ++k) {
        hw_free[k] = x.headwater(static_cast<float>(flows[k]), -undefined, &critical[k]);
        add_point(f.free, hw_free[k], flows[k]);
    }
    if (f.free.size() < 2)
        throw std::runtime_error("the steady crossing routine gives no headwater for " + what);
    const double z_tw = x.tailwater_invert();
    const double z_top = f.free.back().first;
    // Tailwaters closer together at the low end, where low flows run: depths growing as (j/n)^2
    // from the invert after the structure to the highest free-flow headwater, then evenly
    // spaced up to z_tw_top.
    const double dz_top = (z_top - z_tw) * (1.0 - std::pow(static_cast<double>(n_tailwaters - 1) / n_tailwaters, 2.0));
    const double above = std::isfinite(z_tw_top) && dz_top > 0 ? std::ceil((z_tw_top - z_top) / dz_top) : 1.0;
    const int n_above = dz_top > 0 ? static_cast<int>(std::clamp(above, 1.0, double(fam_curve_max - n_tailwaters))) : 0;
    for (int j = 1; j <= n_tailwaters + n_above; ++j) {
        const double d = static_cast<double>(j) / n_tailwaters;
        RatingFamily::Curve cv;
        cv.tw = field16(j <= n_tailwaters ? z_tw + (z_top - z_tw) * d * d : z_top + (j - n_tailwaters) * dz_top);
        cv.points.push_back({cv.tw, 0.0});
        const auto tw = static_cast<float>(cv.tw);
        for (std::size_t k = 2; k < flows.size(); k = k + 2 < flows.size() ? k + 2 : k + 1) {
            const float hw = critical[k] >= tw ? hw_free[k] : x.headwater(static_cast<float>(flows[k]), tw);
            add_point(cv.points, hw, flows[k]);
        }
        if (cv.points.size() >= 2 && (f.curves.empty() || cv.tw > f.curves.back().tw)) f.curves.push_back(cv);
    }
    if (f.curves.size() == 1) f.curves.clear();  // a single curve cannot be searched
    return f;
}

// Highest stage the section ics holds within its ground line: the lower of its two ends.
double section_top(const PlanModel& m, int ics) {
    const auto& p = section(m, ics).points;
    return p.empty() ? -std::numeric_limits<double>::infinity() : std::min(p.front().elev, p.back().elev);
}

// Lowest elevation that passes flow at the crossing: the culverts' lowest upstream invert
// (not below the section before the node), or that section's invert under a bridge or
// through a conveyance opening.
double lowest_flowing(const PlanModel& m, const Structure& s, int xs_up) {
    double z = std::numeric_limits<double>::infinity();
    for (const auto& p : section(m, xs_up).points) z = std::min(z, p.elev);
    double c = std::numeric_limits<double>::infinity();
    if (s.kind == StructureKind::culvert) {
        for (const auto& g : s.culverts) c = std::min(c, g.invert_us);
    } else if (s.kind == StructureKind::multiple_opening) {
        for (const auto& on : s.openings) {
            if (on.type != 2) return z;
            for (const auto& g : on.culverts) c = std::min(c, g.invert_us);
        }
    } else {
        return z;
    }
    return std::max(z, c);
}

}  // namespace

bool has_crossings(const PlanModel& m) {
    for (const ModelNode& n : m.nodes)
        if (n.structure && (is_crossing(n.type) || n.type == node_type_storage_culvert)) return true;
    return false;
}

double crossing_flow_range(const PlanModel& m, const Structure& s) {
    for (std::size_t r = 0; r < m.d.reaches.size(); ++r)
        if (m.d.reaches[r].river == s.river && m.d.reaches[r].name == s.reach)
            return 2.0 * std::max(1.0, reach_flow(m, static_cast<int>(r) + 1, 0, false));
    return 2.0;
}

double crossing_low_flow(const PlanModel& m, const Structure& s) {
    for (std::size_t r = 0; r < m.d.reaches.size(); ++r)
        if (m.d.reaches[r].river == s.river && m.d.reaches[r].name == s.reach)
            return reach_flow(m, static_cast<int>(r) + 1, 0, true);
    return 0.0;
}

void crossing_families(PlanModel& m, const std::string& dir) {
    const PlanFileNames names = file_names(m.d);
    const fs::path p(dir);
    fs::create_directories(p);
    PlanModel bare = m;  // the families need no sediment data: the scratch plan has none
    bare.d.sediment.reset();
    save(p / names.geometry, geometry_file_text(bare));
    save(p / names.unsteady, unsteady_file_text(bare));
    const std::vector<uint8_t> tab = table_file_bytes(bare);
    save(p / names.table, std::string(tab.begin(), tab.end()));
    write_plan_hdf(bare, (p / names.hdf).string());

    EngineSession session;
    std::string what;
    try {
        set_command_line({(p / names.table).string(), names.run_arg});
        openfiles("", false, session.files());
        read_model();
        job_c jc = mod_tepo::job_c;
        jc.is_unsteady = false;
        jc.is_steady = true;
        jc.is_subcritical = true;
        jc.is_mixflow = false;
        c_job_setup();
        mod_data::job_c_sav = jc;
        for (std::size_t n = 0; n < m.nodes.size(); ++n) {
            const ModelNode& nd = m.nodes[n];
            if (!nd.structure || !(is_crossing(nd.type) || nd.type == node_type_storage_culvert)) continue;
            const Structure& s = m.d.structures[static_cast<std::size_t>(nd.structure - 1)];
            const ModelStructure& ms = m.structures[static_cast<std::size_t>(nd.structure - 1)];
            what = "structure \"" + s.name + "\"";
            const int32_t ns = static_cast<int32_t>(n) + 1;
            if (ns >= static_cast<int32_t>(mod_data::node_a.size()) || mod_data::node_a(ns).node_type != nd.type)
                throw std::runtime_error("the engine does not read " + what + " at node " + std::to_string(ns));
            if (nd.type == node_type_storage_culvert) {
                ConnectionPoints x(jc, ns, ms.from_storage, ms.to_storage);
                const ConnectionLevels z = connection_levels(m, s, ms);
                m.families[static_cast<std::size_t>(ms.family - 1)] = connection_family(x, z.low, z.tw, z.top, what);
                continue;
            }
            CrossingPoints x(jc, ns);
            m.families[static_cast<std::size_t>(ms.family - 1)] =
                crossing_family(x, crossing_flow_range(m, s), crossing_low_flow(m, s), lowest_flowing(m, s, ms.xs_up),
                                section_top(m, ms.xs_down), what);
        }
    } catch (const RunStop&) {
        throw std::runtime_error("the engine stopped while computing the rating curves of " +
                                 (what.empty() ? std::string("the plan") : what) + ":\n" + session.lines());
    }
}

}  // namespace wep::planbuilder
