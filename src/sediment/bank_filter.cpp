// Thinning of a bank cross section's ground line after bank change.

#include "sediment/bank_filter.h"

#include <cmath>
#include <vector>

namespace wep::bank {

void sed_bank_se_filter(se_data& e) {
    if (e.line_a.ubound() < 1) return;
    se_data_line& l = e.line_a(1);
    const int32_t n = l.num;
    if (n < 3) return;
    // The copies are needed because results go back into the same arrays.
    const std::vector<float> os(l.sta_a.data(), l.sta_a.data() + n), oe(l.el_a.data(), l.el_a.data() + n);
    std::vector<float> ks{os[0]}, ke{oe[0]};
    const float tol = 0.001f;
    for (int32_t m = 2; m <= n - 1; ++m) {
        const float ls = ks.back(), le = ke.back();
        const float qs = os[static_cast<std::size_t>(m)], qe = oe[static_cast<std::size_t>(m)];
        // These vectors count from 0, so index m is the point after candidate m.
        if (qs > ls + tol || std::fabs(qe) > std::fabs(le) + tol) {
            ks.push_back(os[static_cast<std::size_t>(m - 1)]);
            ke.push_back(oe[static_cast<std::size_t>(m - 1)]);
        }
    }
    ks.push_back(os[static_cast<std::size_t>(n - 1)]);
    ke.push_back(oe[static_cast<std::size_t>(n - 1)]);
    for (std::size_t i = 0; i < ks.size(); ++i) {
        l.sta_a(static_cast<long>(i) + 1) = ks[i];
        l.el_a(static_cast<long>(i) + 1) = ke[i];
    }
    l.num = static_cast<int32_t>(ks.size());
}

}  // namespace wep::bank
