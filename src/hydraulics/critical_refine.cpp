// Critical depth refinement.
#include "hydraulics/critical_refine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "hydraulics/hydpar.h"
#include "core/fortran_format.h"
#include "state/se_points.h"
#include "services/unit_table.h"
#include <string>
#include "core/state_reset.h"

namespace wep {

namespace {

// Written at the end of each crit_par run that does not fail and read back by the next bank-based
// start, so the trial sequence of one call depends on the calls before it.
float start_depth = 0.0f;  // start depth of the most recent parabolic computation
// Set only by the bank-based start of crit_par, yet read by the start from the last result too,
// where it still holds the value of an earlier call.
float bank_value = 0.0f;   // bank-height value of the most recent computation that formed one

// Energies of the current search by water surface (bit pattern), in an open-addressed
// table whose slots belong to the search that stamped them: on only inside a search on a
// section that fits; paused while the refinement has moved the section's levees and
// ineffective areas away from a break.
struct energy_memo {
    // Ten bits give 1024 slots. The slot count has to stay a power of two, because probing wraps
    // with a mask and first_slot yields exactly this many bits.
    static constexpr int bits = 10;
    static constexpr std::size_t slots = std::size_t{1} << bits;
    bool is_on = false;
    bool is_paused = false;
    bool is_kept = false;  // the section comes out of each computation unchanged (hyd_keeps_section)
    uint32_t search = 0;  // stamp of the current search
    std::size_t num = 0;  // entries of the current search
    std::array<uint32_t, slots> key{};
    std::array<uint32_t, slots> stamp{};
    std::array<float, slots> e{};
    // The 32-bit product wraps and its top ten bits become the index. Close water surfaces differ
    // mostly in the low bits of their pattern, and the multiplication carries those differences up
    // into the index.
    static std::size_t first_slot(uint32_t b) { return (b * 2654435761u) >> (32 - bits); }
    // A new stamp empties the table without touching its slots, since find and put treat a slot
    // with another stamp as free.
    void begin() {
        if (++search == 0) {  // the stamps wrapped: no slot may look current
            stamp.fill(0);
            search = 1;
        }
        num = 0;
    }
    // The match is on the exact bit pattern, so a level that differs in the last bit is a miss.
    // The loop ends because put leaves at least half of the slots free.
    const float* find(float ws) const {
        const uint32_t b = std::bit_cast<uint32_t>(ws);
        for (std::size_t i = first_slot(b);; i = (i + 1) & (slots - 1)) {
            if (stamp[i] != search) return nullptr;
            if (key[i] == b) return &e[i];
        }
    }
    // The first energy stored for a level stays, and a second put for it is ignored. Energies
    // refused here are simply computed again when needed.
    void put(float ws, float en) {
        // Stopping at 512 entries keeps probe runs short and guarantees the free slot that ends
        // the loops in find and put.
        if (!is_on || is_paused || num >= slots / 2) return;
        const uint32_t b = std::bit_cast<uint32_t>(ws);
        std::size_t i = first_slot(b);
        while (stamp[i] == search) {
            if (key[i] == b) return;
            i = (i + 1) & (slots - 1);
        }
        stamp[i] = search;
        key[i] = b;
        e[i] = en;
        ++num;
    }
};
energy_memo memo;

// Energy of the section at water surface w and the flow (the control record is set
// afresh on each evaluation). An energy the search has already computed at w is taken
// from the search's record; o then still holds the properties of the last computation.
float energy_at(float w, float q, xs_i& xs, xs_o& o) {
    // The key is the water surface alone. Flow and section must therefore stay the same for the
    // whole life of a crit_memo_scope, or energies of another case would be returned.
    if (memo.is_on && !memo.is_paused)
        if (const float* e = memo.find(w)) return *e;
    crit_eval(w, q, xs, o);
    memo.put(w, o.hp.eg);
    return o.hp.eg;
}

// Signed inverse slope of the energy curve from (ws1, e1) to (ws2, e2).
float slope_of(float ws1, float ws2, float e1, float e2) {
    // Equal energies count as a flat curve and return zero, which also avoids the division by
    // zero. Callers test for exactly this value.
    if (e1 == e2) return 0.0f;
    float s = std::fabs((ws2 - ws1) / (e2 - e1));
    // Positive means that energy rises with the water surface. From 10.00 to 10.01 with energy
    // going from 12.00 to 12.02 the result is 0.5, and with energy falling to 11.98 it is -0.5.
    if ((ws2 > ws1 && e1 > e2) || (ws1 > ws2 && e2 > e1)) s = -s;
    return s;
}

// eslope, with the energy at ws1.
float eslope_e(float ws1, float ws2, float q, xs_i& xs, xs_o& o, float& e1) {
    // ws2 goes first so that, when both energies are really computed, o ends up with the
    // properties at ws1, the level the caller is asking about.
    const float e2 = energy_at(ws2, q, xs, o);
    e1 = energy_at(ws1, q, xs, o);
    return slope_of(ws1, ws2, e1, e2);
}

float el_max_all(const xs_i& xs) { return xs.elmin.w(10); }
float el_q_nat(const xs_i& xs) { return xs.elmin.w(26); }
float el_min_ch(const xs_i& xs) { return xs.elmin.w(4); }

std::string pad(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
// The comparison is strict: tracing(5) needs level 6 or higher. The trial table of crit_par thus
// starts at level 5, its banners at 6 and the crit_mn table at 7.
bool tracing(int above) { return crit_trace_state().level > above; }
void tline(const std::string& t) { units::write_line(crit_trace_state().unit, t); }

}  // namespace

namespace {
crit_trace crit_trace_state_t;  // reused between calls; a reset gives a fresh one
WEP_KEEP_INITIAL(crit_trace_state_t);
}  // namespace

crit_trace& crit_trace_state() {
    return crit_trace_state_t;
}

// Integers and switches sit in float words of the record, so their bits are reinterpreted, not
// converted. An integer 1 read as a float is a tiny fraction, which a numeric cast would turn into
// 0.
crit_ctl crit_ctl_from(const crit_i& ci) {
    crit_ctl c;
    c.tol = ci.w1;
    c.max_try = std::bit_cast<int32_t>(ci.w4);
    // Only the lowest bit decides, so stored integers 1 and -1 are both true while 2 is false.
    const auto flag = [](float w) { return (std::bit_cast<int32_t>(w) & 1) != 0; };
    c.is_par = flag(ci.w6);
    c.is_top = flag(ci.w7);
    c.is_req = ci.is_crit;
    c.is_reset = flag(ci.w9);
    c.is_quiet = flag(ci.w10);
    return c;
}

// Raises inc to a minimum that grows with the flow and never lowers it. For q = 5000 the minimum
// is 5, so 3 becomes 5 and 8 stays 8. The limits are strict: q = 1000 still gives 3.
void el_dif_q(float q, float& inc) {
    float f;
    if (q > 500000.0f) f = 200.0f;
    else if (q > 100000.0f) f = 50.0f;
    else if (q > 50000.0f) f = 25.0f;
    else if (q > 10000.0f) f = 10.0f;
    else if (q > 1000.0f) f = 5.0f;
    else if (q > 100.0f) f = 3.0f;
    else if (q > 10.0f) f = 1.0f;
    else if (q > 1.0f) f = 0.3f;
    else f = 0.1f;
    inc = std::max(inc, f);
}

float eslope(float ws1, float ws2, float q, xs_i& xs, xs_o& o) {
    float e1 = 0.0f;
    return eslope_e(ws1, ws2, q, xs, o, e1);
}

bool crit_memo_fits(const xs_i& xs) { return hyd_plain_section(xs); }

// All scopes share the one memo, so they must not be nested: an inner scope would restart the
// table and its end would switch the memo off for the outer one.
crit_memo_scope::crit_memo_scope(const xs_i& xs) {
    memo.is_paused = false;
    memo.is_on = crit_memo_fits(xs);
    memo.is_kept = memo.is_on && hyd_keeps_section(xs);
    if (memo.is_kept) hyd_names(xs);
    if (memo.is_on) memo.begin();
}
crit_memo_scope::~crit_memo_scope() { memo.is_on = memo.is_paused = memo.is_kept = false; }

// Always computes and does not touch the memo. energy_at is the route that looks up and stores,
// and a caller using this directly can hand over its result with crit_memo_put.
void crit_eval(float w, float q, xs_i& xs, xs_o& o) {
    xs_ctl c;
    u_xs_c(c);
    if (memo.is_kept) hydpar_kept_energy(w, q, xs, c, o);
    else hydpar(w, q, xs, c, o);
}

// The energy must belong to the section and flow of the open scope. Outside a scope the call has
// no effect.
void crit_memo_put(float w, float e) { memo.put(w, e); }

// Picks a start level from co.wsel, the last result or the bank height, then repeatedly fits a
// parabola through three energies at equal spacing and moves to its vertex. On failure co.wsel and
// co.eg keep their incoming values and both result switches are false.
void crit_par(float q, const crit_ctl& ci, xs_i& work, crit_o& co, xs_o& o) {
    if (tracing(5)) {
        tline("");
        tline(pad(8) + "**** CRIT_PAR ****" + pad(10) + "USE PARABOLIC METHOD");
    }
    const auto exit_line = [&]() {
        if (tracing(5)) {
            tline("");
            tline(pad(8) + "**** EXIT CRIT_PAR ****");
        }
    };
    co.is_conv = false;
    const float elmin = el_q_se(work, 1);
    float elmax = el_max_all(work);
    const auto fail = [&]() {
        co.is_crit = false;
        co.is_conv = false;
        exit_line();
    };
    if (work.num_se >= 2 || !work.is_egcont) return fail();
    // Compares the energies 0.1 and 0.2 below the top. If energy does not rise towards the top,
    // the minimum is not bracketed below it and the search is given up.
    if (ci.is_top && eslope(elmax - 0.1f, elmax - 0.2f, q, work, o) <= 0.0f) return fail();
    float w = 0.0f, ec = 0.0f;
    bool accepted = false;
    if (co.is_ws_start) {
        w = co.wsel;
    } else {
        float depth;
        // The last result serves as a start for the same section when the flows differ by at most
        // a tenth of the present one: 1090 qualifies for q = 1000, 1110 does not.
        bool same = co.i_xs_last == work.nxs && std::fabs(co.q_last - q) <= 0.1f * std::fabs(q);
        // With an identical flow the old level is accepted without a search if its energy is below
        // that at 0.05 on either side. The 0.1 margin keeps the lower probe above the bottom.
        if (same && co.q_last == q && co.wsel_last > elmin + 0.1f) {
            const float e1 = energy_at(co.wsel_last - 0.05f, q, work, o);
            const float e3 = energy_at(co.wsel_last + 0.05f, q, work, o);
            const float e2 = energy_at(co.wsel_last, q, work, o);
            if (e2 < e1 && e2 < e3) {
                w = co.wsel_last;
                ec = e2;
                accepted = true;
            }
        }
        if (!accepted) {
            if (same) {
                // Net effect is 0.9 of the last depth, unless the flow minimum takes over. At q =
                // 800 a last depth of 5 gives 4.5, while a last depth of 1 gives d = 2, raised to
                // 3, and so 1.35.
                float d = 2.0f * (std::min(co.wsel_last, el_max_all(work)) - el_min_se(work, 1));
                el_dif_q(q, d);
                depth = 0.45f * d;
            } else {
                const float el = seintr(work.se, work.chst_l).y;
                const float er = seintr_r(work.se, work.chst_r).y;
                // Twice the height of the lower bank, raised to the flow minimum and halved again.
                // The previous depth is then held between 0.2 and 0.9 of that height.
                float b = 2.0f * (std::min(el, er) - el_min_se(work, 1));
                el_dif_q(q, b);
                b *= 0.5f;
                bank_value = b;
                depth = std::min(0.9f * b, std::max(0.2f * b, start_depth));
            }
            if (elmin + bank_value > elmax) elmax += bank_value;
            w = depth + elmin;
        }
    }
    if (!accepted) {
        if (w <= elmin + 1.0f || w >= elmax) w = 0.5f * (elmax + elmin);
        int n = 1, s = 1;
        float htinc = 0.05f * (w - elmin);
        // Leaves room below elmax for the two further points of the first fit, each one increment
        // higher.
        float x = 2.0f * htinc + 0.01f;
        if (w + x > elmax) w = elmax - x;
        // n counts tries against max_try, while s is the position within a round: 2, 3 and 4 are
        // the three fit points and 5 onward tests the vertex.
        float w1 = w, e1 = 0.0f, e2 = 0.0f, yv = 0.0f;
        if (tracing(4)) {
            tline("");
            tline(" NTRY  IPAR  WSEL       EGC        WSEL1      EG1        EG2       HTINC     X          Y");
        }
        for (;;) {
            ++n;
            if (n >= ci.max_try) return fail();
            ++s;
            x = 0.01f;
            ec = energy_at(w, q, work, o);
            if (tracing(4))
                tline(" " + fmt::I(n, 3) + " " + fmt::I(s, 3) + "  " + fmt::F(w, 9, 3) + "  " + fmt::F(ec, 9, 3) + "  " +
                      fmt::F(w1, 9, 3) + "  " + fmt::F(e1, 9, 3) + "  " + fmt::F(e2, 9, 3) + "  " +
                      fmt::F(htinc, 7, 4) + "  " + fmt::F(x, 7, 4) + "  " + fmt::F(yv, 7, 4));
            const float p = w;
            if (s == 2) {
                e1 = ec;
                htinc = 0.05f * (w1 - elmin);
                w = w1 + htinc;
            } else if (s == 3) {
                e2 = ec;
                w = w + htinc;
            } else if (s == 4) {
                const float y = elmin + 0.5f * (w1 - elmin);
                yv = y;
                x = elmin + 1.5f * (w1 - elmin);
                const float d1 = e2 - e1, d2 = ec - e2;
                // No change over all three points: the third one is taken as the answer.
                if (d1 == 0.0f && d2 == 0.0f) break;
                // Only a positive second difference has a minimum. With w1 = 110, spacing 0.5 and
                // energies 113.00, 112.98, 113.00, d1 is -0.02 and d2 is 0.02, so w = 110 + 0.25 +
                // 0.25 = 110.5. The result is held within 0.5 to 1.5 times the depth of w1.
                if (d2 - d1 > 0.0f) {
                    w = w1 + 0.5f * htinc - htinc * d1 / (d2 - d1);
                    htinc = 0.05f * (p - elmin);
                    w = w >= x ? x : std::max(y, w);
                } else {
                    // The parabola has no minimum here, so the step goes to the limit on the side
                    // where energy falls.
                    w = d1 < 0.0f ? x : y;
                }
            } else {
                const float y = 2.0f * ci.tol;
                yv = y;
                x = std::fabs(w - w1);
                if (x <= y && ec <= e1 + 0.01f) break;
                // A vertex with higher energy than w1 is pulled back towards it: from w1 = 110 and
                // w = 112 to 110.6. It is then tested again, up to s = 15.
                if (x <= y || ec > e1) w = 0.7f * w1 + 0.3f * w;
                // Starts a new round of three points at w. Giving one try back makes a plain round
                // of four evaluations count as three.
                if (ec <= e1 || s >= 15) {
                    w1 = w;
                    s = 1;
                    --n;
                }
            }
        }
    }
    // A level within 0.01 of elmax is not reported as converged. The level, energy and start_depth
    // are stored below in either case.
    if (w + 0.01f < elmax) {
        co.is_crit = co.is_conv = true;
        if (w < el_q_nat(work)) co.is_crit = co.is_conv = false;
    }
    co.is_multi = false;
    co.wsel = co.wsel_lo = w;
    co.eg = co.eg_lo = ec;
    co.depth = w - el_min_ch(work);
    start_depth = co.depth;
    exit_line();
}

namespace {

// Quarter-point bisection on [wmin, wmax]; returns the last midpoint and its energy.
void quarter_bisection(float wmin, float wmax, float q, const crit_ctl& ci, xs_i& work, xs_o& o, crit_o& co) {
    // Each pass has energies at five equally spaced levels and keeps the part around the first
    // rise seen from below. For levels 100 to 104 with energies 5, 4, 3, 3.5, 5 the first rise is
    // from 102 to 103, so 101 to 103 remains.
    float emax = energy_at(wmax, q, work, o);
    float emin = energy_at(wmin, q, work, o);
    float w = 0.0f, ew = 0.0f;
    for (int pass = 1; pass <= 15; ++pass) {
        w = 0.5f * (wmin + wmax);
        ew = energy_at(w, q, work, o);
        // Tested after the midpoint has been evaluated, so that w and ew belong together on
        // return.
        if (wmax - wmin <= 2.0f * ci.tol) break;
        const float w1 = 0.5f * (wmin + w), e1 = energy_at(w1, q, work, o);
        const float w2 = 0.5f * (w + wmax), e2 = energy_at(w2, q, work, o);
        if (emin == ew && ew == emax) break;
        if (e1 > emin) {
            wmax = w1;
            emax = e1;
        } else if (ew > e1) {
            wmax = w;
            emax = ew;
        } else if (e2 > ew) {
            wmin = w1;
            emin = e1;
            wmax = w2;
            emax = e2;
        } else if (emax > e2) {
            wmin = w;
            emin = ew;
        } else if (emax < e2) {
            wmin = w2;
            emin = e2;
        }
    }
    co.wsel = w;
    co.eg = ew;
}

}  // namespace

// Expects a, b, c in rising order around a minimum, and work equal to src on entry. Returns true
// when the minimum exists only because of a nearby break. False also covers a failed search, so
// co.is_conv has to be read as well; co then holds the lowest energy met.
bool crit_mn(float a, float b, float c, float q, const crit_ctl& ci, const xs_i& src, xs_i& work, xs_o& o,
             const eg_breaks& brk, crit_o& co) {
    const float tol = ci.tol;
    bool is_brk = false;
    bool finish = false;
    // work back to src. The property computation of a section whose energies the search
    // reuses leaves the section as it found it, so only what the break test moves goes back.
    const bool is_plain = memo.is_on;
    bool is_moved = false;
    const auto restore = [&]() {
        if (!is_plain) {
            work = src;
        } else if (is_moved) {
            work.levee = src.levee;
            work.ineff = src.ineff;
        }
    };
    if (std::fabs(a - c) < 2.0f * tol) {
        co.wsel = 0.5f * (a + c);
        co.eg = energy_at(co.wsel, q, work, o);
        finish = true;
    } else {
        const float sa = eslope(a, a + 0.01f, q, work, o);
        float eb = 0.0f;
        const float sb = eslope_e(b, b + 0.01f, q, work, o, eb);
        co.wsel = b;
        co.eg = eb;
        const float sc = eslope(c, c + 0.01f, q, work, o);
        float wp = b, sp = sb, w2 = 0.0f, s2 = 0.0f, wsmax, wsmin;
        bool bisect = false;
        // The sign at b tells which half holds the minimum: rising energy puts it between a and b,
        // falling energy between b and c. A zero slope tells nothing, so the whole range is
        // bisected.
        if (sb > 0.0f) {
            w2 = a;
            s2 = sa;
            wsmax = b;
            wsmin = a;
        } else if (sb < 0.0f) {
            w2 = c;
            s2 = sc;
            wsmax = c;
            wsmin = b;
        } else {
            wsmax = c;
            wsmin = a;
            bisect = true;
        }
        if (bisect) {
            quarter_bisection(wsmin, wsmax, q, ci, work, o, co);
            finish = true;
        } else {
            // Secant step to the level where the inverse slope would be zero. With 0.5 at 10 and
            // -0.5 at 8 it gives 10 - 0.5 * 2 / 1 = 9.
            float w = sp == s2 ? 0.5f * (wsmax + wsmin) : wp - sp * (wp - w2) / (sp - s2);
            if (tracing(6)) {
                tline("");
                tline(pad(6) + "WSX" + pad(12) + "EGX" + pad(12) + "WSMAX" + pad(10) + "WSMIN");
            }
            // Rounds two and three restart from the middle of the remaining bracket, which frees a
            // secant that creeps along one side.
            for (int pass = 1; pass <= 3 && !finish; ++pass) {
                if (pass > 1) w = 0.5f * (wsmax + wsmin);
                for (int trial = 1; trial <= 10; ++trial) {
                    // A step out of the bracket lands a quarter in from the opposite end: within 8
                    // to 10, a step to 10.3 becomes 8.5 and one to 7.9 becomes 9.5.
                    const auto keep_inside = [&]() {
                        if (w >= wsmax) w = wsmin + 0.25f * (wsmax - wsmin);
                        if (w <= wsmin) w = wsmin + 0.75f * (wsmax - wsmin);
                    };
                    keep_inside();
                    float d = w > wp ? 1.0f : -1.0f;
                    // Keeps successive levels about one tolerance apart, as the next secant
                    // divides by the difference of their slopes. The direction is taken anew
                    // because keep_inside may have moved w across wp.
                    if (std::fabs(w - wp) < 0.95f * tol) {
                        w = wp + d * tol;
                        keep_inside();
                        d = w > wp ? 1.0f : -1.0f;
                    }
                    float wx = w + 0.01f * d;
                    // Near the bottom the second slope point is placed above w, so that it does
                    // not drop to the bottom or below.
                    if (wx < el_q_se(work, 1) + 0.01f) wx = w + 0.01f;
                    float ew = 0.0f;
                    const float s = eslope_e(w, wx, q, work, o, ew);
                    if (s > 0.0f) wsmax = w;
                    else if (s < 0.0f) wsmin = w;
                    else {
                        quarter_bisection(wsmin, wsmax, q, ci, work, o, co);
                        finish = true;
                        break;
                    }
                    // The result is the lowest energy among b and the trials, which need not be
                    // the last trial.
                    if (ew < co.eg) {
                        co.eg = ew;
                        co.wsel = w;
                    }
                    if (tracing(6))
                        tline(pad(3) + fmt::F(w, 11, 5) + pad(4) + fmt::F(ew, 11, 5) + pad(4) + fmt::F(wsmax, 11, 5) +
                              pad(4) + fmt::F(wsmin, 11, 5));
                    if (wsmax - wsmin <= tol) {
                        finish = true;
                        break;
                    }
                    const float sp_prev = sp;
                    w2 = wp;
                    s2 = sp;
                    wp = w;
                    sp = s;
                    w = s == sp_prev ? 0.5f * (wsmax + wsmin) : w - s * (w - w2) / (s - s2);
                }
            }
            if (!finish) {
                co.is_conv = false;
                restore();
                return false;
            }
        }
    }
    co.is_conv = true;
    if (brk.num > 0) {
        bool near_brk = false;
        for (int i = 1; i <= brk.num; ++i) near_brk = near_brk || std::fabs(co.wsel - brk.el(i)) <= 4.0f * tol;
        if (near_brk) {
            // Moving by at least ten tolerances takes a break that lies within four of them clear
            // of the probes at three. With a tolerance of 0.01 a break at 10.03 beside a level of
            // 10 moves to 11.03.
            const float ff = std::max(1.0f, 10.0f * tol);
            const auto away = [&](float& e) {
                // Elevations that are not set must stay that way, since shifting one would make it
                // look like a real value.
                if (!is_defined(e)) return;
                e = e > co.wsel ? e + ff : e - ff;
            };
            // the section differs from the searched one until it is restored below
            memo.is_paused = true;
            is_moved = true;
            away(work.levee.el_l);
            away(work.levee.el_r);
            for (int k = 1; k <= work.ineff.num; ++k) away(work.ineff.el(k));
            // From here co.eg is the energy of the moved section, and it is returned as such. If a
            // neighbour now has less energy, the level was a minimum only through the break.
            co.eg = energy_at(co.wsel, q, work, o);
            const float ep = energy_at(co.wsel + 3.0f * tol, q, work, o);
            const float em = energy_at(co.wsel - 3.0f * tol, q, work, o);
            if (co.eg > ep || co.eg > em) is_brk = true;
        }
    }
    // The section goes back before the memo resumes, otherwise energies of the moved section could
    // be mixed with those of the searched one.
    restore();
    memo.is_paused = false;
    return is_brk;
}

}  // namespace wep

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(start_depth, bank_value, memo);
}  // namespace wep
