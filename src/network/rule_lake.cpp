// Monthly lake-outflow regulation: rounding, areas, gate equation, water balance, SW Pier
// level, lower-lake routing, message buffers and the monthly driver.
#include "network/rule_lake.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "core/fortran_format.h"
#include "core/state_reset.h"
#include "network/rule_eval.h"
#include "services/mod_writ.h"

namespace wep::lake {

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
constexpr std::array<double, 17> sgy = {1.0,   1.0,   1.0,   1.0,   1.0,   1.0,   1.0,   0.951, 0.954,
                                        0.951, 0.946, 0.951, 0.949, 0.944, 0.946, 0.944, 0.944};
constexpr std::array<double, 17> sgz = {180.75,  180.75,  180.619, 180.692, 180.856, 181.006, 181.137, 172.27, 172.918,
                                        172.401, 171.485, 172.407, 172.033, 171.113, 171.497, 171.132, 171.122};

// SW Pier relationships.
constexpr std::array<double, 16> swp_gate_coef = {33.12,  66.13,  99.05,  140.17, 181.23, 227.17, 272.27, 315.35,
                                                  340.25, 355.4,  372.39, 383.33, 397.8,  413.62, 427.08, 437.69};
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
constexpr std::array<int, 12> er_ret = {110, 140, 80, 140, 0, 60, 230, 140, 80, 60, 0, 0};
constexpr int swp_method = 1;

const std::string column_header =
    "   Period   B-of-M    Mean     EOP SW Pier Gates Bal Eq   Plan PrePrj Actual  Gated SideCh Codes";

std::string padded(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

void say(const std::string& text, int before, int after, Flags f) {
    state.wk = text;
    logit(before, after, f);
}

// A failure of the regulation: the title, the explanation lines (each after a blank and
// padded to 60), the closing line; the abort flag and the message.
void fail(const std::string& title, const std::vector<std::string>& lines, const std::string& last, int after,
          AbortRecord& ab) {
    say(title, 1, 0, four_buffers);
    std::string expl;
    for (const std::string& l : lines) {
        say(" " + padded(l, 60), 0, 0, four_buffers);
        expl += padded(l, 60);
    }
    say(last, 0, after, four_buffers);
    ab.flag = true;
    ab.message = expl + padded(state.wk, 255);
}

double pow15(double x) { return x * std::sqrt(x); }

}  // namespace

const char* month_name(int month) { return month >= 1 && month <= 12 ? month_names[month - 1] : "???"; }

void put_field(Field f, const std::string& text) {
    if (state.supout.size() < 192) state.supout.resize(192, ' ');
    state.supout.replace(static_cast<std::size_t>(f.pos - 1), static_cast<std::size_t>(f.width),
                         padded(text, static_cast<std::size_t>(f.width)));
}

std::string field(Field f) {
    if (state.supout.size() < 192) state.supout.resize(192, ' ');
    return state.supout.substr(static_cast<std::size_t>(f.pos - 1), static_cast<std::size_t>(f.width));
}

double glround(double v, int code) {
    if (code == -99) return v;
    if (code < -6 || code > 3) mod_writ::error_stop({"Lake Superior Round out of range"});
    const double f = std::pow(10.0, -code);
    double t = std::fabs(v * f);
    const double i = std::trunc(t);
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
        if ((x < x1 && x < x2) || (x > x1 && x > x2)) state.polate_status = std::max(state.polate_status, 1052);
    }
    if (state.polate_status >= 1051 || msglevel >= 9) {
        say(" Given X1,Y1=" + fmt::E(x1, 27, 17) + "," + fmt::E(y1, 27, 17), 1, 0, only_log);
        say("   and X2,Y2=" + fmt::E(x2, 27, 17) + "," + fmt::E(y2, 27, 17), 0, 0, only_log);
        say("  then  X,Y =" + fmt::E(x, 27, 17) + "," + fmt::E(y, 27, 17), 0, 0, only_log);
    }
    return y;
}

double getarea(int lake, double /*level*/) {
    // The set-up gives every lake one table point: its area holds at any level.
    if (lake < 1 || lake > 8) return 0.0;
    return lake_area[static_cast<std::size_t>(lake - 1)];
}

int gate_index(float s) { return static_cast<int>(nearest(s + 0.51f)); }

double gate_flow(int g, double level) {
    const auto k = static_cast<std::size_t>(g - 1);
    return sgx[k] * pow15(sgy[k] * level - sgz[k]) + non_gated_flow;
}

void solve_sup(double b, double n, double t, float s, int cq, int cl, double& e, double& q, double& m,
               AbortRecord& ab) {
    m = b;
    const int g = s > 0 ? gate_index(s) : 0;
    // The gate equation holds only for a setting of the 17 columns and a non-negative bracket.
    auto out_of_range = [&] {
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
    for (int k = 1; k <= 4; ++k) {
        const double a = getarea(1, m);
        e = glround(b + (n - q) * t / a, cl);
        m = glround((e + b) * 0.5, cl);
        if (s > 0) {
            if (out_of_range()) return;
            q = glround(gate_flow(g, m), cq);
        }
    }
}

double swpier_gate_flow(double h, float s) {
    const int k = static_cast<int>(nearest(s - 0.1f));
    if (k < 0 || k > 16)
        mod_writ::error_stop({" SW Pier gate flow: gate setting outside 0.5 to 16 gates: " + F(s, 8, 2)});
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
        h = glround((level + swp_old_add[mi]) / swp_old_div[mi] + swp_old_off, c);
        g = (s < 0.45f || s > 16.1f) ? 0.0 : swpier_gate_flow(h, s);
    } else if (method == 2) {
        if (state.verbosity >= 6)
            say("    . . . using new EC relationship for LS:SWP and non-gated flow of " + I(qn, 5), 0, 0, only_log);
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
            qsc = glround(outflow(lmh, lsc, eq_mh, ab) - rmh, cq);
            if (ab.flag) return;
            qdet = glround(outflow(lsc, ler, eq_sc, ab) - rsc, cq);
            if (ab.flag) return;
            qnia = glround(outflow(ler, er_down_level, eq_er, ab) - rer, cq);
            if (ab.flag) return;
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
        if (static_cast<long>(lines.size()) + before + after + 1 > cap) {
            const std::string w = "  Uh-oh!  Superior Regulation Tried to write more than " + I(cap, 7) +
                                  " lines to buffer for " + buffer_names[b] + " at one time!";
            std::fputs((w + "\n").c_str(), stdout);
            std::fflush(stdout);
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
    state.buffers = LogRecord{};
    state.supout.assign(192, ' ');
    put_field({73, 120}, column_header);
    say(" Detailed log of Lake Superior regulation computations.", 2, 1, only_log);
    say(" Lake Superior Regulation Results", 1, 1, {false, false, false, false, true});
    say(" Lake Superior Regulation Compute Messages", 1, 1, {false, false, false, true, false});
    say(std::string(11, ' ') + "____________Levels_____________" + std::string(7, ' ') +
            "_____________________Flows_______________",
        1, 0, {false, false, false, false, true});
    say(column_header, 0, 0, {false, false, false, false, true});
    state.is_set_up = true;
    return state.buffers;
}

MonthResult monthly_result(int month, int year, double prev_flow, float prev_gates, double sup, double mh, double sc,
                           double er, LogRecord& log, AbortRecord& ab) {
    MonthResult r;
    ab.flag = false;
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
    const double g = prev_gates;
    check(sup <= 180 || sup >= 190, "Superior BOM level", sup);
    check(mh <= 170 || mh >= 180, "Michigan-Huron BOM level", mh);
    check(sc <= 170 || sc >= 180, "St. Clair BOM level", sc);
    check(er <= 170 || er >= 180, "Erie BOM level", er);
    check(g <= 0.49 || g >= 16.1, "previous month gate setting", g);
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
    mod_writ::error_stop({" Lake Superior regulation: the monthly plan computation is not available in this version"});
}

}  // namespace wep::lake
