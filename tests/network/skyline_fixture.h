// Test-side builder of skyline profiles: from the positions a matrix uses, derive
// the profile (left widths, column heights, band widths and far-column lists) that
// holds every position elimination without pivoting fills in, allocate the store of
// mod_ccomp with it, and check it with the model state's own profile check.
//
// The derivation is written here from the store layout alone: the left part of row i
// reaches its leftmost used column; its right part is the union of its own columns
// and the right parts of every row its left part reaches (the fill-in); columns up to
// `band` right of the diagonal form the contiguous band, the rest are far columns;
// each column's height reaches the highest row that uses it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "state/network_unknowns.h"
#include "state/topology.h"

namespace wep::test {

struct sky_pattern {
    int n = 0;
    std::vector<std::set<int>> cols;  // cols[i]: columns used by row i (1-based rows; index 0 unused)
    explicit sky_pattern(int n_) : n(n_), cols(static_cast<std::size_t>(n_) + 1) {
        for (int i = 1; i <= n; ++i) cols[static_cast<std::size_t>(i)].insert(i);  // every row holds its diagonal
    }
    void add(int i, int j) { cols[static_cast<std::size_t>(i)].insert(j); }
};

// Builds the profile into mod_ccomp and mod_cbnd::nrow; returns the store length.
inline int build_skyline(const sky_pattern& p, int band) {
    namespace cc = mod_ccomp;
    const int n = p.n;
    std::vector<int> left(n + 1, 0);
    std::vector<std::set<int>> right(n + 1);
    for (int i = 1; i <= n; ++i) {
        const auto& c = p.cols[static_cast<std::size_t>(i)];
        left[i] = i - *c.begin();
        for (int j : c)
            if (j > i) right[i].insert(j);
        for (int m = i - left[i]; m <= i - 1; ++m)
            for (int k : right[m])
                if (k > i) right[i].insert(k);
    }
    std::vector<int> rband(n + 1, 0), high(n + 1, 0);
    std::vector<std::vector<int>> far(n + 1);
    for (int i = 1; i <= n; ++i) {
        for (int k : right[i]) {
            if (k - i <= band) rband[i] = std::max(rband[i], k - i);
        }
        for (int k : right[i])
            if (k - i > rband[i]) far[i].push_back(k);
        for (int k = i + 1; k <= i + rband[i]; ++k) high[k] = std::max(high[k], k - i);
        for (int k : far[i]) high[k] = std::max(high[k], k - i);
    }
    mod_cbnd::nrow = n;
    cc::md_ccomp_init_nrow(n);
    int posn = 0, nsp = 0;
    for (int i = 1; i <= n; ++i) {
        cc::ileft(i) = left[i];
        cc::ihigh(i) = high[i];
        cc::iright(i) = rband[i];
        posn += high[i] + 1;
        cc::idia(i) = posn;
        posn += left[i];
        nsp += static_cast<int>(far[i].size());
    }
    cc::ncidx = n + 1;
    cc::ncsp = nsp;
    cc::md_ccomp_init_ncidx();
    cc::md_ccomp_init_ncsp();
    int q = 1;
    for (int i = 1; i <= n; ++i) {
        cc::icsprw(i) = i;
        cc::icidx(i) = q;
        for (int k : far[i]) cc::icsp(q++) = k;
    }
    cc::icidx(n + 1) = q;
    cc::md_ccomp_init_nsky(posn);
    cc::md_ccomp_init_b(n);
    cc::irowz.deallocate();
    cc::irowzsa.deallocate();
    EXPECT_EQ(cc::sky_profile_problem(), "");
    return posn;
}

}  // namespace wep::test
