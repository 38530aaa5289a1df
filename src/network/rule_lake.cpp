// Monthly lake-outflow regulation: rounding, areas, gate equation, water balance, SW Pier
// level, lower-lake routing, message buffers and the monthly driver.
#include "network/rule_lake.h"

#include <cmath>
#include <limits>

#include "core/fortran_format.h"
#include "core/output_sink.h"
#include "core/state_reset.h"
#include "network/rule_eval.h"
#include "services/mod_writ.h"

namespace wep::lake {

// One shared state serves the module: the text line wk, the output record supout, the message
// buffers, the rounding codes supcrt and the last pre-project flow. Calls are not reentrant, and
// initparams has to run before monthly_result, since criteria reads its rounding codes and methods
// from supcrt.
State state;
WEP_KEEP_INITIAL(state);

namespace {

using fmt::F;
using fmt::I;

constexpr const char* buffer_names[n_buffers] = {"Lake Superior Detailed Log", "Standard Error", "Standard Error",
                                                  "Compute Message Window", "Superior Regulation Output"};
constexpr const char* month_names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Constant lake areas by lake number (1 upper lake, 2, 5, 6 the lower lakes; 0 unset).
constexpr std::array<double, 8> lake_area = {82521429480.0, 117470753820.0, 0, 0, 1122901542.0, 25692618420.0, 0, 0};

// Gate equation of the works per setting 1/2, 1, 2, ... 16.
constexpr std::array<double, 17> sgx = {14.03,  33.12,  66.13,  99.05,  140.17, 181.23, 227.17, 272.27, 315.35,
                                        340.25, 355.4,  372.39, 383.33, 397.8,  413.62, 427.08, 437.69};
// Column 1 belongs to the half gate and column g + 1 to g gates. gate_flow uses the three tables
// as x * (y * level - z)^1.5, so they have to keep the same order and length.
constexpr std::array<double, 17> sgy = {1.0,   1.0,   1.0,   1.0,   1.0,   1.0,   1.0,   0.951, 0.954,
                                        0.951, 0.946, 0.951, 0.949, 0.944, 0.946, 0.944, 0.944};
constexpr std::array<double, 17> sgz = {180.75,  180.75,  180.619, 180.692, 180.856, 181.006, 181.137, 172.27, 172.918,
                                        172.401, 171.485, 172.407, 172.033, 171.113, 171.497, 171.132, 171.122};

// SW Pier relationships.
constexpr std::array<double, 16> swp_gate_coef = {33.12,  66.13,  99.05,  140.17, 181.23, 227.17, 272.27, 315.35,
                                                  340.25, 355.4,  372.39, 383.33, 397.8,  413.62, 427.08, 437.69};
// The swp_gate tables start at one gate and have no half-gate entry, so index 0 here is one gate
// while index 0 of sgx is the half gate.
constexpr std::array<double, 16> swp_gate_sill = {180.59, 180.47, 180.54, 180.7,  180.84, 180.97, 181.09, 181.18,
                                                  181.21, 181.21, 181.22, 181.21, 181.21, 181.22, 181.22, 181.21};
constexpr std::array<double, 12> swp_old_add = {27.6027, 18.9144, 17.651,  11.408,  17.2385, 14.9971,
                                                8.7544,  9.9005,  11.8851, 20.3023, 16.723,  13.6718};
constexpr std::array<double, 12> swp_old_div = {1.1534, 1.106,  1.0991, 1.0648, 1.0965, 1.0842,
                                                1.0501, 1.0564, 1.0672, 1.1132, 1.0936, 1.0771};
constexpr double swp_old_off = 0.27, swp_new_mult = 1.046385, swp_new_log = 0.10015;
constexpr std::array<double, 12> swp_new_off = {7.921, 7.93,  7.932, 7.927, 7.898, 7.898,
                                                7.894, 7.893, 7.894, 7.895, 7.887, 7.896};

// Monthly supplies, diversions and retardations (m3/s).
constexpr std::array<int, 12> sp_nbs = {-360, 260, 1300, 4150, 5240, 4410, 3680, 2750, 2010, 1080, 530, -630};
constexpr std::array<int, 12> sp_div = {113, 99, 85, 79, 181, 252, 207, 170, 133, 127, 122, 125};
constexpr std::array<int, 12> mh_nbs = {1630, 2530, 5220, 8140, 7110, 5760, 3630, 1560, 810, 30, 1110, 860};
constexpr int mh_div = -91;
constexpr std::array<int, 12> mh_ret = {590, 480, 110, 110, 0, 0, 0, 0, 0, 0, 0, 110};
constexpr std::array<int, 12> sc_nbs = {190, 220, 270, 220, 150, 100, 80, 50, 30, 40, 60, 150};
constexpr std::array<int, 12> sc_ret = {650, 510, 110, 0, 0, 0, 0, 0, 0, 0, 0, 140};
constexpr std::array<int, 12> er_nbs = {770, 1050, 2030, 1860, 1270, 840, 110, -350, -520, -660, -110, 520};
constexpr std::array<int, 12> er_div = {-218, -215, -218, -252, -255, -255, -249, -252, -258, -261, -258, -227};
// The supply and retardation tables up to here drive the month itself. The forecast in limitations
// has its own set further down with other numbers (Erie retardation in July: 230 here, 140 there),
// so a change to one does not reach the other.
constexpr std::array<int, 12> er_ret = {110, 140, 80, 140, 0, 60, 230, 140, 80, 60, 0, 0};
constexpr int swp_method = 1;

constexpr const char* column_header =
    "   Period   B-of-M    Mean     EOP SW Pier Gates Bal Eq   Plan PrePrj Actual  Gated SideCh Codes";

std::string padded(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

void say(const std::string& text, int before, int after, Flags f) {
    // The text stays in wk after the call; fail relies on that for its closing line.
    state.wk = text;
    logit(before, after, f);
}

// A failure of the regulation: the title, the explanation lines (each after a blank and
// padded to 60), the closing line; the abort flag and the message.
void fail(const std::string& title, const std::vector<std::string>& lines, const std::string& last, int after,
          AbortRecord& ab) {
    // A failure here returns to the caller, unlike error_stop, so whoever calls something that
    // takes an AbortRecord has to test ab.flag before using its results.
    say(title, 1, 0, four_buffers);
    std::string expl;
    for (const std::string& l : lines) {
        say(" " + padded(l, 60), 0, 0, four_buffers);
        expl += padded(l, 60);
    }
    say(last, 0, after, four_buffers);
    ab.flag = true;
    // wk still holds the closing line, because its say came last. Another say in between would put
    // a wrong text into the message.
    ab.message = expl + padded(state.wk, 255);
}

double pow15(double x) { return x * std::sqrt(x); }

}  // namespace

const char* month_name(int month) { return month >= 1 && month <= 12 ? month_names[month - 1] : "???"; }

void put_field(Field f, const std::string& text) {
    // Field positions count from 1 in a record of 192 characters. Longer text is cut to the
    // field's width, so a neighbouring field is not touched.
    if (state.supout.size() < 192) state.supout.resize(192, ' ');
    state.supout.replace(static_cast<std::size_t>(f.pos - 1), static_cast<std::size_t>(f.width),
                         padded(text, static_cast<std::size_t>(f.width)));
}

std::string field(Field f) {
    if (state.supout.size() < 192) state.supout.resize(192, ' ');
    return state.supout.substr(static_cast<std::size_t>(f.pos - 1), static_cast<std::size_t>(f.width));
}

double glround(double v, int code) {
    // The code is the power of ten to round to: -2 gives hundredths, 1 gives tens, and -99 leaves
    // the value alone.
    if (code == -99) return v;
    if (code < -6 || code > 3) mod_writ::error_stop({"Lake Superior Round out of range"});
    const double f = std::pow(10.0, -code);
    double t = std::fabs(v * f);
    const double i = std::trunc(t);
    // Halves go to the even neighbour: 2.5 has an even whole part and becomes 2.9999999, cut to 2,
    // while 3.5 becomes 4.0000001, cut to 4. The work is done on the magnitude, so negative values
    // round the same way.
    t += std::fmod(i, 2.0) == 0.0 ? 0.4999999 : 0.5000001;
    const double r = std::trunc(t) / f;
    return v < 0 ? -r : r;
}

double polate(double x1, double y1, double x2, double y2, double x, int msglevel) {
    double y;
    if ((x2 - x1) * 1e14 < 1.0) {
        state.polate_status = 1051;
        y = 0.0;
    } else {
        y = (x - x1) * (y2 - y1) / (x2 - x1) + y1;
        // A point outside the two is still extrapolated but raises the status to 1052. The status
        // is not cleared here, so later calls then log their points at any message level.
        if ((x < x1 && x < x2) || (x > x1 && x > x2)) state.polate_status = std::max(state.polate_status, 1052);
    }
    if (state.polate_status >= 1051 || msglevel >= 9) {
        say(" Given X1,Y1=" + fmt::E(x1, 27, 17) + "," + fmt::E(y1, 27, 17), 1, 0, only_log);
        say("   and X2,Y2=" + fmt::E(x2, 27, 17) + "," + fmt::E(y2, 27, 17), 0, 0, only_log);
        say("  then  X,Y =" + fmt::E(x, 27, 17) + "," + fmt::E(y, 27, 17), 0, 0, only_log);
    }
    return y;
}

// Callers divide by this area, so the lake number has to be 1, 2, 5 or 6; the others give 0.
double getarea(int lake, double /*level*/) {
    // The set-up gives every lake one table point: its area holds at any level.
    if (lake < 1 || lake > 8) return 0.0;
    return lake_area[static_cast<std::size_t>(lake - 1)];
}

// The half gate gives 0.5 + 0.51 = 1.01, so 1; one gate gives 1.51, so 2; sixteen gates give 17.
int gate_index(float s) { return static_cast<int>(nearest(s + 0.51f)); }

double gate_flow(int g, double level) {
    const auto k = static_cast<std::size_t>(g - 1);
    // One gate at level 183.40: 33.12 * (183.40 - 180.75)^1.5 = 142.9, to which the flow outside
    // the gates is added.
    return sgx[k] * pow15(sgy[k] * level - sgz[k]) + non_gated_flow;
}

void solve_sup(double b, double n, double t, float s, int cq, int cl, double& e, double& q, double& m,
               AbortRecord& ab) {
    // Mean level, storage and flow depend on one another, so the mean starts at the beginning
    // level and is refined below. With s > 0 the flow comes from the gate equation and q is
    // output; with s <= 0 the q passed in is held and only the levels e and m are solved.
    m = b;
    const int g = s > 0 ? gate_index(s) : 0;
    // The gate equation holds only for a setting of the 17 columns and a non-negative bracket.
    auto out_of_range = [&] {
        // The column is tested before it indexes the tables, and the bracket before gate_flow
        // takes its root, which would otherwise be NaN.
        if (g >= 1 && g <= 17 && sgy[static_cast<std::size_t>(g - 1)] * m - sgz[static_cast<std::size_t>(g - 1)] >= 0)
            return false;
        fail(" Fatal Error using gate equation!",
             {"Lake Superior level fell too low to use the gate equations.",
              "It is likely that the level has been outside the range of",
              "validity for some time, and the discharge values should be",
              "viewed with skepticism.  The level is as follows:"},
             " Superior Level=" + F(m, 7, 3) + "   Gates=" + F(s, 6, 2), 0, ab);
        return true;
    };
    if (s > 0) {
        if (out_of_range()) return;
        q = glround(gate_flow(g, m), cq);
    }
    // Four fixed passes, without a convergence test. A surplus of 1000 m3/s over 2,630,000 s
    // raises the lake by 1000 * 2,630,000 / 82,521,429,480 = 0.032 m, and half of that goes to the
    // mean.
    for (int k = 1; k <= 4; ++k) {
        const double a = getarea(1, m);
        e = glround(b + (n - q) * t / a, cl);
        m = glround((e + b) * 0.5, cl);
        if (s > 0) {
            if (out_of_range()) return;
            // The flow is taken last, so that it matches the mean level returned with it.
            q = glround(gate_flow(g, m), cq);
        }
    }
}

double swpier_gate_flow(double h, float s) {
    // The shift by 0.1 brings the half gate to 0 (0.4 rounds down) and leaves whole settings as
    // they are (3 - 0.1 rounds to 3).
    const int k = static_cast<int>(nearest(s - 0.1f));
    if (k < 0 || k > 16)
        mod_writ::error_stop({" SW Pier gate flow: gate setting outside 0.5 to 16 gates: " + F(s, 8, 2)});
    // The half gate has no table entry: it passes half of what the second gate adds, that is the
    // flow of two gates less that of one, halved.
    if (k == 0)
        return 0.5 * (swp_gate_coef[1] * std::pow(h - swp_gate_sill[1], 1.5) -
                      swp_gate_coef[0] * std::pow(h - swp_gate_sill[0], 1.5));
    const auto i = static_cast<std::size_t>(k - 1);
    return swp_gate_coef[i] * std::pow(h - swp_gate_sill[i], 1.5);
}

void swpier(double level, int month, float s, int qn, int c, int method, double& h, double& g) {
    if (level < 100.0) mod_writ::error_stop({" Bogus Sup level!"});
    if (month < 1 || month > 12) mod_writ::error_stop({" SW Pier level: month outside 1 to 12: " + I(month, 6)});
    const auto mi = static_cast<std::size_t>(month - 1);
    if (state.verbosity >= 6)
        say("   Entering GetSWPier() with " + std::string(month_name(month)) + " Superior level of " + F(level, 14, 9) +
                ", and " + F(s, 4, 1) + " gates . . .",
            0, 0, only_log);
    if (method == 1) {
        // January at a level of 183.40: (183.40 + 27.6027) / 1.1534 + 0.27 = 183.21. This
        // relationship does not use the non-gated flow qn.
        h = glround((level + swp_old_add[mi]) / swp_old_div[mi] + swp_old_off, c);
        g = (s < 0.45f || s > 16.1f) ? 0.0 : swpier_gate_flow(h, s);
    } else if (method == 2) {
        if (state.verbosity >= 6)
            say("    . . . using new EC relationship for LS:SWP and non-gated flow of " + I(qn, 5), 0, 0, only_log);
        // The level depends on the gate flow through the logarithm, and the gate flow on the
        // level, so the two are iterated from a first guess of 100 m3/s; a flow that repeats to
        // five decimals ends the loop.
        g = 100.0;
        if (qn + 100 < 0) mod_writ::error_stop({" SW Pier level: non-gated flow below -100"});
        long last = 102, before_last = 101;
        for (int pass = 1; pass <= 9999; ++pass) {
            h = glround(swp_new_mult * level - swp_new_log * std::log(qn + g) - swp_new_off[mi], c);
            g = swpier_gate_flow(h, s);
            const long t = static_cast<long>(g * 100000.0);
            if (t == last) break;
            if (c != -99) {
                if (t == before_last) break;
            } else {
                before_last = last;
            }
            last = t;
        }
    } else {
        mod_writ::error_stop({" SW Pier level: relationship must be 1 or 2"});
    }
    if (state.verbosity >= 6)
        say("    . . . with level rounding at " + I(c, 3) + " SWP level and gated flow compute to " + F(h, 16, 10) +
                F(g, 16, 10),
            0, 0, only_log);
}

double outflow(double zu, double zd, const std::array<double, 6>& eq, AbortRecord& ab) {
    const double k = eq[0], ym = eq[1], a = eq[2], b = eq[3], wt = eq[4], zc = eq[5];
    // Both tests guard the powers below: zd >= zu + zc leaves no head, and zu under ym lies below
    // the channel bottom. The 0.0 returned on failure is no flow to route with; the caller goes by
    // ab.flag.
    if (zd >= zu + zc || zu < ym) {
        fail(" Fatal Error using outflow equation!",
             {"Tried to compute a discharge equation using water levels",
              "outside the range for which it is valid.  ownstream water",
              "level is higher than upstream water level (plus ZC), or the",
              "upstream water level is lower than the channel invert. This",
              "may happen when routing through the middle lakes with",
              "really large and abrupt changes in supply or retardation",
              "values, because the level of Lake St. Clair will fluctuate",
              "too much.  The levels in question are as follows:"},
             " Upstream level:" + F(zu, 8, 4) + " Channel invert:" + F(ym, 8, 4) + "  Downstream level:" + F(zd, 8, 4),
             1, ab);
        return 0.0;
    }
    const double d = std::pow(wt * zu + (1.0 - wt) * zd - ym, a);
    const double q = k * d * std::pow(zu - zd + zc, b);
    if (state.verbosity >= 8) {
        say("     Outflow Eqn:  K=" + F(k, 11, 7) + " WT=" + F(wt, 5, 3) + " YM=" + F(ym, 12, 7) + " ZC=" + F(zc, 5, 3) +
                " A=" + F(a, 15, 12) + " B=" + F(b, 15, 12),
            0, 0, only_log);
        say("     Input/Output:  ZU=" + F(zu, 15, 11) + " ZD=" + F(zd, 15, 11) + " Outflow=" + F(q, 15, 8) +
                " Depth term=" + F(d, 15, 11),
            0, 0, only_log);
    }
    return q;
}

void midlake_route(double t, int nmh, int nsc, int ner, double mhb, double scb, double erb, int rmh, int rsc, int rer,
                   int cq, int ci, int cf, int n, double& mhe, double& sce, double& ere, double& mh_mean,
                   AbortRecord& ab) {
    const std::string pre = "P77A MidLake Routing";
    if (state.verbosity >= 7) {
        say(pre + " MHBOP=" + F(mhb, 15, 8) + " SCBOP=" + F(scb, 15, 8) + " ERBOP=" + F(erb, 15, 8), 1, 0, only_log);
        say(pre + " MH NTS=" + I(nmh, 8) + " StC NTS=" + I(nsc, 8) + " Erie NTS=" + I(ner, 8), 0, 0, only_log);
        say(pre + " IceMH=" + I(rmh, 8) + " IceSC=" + I(rsc, 8) + " IceER=" + I(rer, 8), 0, 0, only_log);
    }
    mhe = mhb;
    sce = scb;
    ere = erb;
    mh_mean = 0.0;
    for (int i = 1; i <= n; ++i) {
        const double mh0 = mhe, sc0 = sce, er0 = ere;
        double lmh = mh0, lsc = sc0, ler = er0, qsc = 0, qdet = 0, qnia = 0;
        for (int pass = 1; pass <= 5; ++pass) {
            // The three flows use the mean levels of the pass before, and the levels are updated
            // only once all three are known, so the order of the lakes does not influence the
            // result. The retardation is taken off the equation's flow before rounding.
            qsc = glround(outflow(lmh, lsc, eq_mh, ab) - rmh, cq);
            if (ab.flag) return;
            qdet = glround(outflow(lsc, ler, eq_sc, ab) - rsc, cq);
            if (ab.flag) return;
            qnia = glround(outflow(ler, er_down_level, eq_er, ab) - rer, cq);
            if (ab.flag) return;
            // Each lake gains its own supply and the outflow of the lake above. The outflow of the
            // upper lake is not added here: callers have to include it in nmh.
            mhe = glround((nmh - qsc) * t / (n * getarea(2, lmh)) + mh0, ci);
            sce = glround((nsc + qsc - qdet) * t / (n * getarea(5, lsc)) + sc0, ci);
            ere = glround((ner + qdet - qnia) * t / (n * getarea(6, ler)) + er0, ci);
            lmh = (mh0 + mhe) * 0.5;
            lsc = (sc0 + sce) * 0.5;
            ler = (er0 + ere) * 0.5;
        }
        if (state.verbosity >= 9) {
            const std::string inc = pre + " Inc " + I(i, 2);
            say(inc + " OutMH=" + F(qsc, 15, 8) + " OutSC=" + F(qdet, 15, 8) + " OutER=" + F(qnia, 15, 8), 0, 0,
                only_log);
            say(inc + " MHBOI=" + F(mh0, 15, 8) + " SCBOI=" + F(sc0, 15, 8) + " ERBOI=" + F(er0, 15, 8), 0, 0, only_log);
            say(inc + " MHEOI=" + F(mhe, 15, 8) + " SCEOI=" + F(sce, 15, 8) + " EREOI=" + F(ere, 15, 8), 0, 0, only_log);
            say(inc + " MHMLV=" + F(lmh, 15, 8) + " SCMLV=" + F(lsc, 15, 8) + " ERMLV=" + F(ler, 15, 8), 0, 0, only_log);
        }
        mh_mean += lmh;
    }
    // cf is applied once, after the last increment, while the levels inside the loop are rounded
    // with ci; a coarse cf therefore does not build up over the increments.
    mhe = glround(mhe, cf);
    sce = glround(sce, cf);
    ere = glround(ere, cf);
    mh_mean = glround(mh_mean / n, cf);
    if (state.verbosity >= 7) {
        say(pre + " MHEOP=" + F(mhe, 15, 8) + " SCEOP=" + F(sce, 15, 8) + " EREOP=" + F(ere, 15, 8), 0, 0, only_log);
        say(pre + " MHMLV=" + F(mh_mean, 15, 8), 0, 0, only_log);
    }
}

void logit(int before, int after, Flags f) {
    const bool on[n_buffers] = {f.log, f.out, f.err, f.win, f.reg};
    for (int b = 0; b < n_buffers; ++b) {
        if (!on[b]) continue;
        auto& lines = state.buffers.lines[static_cast<std::size_t>(b)];
        const int cap = buffer_capacity[static_cast<std::size_t>(b)];
        // An entry goes in whole or not at all: the blank lines count towards the capacity, and
        // one that does not fit is dropped for this buffer alone, with a note to the host.
        if (static_cast<long>(lines.size()) + before + after + 1 > cap) {
            const std::string w = "  Uh-oh!  Superior Regulation Tried to write more than " + I(cap, 7) +
                                  " lines to buffer for " + buffer_names[b] + " at one time!";
            host_line(w);  // through the run's one output sink, like every other host line
            continue;
        }
        lines.insert(lines.end(), static_cast<std::size_t>(before), std::string());
        std::string text = state.wk.substr(0, 255);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        lines.push_back(text);
        lines.insert(lines.end(), static_cast<std::size_t>(after), std::string());
    }
}

LogRecord initparams(int verbosity) {
    state.verbosity = verbosity;
    // Read by criteria in this order: rounding of levels (hundredths), of flows (whole m3/s) and
    // of the routed levels inside an increment (four decimals), then the pre-project method and
    // the Criterion B method.
    state.supcrt = {-2, 0, -4, 1, 1};
    state.buffers = LogRecord{};
    state.supout.assign(192, ' ');
    // The header sits in the tail of the record, 73 + 120 - 1 = 192, where monthly_result picks it
    // up again for its own print. A field placed beyond position 72 would overwrite it.
    put_field({73, 120}, column_header);
    say(" Detailed log of Lake Superior regulation computations.", 2, 1, only_log);
    say(" Lake Superior Regulation Results", 1, 1, {false, false, false, false, true});
    say(" Lake Superior Regulation Compute Messages", 1, 1, {false, false, false, true, false});
    say(std::string(11, ' ') + "____________Levels_____________" + std::string(7, ' ') +
            "_____________________Flows_______________",
        1, 0, {false, false, false, false, true});
    say(column_header, 0, 0, {false, false, false, false, true});
    state.is_set_up = true;
    // monthly_result clears the buffers at its start, so a caller that wants these headings has to
    // take them from the returned copy.
    return state.buffers;
}


// ---- the plan's flow rule ------------------------------------------------------------

namespace {

constexpr std::array<double, 12> sp_mean = {183.34, 183.27, 183.22, 183.20, 183.28, 183.38,
                                            183.46, 183.50, 183.52, 183.51, 183.47, 183.42};
constexpr std::array<double, 12> mh_mean = {176.38, 176.35, 176.35, 176.40, 176.51, 176.59,
                                            176.65, 176.66, 176.62, 176.57, 176.49, 176.45};
constexpr double bal_coef = 18580.0, low_trigger = 183.19, high_trigger = 183.71;
constexpr std::array<double, 12> sp_std = {0.13, 0.13, 0.13, 0.13, 0.15, 0.14, 0.14, 0.13, 0.13, 0.12, 0.13, 0.12};
constexpr std::array<double, 12> mh_std = {0.35, 0.35, 0.34, 0.36, 0.36, 0.37, 0.37, 0.38, 0.38, 0.37, 0.37, 0.37};
constexpr int max_change = 850, n_fc_months = 5, min_flow = 1560, max_winter_flow = 2410;
// The 5, 50 and 95 tables run from high to low supplies in each month; limitations picks one by
// the level against the two triggers.
constexpr std::array<int, 12> sp_nbs5 = {790, 1730, 3510, 6710, 8160, 7110, 5750, 4900, 5040, 3340, 2550, 680};
constexpr std::array<int, 12> sp_nbs50 = {-400, 250, 1190, 4160, 5240, 4390, 3620, 2780, 2010, 1080, 420, -650};
constexpr std::array<int, 12> sp_nbs95 = {-1470, -850, -590, 2070, 2580, 2240, 2010, 960, -200, -1020, -1420, -2070};
constexpr std::array<int, 12> mh_nbs5 = {4130, 4980, 9260, 12230, 11330, 9060, 6340, 4530, 4930, 3680, 4020, 4050};
constexpr std::array<int, 12> mh_nbs50 = {1420, 2460, 5100, 7990, 7020, 5690, 3540, 1500, 740, -110, 930, 710};
constexpr std::array<int, 12> mh_nbs95 = {-650, 400, 1640, 4530, 3680, 3200, 1440, -1160, -2290, -2860, -2010, -2150};
constexpr std::array<int, 12> sc_nbs_fc = {140, 170, 250, 230, 140, 80, 60, 30, 30, 30, 60, 110};
constexpr std::array<int, 12> er_nbs_fc = {620, 960, 2010, 1900, 1250, 790, 80, -370, -570, -680, -200, 450};
constexpr int er_div_fc = -261, mh_div_fc = -91, sp_div_fc = 159;
constexpr std::array<int, 12> q_avg = {2010, 2010, 1980, 1980, 2180, 2350, 2490, 2460, 2490, 2440, 2440, 2040};
constexpr std::array<int, 12> mh_ice_fc = {590, 480, 110, 110, 0, 0, 0, 0, 0, 0, 0, 110};
constexpr std::array<int, 12> sc_ice_fc = {650, 510, 110, 0, 0, 0, 0, 0, 0, 0, 0, 140};
constexpr std::array<int, 12> er_ice_fc = {110, 140, 80, 140, 0, 60, 140, 110, 80, 60, 0, 0};
constexpr int n_route_inc = 40;

// No range test: the month has to be 1 to 12, which monthly_result checks before it calls plan and
// criteria.
std::size_t mi(int month) { return static_cast<std::size_t>(month - 1); }
long nint(double x) { return std::lround(x); }

// Codes stand in groups of three from fixed places: 1 origin, 4 supplies, 7 and 10 minimum or side
// channel, 13 rate of change, 16 gate or flow maximum, 19 Criterion B, 22 Criterion C. Writing one
// leaves the others, and blanks clear a group.
void set_codes(int from, const char* text) {
    std::string c = field(f_codes);
    const std::string t(text);
    c.replace(static_cast<std::size_t>(from - 1), t.size(), t);
    put_field(f_codes, c);
}

double balancing_flow(int m, double sup, double mh) {
    // January with the lakes at 183.40 and 176.38: the second is at its mean, so the target stays
    // 183.34 and the flow is 2010 + 0.06 * 18580 = 3124.8. With the second 0.35 m higher, one
    // mh_std, the target rises by 0.13 m and the flow falls to 709.4.
    const auto k = mi(m);
    return q_avg[k] + (sup - (sp_mean[k] + (mh - mh_mean[k]) * sp_std[k] / mh_std[k])) * bal_coef;
}

// The largest flow of month m and its adjustment code.
double max_flow(int m, const char*& code) {
    if (m <= 4 || m == 12) {
        code = "RB ";
        return max_winter_flow;
    }
    code = "RK ";
    // The limit shrinks by max_change a month: 8360 in May, 3260 in November, then 2410 in
    // December. A flow at the limit can therefore follow it down without breaking the
    // rate-of-change rule.
    return max_winter_flow + (12 - m) * max_change;
}

// m and e belong to the last solution. Code that changes the flow by hand has to call levels_for
// afterwards, or the two describe another flow.
struct Period {
    double t;          // seconds
    double s, mh, sc, er;  // beginning levels
    double nsup, nmh;  // supplies
    double m = 0;      // mean upper-lake level of the last solution
    double e = 0;
};

// The flow of setting g (m is the mean level that goes with it).
double flow_of(Period& p, float g, AbortRecord& ab) {
    double q = 0;
    solve_sup(p.s, p.nsup, p.t, g, plan_flow_round, plan_lev_round, p.e, q, p.m, ab);
    return q;
}
// The levels that go with a given flow.
void levels_for(Period& p, double q, AbortRecord& ab) {
    solve_sup(p.s, p.nsup, p.t, -1.0f, plan_flow_round, plan_lev_round, p.e, q, p.m, ab);
}

// Limitations and requirements of the plan for one period; nsup = -9999 asks for the
// forecast supplies. Returns the end-of-period levels in e_*.
void limitations(double t, double prev, int nsup, double s, double mh, double sc, double er, double& e_s,
                 double& e_mh, double& e_sc, double& e_er, double& f, float& g, int m, const std::string& prefix,
                 AbortRecord& ab) {
    // The checks run in the order minimum or nearest gate, rate of change, maximum, and each works
    // on the f and g left by the one before, so a later one prevails. f comes in as the wanted
    // flow and goes out as the limited one; g is overwritten before it is read.
    const bool forecast = nsup == -9999;
    Period p{t, s, mh, sc, er, 0, 0};
    const auto k = mi(m);
    // A line of the detailed log at message level lvl or above, after the prefix.
    auto at = [&](int lvl, const std::string& text) {
        if (state.verbosity >= lvl) say(prefix + text, 0, 0, only_log);
    };
    auto plog = [&](const std::string& text) { at(5, text); };
    plog("Checking and adjusting Plan 1977A outflow for " + std::string(month_name(m)));
    plog("Unadjusted flow=" + F(f, 9, 1) + "  AdjustmentCodes=" + field(f_codes));
    plog("Previous flow=" + F(prev, 9, 1) + " BOP Levels=" + F(s, 8, 3) + F(mh, 8, 3) + F(sc, 8, 3) + F(er, 8, 3));
    if (forecast) {
        int sp, mhs;
        const std::string bop = "BOP level " + F(s, 8, 3);
        if (s <= low_trigger) {
            sp = sp_nbs95[k], mhs = mh_nbs95[k];
            set_codes(4, "LS ");
            plog(bop + " less than trigger level (" + F(low_trigger, 8, 3) + ") so using 95% supplies.");
        } else if (s >= high_trigger) {
            sp = sp_nbs5[k], mhs = mh_nbs5[k];
            set_codes(4, "HS ");
            plog(bop + " greater than trigger level (" + F(high_trigger, 8, 3) + ") so using 5% supplies.");
        } else {
            sp = sp_nbs50[k], mhs = mh_nbs50[k];
            set_codes(4, "NS ");
            plog(bop + " greater than low trigger level (" + F(low_trigger, 8, 3) + "), and less than high trigger level (" +
                 F(high_trigger, 8, 3) + "), so 50% supplies.");
        }
        p.nsup = sp + sp_div_fc;
        p.nmh = mhs + mh_div_fc;
        plog("Superior NTS=" + F(p.nsup, 8, 1) + " (" + I(sp, 5) + " + " + I(sp_div_fc, 4) + ")");
        plog("Michigan-Huron NTS=" + F(p.nmh, 8, 1) + " (" + I(mhs, 5) + " + " + I(mh_div_fc, 4) + ")");
    } else {
        p.nsup = nsup;
        plog("Using operational Superior net total supply: " + F(p.nsup, 17, 3));
    }
    // Flow and gate setting as the messages show them.
    auto fg = [&](double q, float gg) { return F(q, 10, 3) + " m3s (" + F(gg, 5, 2) + " gates)"; };
    // Minimum flow, else the flow of the closest gate setting.
    plog("Checking preliminary flow against minimum:");
    // The comparison is on whole m3/s, so 1560.4 counts as 1560 and takes the minimum with the
    // half gate.
    if (nint(f) <= min_flow) {
        plog("Preliminary flow of " + F(f, 10, 3) + " m3s below minimum; setting it to " + I(min_flow, 6) + " m3s");
        // RJ is more than a label: criteria looks for it to decide whether the flow is held as
        // given or worked out again from the gate setting.
        set_codes(7, "RC RJ ");
        f = min_flow;
        g = 0.5f;
        levels_for(p, f, ab);
        if (ab.flag) return;
    } else {
        plog(" . . . passed check OK.");
        std::array<double, 18> q{};
        auto gates = [](int i) { return i == 1 ? 0.5f : static_cast<float>(i - 1); };
        int i = 1;
        // Settings are tried from the half gate up, and the search stops at the first that passes
        // at least f, which relies on the flow rising with the setting. Entry 1 is the half gate,
        // entry 17 sixteen gates; entry 0 is not used.
        for (; i <= 17; ++i) {
            q[static_cast<std::size_t>(i)] = flow_of(p, gates(i), ab);
            if (ab.flag) return;
            if (q[static_cast<std::size_t>(i)] >= f) break;
        }
        if (i > 17) i = 17;
        // The lower neighbour wins only when it is strictly closer; a tie stays with the larger
        // opening. For f = 2500 with 2460 and 2530 the distances are 40 and 30, so the upper one
        // is kept.
        if (i > 1 && std::fabs(q[static_cast<std::size_t>(i - 1)] - f) < std::fabs(q[static_cast<std::size_t>(i)] - f))
            --i;
        g = gates(i);
        const double qc = q[static_cast<std::size_t>(i)];
        plog(std::string(10, ' ') + "==> With Superior at " + F(s, 8, 3) + " and Michigan-Huron at " + F(mh, 8, 3) + ",");
        plog(std::string(10, ' ') + "==> the closest flow to " + F(f, 10, 3) + " m3s is " + fg(qc, g));
        plog("Closest flow (assuming maximum sidechannel)=" + F(qc, 10, 3) + " (" + F(g, 5, 2) + " gates)");
        // With the half gate passing over 1 m3/s more than wanted, f is kept as it is and the side
        // channel is taken to be partly closed.
        if (qc > f + 1.0 && g == 0.5f) {
            plog("Unnecessary to adjust flow according to even gate setting (sidechannel less than maximum).");
            set_codes(7, "   RJ ");
        } else if (f < 2390) {
            // Below 2390 m3/s f also keeps its wanted value and only g takes the nearest setting,
            // hence RJ again. From 2390 up f becomes the flow of that setting and RJ is cleared.
            say(prefix + "Not adjusting flow according to nearest gate setting in order to replicate bug in the old model.",
                0, 0, only_log);
            say(prefix + "For more information see the implementation of Requirements C, J, and A in sub P77ALimitations "
                         "of SUPERIOR.",
                0, 0, only_log);
            set_codes(7, "   RJ ");
        } else {
            // Has to come before f = qc: afterwards f > qc could no longer hold, and the mark for
            // a flow that 16 gates cannot pass would be lost.
            set_codes(16, g == 16.0f && f > qc ? "RA " : "   ");
            f = qc;
            set_codes(7, "      ");
        }
        // The search may have ended on another setting than the chosen one, and f may not be the
        // flow of any, so the levels are solved again for f.
        levels_for(p, f, ab);
        if (ab.flag) return;
    }
    // Rate of change.
    const char* lcode = "";
    const double lmax = max_flow(m, lcode);
    plog("Checking preliminary flow against rate-of-change limitation:");
    if (std::labs(nint(f) - nint(prev)) <= max_change) {
        set_codes(13, "   ");
        at(7, " . . . passed check OK.");
    } else {
        at(3, "Preliminary flow of " + fg(f, g) + " changed more than " + I(max_change, 4) + " from previous period (" +
                  F(prev, 10, 3) + ")");
        bool done = false;
        for (int pass = 1; pass <= 20 && !done; ++pass) {
            at(3, " Checking with gates= " + F(g, 5, 2));
            if (f < 50 || prev < 50)
                mod_writ::error_stop({" Lake Superior regulation: flow below 50 m3/s in the rate-of-change limitation"});
            if (f > prev) {
                // Rise too large: one gate less. From 2 gates this gives 1, from 1 gate 0 and so
                // the half gate. From the half gate it gives -0.5, which rounds to -1, so the test
                // for a negative g catches it and limits the flow itself to prev + 850, but not
                // below the minimum.
                g -= 1.0f;
                if (nearest(g) == 0.0f) g = 0.5f;
                if (g < 0) {
                    g = 0.5f;
                    f = std::max<double>(nint(prev) + max_change, min_flow);
                    levels_for(p, f, ab);
                    if (ab.flag) return;
                    at(3, "Unable to allow maximum sidechannel flow; Req. I limits flow to " + I(nint(f), 6) + " m3s");
                    break;
                }
            } else if (nearest(g - 0.1f) == 0.0f) {
                // The compatibility fix for the half-gate setting: half-gate and one-gate flows.
                at(0, " Running P77ASolveSup() to determine 0.5 gate flow (full sidechan) . . .");
                // Fall too large with the half gate: both the half-gate and the one-gate flow are
                // needed, solved with the side channel fully open, to choose between them.
                const double fh = flow_of(p, 0.5f, ab);
                if (ab.flag) return;
                at(0, " Running P77ASolveSup() to determine 1.0 gate flow (full sidechan) . . .");
                const double f1 = flow_of(p, 1.0f, ab);
                if (ab.flag) return;
                at(2, "Flow for .5 and 1 gates with max sidechannel flow: " + F(fh, 10, 3) + F(f1, 10, 3));
                // Half gate if its drop from prev is nearer to 850 than that of one gate and prev
                // - 850, to the nearest ten, equals the month's maximum. Example: prev = 3260 in
                // December gives 2410, the winter maximum.
                if (std::labs(nint(prev) - nint(fh) - max_change) < std::labs(nint(prev) - nint(f1) - max_change) &&
                    nint((prev - max_change) / 10) * 10 == nint(lmax)) {
                    f = fh;
                    at(6, " Running P77ASolveSup in Req I compat fix to determine new mean level");
                    levels_for(p, f, ab);
                    if (ab.flag) return;
                    break;
                }
                at(6, " Req I compat fix not required");
                f = f1;
                g = 1.0f;
                const auto within = [&](const char* now_not) {
                    at(6, " StMarysFlow of " + F(f, 10, 3) + " with " + F(g, 5, 2) + " gates open is " + now_not +
                              " within " + I(max_change, 4) + " m3/s of previous flow (" + I(nint(prev), 6) + ")");
                };
                // One gate would fall by less than 850. The flow is then set to the largest fall
                // allowed, prev - 850, provided this is under 2390 and the half gate can pass it;
                // otherwise the one-gate flow stands.
                if (f > prev - max_change) {
                    within("now");
                    at(6, " Setting StMarysFlow to PreviousFlow - " + I(max_change, 4));
                    f = static_cast<double>(nint(prev) - max_change);
                    if (f < 2390 && fh >= f) {
                        g = 0.5f;
                    } else {
                        g = 1.0f;
                        f = f1;
                        plog(" Running P77ASolveSup after setting 1.0 gate for 2390 m3/s compat fix ");
                    }
                    plog(" Gates set to " + F(g, 5, 2));
                    plog(" Running P77ASolveSup after Req I compat fix to determine new mean level");
                    levels_for(p, f, ab);
                    if (ab.flag) return;
                    break;
                }
                within("not");
            }
            // True only when the fall is too large, since the branch for a rise does not touch f;
            // a pass thus either closes or opens a gate. The half gate goes to 1, and 3 gates go
            // to round(2.9) + 1 = 4.
            if (f <= prev) {
                g = nearest(g - 0.1f) + 1.0f;
                if (g > 16.0f) {
                    const std::vector<std::string> lines = {
                        "Execution halted due to Superior Regulation module coming   ",
                        "up with unreasonable numbers for Lake Superior, indicating  ",
                        "a bust somewhere.  This particular failure was triggered by  ",
                        "a level too high to stay under the maximum outflow         ",
                        "constraints in Plan 1977A.  The related values are listed   ",
                        "below.  However, this is more likely a symptom than cause.  ",
                        "Review the results thus far to see when the lake levels     ",
                        "began climbing out of a reasonable range, and try to        ",
                        "determine why.  Check units on input data, etc.             "};
                    fail(" Fatal Error meeting Plan1977A requirements!", lines,
                         " Month: " + std::string(month_name(m)) + " working Sup level: " + F(p.m, 8, 2) + " Gates: " +
                             F(g, 5, 2) + " St. Marys flow:" + I(nint(f), 9) + " Req I (prev) flow:" + I(nint(prev), 9),
                         0, ab);
                    return;
                }
            }
            at(6, " Running P77ASolveSup to compute new outflow for  adjusted gate setting . . .");
            f = flow_of(p, g, ab);
            if (ab.flag) return;
            at(6, " Running P77ASolveSup again to re-compute mean  level, as done in old code . . .");
            levels_for(p, f, ab);
            if (ab.flag) return;
            if (std::labs(nint(f) - nint(prev)) <= max_change) done = true;
            else if (pass == 20)
                mod_writ::error_stop({" Lake Superior regulation: the rate-of-change limitation failed after 20 passes"});
        }
        at(3, "Adjusted preliminary flow to " + fg(f, g));
        set_codes(13, "RI ");
    }
    // Maximum flow.
    plog("Checking preliminary flow against maximum:");
    at(7, "Maximum flow for " + std::string(month_name(m)) + ": " + I(nint(lmax), 6) + " m3s");
    if (nint(f) <= nint(lmax)) at(7, " . . . passed check OK.");
    if (nint(f) > nint(lmax)) {
        at(3, "Preliminary flow of " + fg(f, g) + " above maximum of " + I(nint(lmax), 6) + " m3s");
        int halves = 0;
        bool ok = false;
        for (int pass = 1; pass <= 99 && !ok; ++pass) {
            g -= 1.0f;
            // From one gate the half gate is tried first (halves = 1). If that is still above the
            // maximum, the next pass comes back here, halves reaches 2 and the half-gate flow
            // stands although it exceeds the limit.
            if (nearest(g) <= 0.0f) {
                g = 0.5f;
                if (++halves == 2) {
                    say(" Month: " + std::string(month_name(m)) + " working Sup level: " + F(p.m, 6, 2) +
                            " Req J (1/2 gate) flow:" + I(nint(f), 6) + " in conflict with Req B/K max flow:" +
                            I(nint(lmax), 6),
                        0, 0, only_log);
                    say(" Requirement J controls; maximum winter flow disregarded.", 0, 0, only_log);
                    break;
                }
            }
            f = flow_of(p, g, ab);
            if (ab.flag) return;
            ok = nint(f) <= nint(lmax);
            if (!ok && pass == 99)
                mod_writ::error_stop({" Lake Superior regulation: the maximum-flow limitation failed after 99 passes"});
        }
        at(3, "Adjusted preliminary flow to " + fg(f, g));
        set_codes(16, lcode);
    }
    // A single storage step on the beginning level gives the end level, with start and change
    // rounded separately; p.e is not used.
    e_s = glround(s, plan_lev_round) + glround((p.nsup - f) * t / getarea(1, s), plan_lev_round);
    if (!forecast) return;
    const int inflow = static_cast<int>(nint(glround(p.nmh + f, plan_flow_round)));
    midlake_route(t, inflow, sc_nbs_fc[k], er_nbs_fc[k] + er_div_fc, mh, sc, er, mh_ice_fc[k], sc_ice_fc[k], er_ice_fc[k],
                  plan_flow_round, plan_fine_round, plan_lev_round, n_route_inc, e_mh, e_sc, e_er, p.m, ab);
}

// The month's trial outflow and gate setting by the plan.
void plan(int m, int year, double prev_flow, int nsup, double s, double mh, double sc, double er, double& q, float& g,
          AbortRecord& ab) {
    put_field(f_codes, "");
    const std::string pre = "    Plan 1977A==> ";
    auto plog = [&](int lvl, const std::string& text, int before = 0) {
        if (state.verbosity >= lvl) say(pre + text, before, 0, only_log);
    };
    const auto levels = [](double a, double b, double c, double d, int w, int dd) {
        return F(a, w, dd) + F(b, w, dd) + F(c, w, dd) + F(d, w, dd);
    };
    plog(5, "Entering Plan1977A to compute nominal outflow for " + std::string(month_name(m)) + I(year, 5) + ".", 1);
    plog(5, "Beginning of month levels:" + levels(s, mh, sc, er, 16, 11));
    plog(5, "Previous month outflow=" + F(prev_flow, 20, 3) + ", gates open=" + F(g, 8, 2) + "   Sup NTS=" + I(nsup, 13));
    plog(8, "Averaging over " + I(n_fc_months, 2) + " forecasted months.");
    // The flow and gates of a period as the messages show them.
    const auto flow_gates = [](double f, float gg) { return F(f, 6, 1) + " m3s (" + F(gg, 5, 2) + " gates)"; };
    q = 0;
    // These four are carried through the forecast: limitations writes the end levels into them,
    // and the next period starts from them.
    double es = glround(s, plan_lev_round), emh = glround(mh, plan_lev_round), esc = glround(sc, plan_lev_round),
           eer = glround(er, plan_lev_round);
    put_field(f_bom, F(es, 8, 3));
    put_field(f_baleq, I(nint(glround(balancing_flow(m, es, emh), 0)), 8));
    // One month back, because the loop advances first. For m = 11 the five forecast months are 11,
    // 12, 1, 2 and 3, with the year raised at the 1.
    int fm = m - 1, fy = year;
    // Within the forecast the rate of change is measured against the forecast flow of the month
    // before; only the first month uses the actual previous flow.
    double pflow = prev_flow;
    const double t = secs_in_month;
    for (int p = 1; p <= n_fc_months; ++p) {
        if (++fm > 12) {
            fm = 1;
            ++fy;
        }
        const double bs = glround(es, plan_lev_round), bmh = glround(emh, plan_lev_round),
                     bsc = glround(esc, plan_lev_round), ber = glround(eer, plan_lev_round);
        plog(5, " Calculating forecasted outflow for month " + I(p, 2) + " of " + I(n_fc_months, 2) + " (" +
                    month_name(fm) + I(fy, 5) + ").");
        double f = glround(balancing_flow(fm, bs, bmh), plan_flow_round);
        if (state.verbosity == 9) {
            const auto k = mi(fm);
            say(pre + " Month=" + I(fm, 2) + " A=" + F(bal_coef, 9, 2) + " MHBOP=" + F(bmh, 9, 4) + " SupBOP=" +
                    F(bs, 9, 4) + " Qavg=" + I(q_avg[k], 7) + " MH stats=" + F(mh_mean[k], 9, 4) + F(mh_std[k], 7, 4) +
                    " Sup stats=" + F(sp_mean[k], 9, 4) + F(sp_std[k], 7, 4),
                0, 0, only_log);
        }
        const double f_bal = f;
        set_codes(1, "BE ");
        limitations(t, pflow, -9999, bs, bmh, bsc, ber, es, emh, esc, eer, f, g, fm,
                    "    Plan 1977A==>  (fcast flow adjust) ", ab);
        if (ab.flag) return;
        plog(5, " Balancing equation flow: " + F(f_bal, 12, 3));
        plog(5, " Computed St. Marys forecast flow of " + flow_gates(f, g));
        plog(5, " Beginning-of-Period levels:" + levels(bs, bmh, bsc, ber, 11, 5));
        plog(5, "       End-of-Period levels:" + levels(es, emh, esc, eer, 11, 5));
        pflow = f;
        q += f;
    }
    // The average of five limited forecast flows need not be a flow that a gate setting passes;
    // the final call below fits it to a setting and limits it against the actual previous flow.
    q = glround(q / n_fc_months, plan_flow_round);
    plog(5, " Average of forecasted outflows: " + F(q, 12, 3), 1);
    set_codes(1, "AF ");
    double d1, d2, d3, d4;
    // With the month's own supply instead of -9999 the forecast tables and the routing are
    // skipped. The supply group of the codes therefore keeps the mark of the last forecast month,
    // and of d1 to d4 only d1 is written.
    limitations(t, prev_flow, nsup, glround(s, plan_lev_round), glround(mh, plan_lev_round), glround(sc, plan_lev_round),
                glround(er, plan_lev_round), d1, d2, d3, d4, q, g, m, "    Plan 1977A==>  (final flow adjust) ", ab);
    if (ab.flag) return;
    put_field(f_plan, I(nint(q), 6));
    plog(5, " Computed St. Marys Plan 1977A flow of " + flow_gates(q, g));
}

// ---- criteria --------------------------------------------------------------------------

}  // namespace

double uss(long q, double mh) {
    // At or below 172.3 the second factor has no usable value; the -9999 returned passes Criterion
    // B, as it lies below its limit.
    if (mh <= 172.3) return -9999.0;
    double lo = mh, hi = 183.8, prev = 176.5;
    for (int pass = 1; pass <= 99; ++pass) {
        const double mid = (lo + hi) * 0.5;
        // Bisection for the level whose flow equals q: a level too low for the first factor counts
        // as too little flow and raises the lower bound, which keeps the power away from a
        // negative base.
        const double base = mid - mh - 0.06;
        const bool below = base < 0;
        const long qm = below ? 0 : nint(347.3 * std::pow(base, 0.4) * std::pow(mid - 172.3, 1.5));
        if (below || qm < q) lo = mid;
        else hi = mid;
        // Two conditions end it: the flow matches q in whole m3/s, and the level has stopped
        // changing at the second decimal. 99 halvings without both stop the run.
        if (nint(prev * 100) == nint(mid * 100) && !below && qm == q) return mid;
        prev = mid;
    }
    mod_writ::error_stop({" Lake Superior regulation: the US Slip level did not converge"});
}

namespace {

bool half_gate(float s) { return nearest(s + 0.51f) == 1.0f; }
void close_gate(float& s) {
    // 3 becomes 2, and 1 becomes 0 and then 0.5. The half gate would become -0.5, so callers test
    // half_gate first.
    s -= 1.0f;
    if (nearest(s) == 0.0f) s = 0.5f;
}

// Retardations of the pre-project integration by month (m3/s).
constexpr std::array<double, 12> retard = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr double preproj_tol = 0.000001;  // m3/s

// Criteria C and B on the plan's flow f and setting s (both possibly reduced), then the
// side-channel flow side and the SW Pier level h of the result.
void criteria(int year, int m, int nsup, int nmh, int nsc, int ner, int rmh, int rsc, int rer, double sup, double mh,
              double sc, double er, double t, double& f, double& h, double& side, float& s, AbortRecord& ab) {
    const int cl = state.supcrt[0], cq = state.supcrt[1], ci = state.supcrt[2];
    const int pre_method = state.supcrt[3], b_method = state.supcrt[4];
    const std::string pre = "Superior Criterion check: ";
    const std::string mon = month_name(m);
    auto clog = [&](int level, const std::string& text) {
        if (state.verbosity >= level) say(text, 0, 0, only_log);
    };
    const double n = nsup;
    if (state.verbosity >= 5) {
        clog(5, pre + "Checking preliminary flow against level at US Slip:");
        clog(5, pre + "Evaluating plan flow for " + mon + I(year, 5));
        clog(5, pre + "Plan flow=" + F(f, 9, 1) + " (" + F(s, 5, 2) + " gates)" + "  AdjustmentCodes=" + field(f_codes));
        clog(5, pre + "BOP Levels=" + F(sup, 8, 3) + F(mh, 8, 3) + F(sc, 8, 3) + F(er, 8, 3) + " dT=" + F(t, 14, 3));
        clog(5, pre + "Superior NTS=" + I(nsup, 6));
        clog(5, pre + "MH/SC/ER net water balances: " + I(nmh, 7) + I(nsc, 7) + I(ner, 7));
        clog(5, pre + "MH/SC/ER outflow retardations: " + I(rmh, 7) + I(rsc, 7) + I(rer, 7));
    }
    const double b = glround(sup, cl);
    double e = 0, mlev = 0;
    // f is both input and output of solve: a positive setting replaces it by the gate flow, -1
    // keeps it. mlev and e follow in both cases.
    auto solve = [&](float setting) { solve_sup(b, n, t, setting, cq, cl, e, f, mlev, ab); };
    // RJ, left by limitations, marks a flow that is not the gate equation's. That equation assumes
    // the full side channel and would replace the planned flow, so f is held.
    if (field(f_codes).find("RJ") != std::string::npos) {
        clog(7, pre + "Estimating superior mean level based on outflow of " + F(f, 12, 6) +
                    " (includes partial sidechannel)");
        solve(-1.0f);
    } else {
        clog(7, pre + "Estimating superior mean level and outflow based on " + "full sidechannel and gates = " +
                    F(s, 12, 6));
        solve(s);
    }
    if (ab.flag) return;
    clog(5, pre + "trying Criterion C, with mean Sup level= " + F(mlev, 12, 6));
    if (mlev < 181.43) {
        fail(" Fatal Error meeting Plan1977A requirements!",
             {"Tried to compute Lake Superior pre-project flow based on a",
              "water level too low for the 1887 equation to be valid.  The",
              "problem occurred during the Criterion C check.  Since the",
              "pre-project flow would be the controlling limit under usual",
              "Lake Superior regulation practices, the logic regarding",
              "this situation remains undefined, and the regulation module",
              "must halt execution.  In all likelihood, the regulation",
              "results for many of the prior months are nonsense as well,",
              "if for other reason than the Board would deviate heavily."},
             pre + " " + mon + I(year, 5) + " SuperiorBOPLevel=" + F(sup, 12, 6) + " SuperiorAveLevel=" + F(mlev, 12, 6),
             0, ab);
        return;
    }
    double pre_q = 0;
    if (pre_method == 2) {
        double mean = 0;
        getsuppreproject(b, n, t, state.verbosity, m, pre_q, mean);
        pre_q = glround(pre_q, cq);
    } else {
        pre_q = glround(eq_sup[0] * std::pow(mlev - eq_sup[1], 1.5), cq);
    }
    clog(4, " Pre-project flow for " + mon + I(year, 5) + ": " + F(pre_q, 17, 10));
    put_field(f_preprj, I(nint(pre_q), 6));

    // Criterion C: below 183.4 m the outflow may not exceed the pre-project flow.
    bool to_b = false;  // the half gate took the pre-project flow: straight to Criterion B
    // The test is on the mean level before a gate is closed, and pre_q stays at that level's
    // value, although closing gates changes mlev.
    if (mlev < 183.4) {
        bool left = false;
        for (int pass = 1; pass <= 999 && !left; ++pass) {
            if (f <= pre_q) {
                left = true;
                break;
            }
            set_codes(22, "CC ");
            clog(2, pre + "Criterion C violation!  Will try to close a gate . . .");
            // With the half gate there is nothing left to close, so f takes the pre-project flow
            // and the level is solved for it; s stays at the half gate.
            if (half_gate(s)) {
                f = pre_q;
                clog(2, std::string("  Re-computing mean Superior level changing regulated flow to ") +
                            "pre-project flow.");
                solve(-1.0f);
                if (ab.flag) return;
                clog(2, pre + "Cannot close any more gates, setting regulated flow to" + F(f, 8, 2) + " m3s");
                to_b = left = true;
                break;
            }
            close_gate(s);
            solve(s);
            if (ab.flag) return;
        }
        if (!left) mod_writ::error_stop({" Lake Superior regulation: Criterion C did not settle"});
    }
    if (!to_b) {
        // Reads back characters 22 to 24 of the codes to see whether a gate was closed above. If
        // so, with method 1 and rounded levels, the mean level is set anew as the beginning level
        // plus half the month's change in one step, with each part rounded.
        if (field(f_codes).substr(21, 3) != "CC ")
            clog(4, pre + " . . . passed Criterion " + "C" + " check OK.");
        else if (pre_method == 1 && cl != -99)
            mlev = glround(b, cl) + glround((n - f) * t * 0.5 / getarea(1, mlev), cl);
    }

    // Criterion B: the level below the rapids may not exceed 177.94 m.
    bool left = false;
    for (int pass = 1; pass <= 999 && !left; ++pass) {
        const long qi = nint(glround(f, cq));
        double d1, d2, d3, mhm;
        // The upper lake's outflow enters the routing through the inflow. Of the results only the
        // month's mean level mhm is used; d1 to d3 are discarded.
        midlake_route(t, static_cast<int>(qi) + nmh, nsc, ner, glround(mh, cl), glround(sc, cl), glround(er, cl), rmh,
                      rsc, rer, cq, ci, cl, 40, d1, d2, d3, mhm, ab);
        if (ab.flag) return;
        // Method 1 looks up the level with the flow rounded to tens, method 2 with the whole flow:
        // 2412 gives 2410 or 2412.
        const long q_us = b_method == 2 ? qi : nint(glround(f, 1));
        const double u = glround(uss(q_us, mhm), cl);
        clog(5, pre + "US Slip= " + F(u, 7, 3) + " with MH level= " + F(mhm, 7, 3) + " and St Marys flow= " +
                    F(f, 6, 1) + " (" + F(s, 4, 1) + ")");
        if (u <= 177.94) {
            clog(5, pre + " . . . passed Criterion " + "B" + " check OK.");
            left = true;
            break;
        }
        set_codes(19, "CB ");
        clog(2, pre + "Criterion B violation!  US Slip level (" + F(u, 7, 3) +
                    ") is greater than 177.94. Must close a gate . . .");
        // Method 2 does not reduce the flow below the pre-project flow for this criterion: it
        // reports and leaves, and the violation stands.
        if (b_method == 2 && f <= pre_q) {
            if (state.verbosity >= 2) {
                const std::string line = std::string(" Unable to") + (pass == 1 ? " " : " further ") + "reduce " + mon +
                                         I(year, 6) + " Crit B outflow and remain above pre-project flow!";
                host_line(line);
                say(line, 0, 0, four_buffers);
                say(" Pre-project flow: " + F(pre_q, 12, 1) + "   violating flow: " + F(f, 12, 1) +
                        "  violating gates: " + F(s, 5, 2),
                    0, 0, four_buffers);
            }
            left = true;
            break;
        }
        if (half_gate(s)) {
            say(" Unable to comply with Criterion B during " + mon + I(year, 5) + "!", 0, 0, four_buffers);
            left = true;
            break;
        }
        close_gate(s);
        if (s < 0) mod_writ::error_stop({" Lake Superior regulation: negative gate setting"});
        solve(s);
        if (ab.flag) return;
    }
    if (!left) mod_writ::error_stop({" Lake Superior regulation: Criterion B did not settle"});

    // The side-channel flow: the part of the flow that the gates at the SW Pier level do not pass.
    side = non_gated_flow;
    clog(6, " Solving for sidechannel flow . . .");
    double g = 0;
    long last = std::numeric_limits<long>::min(), before = last;
    for (int pass = 1; pass <= 999; ++pass) {
        swpier(mlev, m, s, static_cast<int>(nint(side)), cl, swp_method, h, g);
        // With f = 2412.3 and g = 140.46 the side channel gets 2410 - 140 = 2270: the total goes
        // to tens and the gate flow, with cq = 0, to whole m3/s.
        side = cq == -99 ? static_cast<double>(nint(f - g)) : glround(f, 1) - glround(g, cq);
        const long tt = static_cast<long>(g * 100000.0);
        // side feeds back into swpier, hence the loop. With rounded levels the flow can swing
        // between two values, so a match two passes back also ends it. Method 1 ignores side, and
        // its second pass already repeats the first.
        if (pass > 1 && (tt == last || (cl != -99 && pass > 2 && tt == before))) break;
        before = last;
        last = tt;
    }
    if (state.verbosity >= 3) {
        clog(3, "   Computed \"Official\" non-gated flow as " + F(side, 9, 4));
        clog(3, "   (based on nominal total flow of " + F(f, 9, 4) + " Sup/SW Pier levels of " + F(mlev, 9, 4) +
                    F(h, 9, 4) + ", and gate flow of" + F(g, 9, 4) + ")");
    }
    put_field(f_sidech, I(nint(glround(side, cq)), 6));
}

}  // namespace

void getsuppreproject(double b, double n, double t, int msglevel, int month, double& flow, double& mean) {
    // Increments of at most 12 hours; a period shorter than a day is one increment.
    const long k = static_cast<long>(t / 43200.0);
    long ninc = 1;
    // t = 100,000 s holds two whole half-days and a rest, so it is cut into 3 increments of 33,333
    // s; 60,000 s stays a single one.
    if (k >= 2) ninc = std::fmod(t, 43200.0) == 0.0 ? k : k + 1;
    const double dt = t / static_cast<double>(ninc);
    const double ret = month >= 1 && month <= 12 ? retard[mi(month)] : 0.0;
    auto plog = [&](int level, const std::string& text) {
        if (msglevel >= level) say(text, 0, 0, only_log);
    };
    plog(5, " Integrating Superior pre-project outflow over " + I(ninc, 3) + " increments of " + F(dt, 13, 1) +
                " seconds each");
    plog(5, " BOP=" + F(b, 10, 5) + "  net water balance=" + F(n, 10, 5) + "  period len=" + F(t, 13, 3));
    // The value kept from the last call serves the first convergence test and nothing else: each
    // pass works q out of the level before using it.
    double& q = state.preproj_last_flow;  // the running flow, kept for the next call
    // Trapezoid rule for the mean level: half the first level, then each end level, and at the end
    // half of the last is taken off. Levels 183.40, 183.42, 183.44 give (91.70 + 183.42 + 183.44 -
    // 91.72) / 2 = 183.42.
    double qsum = 0, lsum = b * 0.5, eoi = b, mid = b;
    for (long i = 1; i <= ninc; ++i) {
        const double boi = eoi;
        mid = (boi + eoi) * 0.5;
        plog(8, " Increment " + I(i, 3) + " BOI=" + F(boi, 15, 8) + " EOI=" + F(eoi, 15, 8) + " MLV=" + F(mid, 15, 8) +
                    " Area=" + F(getarea(1, mid), 15, 2));
        int passes = 0;
        for (int pass = 1;; ++pass) {
            if (pass > 999) mod_writ::error_stop({" Lake Superior regulation: the pre-project flow did not converge"});
            // Fixed-point iteration: the end level of the pass before gives a new mean, this a new
            // flow and this a new end level, until the flow moves by no more than preproj_tol.
            mid = (boi + eoi) * 0.5;
            const double prev = q;
            q = eq_sup[0] * std::pow(mid - eq_sup[1], 1.5) - ret;
            const double ds = (n - q) * dt / getarea(1, mid);
            eoi = boi + ds;
            plog(9, " Increment " + I(i, 3) + " Iteration " + I(pass, 3) + " Approx. mean=" + F(mid, 15, 8) +
                        " Approx. outflow=" + F(q, 15, 8) + " delta S=" + F(ds, 15, 8));
            if (std::fabs(q - prev) <= preproj_tol) {
                passes = pass;
                break;
            }
        }
        plog(8, " Sup pre-project increment " + I(i, 3) + " beginning- and end-of-increment levels: " + F(boi, 14, 8) +
                    F(eoi, 14, 8));
        plog(8, " Sup pre-project increment " + I(i, 3) + "    mean outflow and mean level for inc: " + F(q, 14, 8) +
                    F(mid, 14, 8));
        plog(8, I(i, 3) + " Required " + I(passes, 3) + " iterations to converge within " + F(preproj_tol, 7, 3) +
                    " m3s.");
        plog(8, " Sup pre-project increment " + I(i, 3) + "    accumulated outflow and mean level: " + fmt::E(qsum, 21, 14) +
                    fmt::E(lsum, 21, 14));
        lsum += eoi;
        qsum += q;
    }
    mean = (lsum - eoi * 0.5) / static_cast<double>(ninc);
    flow = qsum / static_cast<double>(ninc);
    plog(5, " Sup pre-project outflow and mean level: " + F(flow, 14, 8) + F(mean, 14, 8));
}

MonthResult monthly_result(int month, int year, double prev_flow, float prev_gates, double sup, double mh, double sc,
                           double er, LogRecord& log, AbortRecord& ab) {
    MonthResult r;
    ab.flag = false;
    // Each month starts with empty buffers, and every return copies them to log, so the log also
    // reaches the caller when the month fails.
    state.buffers = LogRecord{};
    Flags fl;
    fl.log = state.verbosity >= 2;
    fl.win = state.verbosity >= 7;
    fl.out = fl.err = state.verbosity >= 9;
    const std::string mname = month_name(month);
    if (state.verbosity >= 2) {
        say(" SupReg input for " + mname + " " + I(year, 4) + ": ", 1, 0, fl);
        say("    previous gates and outflow: " + F(prev_gates, 6, 2) + " " + F(prev_flow, 9, 2), 0, 0, fl);
        say("    BOM lake levels: " + F(sup, 12, 4) + F(mh, 12, 4) + F(sc, 12, 4) + F(er, 12, 4), 0, 0, fl);
    }
    // Input checks in order; only the last failing one's text survives.
    std::string bad;
    auto check = [&](bool invalid, const char* name, double v) {
        if (invalid)
            bad = std::string(" Unbelievable ") + name + " for Plan 1977A calculations for " + mname + I(year, 4) +
                  ": " + F(v, 17, 5);
    };
    const double gd = prev_gates;
    check(sup <= 180 || sup >= 190, "Superior BOM level", sup);
    check(mh <= 170 || mh >= 180, "Michigan-Huron BOM level", mh);
    check(sc <= 170 || sc >= 180, "St. Clair BOM level", sc);
    check(er <= 170 || er >= 180, "Erie BOM level", er);
    check(gd <= 0.49 || gd >= 16.1, "previous month gate setting", gd);
    check(prev_flow <= 1000 || prev_flow >= 9000, "previous month St. Marys River flow", prev_flow);
    // The month indexes every monthly table: outside 1..12 it is bogus input too.
    check(month < 1 || month > 12, "month", month);
    if (!bad.empty()) {
        say(bad, 1, 0, four_buffers);
        ab.message = " Execution halted due to bogus input conditions for Lake Superior regulation:  " + bad;
        ab.flag = true;
        log = state.buffers;
        return r;
    }
    const auto k = mi(month);
    // January: nsup = -360 + 113 = -247, nmh = -91 + 1630 = 1539, ner = -218 + 770 = 552. The
    // outflow of the upper lake is left out of nmh and added by criteria.
    const int nsup = sp_nbs[k] + sp_div[k], nmh = mh_div + mh_nbs[k], nsc = sc_nbs[k], ner = er_div[k] + er_nbs[k];
    const double t = secs_in_month;
    double q = 0;
    float g = prev_gates;
    // plan has to come first: criteria takes its flow and gates and reads its marks in the codes
    // field. The previous gates in g only serve plan's log, as limitations sets g anew.
    plan(month, year, glround(prev_flow, 1), nsup, sup, mh, sc, er, q, g, ab);
    double h = 0, side = 0;
    if (!ab.flag) criteria(year, month, nsup, nmh, nsc, ner, mh_ret[k], sc_ret[k], er_ret[k], sup, mh, sc, er, t, q, h,
                           side, g, ab);
    if (ab.flag) {
        log = state.buffers;
        return r;
    }
    if (state.verbosity >= 4)
        say(" Final Plan1977A results for month of " + mname + I(year, 5) + ": desired gates=" + F(g, 7, 2) +
                ": desired regulated flow=" + fmt::D(side, 18, 10),
            0, 0, fl);
    r.side_channel = static_cast<int32_t>(nint(side));
    put_field(f_sidech, I(r.side_channel, 6));
    r.gates = g;
    r.outflow = q;
    // One linear storage step for the month-end and mean levels.
    const double start = glround(sup, levround);
    const double change = glround((nsup - q) * t / getarea(1, sup), levround);
    const double eom = start + change;
    const double mean = glround((eom + sup) * 0.5, levround);
    double gated = 0;
    swpier(mean, month, g, r.side_channel, levround, swp_method, h, gated);
    h = glround(h, swpround);
    // The gate flow from swpier is replaced by the rest of the total, so the reported gated and
    // side-channel flows add up to q.
    gated = q - r.side_channel;
    put_field(f_swpier, F(h, 8, 3));
    put_field(f_gated, I(nint(gated), 6));
    // The result line goes to the regulation buffer at any message level; the others join in from
    // level 2 by their own flags.
    Flags line_flags = state.verbosity >= 2 ? fl : Flags{};
    if (state.verbosity >= 2) say(field({73, 120}), 1, 0, fl);
    line_flags.reg = true;
    // substr(3) drops the first code group, which is AF for each completed month.
    say(" " + mname + I(year, 5) + " " + field(f_bom) + F(glround(mean, -2), 8, 3) + F(glround(eom, -2), 8, 3) +
            field(f_swpier) + F(g, 6, 2) + field(f_baleq) + " " + field(f_plan) + " " + field(f_preprj) +
            I(nint(glround(q, 0)), 7) + " " + field(f_gated) + " " + field(f_sidech) + " " + field(f_codes).substr(3),
        0, 0, line_flags);
    if (state.verbosity >= 2) {
        say(" Superior computation for " + mname + I(year, 5) + " BOP/mean/EOP elevs: " + F(sup, 10, 4) +
                F(mean, 10, 4) + F(eom, 10, 4) + " mean outflow=" + F(q, 9, 1),
            0, 0, fl);
        say("Lake Superior high-precision mean level, EOP level, and mean outflow for monthly period ending" + mname +
                I(year, 5) + F(mean, 17, 10) + F(eom, 17, 10) + F(q, 15, 5),
            0, 0, fl);
    }
    log = state.buffers;
    return r;
}

}  // namespace wep::lake
