// Skyline matrix store and elimination. See skydata.h.
#include "sediment/skydata.h"

#include <algorithm>

namespace wep::skydata {

namespace {

// Position of (i, j) in asky when it lies in the profile, else 0.
int32_t profile_pos(const skystr& str, int32_t i, int32_t j) {
    // With idia(5) = 12 and ileft(5) = 2, entry (5, 4) is at 13 and (5, 3) at 14, while (5, 2) is
    // 3 columns away and returns 0. Positions count from 1, so 0 can stand for a miss.
    if (j < i) {
        const int32_t d = i - j;
        return d > str.ileft(i) ? 0 : str.idia(i) + d;
    }
    const int32_t d = j - i;
    return d > str.ihigh(j) ? 0 : str.idia(j) - d;
}

// Position of (i, j) without the profile test.
int32_t store_pos(const skystr& str, int32_t i, int32_t j) { return j < i ? str.idia(i) + (i - j) : str.idia(j) + (i - j); }

int32_t count(const skydat_arr& datarr) { return datarr.allocated() ? static_cast<int32_t>(datarr.size()) : 0; }

// An empty set counts as all zero, so with no matrices the elimination skips its work.
bool all_zero(const Array1<float>& v, int32_t n) {
    for (int32_t g = 1; g <= n; ++g)
        if (v(g) != 0.0f) return false;
    return true;
}

// The band of row ir (columns ir+1 .. min(ir+iright(ir), nrow)), then its far columns.
template <class F>
void for_right_columns(const skystr& str, int32_t ir, F&& f) {
    // The two column sets must not overlap: a column visited twice would have its product
    // subtracted twice. With icidx(L) = 4 and icidx(L + 1) = 6 the far columns are icsp(4) and
    // icsp(5); equal indexes mean an empty list.
    const int32_t hi = std::min(ir + str.iright(ir), str.nrow);
    for (int32_t ic = ir + 1; ic <= hi; ++ic) f(ic);
    const int32_t list = str.icsprw(ir);
    for (int32_t p = str.icidx(list); p < str.icidx(list + 1); ++p) f(str.icsp(p));
}

}  // namespace

// Drops whatever the record held and leaves nrow, ncidx and ncsp at 0. The caller must set them
// afterwards, since the elimination loops run to str.nrow and would otherwise do nothing.
void allocateskystr(skystr& str, int32_t nrow, int32_t ncidx, int32_t ncsp) {
    deallocateskystr(str);
    for (Array1<int32_t>* a : {&str.ileft, &str.ihigh, &str.iright, &str.idia, &str.icsprw}) a->allocate(std::max(nrow, 0));
    str.icidx.allocate(std::max(ncidx, 0));
    str.icsp.allocate(std::max(ncsp, 0));
}

void newskystr(skystr& str, int32_t nrow, int32_t ncidx, int32_t ncsp) {
    allocateskystr(str, nrow, ncidx, ncsp);
    emptyskystr(str);
}

void emptyskystr(skystr& str) {
    str.nrow = str.ncidx = str.ncsp = 0;
    for (Array1<int32_t>* a : {&str.ileft, &str.ihigh, &str.iright, &str.idia, &str.icsp}) a->fill(0);
    // With every list start at 1, each list begins where it ends, so all rows point to list 1 and
    // find it empty.
    str.icsprw.fill(1);
    str.icidx.fill(1);
}

void deallocateskystr(skystr& str) {
    str.nrow = str.ncidx = str.ncsp = 0;
    for (Array1<int32_t>* a : {&str.ileft, &str.ihigh, &str.iright, &str.idia, &str.icsprw, &str.icidx, &str.icsp})
        if (a->allocated()) a->deallocate();
}

// Leaves nsky at 0 for the caller to set; b and dd get one element per row.
void allocateskydata(skydat& dat, int32_t nrow, int32_t nsky) {
    deallocateskydata(dat);
    dat.asky.allocate(std::max(nsky, 0));
    allocate_all(std::max(nrow, 0), dat.b, dat.dd);
}

void allocateskydataarr(skydat_arr& datarr, int32_t ndat, int32_t nrow, int32_t nsky) {
    deallocateskydataarr(datarr);
    datarr.allocate(std::max(ndat, 0));
    for (int32_t g = 1; g <= ndat; ++g) allocateskydata(datarr(g), nrow, nsky);
}

void deallocateskydata(skydat& dat) {
    dat.nsky = 0;
    for (Array1<float>* a : {&dat.asky, &dat.b, &dat.dd})
        if (a->allocated()) a->deallocate();
}

void deallocateskydataarr(skydat_arr& datarr) {
    if (!datarr.allocated()) return;
    for (skydat& d : datarr) deallocateskydata(d);
    datarr.deallocate();
}

// The solution dd is cleared along with the coefficients, so a caller that needs the previous
// solution must copy it first.
void skyzero(skydat& dat) {
    dat.asky.fill(0.0f);
    dat.b.fill(0.0f);
    dat.dd.fill(0.0f);
}

void skyzeroarr(skydat_arr& datarr) {
    for (skydat& d : datarr) skyzero(d);
}

float skyget(const skystr& str, const skydat& dat, int32_t i, int32_t j) {
    const int32_t p = profile_pos(str, i, j);
    return p == 0 ? 0.0f : dat.asky(p);
}

// The pair must lie in the profile: with idia(5) = 12 and ileft(5) = 2, storing (5, 2) would land
// on 15, which belongs to the next segment.
void skyput(const skystr& str, skydat& dat, float value, int32_t i, int32_t j) { dat.asky(store_pos(str, i, j)) = value; }

void skygetarr(const skystr& str, const skydat_arr& datarr, Array1<float>& values, int32_t i, int32_t j) {
    const int32_t p = profile_pos(str, i, j);
    if (p == 0) {
        values.fill(0.0f);
        return;
    }
    const int32_t n = count(datarr);
    for (int32_t g = 1; g <= n; ++g) values(g) = datarr(g).asky(p);
}

void skyputarr(const skystr& str, skydat_arr& datarr, const Array1<float>& values, int32_t i, int32_t j) {
    const int32_t p = store_pos(str, i, j);
    const int32_t n = count(datarr);
    for (int32_t g = 1; g <= n; ++g) datarr(g).asky(p) = values(g);
}

float skygetrhs(const skydat& dat, int32_t i) { return dat.b(i); }
void skyputrhs(skydat& dat, float value, int32_t i) { dat.b(i) = value; }

void skygetrhsarr(const skydat_arr& datarr, Array1<float>& values, int32_t i) {
    const int32_t n = count(datarr);
    for (int32_t g = 1; g <= n; ++g) values(g) = datarr(g).b(i);
}

void skyputrhsarr(skydat_arr& datarr, const Array1<float>& values, int32_t i) {
    const int32_t n = count(datarr);
    for (int32_t g = 1; g <= n; ++g) datarr(g).b(i) = values(g);
}

// Reduces the rows from the top down, so each pivot row ir is already final when a later row uses
// it. Within a row ir must ascend, because each step changes the entries that the following steps
// read as e. Entries left of the diagonal keep their old values and are not read again by skysol.
void skyred(const skystr& str, skydat& dat) {
    for (int32_t irow = 1; irow <= str.nrow; ++irow) {
        for (int32_t ir = irow - str.ileft(irow); ir <= irow - 1; ++ir) {
            const float e = skyget(str, dat, irow, ir);
            if (e == 0.0f) continue;
            float r = skyget(str, dat, ir, ir);
            // For pivot 4 and e = 2 the multiplier is 0.5; with a = 3 and ee = 10 the entry
            // becomes 10 - 1.5 = 8.5. A zero pivot leaves r at 0 and the row unchanged.
            if (r != 0.0f) r = e / r;
            for_right_columns(str, ir, [&](int32_t ic) {
                const float a = skyget(str, dat, ir, ic);
                if (a == 0.0f) return;
                const float ee = skyget(str, dat, irow, ic);
                const float prod = r * a;
                skyput(str, dat, ee - prod, irow, ic);
            });
            // The right-hand side is reduced in the same pass and the multipliers are not kept, so
            // a new right-hand side needs the coefficients stored afresh.
            const float prod = r * dat.b(ir);
            dat.b(irow) = dat.b(irow) - prod;
        }
    }
}

// Works from the last row up, so dd(ic) is known for every column right of the diagonal. The row
// sum is built in bb, and b itself stays as skyred left it.
void skysol(const skystr& str, skydat& dat) {
    for (int32_t ir = str.nrow; ir >= 1; --ir) {
        float bb = dat.b(ir);
        for_right_columns(str, ir, [&](int32_t ic) {
            const float prod = skyget(str, dat, ir, ic) * dat.dd(ic);
            bb = bb - prod;
        });
        const float ee = skyget(str, dat, ir, ir);
        dat.dd(ir) = (bb != 0.0f && ee != 0.0f) ? bb / ee : 0.0f;
    }
}

// The reduction must come first, and it overwrites asky and b, so the system has to be filled
// again before another solve.
void skygauss(const skystr& str, skydat& dat) {
    skyred(str, dat);
    skysol(str, dat);
}

void skyredarr(const skystr& str, skydat_arr& datarr) {
    const int32_t n = count(datarr);
    Array1<float> e(n), r(n), ee(n);
    for (int32_t irow = 1; irow <= str.nrow; ++irow) {
        for (int32_t ir = irow - str.ileft(irow); ir <= irow - 1; ++ir) {
            skygetarr(str, datarr, e, irow, ir);
            // A pivot is skipped only when every matrix has 0 here; a single matrix with 0 gets
            // multiplier 0 and keeps its values.
            if (all_zero(e, n)) continue;
            skygetarr(str, datarr, r, ir, ir);
            // r comes in as the pivots and leaves as the multipliers.
            for (int32_t g = 1; g <= n; ++g)
                if (r(g) != 0.0f) r(g) = e(g) / r(g);
            for_right_columns(str, ir, [&](int32_t ic) {
                // e can be reused for the pivot row's entries because r already holds the
                // multipliers; after the loop below it holds the new entries to store.
                skygetarr(str, datarr, e, ir, ic);
                if (all_zero(e, n)) return;
                skygetarr(str, datarr, ee, irow, ic);
                for (int32_t g = 1; g <= n; ++g) {
                    const float prod = r(g) * e(g);
                    e(g) = ee(g) - prod;
                }
                skyputarr(str, datarr, e, irow, ic);
            });
            for (int32_t g = 1; g <= n; ++g) {
                skydat& d = datarr(g);
                const float prod = r(g) * d.b(ir);
                d.b(irow) = d.b(irow) - prod;
            }
        }
    }
}

void skysolarr(const skystr& str, skydat_arr& datarr) {
    const int32_t n = count(datarr);
    Array1<float> bb(n), ee(n);
    for (int32_t ir = str.nrow; ir >= 1; --ir) {
        skygetrhsarr(datarr, bb, ir);
        for_right_columns(str, ir, [&](int32_t ic) {
            skygetarr(str, datarr, ee, ir, ic);
            for (int32_t g = 1; g <= n; ++g) {
                const float prod = ee(g) * datarr(g).dd(ic);
                bb(g) = bb(g) - prod;
            }
        });
        // ee held the off-diagonal entries until now and is loaded with the diagonals once the
        // column walk is done.
        skygetarr(str, datarr, ee, ir, ir);
        for (int32_t g = 1; g <= n; ++g) datarr(g).dd(ir) = (bb(g) != 0.0f && ee(g) != 0.0f) ? bb(g) / ee(g) : 0.0f;
    }
}

void skygaussarr(const skystr& str, skydat_arr& datarr) {
    skyredarr(str, datarr);
    skysolarr(str, datarr);
}

}  // namespace wep::skydata
