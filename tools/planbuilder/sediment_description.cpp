// Reading and checking the "sediment" section of a plan description.
//
// Every value is checked here, with the JSON path of the value in the message: places
// must name a cross section of the description (loads, dredged sections, banks, store
// outputs), class indices lie in 1..20, gradations reach 100 percent as the engine reads
// them, counts stay within the tables the engine fills, and every flow profile has a
// positive duration and computation increment.
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include <nlohmann/json.hpp>

#include "planbuilder/description.h"
#include "planbuilder/plan_2d.h"
#include "planbuilder/sediment.h"

namespace wep::planbuilder {

using nlohmann::json;
using json_in::fail;
using json_in::idx;
using json_in::key;
using json_in::member;

namespace {

// Reads a true/false key. A missing key and an explicit null both give dflt, while the numbers 0
// and 1 or the text "true" are refused rather than converted.
bool opt_bool(const json& o, const std::string& path, const std::string& k, bool dflt) {
    if (!o.contains(k) || o.at(k).is_null()) {
        (void)json_in::opt_num(o, path, k, 0);  // marks the key as read
        return dflt;
    }
    const json& v = member(o, k);
    if (!v.is_boolean()) fail(key(path, k), "must be true or false");
    return v.get<bool>();
}

// Keeps "not given" apart from a given 0: a missing or null key yields an empty optional, a number
// yields its value. Callers that range-check the result must therefore test the optional before
// they dereference it.
std::optional<double> opt_value(const json& o, const std::string& path, const std::string& k) {
    if (!o.contains(k) || o.at(k).is_null()) {
        (void)json_in::opt_num(o, path, k, 0);
        return std::nullopt;
    }
    return json_in::num(member(o, k), key(path, k));
}

std::string opt_text(const json& o, const std::string& path, const std::string& k, const std::string& dflt,
                     std::size_t width) {
    // The default passes through the same length and character checks as a given text, so a
    // default added at a call site must itself fit width and be printable ASCII.
    const std::string s = json_in::opt_str(o, path, k, dflt);
    if (s.size() > width) fail(key(path, k), "longer than " + std::to_string(width) + " characters");
    // The length above counts bytes. A letter outside ASCII arrives as UTF-8 bytes of 128 or more
    // and is refused here, so an accepted text has one byte per character.
    for (char c : s)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
            fail(key(path, k), "holds a character that is not printable ASCII");
    return s;
}

// A keyword attribute: one of the texts the engine compares it with, or blank.
std::string keyword(const json& o, const std::string& path, const std::string& k, const std::string& dflt,
                    const std::vector<std::string>& allowed) {
    const std::string s = opt_text(o, path, k, dflt, 32);
    // A blank is accepted before the list is searched, so a description can write "" to override a
    // non-blank default.
    if (s.empty()) return s;
    // The comparison is exact, case and inner spaces included: "D90" does not match "d90".
    for (const auto& a : allowed)
        if (s == a) return s;
    // Builds the list for the message. The first entry gets only an opening quote, later ones a
    // comma as well, so {"d90", "X d90"} reads "d90", "X d90".
    std::string list;
    for (const auto& a : allowed) list += (list.empty() ? "\"" : ", \"") + a + "\"";
    // No return follows, so the function relies on fail() never coming back to its caller. The
    // same holds wherever a failed check here is followed by code that uses the checked value.
    fail(key(path, k), "unknown keyword \"" + s + "\" (" + list + " or blank)");
}

// Grain classes are numbered from 1 in the description, whereas the class arrays in this code are
// indexed from 0. A value written as 3.0 is a floating-point number to the JSON library and is
// refused.
int class_index(const json& v, const std::string& path) {
    if (!v.is_number_integer()) fail(path, "must be an integer");
    const int c = v.get<int>();
    if (c < 1 || c > 20) fail(path, "grain class " + std::to_string(c) + " out of range 1 to 20");
    return c;
}

// Reads a list whose length must lie between min and max, both included. Equal limits demand an
// exact length and also shorten the message to "must hold N values".
std::vector<double> numbers(const json& v, const std::string& path, std::size_t min, std::size_t max) {
    if (!v.is_array()) fail(path, "must be a list");
    if (v.size() < min || v.size() > max) {
        fail(path, min == max ? "must hold " + std::to_string(min) + " values"
                              : "must hold " + std::to_string(min) + " to " + std::to_string(max) + " values");
    }
    std::vector<double> out;
    // Elements are converted one at a time so that a bad one is reported with its own index in the
    // path.
    for (std::size_t i = 0; i < v.size(); ++i) out.push_back(json_in::num(v[i], idx(path, i)));
    return out;
}

// Fixed-length form of numbers(): the length N is checked there first, so the copy below cannot
// run past the end of the list.
template <std::size_t N>
std::array<double, N> fixed_numbers(const json& v, const std::string& path) {
    const auto n = numbers(v, path, N, N);
    std::array<double, N> a{};
    for (std::size_t i = 0; i < N; ++i) a[i] = n[i];
    return a;
}

// 20 cumulative percent-finer values, each a number or null (a blank entry).
std::array<SedValue, 20> percent_row(const json& v, const std::string& path) {
    if (!v.is_array() || v.size() != 20) fail(path, "must be a list of 20 values (numbers or null)");
    // Entries start out blank, and a null below simply leaves its entry that way. A blank is not
    // the same as 0 here; the two gradation checks that follow give blanks different meanings.
    std::array<SedValue, 20> a{};
    for (std::size_t i = 0; i < 20; ++i) {
        if (v[i].is_null()) continue;
        const double x = json_in::num(v[i], idx(path, i));
        if (x < 0 || x > 100) fail(idx(path, i), "percent finer outside 0 to 100");
        a[i] = x;
    }
    return a;
}

// A bed gradation as the engine fills its blanks (before the first value 0, after a
// value 100) must rise to 100 percent without falling.
void check_bed_gradation(const std::array<SedValue, 20>& g, const std::string& path) {
    // Turns to true at the first given value. From then on a blank stands for 100 instead of 0.
    bool seen = false;
    double prev = 0;
    for (std::size_t k = 0; k < 20; ++k) {
        // Blank, 10, 60, 100, blank reads as 0, 10, 60, 100, 100 and passes. A blank in the middle
        // does not interpolate: 10, blank, 50 reads as 10, 100, 50 and is refused as falling.
        double v = g[k] ? *g[k] : (seen ? 100.0 : 0.0);
        if (g[k]) seen = true;
        if (v < prev) fail(idx(path, k), "the cumulative percent finer falls");
        prev = v;
    }
    if (!seen) fail(path, "holds no value");
    // Tests the last of the 20 values as filled. A curve whose last number is 80 still passes when
    // a blank follows it, since that blank reads as 100; with 80 as the twentieth value it fails.
    if (std::fabs(prev - 100.0) > 1e-6) fail(path, "does not reach 100 percent finer");
}

// A bank-layer gradation, whose blank entries read as 0 (restarting the curve): its class
// fractions, taken as the engine takes them, must add up to 1.
void check_bank_gradation(const std::array<SedValue, 20>& g, const std::string& path) {
    double prev = 0, sum = 0;
    for (std::size_t k = 0; k < 20; ++k) {
        const double v = g[k] ? *g[k] : 0.0;
        // A class fraction is the rise from the previous value, and a fall counts as 0 instead of
        // being subtracted. With 40, blank, 100 the rises are 0.4, 0 and 1.0, which add up to 1.4
        // and are refused. Blanks after the value 100 add nothing, so a curve may stop there.
        sum += std::max(0.0, (v - prev) / 100.0);
        prev = v;
    }
    // The small tolerance absorbs rounding from adding up to 20 divided differences; an exact
    // comparison with 1 could refuse a good curve.
    if (std::fabs(sum - 1.0) > 1e-6)
        fail(path, "does not reach 100 percent finer (its class fractions add up to " + std::to_string(sum) + ")");
}

void check_date(const std::string& s, const std::string& path) { json_in::check_date_time(s, path); }

// A "ddMMMyyyy" date (a stop date).
void check_day(const std::string& s, const std::string& path) {
    // The length is fixed before the time is appended, so a text that already carries a time gets
    // the message about the day format.
    if (s.size() != 9) fail(path, "not a date such as 01JAN2000");
    // Midnight is added only so that the date-and-time check can judge the day; the stored text
    // remains the nine characters.
    check_date(s + ",0000", path);
}

// Resolves river, reach and station names against the description. It keeps a reference, so the
// description must outlive it and must have its reaches filled in before any lookup.
struct Places {
    const Description& d;
    // Reads the three names from an object and returns them only once they are known to name an
    // existing cross section. It also refuses anything that is not an object, which callers use
    // when they read further keys from the same value.
    SedPlace get(const json& o, const std::string& path) const {
        if (!o.is_object()) fail(path, "must be an object");
        SedPlace p;
        p.river = json_in::opt_str(o, path, "river", "");
        p.reach = json_in::opt_str(o, path, "reach", "");
        p.station = json_in::opt_str(o, path, "station", "");
        if (p.river.empty()) fail(key(path, "river"), "missing value");
        if (p.reach.empty()) fail(key(path, "reach"), "missing value");
        if (p.station.empty()) fail(key(path, "station"), "missing value");
        // Called only for its refusal; the cross section it returns is not needed here.
        section(p, path);
        return p;
    }
    // The cross section of a place; refuses a place that names none.
    const CrossSection& section(const SedPlace& p, const std::string& path) const {
        // River and reach are matched first, then the station within that reach. A wrong station
        // in a known reach is thus reported at "station", and an unknown river or reach at
        // "reach". The returned reference points into the description, not to a copy.
        for (const auto& r : d.reaches) {
            if (r.river != p.river || r.name != p.reach) continue;
            for (const auto& x : r.sections)
                if (x.station == p.station) return x;
            fail(key(path, "station"), missing_section(d, p.river, p.reach, p.station));
        }
        fail(key(path, "reach"), missing_section(d, p.river, p.reach, p.station));
    }
    // Is the place the first or the last cross section of its reach?
    bool reach_end(const SedPlace& p) const {
        // Used to tell boundary loads from lateral ones. The names have normally passed section()
        // already; for an unknown reach the answer is false. The first and last section are read
        // directly, so the matching reach must have sections.
        for (const auto& r : d.reaches)
            if (r.river == p.river && r.name == p.reach)
                return r.sections.front().station == p.station || r.sections.back().station == p.station;
        return false;
    }
};

// Fills the complete set of 20 classes with defaults first, then replaces whichever tables the
// description gives. A given table replaces its default as a whole; one cannot override a single
// class.
void parse_grain_classes(const json& o, const std::string& path, bool metric, SedGrainClasses& g) {
    // Limits in mm, each twice the one before except where the rounded steps 0.032 and 0.0625
    // meet. The 21 limits enclose 20 classes, class k lying between entries k and k + 1.
    static const double bound[21] = {0.002, 0.004, 0.008, 0.016, 0.032, 0.0625, 0.125, 0.25, 0.5, 1, 2,
                                     4,     8,     16,    32,    64,    128,    256,   512,  1024, 2048};
    for (int k = 0; k < 20; ++k) {
        // The representative size is the geometric mean of the limits: for 0.125 to 0.25 mm it is
        // about 0.177 mm.
        g.bounds[k] = {bound[k], std::sqrt(bound[k] * bound[k + 1]), bound[k + 1]};
        // Index 0 gets 30, indices 1 to 4 get 65 and the rest 93. The step to 93 therefore falls
        // at the class that begins at 0.0625 mm.
        const double w = k == 0 ? 30.0 : (k < 5 ? 65.0 : 93.0);  // lb/ft3
        // The factor turns lb/ft3 into kg/m3, so 93 becomes about 1490 in a metric plan. Weights
        // given in the description are stored as they are, in the units of the plan.
        g.unit_weight[k] = metric ? w * 16.018463134765625 : w;
        g.settling_depth[k] = 1.0;
    }
    // Null stands for a section that was not given, and the defaults set above remain.
    if (o.is_null()) return;
    if (!o.is_object()) fail(path, "must be an object");
    if (o.contains("bounds")) {
        const json& b = member(o, "bounds");
        const std::string bp = key(path, "bounds");
        if (!b.is_array() || b.size() != 20) fail(bp, "must hold 20 rows [lower, representative, upper] (mm)");
        for (std::size_t k = 0; k < 20; ++k) {
            const auto r = fixed_numbers<3>(b[k], idx(bp, k));
            if (!(r[0] > 0 && r[0] < r[2])) fail(idx(bp, k), "the lower bound must be positive and below the upper bound");
            // Compares with the row just stored for the class below, so rows must be handled in
            // order and stored only after their check. Touching limits and gaps between classes
            // are accepted; the tiny allowance lets a shared limit differ by rounding.
            if (k > 0 && r[0] < g.bounds[k - 1][2] - 1e-12) fail(idx(bp, k), "overlaps the class below");
            g.bounds[k] = r;
        }
    }
    // The weights are read into a local array and checked there, so the defaults are replaced only
    // by a table in which all 20 values are positive.
    if (o.contains("unit_weights")) {
        const auto w = fixed_numbers<20>(member(o, "unit_weights"), key(path, "unit_weights"));
        for (std::size_t k = 0; k < 20; ++k)
            if (w[k] <= 0) fail(idx(key(path, "unit_weights"), k), "must be positive");
        g.unit_weight = w;
    }
    if (o.contains("settling_depth"))
        g.settling_depth = fixed_numbers<20>(member(o, "settling_depth"), key(path, "settling_depth"));
}

// Reads the calibration switch, the choice between coefficients and ratios, and the values of
// both. Values are stored whichever method is chosen, and an optional left empty means the
// description gave none.
void parse_calibration(const json& o, const std::string& path, SedCalibration& c) {
    if (!o.is_object()) fail(path, "must be an object");
    c.use = opt_bool(o, path, "use", false);
    const std::string m = json_in::opt_str(o, path, "method", "coefficients");
    if (m == "coefficients") c.by_coefficients = true;
    else if (m == "ratios") c.by_coefficients = false;
    else fail(key(path, "method"), "unknown method \"" + m + "\" (coefficients or ratios)");
    c.transport_ratio = opt_value(o, path, "transport_ratio");
    c.mobility_ratio = opt_value(o, path, "mobility_ratio");
    // Handles one group of three values. The groups share the keys "C" and "m" and differ only in
    // the name of the first, which is why that name is passed in. A missing or null group leaves
    // its three optionals empty.
    auto group = [&](const char* k, std::optional<double>& a, std::optional<double>& b, std::optional<double>& cc,
                     const char* n1) {
        if (!o.contains(k) || o.at(k).is_null()) {
            (void)json_in::opt_num(o, path, k, 0);
            return;
        }
        const json& g = member(o, k);
        const std::string gp = key(path, k);
        if (!g.is_object()) fail(gp, "must be an object");
        a = opt_value(g, gp, n1);
        b = opt_value(g, gp, "C");
        cc = opt_value(g, gp, "m");
    };
    group("aw", c.aw_a, c.aw_c, c.aw_m, "A");
    group("lc", c.lc_tc, c.lc_c, c.lc_m, "tc");
    group("mpm", c.mpm_tc, c.mpm_c, c.mpm_m, "tc");
}

// Fills one cross section's sediment data. The place is resolved first because the movable limits
// are checked against that section's ground line. The section passed in must be newly made, as
// ranges are appended to its list.
void parse_section(const json& o, const std::string& path, const Places& places, SedSection& s) {
    s.at = places.get(o, path);
    // Looks the section up again, since get() returns names only. The lookup cannot fail now.
    const CrossSection& x = places.section(s.at, path);
    // The first and last ground points are taken as the left and right ends, so the points must be
    // in station order and there must be at least one.
    const double lo = x.points.front().sta, hi = x.points.back().sta;
    if (o.contains("movable_limits")) {
        const json& a = member(o, "movable_limits");
        const std::string p = key(path, "movable_limits");
        if (!a.is_array() || a.empty() || a.size() > 6) fail(p, "must hold 1 to 6 ranges [left, right]");
        for (std::size_t i = 0; i < a.size(); ++i) {
            const auto r = json_in::pair_of(a[i], idx(p, i));
            if (r.first > r.second) fail(idx(p, i), "left limit right of the right limit");
            if (r.first < lo || r.second > hi) fail(idx(p, i), "outside the ground line of the cross section");
            // The last stored range is the one before this, so the test keeps the ranges ordered
            // from left to right. [0, 10] followed by [10, 20] passes, since a shared end is no
            // overlap; [0, 10] followed by [9, 20] is refused.
            if (i > 0 && r.first < s.movable.back().second) fail(idx(p, i), "overlaps the range before it (ranges in station order)");
            s.movable.push_back(r);
        }
    }
    if (o.contains("bottom")) {
        const json& b = member(o, "bottom");
        const std::string bp = key(path, "bottom");
        if (!b.is_object()) fail(bp, "must be an object");
        // Two separate ways to limit the bed from below, each optional and read independently;
        // only the depth has a sign rule, since an elevation may well be negative.
        s.max_depth = opt_value(b, bp, "max_depth");
        s.min_elevation = opt_value(b, bp, "min_elevation");
        if (s.max_depth && *s.max_depth < 0) fail(key(bp, "max_depth"), "must not be negative");
    }
    if (o.contains("base_gradation")) {
        s.base = percent_row(member(o, "base_gradation"), key(path, "base_gradation"));
        check_bed_gradation(s.base, key(path, "base_gradation"));
        // The flag records that a gradation was given, which the array alone would show only
        // through its non-blank entries. It is set after the check, so a set flag goes with a
        // gradation that reaches 100 percent.
        s.has_base = true;
    }
    if (o.contains("cover_gradation")) {
        s.cover = percent_row(member(o, "cover_gradation"), key(path, "cover_gradation"));
        check_bed_gradation(s.cover, key(path, "cover_gradation"));
        s.has_cover = true;
    }
    if (o.contains("cohesive") && !o.at("cohesive").is_null())
        s.cohesive = fixed_numbers<5>(member(o, "cohesive"), key(path, "cohesive"));
    else (void)json_in::opt_num(o, path, "cohesive", 0);
    s.subsidence = json_in::opt_num(o, path, "subsidence", 0);
    s.observed = opt_value(o, path, "observed");
    s.pass_through = opt_bool(o, path, "pass_through", false);
    if (o.contains("template") && !o.at("template").is_null()) {
        const json& t = member(o, "template");
        const std::string tp = key(path, "template");
        if (!t.is_object()) fail(tp, "must be an object");
        // Within a given template the width and the centre are required, while a missing side
        // slope means 0, vertical sides.
        const double w = json_in::num(json_in::need(t, tp, "bottom_width"), key(tp, "bottom_width"));
        if (w < 0) fail(key(tp, "bottom_width"), "must not be negative");
        const double ss = json_in::opt_num(t, tp, "side_slope", 0);
        if (ss < 0) fail(key(tp, "side_slope"), "must not be negative");
        const double c = json_in::num(json_in::need(t, tp, "centre"), key(tp, "centre"));
        // The order is bottom width, side slope, centre, and whoever reads the array must keep to
        // it. The trailing underscore is needed because template is a C++ keyword.
        s.template_ = std::array<double, 3>{w, ss, c};
    } else {
        (void)json_in::opt_num(o, path, "template", 0);
    }
}

// Maps the description's load names to their kinds, with case significant. The table is built at
// the first call and shared afterwards. The message for an unknown kind in parse_load spells the
// names out by hand, so a new entry must be added there too.
const std::map<std::string, SedLoadKind>& load_kinds() {
    static const std::map<std::string, SedLoadKind> k = {
        {"RC", SedLoadKind::rc},         {"TS", SedLoadKind::ts},       {"TSGC", SedLoadKind::tsgc},
        {"EQ", SedLoadKind::eq},         {"QVX_GC", SedLoadKind::qvx_gc}, {"LW_Div", SedLoadKind::lw_div},
        {"J_GC_Div", SedLoadKind::j_gc_div}, {"Q_Wtd", SedLoadKind::q_wtd}, {"J_Thresh", SedLoadKind::j_thresh}};
    return k;
}

// These kinds are tied to a junction by name and have no cross section. Code that reads a load's
// river, reach and station must rule them out first, together with LW_Div.
bool junction_kind(SedLoadKind k) {
    return k == SedLoadKind::j_gc_div || k == SedLoadKind::q_wtd || k == SedLoadKind::j_thresh;
}

// Rows of a load table: `lead` leading values (flow and/or load) and 20 class fractions.
std::vector<std::vector<double>> table_rows(const json& o, const std::string& path, const std::string& k,
                                           std::size_t lead) {
    const json& a = json_in::need_array(o, path, k, true);
    const std::string p = key(path, k);
    std::vector<std::vector<double>> rows;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The exact row length depends on the kind of load: 21 values when one value leads, 22
        // when two do.
        auto r = numbers(a[i], idx(p, i), lead + 20, lead + 20);
        // Starts behind the leading values, so only the class fractions are held to 0 or more; a
        // flow or load in front may be negative.
        for (std::size_t c = lead; c < r.size(); ++c)
            if (r[c] < 0) fail(idx(idx(p, i), c), "negative class fraction");
        rows.push_back(std::move(r));
    }
    return rows;
}

// Reads one load in three stages: its kind, the junction, structure or cross section it belongs
// to, then the data that the kind calls for. num_prof is the length demanded of per-profile
// values. Rules that depend on the other loads are left to parse_sediment.
SedLoad parse_load(const json& o, const std::string& path, const Places& places, const Description& d, int num_prof,
                   bool is_unsteady) {
    if (!o.is_object()) fail(path, "must be an object");
    SedLoad l;
    const std::string kind = json_in::opt_str(o, path, "kind", "");
    if (kind.empty()) fail(key(path, "kind"), "missing value");
    auto it = load_kinds().find(kind);
    if (it == load_kinds().end())
        fail(key(path, "kind"), "unknown load kind \"" + kind + "\" (RC, TS, TSGC, EQ, QVX_GC, LW_Div, J_GC_Div, Q_Wtd, J_Thresh)");
    l.kind = it->second;
    // The text is kept beside the enum value, exactly as the description spelled it.
    l.keyword = kind;
    if (junction_kind(l.kind)) {
        l.junction = json_in::opt_str(o, path, "junction", "");
        if (l.junction.empty()) fail(key(path, "junction"), "missing value");
        bool found = false;
        for (const auto& j : d.junctions) found = found || j.name == l.junction;
        if (!found) fail(key(path, "junction"), "unknown junction \"" + l.junction + "\"");
    } else if (l.kind == SedLoadKind::lw_div) {
        l.structure = json_in::opt_str(o, path, "structure", "");
        if (l.structure.empty()) fail(key(path, "structure"), "missing value");
        bool found = false;
        // Both the kind and the name must match, so another type of structure with the same name
        // is not accepted.
        for (const auto& s : d.structures) found = found || (s.kind == StructureKind::lateral && s.name == l.structure);
        if (!found) fail(key(path, "structure"), "no lateral structure \"" + l.structure + "\"");
    } else {
        SedPlace p;
        p.river = json_in::opt_str(o, path, "river", "");
        p.reach = json_in::opt_str(o, path, "reach", "");
        p.station = json_in::opt_str(o, path, "station", "");
        if (p.river.empty()) fail(key(path, "river"), "missing value");
        if (p.reach.empty()) fail(key(path, "reach"), "missing value");
        if (p.station.empty()) fail(key(path, "station"), "missing value");
        // Refuses names that match no cross section; the names themselves are stored only after
        // that.
        places.section(p, path);
        l.at = p;
    }
    if (l.kind == SedLoadKind::j_thresh) {
        l.threshold = json_in::opt_int(o, path, "threshold", 0);
        // Eight columns hold eight digits, or a minus sign and seven digits, hence the uneven
        // limits.
        if (l.threshold < -9999999 || l.threshold > 99999999) fail(key(path, "threshold"), "does not fit 8 columns");
    }
    // TS and TSGC are the kinds with one load value per profile, and the only ones that may carry
    // a series.
    const bool per_profile = l.kind == SedLoadKind::ts || l.kind == SedLoadKind::tsgc;
    if (per_profile) {
        const json& v = json_in::need(o, path, "profile_loads");
        const int n = num_prof;  // the quasi-unsteady run's: one per flow profile
        // A single number is a shorthand for the same load in every profile: with three profiles,
        // 500 becomes 500, 500, 500. A list gets no such stretching and must hold exactly n
        // values.
        if (v.is_number()) {
            l.profile_loads.assign(static_cast<std::size_t>(n), json_in::num(v, key(path, "profile_loads")));
        } else {
            l.profile_loads = numbers(v, key(path, "profile_loads"), static_cast<std::size_t>(n), static_cast<std::size_t>(n));
        }
        if (o.contains("series") && !o.at("series").is_null()) {
            const json& s = member(o, "series");
            const std::string sp = key(path, "series");
            if (!s.is_object()) fail(sp, "must be an object");
            SedLoadSeries ser;
            const json& iv = json_in::need_array(s, sp, "intervals", true);
            for (std::size_t i = 0; i < iv.size(); ++i) {
                const auto r = json_in::pair_of(iv[i], idx(key(sp, "intervals"), i));
                // The first number of the pair is a duration and may be 0 but not negative; the
                // second is stored without a range check.
                if (r.first < 0) fail(idx(key(sp, "intervals"), i), "negative duration");
                ser.intervals.push_back(r);
            }
            // Without a fixed start the member is left unset, so a reader can tell the two cases
            // apart.
            if (s.contains("fixed_start") && !s.at("fixed_start").is_null()) {
                const std::string fs = json_in::opt_str(s, sp, "fixed_start", "");
                check_date(fs, key(sp, "fixed_start"));
                ser.fixed_start = fs;
            } else {
                (void)json_in::opt_num(s, sp, "fixed_start", 0);
            }
            const json& g = json_in::need_array(s, sp, "gradation", true);
            for (std::size_t i = 0; i < g.size(); ++i) {
                // A row has one leading value and 20 class amounts. The sign check begins at index
                // 1 and leaves the leading value free.
                const auto r = fixed_numbers<21>(g[i], idx(key(sp, "gradation"), i));
                for (std::size_t c = 1; c < 21; ++c)
                    if (r[c] < 0) fail(idx(idx(key(sp, "gradation"), i), c), "negative class amount");
                ser.gradation.push_back(r);
            }
            l.series = ser;
        } else {
            (void)json_in::opt_num(o, path, "series", 0);
        }
    }
    if (l.kind == SedLoadKind::qvx_gc) {
        const json& a = json_in::need_array(o, path, "classes", true);
        const std::string cp = key(path, "classes");
        // Classes run from 1 to 20 and may not repeat, so a longer list would have to fail later
        // anyway; testing the length first gives a message about the list itself.
        if (a.size() > 20) fail(cp, "more than 20 class rows");
        std::set<int> seen;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const std::string rp = idx(cp, i);
            if (!a[i].is_object()) fail(rp, "must be an object");
            SedClassSeries c;
            c.grain_class = class_index(json_in::need(a[i], rp, "class"), key(rp, "class"));
            // insert() reports false when the class is already in the set, which catches a repeat
            // wherever it stands in the list.
            if (!seen.insert(c.grain_class).second) fail(key(rp, "class"), "grain class given twice");
            c.interval = opt_text(a[i], rp, "interval", "1HOUR", 8);
            const std::size_t np = static_cast<std::size_t>(num_prof);
            // The unsteady sediment run reads a class series of its own length.
            c.values = numbers(json_in::need(a[i], rp, "values"), key(rp, "values"), is_unsteady ? 1 : np,
                               is_unsteady ? 99999999 : np);
            l.classes.push_back(std::move(c));
        }
    }
    // RC, TS, TSGC, LW_Div and J_GC_Div carry a table. For EQ, QVX_GC, Q_Wtd and J_Thresh neither
    // the method nor a table is read.
    const bool has_table = l.kind == SedLoadKind::rc || per_profile || l.kind == SedLoadKind::lw_div ||
                           l.kind == SedLoadKind::j_gc_div;
    if (has_table) {
        l.method = json_in::opt_int(o, path, "method", 0);
        if (l.method < 0 || l.method > 99999999) fail(key(path, "method"), "must be 0 or more");
        // TS and TSGC rows have one leading value, because their loads come from profile_loads;
        // the rows of the other kinds have two.
        l.table = table_rows(o, path, "table", per_profile ? 1 : 2);
        // Of the kinds with a table this leaves RC, TS and TSGC, and only under method 1.
        // parse_sediment repeats the condition, so the two must change together.
        const bool second = l.method == 1 && l.kind != SedLoadKind::lw_div && !junction_kind(l.kind);
        if (second && o.contains("second_table") && !o.at("second_table").is_null()) {
            // Two leading values for each kind, even for TS and TSGC, whose first table has one.
            // Leaving the table out is accepted here, because whether it is required depends on a
            // series in any other load; parse_sediment settles that afterwards.
            l.second_table = table_rows(o, path, "second_table", 2);
            if (l.second_table.size() != l.table.size())
                fail(key(path, "second_table"), "must hold as many rows as the table");
        } else if (!second && o.contains("second_table")) {
            // Reached whenever the key is present, so without method 1 even a null is refused.
            fail(key(path, "second_table"), "only with method 1 (not for LW_Div or junction loads)");
        } else {
            (void)json_in::opt_num(o, path, "second_table", 0);  // null: none
        }
    }
    return l;
}

// Reads one side of a bank: toe and top, an optional stop date, and the soil layers from the top
// down. Both sides of a bank section go through this function.
SedBankSide parse_bank_side(const json& o, const std::string& path) {
    if (!o.is_object()) fail(path, "must be an object");
    SedBankSide s;
    s.toe = json_in::num(json_in::need(o, path, "toe"), key(path, "toe"));
    s.top = json_in::num(json_in::need(o, path, "top"), key(path, "top"));
    if (o.contains("stop_date") && !o.at("stop_date").is_null()) {
        const std::string d = json_in::opt_str(o, path, "stop_date", "");
        check_day(d, key(path, "stop_date"));
        s.stop_date = d;
    } else {
        (void)json_in::opt_num(o, path, "stop_date", 0);
    }
    const json& ls = json_in::need_array(o, path, "layers", false);
    const std::string lp = key(path, "layers");
    for (std::size_t k = 0; k < ls.size(); ++k) {
        const std::string p = idx(lp, k);
        const json& l = ls[k];
        if (!l.is_object()) fail(p, "must be an object");
        SedBankLayer y;
        // Shortens the required numbers of a layer; each is reported under its own key. It holds
        // references to the current layer and path and is made anew for each layer.
        auto need = [&](const char* n) { return json_in::num(json_in::need(l, p, n), key(p, n)); };
        y.unit_weight = need("unit_weight");
        if (y.unit_weight <= 0) fail(key(p, "unit_weight"), "must be positive");
        y.phi = need("friction_angle");
        y.cohesion = need("cohesion");
        y.phi_b = need("suction_angle");
        y.tau_c = need("critical_shear");
        y.erodibility = need("erodibility");
        y.water_table_coef = json_in::opt_num(l, p, "water_table_coefficient", 0);
        // A single layer needs no lower limit and must not give one. With two or more layers each
        // must give its bottom, the lowest included.
        if (ls.size() > 1) {
            y.bottom = need("bottom");
            // The last stored layer is the one above this, so bottoms must not rise going down the
            // list. Equal bottoms are accepted and describe a layer without thickness.
            if (k > 0 && y.bottom > s.layers.back().bottom) fail(key(p, "bottom"), "above the bottom of the layer over it");
        } else if (l.contains("bottom")) {
            fail(key(p, "bottom"), "only for banks of two layers or more");
        }
        y.gradation = percent_row(json_in::need(l, p, "gradation"), key(p, "gradation"));
        // Bank layers need this check and not the one for bed gradations, since a blank between
        // two values is read as 0 and not as 100.
        check_bank_gradation(y.gradation, key(p, "gradation"));
        if (l.contains("roots") && !l.at("roots").is_null()) {
            const json& r = member(l, "roots");
            const std::string rp = key(p, "roots");
            if (!r.is_array()) fail(rp, "must be a list");
            for (std::size_t i = 0; i < r.size(); ++i) {
                const auto row = fixed_numbers<4>(r[i], idx(rp, i));
                // The rows are stored as doubles, so the code in front must be tested for a whole
                // number: 3 passes and 3.5 does not. Its size is limited to seven digits.
                if (row[0] != std::floor(row[0]) || std::fabs(row[0]) > 9999999) fail(idx(idx(rp, i), 0), "must be an integer code");
                y.roots.push_back(row);
            }
        } else {
            (void)json_in::opt_num(l, p, "roots", 0);
        }
        s.layers.push_back(std::move(y));
    }
    return s;
}

}  // namespace

// Names the starting profile from the simulation start. The positions are fixed, so the start must
// already have the form with nine date characters, a comma and four time digits.
std::string sediment_profile_name(const Description& d) {
    // "ddMMMyyyy,hhmm" -> "ddMMMyyyy hh:mm"
    const std::string& s = d.sim.start;
    // Skips the comma at position 9 and splits the time after two digits: "01JAN2000,0630" gives
    // "01JAN2000 06:30".
    return s.substr(0, 9) + " " + s.substr(10, 2) + ":" + s.substr(12, 2);
}

// Never less than 1, even when the sediment section is absent, not selected or without profiles.
// The selection test comes first because it also proves that the sediment data exist before they
// are read.
int sediment_profile_count(const Description& d) {
    return sediment_selected(d) ? std::max<int>(1, static_cast<int>(d.sediment->profiles.size())) : 1;
}

namespace {
// Turns a date and time into minutes on one continuous scale. Only differences between two results
// are used, so the starting point of the scale does not matter.
long long minutes_of(const std::string& s) {  // "ddMMMyyyy,hhmm", checked before
    static const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    int m = 1;
    for (int k = 0; k < 12; ++k)
        if (s.substr(2, 3) == months[k]) m = k + 1;
    long long y = std::stoi(s.substr(5, 4));
    // The year is counted from March, so January and February belong to the year before and a leap
    // day becomes the last day of its year. The months after it then need no leap-year correction.
    const long long dd = std::stoi(s.substr(0, 2));
    // days from civil (proleptic Gregorian)
    y -= m <= 2;
    // The Gregorian calendar repeats after 400 years, which hold 146097 days, so the date is split
    // into whole 400-year blocks and a year from 0 to 399 within the block.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    // Day of the year that starts on 1 March. Five months from March hold 153 days, and the
    // whole-number division spreads them as 31, 30, 31, 30, 31. 1 March gives 0, and 1 January
    // gives 1532 / 5 = 306.
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + dd - 1;
    // One day is added for each fourth year and taken away for each hundredth. The leap day of the
    // 400th year needs no term, because it falls at the very end of the block.
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long long days = era * 146097 + doe;
    // Hour 24 needs no special case: 1440 minutes lead to the same value as 0000 on the next day.
    return days * 1440 + std::stoi(s.substr(10, 2)) * 60 + std::stoi(s.substr(12, 2));
}
}  // namespace

// Number of computation steps between start and end, which parse_sediment uses as the length of
// per-profile loads in the unsteady run.
int sediment_time_steps(const Description& d) {
    const double s = 60.0 * static_cast<double>(minutes_of(d.sim.end) - minutes_of(d.sim.start));
    // Adding 0.5 before the cut rounds to the nearest whole step. A day with 3600-second steps
    // gives 86400 / 3600 + 0.5 = 24.5, cut to 24; without it a quotient just under 24 would give
    // 23.
    return static_cast<int>(s / interval_seconds(d.sim.interval) + 0.5);
}

// Tests for the section first, so it can be called on a plan without sediment data.
bool sediment_selected(const Description& d) { return d.sediment && d.sediment->selected; }

// Reads the entire section in a fixed order, since later parts lean on earlier ones: the run type
// gives the profile count, which the loads need. The description must already hold its simulation
// times, reaches, junctions, structures, storage areas, encroachments, observed water surfaces and
// 2D settings, because the checks look into them.
Sediment parse_sediment(const json& o, const std::string& path, const Description& d) {
    if (!o.is_object()) fail(path, "must be an object");
    Sediment s;
    const Places places{d};
    s.only_2d = d.settings_2d && d.settings_2d->only_2d;
    // A section that is present counts as selected unless it says otherwise.
    s.selected = opt_bool(o, path, "selected", true);
    const std::string run = json_in::opt_str(o, path, "run", "quasi-unsteady");
    if (run != "quasi-unsteady" && run != "unsteady")
        fail(key(path, "run"), "unknown sediment run \"" + run + "\" (quasi-unsteady, unsteady)");
    s.unsteady = run == "unsteady";
    // Both unsteady checks come before the step count below is used, so a contradictory run is
    // refused first.
    if (s.unsteady && !s.selected) fail(key(path, "run"), "the unsteady sediment run needs the sediment run (selected)");
    // The mere presence of the key is refused, whatever it holds.
    if (s.unsteady && o.contains("profiles"))
        fail(key(path, "profiles"), "the unsteady sediment run takes its flows from the unsteady-flow data, not from profiles");
    // The flow profiles of the quasi-unsteady run: one per entry of "profiles" (one when the
    // list is not given); a plain unsteady run has the one profile of its starting conditions.
    // Loads given per profile are given per computation step in the unsteady sediment run.
    const int num_prof = s.unsteady ? sediment_time_steps(d)
                         : o.contains("profiles") && o.at("profiles").is_array() && !o.at("profiles").empty()
                             ? static_cast<int>(o.at("profiles").size())
                             : 1;

    // The keys a 2D-only plan reads; the others describe cross sections and run-file records.
    static const std::set<std::string> keys_2d = {"selected",         "grain_classes",       "transport_function",
                                                   "calibration",      "toffaleti_fv_limit",  "cohesive_method",
                                                   "cohesive_parameters", "fall_velocity_method"};
    // Stops at the first key outside the list. Past this point a 2D-only plan has none of the
    // other keys, so the reads below give it their defaults. "run" is not in the list either, so
    // such a plan is never unsteady.
    if (s.only_2d)
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!keys_2d.count(it.key())) fail(key(path, it.key()), "not read for a 2D-only plan");

    // Run-file option records.
    s.sorting_substeps = json_in::opt_int(o, path, "sorting_substeps", 1);
    // Zero is allowed, only negative counts are refused.
    if (s.sorting_substeps < 0) fail(key(path, "sorting_substeps"), "must not be negative");
    s.slope_code = json_in::opt_int(o, path, "slope_code", 0);
    s.volume_code = json_in::opt_int(o, path, "volume_correction_code", 0);
    // The two defaults are the same length, 0.02 ft being 0.006096 m. The next line does likewise
    // with 0.1 ft and 0.03048 m.
    s.el_adj_tol = json_in::opt_num(o, path, "elevation_tolerance", d.metric ? 0.006096 : 0.02);
    s.dz_hyd_update = json_in::opt_num(o, path, "hydraulics_update_change", d.metric ? 0.03048 : 0.1);
    if (o.contains("bed_roughness") && !o.at("bed_roughness").is_null()) {
        const json& b = member(o, "bed_roughness");
        const std::string bp = key(path, "bed_roughness");
        if (!b.is_object()) fail(bp, "must be an object");
        // The method has no usable default: a missing one reads as empty text, matches none of the
        // three names and is refused. The numbers 1 to 3 are what is stored, and without this
        // object roughness_method keeps its initial value.
        const std::string m = json_in::opt_str(b, bp, "method", "");
        if (m == "Limerinos") s.roughness_method = 1;
        else if (m == "Brownlie") s.roughness_method = 2;
        else if (m == "van Rijn") s.roughness_method = 3;
        else fail(key(bp, "method"), "unknown method \"" + m + "\" (Limerinos, Brownlie, van Rijn)");
        if (b.contains("ranges")) {
            const json& r = member(b, "ranges");
            const std::string rp = key(bp, "ranges");
            if (!r.is_array()) fail(rp, "must be a list");
            for (std::size_t i = 0; i < r.size(); ++i) {
                const std::string p = idx(rp, i);
                if (!r[i].is_object()) fail(p, "must be an object");
                SedPlace a;
                a.river = json_in::opt_str(r[i], p, "river", "");
                a.reach = json_in::opt_str(r[i], p, "reach", "");
                a.station = json_in::opt_str(r[i], p, "from_station", "");
                const std::string to = json_in::opt_str(r[i], p, "to_station", "");
                if (a.station.empty()) fail(key(p, "from_station"), "missing value");
                if (to.empty()) fail(key(p, "to_station"), "missing value");
                places.section(a, p);
                // The far end takes river and reach from the near end, so a range stays within one
                // reach. Both stations must name a cross section there.
                SedPlace b2 = a;
                b2.station = to;
                places.section(b2, p);
                s.roughness_ranges.emplace_back(a, to);
            }
        }
    } else {
        (void)json_in::opt_num(o, path, "bed_roughness", 0);
    }
    s.specific_gravity = json_in::opt_num(o, path, "specific_gravity", 2.65);
    if (s.specific_gravity <= 0) fail(key(path, "specific_gravity"), "must be positive");
    s.shape_factor = json_in::opt_num(o, path, "shape_factor", 0.6);
    s.deposition_code = json_in::opt_int(o, path, "deposition_code", 0);
    s.movement_code = json_in::opt_int(o, path, "movement_code", 0);
    s.geometric_mean = opt_bool(o, path, "geometric_mean_interpolation", false);
    if (o.contains("averaging") && !o.at("averaging").is_null()) {
        // Within a given object the two section counts and codes fall back to the defaults below,
        // while weights are replaced only when given. Without the object the members keep their
        // initial values.
        const json& a = member(o, "averaging");
        const std::string ap = key(path, "averaging");
        if (!a.is_object()) fail(ap, "must be an object");
        s.num_us_ave = json_in::opt_int(a, ap, "upstream_sections", 1);
        s.num_ds_ave = json_in::opt_int(a, ap, "downstream_sections", 1);
        if (a.contains("weights")) s.weights = fixed_numbers<3>(member(a, "weights"), key(ap, "weights"));
        s.first_code = json_in::opt_int(a, ap, "first_code", 0);
        if (a.contains("first_weights")) s.first_weights = fixed_numbers<2>(member(a, "first_weights"), key(ap, "first_weights"));
        s.last_code = json_in::opt_int(a, ap, "last_code", 0);
        if (a.contains("last_weights")) s.last_weights = fixed_numbers<2>(member(a, "last_weights"), key(ap, "last_weights"));
    } else {
        (void)json_in::opt_num(o, path, "averaging", 0);
    }
    if (o.contains("output") && !o.at("output").is_null()) {
        const json& u = member(o, "output");
        const std::string up = key(path, "output");
        if (!u.is_object()) fail(up, "must be an object");
        // Works directly on the member of the result. The defaults in these calls apply only when
        // the output object is given; without it the member stays as it was constructed.
        SedOutput& out = s.output;
        out.log_level = json_in::opt_int(u, up, "log_level", 0);
        out.volume = opt_bool(u, up, "volume", false);
        out.timing = json_in::opt_int(u, up, "timing_code", 1);
        out.interval = json_in::opt_int(u, up, "interval", 1);
        out.xs_output = json_in::opt_int(u, up, "xs_output_code", 0);
        out.xs_interval = json_in::opt_int(u, up, "xs_interval", 1);
        out.write_bed_layers = opt_bool(u, up, "write_bed_layers", false);
        if (u.contains("read_bed_layers") && !u.at("read_bed_layers").is_null()) {
            const std::string f = opt_text(u, up, "read_bed_layers", "", 511);
            // A file name that is given must not be blank. To ask for no file the key is left out
            // or set to null.
            if (f.empty()) fail(key(up, "read_bed_layers"), "missing value (empty file name)");
            out.read_bed_layers = f;
        } else {
            (void)json_in::opt_num(u, up, "read_bed_layers", 0);
        }
        out.hdf = opt_bool(u, up, "hdf", true);
        out.binary = opt_bool(u, up, "binary", false);
        if (u.contains("store_locations")) {
            const json& l = member(u, "store_locations");
            const std::string lp = key(up, "store_locations");
            if (!l.is_array()) fail(lp, "must be a list");
            // get() resolves each location, so a stored location names an existing cross section.
            for (std::size_t i = 0; i < l.size(); ++i) out.store_locations.push_back(places.get(l[i], idx(lp, i)));
        }
        // The codes are checked together at the end, so the message points at the output object
        // and not at one key. A new code for the same records should join this list.
        for (int v : {out.log_level, out.timing, out.interval, out.xs_output, out.xs_interval})
            if (v < -9999999 || v > 99999999) fail(up, "a code does not fit 8 columns");
    } else {
        (void)json_in::opt_num(o, path, "output", 0);
    }

    // Plan HDF5 options.
    static const json none;
    // A default-made JSON value is null, which makes parse_grain_classes set its defaults and
    // return. The call is made even without the section, because the class tables must be filled
    // either way.
    parse_grain_classes(o.contains("grain_classes") ? member(o, "grain_classes") : none, key(path, "grain_classes"), d.metric,
                        s.grains);
    s.transport_function = keyword(o, path, "transport_function", "Ackers-White",
                                   {"Ackers-White", "Engelund-Hansen", "Laursen (Copeland)", "Meyer Peter Muller",
                                    "Toffaleti", "MPM-Toffaleti", "Yang", "Wilcock-Crowe"});
    if (o.contains("calibration") && !o.at("calibration").is_null())
        parse_calibration(member(o, "calibration"), key(path, "calibration"), s.calibration);
    else (void)json_in::opt_num(o, path, "calibration", 0);
    s.toffaleti_fv_limit = opt_bool(o, path, "toffaleti_fv_limit", false);
    // As with the transport function, leaving the key out selects the named default, while ""
    // stores a blank.
    s.sorting_method = keyword(o, path, "sorting_method", "Thomas (Ex5)",
                               {"Thomas (Ex5)", "Exner 5", "Active Layer", "Copeland (Ex7)", "Eulerian Multi-Layer"});
    s.copeland_option = opt_bool(o, path, "copeland_option", false);
    s.active_layer_method = keyword(o, path, "active_layer_method", "d90", {"d90", "X d90"});
    s.active_multiplier = opt_value(o, path, "active_multiplier");
    // The default here is blank, so "Weighted" applies only when the description asks for it.
    s.exchange_method = keyword(o, path, "exchange_increment_method", "", {"Weighted"});
    s.exchange_bed_fraction = opt_value(o, path, "exchange_bed_fraction");
    s.exchange_active_fraction = opt_value(o, path, "exchange_active_fraction");
    // Walks over pointers to the two members, so that comparing the address tells which key the
    // message must name.
    for (const auto* v : {&s.exchange_bed_fraction, &s.exchange_active_fraction})
        if (*v && **v < 0)
            fail(key(path, v == &s.exchange_bed_fraction ? "exchange_bed_fraction" : "exchange_active_fraction"),
                 "must not be negative");
    s.capacity_partitioning = opt_bool(o, path, "capacity_partitioning", false);
    if (s.capacity_partitioning) {
        // Required and limited to 0 to 100 while partitioning is on. With partitioning off the key
        // is refused outright, not ignored, even when it is null.
        s.capacity_percentage = json_in::num(json_in::need(o, path, "capacity_percentage"), key(path, "capacity_percentage"));
        if (s.capacity_percentage < 0 || s.capacity_percentage > 100)
            fail(key(path, "capacity_percentage"), "must be 0 to 100");
    } else if (o.contains("capacity_percentage")) {
        fail(key(path, "capacity_percentage"), "only with capacity_partitioning");
    }
    s.cohesive_method = keyword(o, path, "cohesive_method", "", {"Krone-Parth", "JOV6"});
    if (o.contains("cohesive_parameters"))
        s.cohesive_parameters = fixed_numbers<4>(member(o, "cohesive_parameters"), key(path, "cohesive_parameters"));
    s.fall_velocity_method = keyword(o, path, "fall_velocity_method", "",
                                     {"Toffaleti", "Van Rijn", "Ruby", "Report 12", "Dietrich"});
    s.fill_channel_mbl = opt_bool(o, path, "fill_channel_mbl", true);
    s.ob_spi_erode = opt_bool(o, path, "ob_spi_erode", false);
    s.widen_cem = opt_bool(o, path, "widen_cem", false);
    s.cover_thickness = opt_value(o, path, "cover_thickness");
    if (s.cover_thickness && *s.cover_thickness < 0) fail(key(path, "cover_thickness"), "must not be negative");

    if (o.contains("cross_sections")) {
        const json& a = member(o, "cross_sections");
        const std::string ap = key(path, "cross_sections");
        if (!a.is_array()) fail(ap, "must be a list");
        // River, reach and station together identify a section, as the same station may occur in
        // several reaches.
        std::set<std::tuple<std::string, std::string, std::string>> seen;
        for (std::size_t i = 0; i < a.size(); ++i) {
            SedSection x;
            parse_section(a[i], idx(ap, i), places, x);
            // Tested after parsing, when the names are known to exist, so a repeat is reported by
            // its position in the list.
            if (!seen.insert({x.at.river, x.at.reach, x.at.station}).second) fail(idx(ap, i), "cross section given twice");
            s.sections.push_back(std::move(x));
        }
    }

    // Boundary conditions.
    if (o.contains("lateral_structures")) {
        const json& a = member(o, "lateral_structures");
        const std::string ap = key(path, "lateral_structures");
        if (!a.is_array()) fail(ap, "must be a list");
        for (std::size_t i = 0; i < a.size(); ++i) {
            const std::string p = idx(ap, i);
            if (!a[i].is_object()) fail(p, "must be an object");
            const std::string n = json_in::opt_str(a[i], p, "structure", "");
            if (n.empty()) fail(key(p, "structure"), "missing value");
            bool found = false;
            for (const auto& st : d.structures) found = found || (st.kind == StructureKind::lateral && st.name == n);
            if (!found) fail(key(p, "structure"), "no lateral structure \"" + n + "\"");
            const int lim = json_in::opt_int(a[i], p, "class_limit", 0);
            // Zero is accepted here in addition to the classes 1 to 20.
            if (lim < 0 || lim > 20) fail(key(p, "class_limit"), "grain class " + std::to_string(lim) + " out of range 0 to 20");
            s.lateral_structures.emplace_back(n, lim);
        }
    }
    if (o.contains("loads")) {
        const json& a = member(o, "loads");
        const std::string ap = key(path, "loads");
        if (!a.is_array()) fail(ap, "must be a list");
        // Counts lateral loads per cross section. An entry starts at 0 when first used, so the
        // increment below needs no setup.
        std::map<std::tuple<std::string, std::string, std::string>, int> lateral_count;
        for (std::size_t i = 0; i < a.size(); ++i) {
            SedLoad l = parse_load(a[i], idx(ap, i), places, d, num_prof, s.unsteady);
            const bool on_section = !junction_kind(l.kind) && l.kind != SedLoadKind::lw_div;
            // EQ loads and loads at either end of a reach are not lateral and are not counted. The
            // kind is tested first because junction and LW_Div loads have no place to look up.
            if (on_section && l.kind != SedLoadKind::eq && !places.reach_end(l.at)) {
                // The count is raised before the comparison: the fourth load gives 4 and passes,
                // the fifth gives 5 and is refused.
                if (++lateral_count[{l.at.river, l.at.reach, l.at.station}] > 4)
                    fail(idx(ap, i), "a fifth lateral load at one cross section (at most 4)");
            }
            s.loads.push_back(std::move(l));
        }
        // With one load series the plan has the series group, which every "TS"/"TSGC" load
        // then needs; the tables of the other loads but "RC" are then read and dropped,
        // and their second tables are not read.
        bool any_series = false;
        // Needs all loads to be read, since a series in the last one changes the rules for the
        // first. That is why the checks below have a loop of their own.
        for (const auto& l : s.loads) any_series = any_series || l.series.has_value();
        std::set<std::tuple<std::string, std::string, std::string>> series_at;
        for (std::size_t i = 0; i < s.loads.size(); ++i) {
            const SedLoad& l = s.loads[i];
            const std::string p = idx(ap, i);
            const bool per_profile = l.kind == SedLoadKind::ts || l.kind == SedLoadKind::tsgc;
            if (per_profile && any_series && !l.series)
                fail(key(p, "series"), "missing value (the plan has load series: every TS and TSGC load needs one)");
            // Together with the check above this means that, once any load has a series, a cross
            // section can hold only one TS or TSGC load: each needs a series and a second one at
            // the same place is refused.
            if (l.series && !series_at.insert({l.at.river, l.at.reach, l.at.station}).second)
                fail(key(p, "series"), "a second load series at the same cross section");
            const bool second = l.method == 1 && l.kind != SedLoadKind::lw_div && !junction_kind(l.kind);
            if (!second) continue;
            // Under method 1 an RC load must have its second table either way. A TS load must have
            // it when no load has a series, and must not have it once one does.
            const bool read = !any_series || l.kind == SedLoadKind::rc;
            if (read && l.second_table.empty()) fail(key(p, "second_table"), "missing value (method 1)");
            if (!read && !l.second_table.empty())
                fail(key(p, "second_table"), "not read: with load series only RC loads keep their tables");
        }
    }

    // Flow profiles of the quasi-unsteady run.
    if (o.contains("profiles")) {
        const json& a = member(o, "profiles");
        const std::string ap = key(path, "profiles");
        // Up to here an empty list or another type has only counted as one profile for the loads;
        // this is where it is refused.
        if (!a.is_array() || a.empty()) fail(ap, "must hold one entry per flow profile (at least one)");
        // Only a second profile brings these limits, so a list with one entry may be used with
        // structures, storage areas and the rest.
        if (a.size() > 1) {
            // The other flow profiles give only the flows of the reaches; the records that
            // hold a value per profile for structures, storage areas, encroachments and
            // observed water surfaces are written for one profile.
            if (!s.selected) fail(ap, "more than one flow profile needs the sediment run (selected)");
            if (!d.structures.empty() || !d.storage_areas.empty() || !d.encroachments.empty() ||
                !d.observed_water_surfaces.empty())
                fail(ap, "more than one flow profile: not with structures, storage areas, encroachments or "
                         "observed water surfaces");
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            const std::string p = idx(ap, i);
            if (!a[i].is_object()) fail(p, "must be an object");
            SedProfile f;
            f.duration = json_in::num(json_in::need(a[i], p, "duration"), key(p, "duration"));
            f.increment = json_in::num(json_in::need(a[i], p, "increment"), key(p, "increment"));
            if (f.duration <= 0) fail(key(p, "duration"), "must be positive (hours)");
            if (f.increment <= 0) fail(key(p, "increment"), "must be positive (hours)");
            // The default is 55 degrees Fahrenheit, which is about 12.8 degrees Celsius in a
            // metric plan.
            f.temperature = json_in::opt_num(a[i], p, "temperature", d.metric ? (55.0 - 32.0) * 5.0 / 9.0 : 55.0);
            if (a[i].contains("flows") && !member(a[i], "flows").is_null()) {
                // Refused for the first entry so that its flows have a single source. Later
                // entries may leave them out, and their list then stays empty.
                if (i == 0) fail(key(p, "flows"), "the first profile's flows are the reaches' initial flows");
                const std::size_t nr = d.reaches.size();
                // Exactly one flow per reach, in the order of the description's reaches, since the
                // values carry no names.
                f.flows = numbers(member(a[i], "flows"), key(p, "flows"), nr, nr);
                for (std::size_t r = 0; r < nr; ++r)
                    if (!(f.flows[r] > 0)) fail(idx(key(p, "flows"), r), "must be positive");
            }
            s.profiles.push_back(f);
        }
    } else if (!s.only_2d && !s.unsteady) {
        // Without a list, the quasi-unsteady run gets one profile of 24 hours computed in a single
        // increment. Unsteady and 2D-only plans get none.
        SedProfile f;
        f.duration = f.increment = 24;
        // Only a metric plan needs the converted value here; otherwise the temperature keeps the
        // initial value of the profile type.
        if (d.metric) f.temperature = (55.0 - 32.0) * 5.0 / 9.0;
        s.profiles.assign(1, f);
    }

    // Dredging events.
    if (o.contains("dredging")) {
        const json& a = member(o, "dredging");
        const std::string ap = key(path, "dredging");
        if (!a.is_array()) fail(ap, "must be a list");
        for (std::size_t i = 0; i < a.size(); ++i) {
            const std::string p = idx(ap, i);
            if (!a[i].is_object()) fail(p, "must be an object");
            SedDredgeEvent e;
            // An event may lack a start, and then it may have no end either. With a start, the end
            // stays optional and may be null.
            if (a[i].contains("start") && !a[i].at("start").is_null()) {
                e.start = json_in::opt_str(a[i], p, "start", "");
                // The texts are stored first and checked at once, so an event reaches the list
                // only with valid dates.
                check_date(*e.start, key(p, "start"));
                if (a[i].contains("end") && !a[i].at("end").is_null()) {
                    e.end = json_in::opt_str(a[i], p, "end", "");
                    check_date(*e.end, key(p, "end"));
                } else {
                    (void)json_in::opt_num(a[i], p, "end", 0);
                }
            } else {
                (void)json_in::opt_num(a[i], p, "start", 0);
                // Tests for the key alone, so even a null end is refused when there is no start.
                if (a[i].contains("end")) fail(key(p, "end"), "an event without a start has no end");
            }
            e.method = json_in::opt_int(a[i], p, "method", 0);
            if (e.method < 0 || e.method > 99999999) fail(key(p, "method"), "must be 0 or more");
            if (a[i].contains("reintroduce") && !a[i].at("reintroduce").is_null()) {
                const json& r = member(a[i], "reintroduce");
                const std::string rp = key(p, "reintroduce");
                // The place is read from the same object as the percentage. get() refuses anything
                // but an object, so the reads that follow can rely on one.
                e.reintro_at = places.get(r, rp);
                e.reintro_percent = json_in::num(json_in::need(r, rp, "percent"), key(rp, "percent"));
                if (e.reintro_percent < 0 || e.reintro_percent > 100) fail(key(rp, "percent"), "must be 0 to 100");
                e.reintro_third = json_in::opt_int(r, rp, "third", 0);
                // Zero is allowed here, unlike in class_index().
                if (e.reintro_third < 0 || e.reintro_third > 20) fail(key(rp, "third"), "must be 0 to 20");
            } else {
                (void)json_in::opt_num(a[i], p, "reintroduce", 0);
            }
            const json& ss = json_in::need_array(a[i], p, "sections", true);
            const std::string sp = key(p, "sections");
            for (std::size_t k = 0; k < ss.size(); ++k) {
                const std::string q = idx(sp, k);
                SedDredgeSection x;
                x.at = places.get(ss[k], q);
                x.x = json_in::opt_num(ss[k], q, "x", 0);
                x.y = json_in::opt_num(ss[k], q, "y", 0);
                // Besides its place, a section must give only its target; x, y and value5 fall
                // back to 0.
                x.target = json_in::num(json_in::need(ss[k], q, "target"), key(q, "target"));
                x.value5 = json_in::opt_num(ss[k], q, "value5", 0);
                e.sections.push_back(x);
            }
            // Events are kept in the order of the list, and overlapping dates or repeated sections
            // are not compared.
            s.dredging.push_back(std::move(e));
        }
    }

    // Bank failure.
    if (o.contains("banks") && !o.at("banks").is_null()) {
        const json& b = member(o, "banks");
        const std::string bp = key(path, "banks");
        if (!b.is_object()) fail(bp, "must be an object");
        // An alias for the member of the result, so the settings below are stored directly and the
        // sections pushed later land in the same object.
        SedBanks& k = s.banks;
        k.method = json_in::opt_int(b, bp, "method", 1);
        k.groundwater = json_in::opt_int(b, bp, "groundwater", 0);
        k.points = json_in::opt_int(b, bp, "points", 100);
        k.time_steps = json_in::opt_int(b, bp, "time_steps", 1);
        k.threshold = json_in::opt_num(b, bp, "threshold", 20);
        k.function = json_in::opt_int(b, bp, "function", 0);
        k.grain = json_in::opt_int(b, bp, "grain", 0);
        k.erosion = json_in::opt_int(b, bp, "erosion", 0);
        k.time_code = json_in::opt_int(b, bp, "time_code", 0);
        k.cohesive = opt_bool(b, bp, "cohesive", true);
        // The whole-number settings share the eight-column limit. The threshold is left out
        // because it is a decimal number and cohesive because it is a flag.
        for (int v : {k.method, k.groundwater, k.points, k.time_steps, k.function, k.grain, k.erosion, k.time_code})
            if (v < -9999999 || v > 99999999) fail(bp, "a code does not fit 8 columns");
        const json& a = json_in::need_array(b, bp, "sections", false);
        const std::string ap = key(bp, "sections");
        for (std::size_t i = 0; i < a.size(); ++i) {
            const std::string p = idx(ap, i);
            SedBankSection x;
            x.at = places.get(a[i], p);
            // Both sides are required, and each is read with its own path so that a message tells
            // left from right.
            x.left = parse_bank_side(json_in::need(a[i], p, "left"), key(p, "left"));
            x.right = parse_bank_side(json_in::need(a[i], p, "right"), key(p, "right"));
            x.water_table = json_in::num(json_in::need(a[i], p, "water_table"), key(p, "water_table"));
            s.banks.sections.push_back(std::move(x));
        }
    }
    return s;
}

}  // namespace wep::planbuilder
