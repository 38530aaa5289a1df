// Suspended-sediment concentration solver. See skyseddata.h.
#include "sediment/skyseddata.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <string>
#include <vector>

#include "core/state_reset.h"
#include "sediment/sed_section_hydraulics.h"
#include "services/mod_writ.h"
#include "state/network_unknowns.h"
#include "state/topology.h"

namespace wep::skyseddata {

std::function<void(int32_t, float&, float&, float&)> section_hydraulics = sedtran_hydpar;

namespace {

int32_t num_class() { return skyseddat.allocated() ? static_cast<int32_t>(skyseddat.size()) : 0; }

// Matrix row of computational cross section i (the section itself before the set-up).
int32_t R(int32_t i) { return i >= 1 && i <= rowsky.ubound() ? rowsky(i) : i; }

// The rows joined to the upstream end of reach r (storage areas are not rows).
std::vector<int32_t> up_rows(int32_t r) {
    std::vector<int32_t> v;
    for (int32_t j = 1; j <= mod_cbnd::nnucon(r); ++j)
        if (mod_cbnd::irucon(j, r) != 0) v.push_back(mod_cbnd::nucon(j, r));
    return v;
}

struct down_con {
    int32_t row, reach;
};
std::vector<down_con> down_rows(int32_t r) {
    std::vector<down_con> v;
    for (int32_t j = 1; j <= mod_cbnd::nndcon(r); ++j)
        if (mod_cbnd::irdcon(j, r) != 0) v.push_back({mod_cbnd::ndcon(j, r), mod_cbnd::irdcon(j, r)});
    return v;
}

// Weighted distance from row i to row i + 1 as the 1D flow solution holds it.
float dx(int32_t i) {
    const Array1<float>& a = mod_ccomp::length_weighted_a;
    return a.allocated() && i >= a.lbound() && i <= a.ubound() ? a(i) : 0.0f;
}

// 1 / d, or 0 when the divisor is 0: no coupling across a zero distance.
float recip(float d) { return d != 0.0f ? 1.0f / d : 0.0f; }

// Discharge that advects: the row's flow, none against the reach direction.
float q_adv(int32_t i) {
    const float q = areaxs(i) * velxs(i);
    return q > 0.0f ? q : 0.0f;
}

// Share of the load entering a junction that the reach r below it takes: 1 below a junction
// that feeds one reach (a confluence); below a split, the reach's flow over the flows of all
// the reaches the junction feeds, so that the load entering the junction leaves it once.
float junction_share(int32_t r) {
    int32_t feeder = 0;
    for (int32_t j = 1; j <= mod_cbnd::nnucon(r) && feeder == 0; ++j) feeder = mod_cbnd::irucon(j, r);
    if (feeder < 1) return 1.0f;
    const std::vector<down_con> fed = down_rows(feeder);
    if (fed.size() <= 1) return 1.0f;
    float total = 0.0f;
    for (const down_con& d : fed) total += q_adv(d.row);
    return total > 0.0f ? q_adv(mod_cbnd::icsu(r)) / total : 0.0f;
}

// The order of the reaches in the matrix: each after every reach that feeds it (of the
// reaches that can go next, the lowest numbered), so that the first row of a reach couples
// only to rows before it, whatever order the flow table lists the reaches in. Reaches of two
// rows or more, numbered one after the other, fed at their first row by the last rows of
// other reaches, without a loop; anything else cannot be profiled.
std::vector<int32_t> reach_order() {
    using namespace mod_cbnd;
    int32_t next = 1;
    for (int32_t r = 1; r <= nrch; ++r) {
        std::string why;
        if (icsu(r) != next || icsd(r) <= icsu(r)) why = "its cross sections " + std::to_string(icsu(r)) + " to " + std::to_string(icsd(r));
        for (int32_t j = 1; j <= nnucon(r) && why.empty(); ++j) {
            const int32_t f = irucon(j, r);
            if (f != 0 && (f < 1 || f > nrch || f == r || nucon(j, r) != icsd(f)))
                why = "its upstream connection at cross section " + std::to_string(nucon(j, r));
        }
        for (const down_con& d : down_rows(r))
            if (why.empty() && (d.reach < 1 || d.reach > nrch || d.row != icsu(d.reach)))
                why = "its downstream connection at cross section " + std::to_string(d.row);
        if (!why.empty())
            mod_writ::error_stop({"The suspended sediment solver cannot be set up for reach " + std::to_string(r) + ": " + why + ".",
                                  "It needs reaches of two or more cross sections, each fed by the last cross sections of others, without a loop."});
        next = icsd(r) + 1;
    }
    std::vector<int32_t> order;
    std::vector<char> placed(static_cast<std::size_t>(std::max(nrch, 0)) + 1, 0);
    while (static_cast<int32_t>(order.size()) < nrch) {
        int32_t pick = 0;
        for (int32_t r = 1; r <= nrch && pick == 0; ++r) {
            if (placed[static_cast<std::size_t>(r)]) continue;
            bool ready = true;
            for (int32_t j = 1; j <= nnucon(r); ++j) {
                const int32_t f = irucon(j, r);
                if (f != 0 && !placed[static_cast<std::size_t>(f)]) ready = false;
            }
            if (ready) pick = r;
        }
        if (pick == 0) {
            int32_t r = 1;
            while (placed[static_cast<std::size_t>(r)]) ++r;
            mod_writ::error_stop({"The suspended sediment solver cannot be set up for reach " + std::to_string(r) + ": its reaches form a loop.",
                                  "It needs reaches of two or more cross sections, each fed by the last cross sections of others, without a loop."});
        }
        placed[static_cast<std::size_t>(pick)] = 1;
        order.push_back(pick);
    }
    return order;
}

// Advective length of the first row nu of a reach fed by the rows up: the area-weighted
// distance of the connecting rows to their next rows (their plain mean when all are dry).
float junction_length(int32_t nu, const std::vector<int32_t>& up) {
    float length = 0.0f, totweight = 0.0f, dx_sum = 0.0f;
    for (int32_t m : up) {
        length += dx(m) * areaxs(m);
        totweight += areaxs(m);
        dx_sum += dx(m);
    }
    if (totweight > 0.0f)
        length = length / totweight;
    else
        length = dx_sum / static_cast<float>(up.size());  // all connections dry
    // The connecting rows are the last rows of their reaches, where the flow solution
    // holds no distance to a next row (0): the junction row's own distance to its next
    // row is then the advective length, so that the load entering the junction arrives.
    if (!(length > 0.0f)) length = dx(nu);
    return length;
}

// The storage length of row i of reach r: the distance over which the row holds water and
// takes its source (its advective length); 0 for the first row of a network head, whose
// concentration is its source over its flow and which holds nothing.
float storage_length(int32_t r, int32_t i) {
    const int32_t nu = mod_cbnd::icsu(r);
    if (i != nu) return dx(i - 1);
    const std::vector<int32_t> up = up_rows(r);
    return up.empty() ? 0.0f : junction_length(nu, up);
}

// The reach that holds row i (0: none).
// The reaches' rows are consecutive in reach order (the set-up checks it), so the reach is
// found by bisection over their last rows.
int32_t reach_of_row(int32_t i) {
    using namespace mod_cbnd;
    int32_t lo = 1, hi = nrch;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (icsd(mid) < i)
            lo = mid + 1;
        else
            hi = mid;
    }
    return nrch >= 1 && i >= icsu(lo) && i <= icsd(lo) ? lo : 0;
}

// What enters row i of reach r in the step from the rows it couples to, its source
// included, for every class (sediment volume per second): the advective flux of the row
// above (at a junction row, of its connecting rows, each by the reach's share below a split).
void coupled_inflow(int32_t r, int32_t i, Array1<float>& into) {
    const int32_t ngs = num_class();
    for (int32_t g = 1; g <= ngs; ++g) into(g) = srcexs(i, g);
    if (i > mod_cbnd::icsu(r)) {
        const float q = q_adv(i - 1);
        for (int32_t g = 1; g <= ngs; ++g) into(g) += advecoeff(g) * q * skyseddat(g).dd(R(i - 1));
        return;
    }
    const float share = junction_share(r);
    for (int32_t m : up_rows(r)) {
        const float q = q_adv(m) * share;
        for (int32_t g = 1; g <= ngs; ++g) into(g) += advecoeff(g) * q * skyseddat(g).dd(R(m));
    }
}

// The equation of row i of reach r for the step, every class, given what enters it in the
// step (into(g), sediment volume per second): the row's equation of the matrix times its
// storage length L, (A L / dt + a Q + d L) c = A_old L c_old / dt + D L + E L + into. What the
// row held and the lagged dispersion together never go below nothing, so that a row never
// gives more than it holds and what enters: the concentration is never negative. A row without
// storage length holds nothing and passes what enters it (into / Q; nothing without flow).
void solve_row(int32_t r, int32_t i, const Array1<float>& into, float rdt) {
    const int32_t ngs = num_class();
    const float L = storage_length(r, i);
    const float q = q_adv(i);
    for (int32_t g = 1; g <= ngs; ++g) {
        float& c = skyseddat(g).dd(R(i));
        if (!(L > 0.0f)) {
            c = q > 0.0f && into(g) > 0.0f ? into(g) / q : 0.0f;
            continue;
        }
        const float diag = (advecoeff(g) * q + areacvavg(i) * L * rdt) + depcxs(i, g) * L;
        const float held = std::max(cxsold(i, g) * areacvavgold(i) * L * rdt + dispxs(i, g) * L, 0.0f);
        const float rhs = (held + entrxs(i, g) * L) + into(g);
        c = diag > 0.0f && rhs > 0.0f ? rhs / diag : 0.0f;
    }
    is_row_done(i) = true;
}

// Second difference over the stencil (u, k, n) for every class, into out(g).
void second_difference(int32_t u, int32_t k, int32_t n, float cus, float cds, Array1<float>& out) {
    const int32_t ngs = num_class();
    for (int32_t g = 1; g <= ngs; ++g) {
        const Array1<float>& c = skyseddat(g).dd;
        out(g) = (c(R(u)) * cus - c(R(k)) * (cus + cds)) + c(R(n)) * cds;
    }
}

}  // namespace

void initskysedgeom(int32_t ngs) {
    using namespace mod_cbnd;
    const std::vector<int32_t> order = reach_order();
    ngs = std::max(ngs, 0);
    // Matrix rows: the reaches in that order, each reach's rows one after the other.
    rowsky.allocate(nrch >= 1 ? icsd(nrch) : 0);
    Array1<int32_t> su(std::max(nrch, 0)), sd(std::max(nrch, 0));
    int32_t at = 0;
    for (const int32_t r : order) {
        su(r) = at + 1;
        for (int32_t i = icsu(r); i <= icsd(r); ++i) rowsky(i) = ++at;
        sd(r) = at;
    }
    Array1<int32_t> farnucon(std::max(nrch, 0));
    for (int32_t r = 1; r <= nrch; ++r) {
        int32_t far = INT_MAX;
        const std::vector<int32_t> up = up_rows(r);
        for (int32_t m : up) far = std::min(far, R(m));
        farnucon(r) = up.empty() ? 0 : far;
    }
    auto opened_at = [&](int32_t r) {
        std::vector<int32_t> cols;
        for (const down_con& d : down_rows(r))
            if (farnucon(d.reach) == sd(r)) cols.insert(std::upper_bound(cols.begin(), cols.end(), R(d.row)), R(d.row));
        return cols;
    };

    // Counting pass.
    int32_t nrow = 0, ncidx = 2, ncsp = 0, nsky = 0, noff = 0;
    for (const int32_t r : order) {
        const int32_t nu = su(r), nd = sd(r);
        nrow += nd - nu + 1;
        if (farnucon(r) > 0) {
            noff -= 1;
            ncidx += 1;
            ncsp += noff;
            nsky += 2 * (nu - farnucon(r));
        }
        nsky += 3 * (nd - nu) + 1;
        const int32_t opened = static_cast<int32_t>(opened_at(r).size());
        if (opened > 0) {
            noff += opened;
            ncidx += 1;
            ncsp += noff;
        }
    }

    skydata::skystr& s = skysedstr;
    skydata::allocateskystr(s, nrow, ncidx, ncsp);
    s.nrow = nrow;
    s.ncidx = ncidx;
    s.ncsp = ncsp;
    skydata::allocateskydataarr(skyseddat, ngs, nrow, nsky);
    for (skydata::skydat& d : skyseddat) d.nsky = nsky;

    // Fill pass.
    s.iright.fill(1);
    s.ileft.fill(1);
    s.ihigh.fill(1);
    s.icidx(1) = s.icidx(2) = 1;
    int32_t idxicidx = 2, isky = 0;
    auto current_list = [&] {
        return std::vector<int32_t>(s.icsp.data() + (s.icidx(idxicidx - 1) - 1), s.icsp.data() + (s.icidx(idxicidx) - 1));
    };
    auto store_list = [&](const std::vector<int32_t>& list) {
        const int32_t start = s.icidx(idxicidx);
        for (std::size_t k = 0; k < list.size(); ++k) s.icsp(start + static_cast<int32_t>(k)) = list[k];
        idxicidx += 1;
        s.icidx(idxicidx) = start + static_cast<int32_t>(list.size());
    };
    for (const int32_t r : order) {
        const int32_t nu = su(r), nd = sd(r);
        const int32_t nx = farnucon(r) > 0 ? nu - farnucon(r) : 0;
        s.ileft(nu) = s.ihigh(nu) = nx;
        s.idia(nu) = isky + nx + 1;
        const int32_t q = isky + 2 * nx + 1;
        if (farnucon(r) > 0) {
            std::vector<int32_t> list = current_list();
            if (!list.empty()) list.erase(list.begin());  // column nu is reached
            store_list(list);
        }
        s.icsprw(nu) = idxicidx - 1;
        for (int32_t u = 0; u <= nd - nu - 2; ++u) {
            s.icsprw(nu + 1 + u) = idxicidx - 1;
            s.idia(nu + 1 + u) = q + 2 + 3 * u;
        }
        s.iright(nd) = 0;
        s.idia(nd) = q + 3 * (nd - nu - 1) + 2;
        isky = q + 3 * (nd - nu - 1) + 3;
        const std::vector<int32_t> opened = opened_at(r);
        if (!opened.empty()) {
            const std::vector<int32_t> cur = current_list();
            std::vector<int32_t> merged;
            std::merge(cur.begin(), cur.end(), opened.begin(), opened.end(), std::back_inserter(merged));
            store_list(merged);
        }
        s.icsprw(nd) = idxicidx - 1;
    }

    for (Array1<float>* a : {&areacvavg, &areacvavgold, &areaxs, &velxs, &lends}) a->allocate(nrow);
    for (Array2<float>* a : {&dispxs, &srcexs, &entrxs, &depcxs, &cxsold}) a->allocate(nrow, ngs);
    is_sec_row.allocate_fill(1, nrow, true);
    is_row_done.allocate_fill(1, nrow, false);
    dispcoeff.allocate_fill(1, ngs, 2.3e-8f);
    advecoeff.allocate_fill(1, ngs, 1.0f);
}

void retrievehydraulics() {
    using namespace mod_cbnd;
    for (int32_t r = 1; r <= nrch; ++r) {
        for (int32_t i = icsu(r); i <= icsd(r); ++i) {
            float area = 0.0f, vel = 0.0f, cv = 0.0f;
            section_hydraulics(i, area, vel, cv);
            // The section's own discharge, not the unit flow of the property evaluation.
            const float q = i <= mod_ccomp::q.ubound() ? mod_ccomp::q(i) : 0.0f;
            areaxs(i) = area;
            areacvavg(i) = cv;
            velxs(i) = area > 0.0f ? q / area : 0.0f;
        }
    }
}

void initskysedconc() {
    retrievehydraulics();
    for (skydata::skydat& d : skyseddat) d.dd.fill(0.0f);
}

void initskysed(int32_t ngs) {
    initskysedgeom(ngs);
    initskysedconc();
}

void initskysedstep() { srcexs.fill(0.0f); }

void computelaggeddisp() {
    using namespace mod_cbnd;
    const int32_t ngs = num_class();
    Array1<float> d2(ngs);
    for (int32_t r = 1; r <= nrch; ++r) {
        const int32_t nu = icsu(r), nd = icsd(r);
        // First row: area-weighted mean over the junction's connections (0 at a network end).
        for (int32_t g = 1; g <= ngs; ++g) dispxs(nu, g) = 0.0f;
        float totweight = 0.0f;
        for (int32_t m : up_rows(r)) {
            const float lus = dx(m - 1), lds = dx(nu);
            const float lav = (lus + lds) * 0.5f;
            const float cus = recip(lus * lav), cds = recip(lds * lav);
            const float weight = areaxs(m);
            totweight += weight;
            second_difference(m - 1, nu, nu + 1, cus, cds, d2);
            for (int32_t g = 1; g <= ngs; ++g) dispxs(nu, g) = d2(g) * weight + dispxs(nu, g);
        }
        if (totweight > 0.0f)
            for (int32_t g = 1; g <= ngs; ++g) dispxs(nu, g) = dispxs(nu, g) * areaxs(nu) / totweight;
        // Inner rows.
        for (int32_t k = nu + 1; k <= nd - 1; ++k) {
            const float lus = dx(k - 1), lds = dx(k);
            const float lav = (lus + lds) * 0.5f;
            second_difference(k - 1, k, k + 1, recip(lus * lav), recip(lds * lav), d2);
            for (int32_t g = 1; g <= ngs; ++g) dispxs(k, g) = d2(g) * areaxs(k);
        }
        // Last row.
        for (int32_t g = 1; g <= ngs; ++g) dispxs(nd, g) = 0.0f;
        totweight = 0.0f;
        for (const down_con& d : down_rows(r)) {
            const int32_t m = d.row;
            const float lus = dx(nd - 1), lds = dx(m);
            const float lav = (lus + lds) * 0.5f;
            const float weight = areaxs(m);
            totweight += weight;
            second_difference(nd - 1, nd, m + 1, recip(lus * lav), recip(lds * lav), d2);
            for (int32_t g = 1; g <= ngs; ++g) dispxs(nd, g) = d2(g) * weight + dispxs(nd, g);
        }
        if (totweight > 0.0f)
            for (int32_t g = 1; g <= ngs; ++g) dispxs(nd, g) = dispxs(nd, g) * areaxs(nd) / totweight;
    }
    const int32_t nrow = static_cast<int32_t>(areaxs.size());
    for (int32_t g = 1; g <= ngs; ++g)
        for (int32_t i = 1; i <= nrow; ++i) dispxs(i, g) = dispxs(i, g) * dispcoeff(g);
}

void coeffsedeq(float rdt) {
    using namespace mod_cbnd;
    const int32_t nsed = num_class();
    Array1<float> coeff(nsed);
    skydata::skyzeroarr(skyseddat);
    const skydata::skystr& s = skysedstr;
    // A row takes its source over its storage length, so that the whole source enters the
    // water the row holds.
    auto rhs = [&](int32_t i, float src_len) {
        const float f = recip(src_len);
        for (int32_t g = 1; g <= nsed; ++g)
            coeff(g) = ((cxsold(i, g) * areacvavgold(i) * rdt + dispxs(i, g)) + srcexs(i, g) * f) + entrxs(i, g);
        skydata::skyputrhsarr(skyseddat, coeff, R(i));
    };
    for (int32_t r = 1; r <= nrch; ++r) {
        const int32_t nu = icsu(r), nd = icsd(r);
        const std::vector<int32_t> up = up_rows(r);
        if (up.empty()) {
            // Upstream boundary: the inflowing load fixes the concentration.
            coeff.fill(1.0f);
            skydata::skyputarr(s, skyseddat, coeff, R(nu), R(nu));
            const float q = areaxs(nu) * velxs(nu);
            for (int32_t g = 1; g <= nsed; ++g) coeff(g) = q > 0.0f ? srcexs(nu, g) / q : 0.0f;
            skydata::skyputrhsarr(skyseddat, coeff, R(nu));
        } else {
            const float length = junction_length(nu, up);
            const float rl = recip(length);
            const float share = junction_share(r);
            for (int32_t m : up) {
                for (int32_t g = 1; g <= nsed; ++g)
                    coeff(g) = length != 0.0f ? -(advecoeff(g) * (q_adv(m) * share) / length) : 0.0f;
                skydata::skyputarr(s, skyseddat, coeff, R(nu), R(m));
            }
            for (int32_t g = 1; g <= nsed; ++g)
                coeff(g) = ((rl != 0.0f ? advecoeff(g) * q_adv(nu) / length : 0.0f) + areacvavg(nu) * rdt) + depcxs(nu, g);
            skydata::skyputarr(s, skyseddat, coeff, R(nu), R(nu));
            rhs(nu, length);
        }
        for (int32_t i = nu + 1; i <= nd; ++i) {
            const float dxm = dx(i - 1);
            for (int32_t g = 1; g <= nsed; ++g) coeff(g) = dxm != 0.0f ? -(advecoeff(g) * q_adv(i - 1) / dxm) : 0.0f;
            skydata::skyputarr(s, skyseddat, coeff, R(i), R(i - 1));
            for (int32_t g = 1; g <= nsed; ++g)
                coeff(g) = ((dxm != 0.0f ? advecoeff(g) * q_adv(i) / dxm : 0.0f) + areacvavg(i) * rdt) + depcxs(i, g);
            skydata::skyputarr(s, skyseddat, coeff, R(i), R(i));
            rhs(i, dxm);
        }
    }
}

void startskysedstep(float dt) {
    assert(dt > 0.0f);
    areacvavgold = areacvavg;
    const int32_t ngs = num_class();
    const int32_t nrow = static_cast<int32_t>(areaxs.size());
    for (int32_t g = 1; g <= ngs; ++g)
        for (int32_t i = 1; i <= nrow; ++i) cxsold(i, g) = skyseddat(g).dd(R(i));
    retrievehydraulics();
    computelaggeddisp();
    is_row_done.fill(false);
}

void solveskysedstep(float dt) {
    startskysedstep(dt);
    coeffsedeq(1.0f / dt);
    skydata::skygaussarr(skysedstr, skyseddat);
}

void setsectionrows(const std::vector<int32_t>& rows) {
    is_sec_row.fill(false);
    for (const int32_t i : rows)
        if (i >= is_sec_row.lbound() && i <= is_sec_row.ubound()) is_sec_row(i) = true;
}

int32_t solveskysedrow(int32_t row, const Array1<float>& into, float dt) {
    assert(dt > 0.0f);
    const int32_t r = reach_of_row(row);
    if (r == 0) return row;
    const float rdt = 1.0f / dt;
    solve_row(r, row, into, rdt);
    // The rows below that no section hands anything take what the rows above them pass
    // (their inflow record made only when there is such a row: most rows are followed by
    // a section's row).
    int32_t last = row;
    if (last >= mod_cbnd::icsd(r) || is_sec_row(last + 1)) return last;
    Array1<float> up(num_class());
    while (last < mod_cbnd::icsd(r) && !is_sec_row(last + 1)) {
        ++last;
        coupled_inflow(r, last, up);
        solve_row(r, last, up, rdt);
    }
    return last;
}

void finishskysedstep(float dt) {
    using namespace mod_cbnd;
    assert(dt > 0.0f);
    const float rdt = 1.0f / dt;
    // The reaches in the matrix's order: each after those that feed it.
    std::vector<int32_t> order;
    for (int32_t r = 1; r <= nrch; ++r) order.push_back(r);
    std::sort(order.begin(), order.end(), [](int32_t a, int32_t b) { return R(icsu(a)) < R(icsu(b)); });
    Array1<float> up(num_class());
    for (const int32_t r : order)
        for (int32_t i = icsu(r); i <= icsd(r); ++i) {
            if (is_row_done(i)) continue;
            coupled_inflow(r, i, up);
            solve_row(r, i, up, rdt);
        }
}

bool isboundaryrowxs(int32_t row) {
    const int32_t r = reach_of_row(row);
    return r != 0 && row == mod_cbnd::icsu(r) && up_rows(r).empty();
}

float getpassedxs(int32_t row, int32_t g) { return advecoeff(g) * q_adv(row) * skyseddat(g).dd(R(row)); }

void getpassedrowxs(int32_t row, int32_t g_first, int32_t g_last, Array1<float>& passed) {
    // getpassedxs of each class, the row's flow and place in the matrix found once.
    const float q = q_adv(row);
    const int32_t at = R(row);
    for (int32_t g = g_first; g <= g_last; ++g) passed(g) = advecoeff(g) * q * skyseddat(g).dd(at);
}

float getvolumexs(int32_t row) {
    const int32_t r = reach_of_row(row);
    return r == 0 ? 0.0f : areacvavg(row) * storage_length(r, row);
}

void endskysed() {
    skydata::deallocateskystr(skysedstr);
    skydata::deallocateskydataarr(skyseddat);
    for (Array1<float>* a : {&areacvavg, &areacvavgold, &areaxs, &velxs, &lends}) a->deallocate();
    for (Array2<float>* a : {&dispxs, &srcexs, &entrxs, &depcxs, &cxsold}) a->deallocate();
    is_sec_row.deallocate();
    is_row_done.deallocate();
    dispcoeff.deallocate();
    advecoeff.deallocate();
    rowsky.deallocate();
}

void setsourcexs(int32_t row, int32_t g, float v) { srcexs(row, g) = v; }
void setentrratexs(int32_t row, int32_t g, float v) { entrxs(row, g) = v; }
void setdepocoefxs(int32_t row, int32_t g, float v) { depcxs(row, g) = v; }

namespace {
void fill_class(Array2<float>& a, int32_t g, float v) {
    for (long i = a.lbound(1); i <= a.ubound(1); ++i) a(i, g) = v;
}
}  // namespace

void setsourcegs(int32_t g, float v) { fill_class(srcexs, g, v); }
void setentrrategs(int32_t g, float v) { fill_class(entrxs, g, v); }
void setdepocoefgs(int32_t g, float v) { fill_class(depcxs, g, v); }
void setsourceall(float v) { srcexs.fill(v); }
void setentrrateall(float v) { entrxs.fill(v); }
void setdepocoefall(float v) { depcxs.fill(v); }
void setdispcoefgs(int32_t g, float v) { dispcoeff(g) = v; }
void setadvecoefgs(int32_t g, float v) { advecoeff(g) = v; }
void setdispcoefall(float v) { dispcoeff.fill(v); }
void setadvecoefall(float v) { advecoeff.fill(v); }

float getconcxs(int32_t row, int32_t g) { return skyseddat(g).dd(R(row)); }

float gettotconcxs(int32_t row) {
    float sum = 0.0f;
    const int32_t ngs = num_class();
    for (int32_t g = 1; g <= ngs; ++g) sum += skyseddat(g).dd(R(row));
    return sum;
}

void getconcgs(int32_t g, Array1<float>& vec) {
    for (long i = vec.lbound(); i <= vec.ubound(); ++i) vec(i) = skyseddat(g).dd(R(static_cast<int32_t>(i)));
}

void setconcxs(int32_t row, int32_t g, float v) { skyseddat(g).dd(R(row)) = v; }
void setconcgs(int32_t g, float v) { skyseddat(g).dd.fill(v); }

void setconcgsarr(int32_t g, const Array1<float>& vec) {
    Array1<float>& dd = skyseddat(g).dd;
    for (long i = dd.lbound(); i <= dd.ubound(); ++i) dd(R(static_cast<int32_t>(i))) = vec(i);
}

float getareaxs(int32_t row) { return areaxs(row); }
float getvelxs(int32_t row) { return velxs(row); }
float getflowxs(int32_t row) { return areaxs(row) * velxs(row); }

}  // namespace wep::skyseddata

namespace wep {
WEP_KEEP_INITIAL(skyseddata::section_hydraulics);
}  // namespace wep
