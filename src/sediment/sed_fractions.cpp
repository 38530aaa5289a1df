// Grain fractions, characteristic diameters and the Gessler armour stability (see
// sed_fractions.h).
#include "sediment/sed_fractions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sediment/read_sed.h"
#include "services/array_tables.h"
#include "state/mod_data.h"

namespace wep {

void sed_fraction(const float* mass, float extra, Fixed1<float, num_class_max>& fractions, int first, int last,
                  bool use_extra) {
    first = std::max(first, 1);
    last = std::min(last, num_class_max);
    float wt = use_extra ? extra : 0.0f;
    for (int i = first; i <= last; ++i) wt += mass[i - 1];
    fractions.fill(0.0f);
    if (wt > 0.0f) {
        for (int i = first; i <= last; ++i) fractions(i) = mass[i - 1] / wt;
    }
}

namespace {

// Class sizes of the percent-finer curves (upper bounds, or geometric means when asked), in
// one unrolled run of copies.
void diam_sizes(const Fixed1<sed_class_size, num_class_max>& class_size, float* sizes) {
    if (mod_sed::is_pf_geo_mean) {
#pragma GCC unroll 20
        for (int j = 1; j <= num_class_max; ++j) sizes[j - 1] = class_size(j).mean;
    } else {
#pragma GCC unroll 20
        for (int j = 1; j <= num_class_max; ++j) sizes[j - 1] = class_size(j).upper;
    }
}

// Percent-finer curve of gradation g of the record.
void diam_curve(const sed_grade& grade, int g, float* finer) {
    float run = 0.0f;
    for (int j = 1; j <= num_class_max; ++j) {
        run += grade.grad_a(g, j);
        finer[j - 1] = 100.0f * run;
    }
}

// The six diameters of a percent-finer curve: D90, D84, D65, D50, D16, D10, each the one
// sedlibgraindiameterfrompercentfiner gives (the last pair of points, along the curve, that
// spans all of it or brackets the percentage), found in one scan from the curve's top
// that stops when every percentage has its pair; the logarithms of a pair's two sizes are
// taken once for all the percentages it brackets, and a pair that does not rise is passed
// over.
// The logarithms of the curve sizes, kept with the sizes (bit for bit) they were taken of:
// the sizes are those of the class table, the same from one call to the next, and each
// logarithm is taken at its first use.
struct size_logs {
    float sizes[num_class_max] = {};
    float lg[num_class_max] = {};
    bool has[num_class_max] = {};
    bool is_set = false;

    // The record for sizes, emptied when they are not those kept.
    void take(const float* s) {
        if (is_set && std::memcmp(sizes, s, sizeof sizes) == 0) return;
        std::memcpy(sizes, s, sizeof sizes);
        std::memset(has, 0, sizeof has);
        is_set = true;
    }
    // log10 of size j (0-based), as std::log10 gives it.
    float of(int j) {
        if (!has[j]) {
            lg[j] = std::log10(sizes[j]);
            has[j] = true;
        }
        return lg[j];
    }
};

void diam_compute(const float* sizes, const float* finer, float* d) {
    thread_local size_logs logs;
    logs.take(sizes);
    static constexpr int n_pct = 6;
    static constexpr float pct[n_pct] = {90.0f, 84.0f, 65.0f, 50.0f, 16.0f, 10.0f};
    bool is_open[n_pct];
    for (int m = 0; m < n_pct; ++m) {
        d[m] = 0.0f;
        is_open[m] = true;
    }
    int n_open = n_pct;
    for (int k = num_class_max - 2; k >= 0 && n_open > 0; --k) {
        const float g0 = finer[k], g1 = finer[k + 1];
        // A pair that does not rise (a class without material) spans and brackets nothing.
        if (!(g0 < g1)) continue;
        if (g0 < 1.0f && g1 > 99.0f) {
            for (int m = 0; m < n_pct; ++m)
                if (is_open[m]) d[m] = sizes[k + 1];
            break;
        }
        bool has_logs = false;
        float l1 = 0.0f, l0 = 0.0f;
        for (int m = 0; m < n_pct; ++m) {
            const float p = pct[m];
            if (!is_open[m] || !(g0 < p && p <= g1)) continue;
            if (!has_logs) {
                l1 = logs.of(k + 1);
                l0 = logs.of(k);
                has_logs = true;
            }
            d[m] = std::pow(10.0f, l1 - (l1 - l0) * (g1 - p) / (g1 - g0));
            is_open[m] = false;
            --n_open;
        }
    }
    for (int m = 0; m < n_pct; ++m)
        if (d[m] == 0.0f) d[m] = 1.0e-10f;
}

// The diameters of the curves met lately, by their sizes and curve bit for bit: the bed
// layers of most sections keep their gradation from one step to the next, and a curve's
// diameters cost a dozen logarithms and powers. A hit gives what diam_compute gives.
struct diam_memo_entry {
    float sizes[num_class_max];
    float finer[num_class_max];
    float d[6];
    bool is_used = false;
};
// A power of 2, and small: most curves that come back are a section's own of the step
// before, which its kept diameters give; the memo's hits are curves met a few calls
// earlier. A table of thousands of entries, written at random, took a large part of
// the processor's second-level cache from the records the sweep reads section after
// section, for few more hits.
constexpr std::size_t diam_memo_size = 256;

void diam_memo(const float* sizes, const float* finer, float* d) {
    thread_local std::vector<diam_memo_entry> memo;
    if (memo.empty()) memo.resize(diam_memo_size);
    // FNV-1a over the curve's bits, two values a word, the high half folded down.
    static_assert(num_class_max % 2 == 0);
    std::uint64_t h = 1469598103934665603ull;
    for (int j = 0; j < num_class_max; j += 2) {
        std::uint64_t b;
        std::memcpy(&b, &finer[j], sizeof b);
        h = (h ^ b) * 1099511628211ull;
    }
    h = (h ^ (h >> 32)) * 1099511628211ull;
    diam_memo_entry& e = memo[(h ^ (h >> 29)) & (diam_memo_size - 1)];
    if (e.is_used && std::memcmp(e.finer, finer, sizeof e.finer) == 0 &&
        std::memcmp(e.sizes, sizes, sizeof e.sizes) == 0) {
        std::memcpy(d, e.d, sizeof e.d);
        return;
    }
    diam_compute(sizes, finer, d);
    std::memcpy(e.sizes, sizes, sizeof e.sizes);
    std::memcpy(e.finer, finer, sizeof e.finer);
    std::memcpy(e.d, d, sizeof e.d);
    e.is_used = true;
}

// The six diameters d (D90, D84, D65, D50, D16, D10) into gradation g of the record.
void set_diam(sed_grade& grade, int g, const float* d) {
    grade.d90_a(g) = d[0];
    grade.d84_a(g) = d[1];
    grade.d65_a(g) = d[2];
    grade.d50_a(g) = d[3];
    grade.d16_a(g) = d[4];
    grade.d10_a(g) = d[5];
}

// The six diameters of gradation g from its curve.
void diam_of_curve(sed_grade& grade, int g, const float* sizes, const float* finer) {
    float d[6];
    diam_memo(sizes, finer, d);
    set_diam(grade, g, d);
}

}  // namespace

void sed_get_diam(sed_grade& grade, const Fixed1<sed_class_size, num_class_max>& class_size) {
    float sizes[num_class_max], finer[num_class_max], finer_prev[num_class_max];
    diam_sizes(class_size, sizes);
    for (int g = 1; g <= 3; ++g) {
        diam_curve(grade, g, finer);
        // A curve bit for bit the same as the previous gradation's has its diameters.
        if (g > 1 && std::memcmp(finer, finer_prev, sizeof finer) == 0) {
            grade.d90_a(g) = grade.d90_a(g - 1);
            grade.d84_a(g) = grade.d84_a(g - 1);
            grade.d65_a(g) = grade.d65_a(g - 1);
            grade.d50_a(g) = grade.d50_a(g - 1);
            grade.d16_a(g) = grade.d16_a(g - 1);
            grade.d10_a(g) = grade.d10_a(g - 1);
            continue;
        }
        diam_of_curve(grade, g, sizes, finer);
        std::memcpy(finer_prev, finer, sizeof finer);
    }
}

void sed_get_diam_one(sed_grade& grade, int g, const Fixed1<sed_class_size, num_class_max>& class_size) {
    if (g < 1 || g > 3) return;
    float sizes[num_class_max], finer[num_class_max];
    diam_sizes(class_size, sizes);
    diam_curve(grade, g, finer);
    diam_of_curve(grade, g, sizes, finer);
}

namespace {

// Whether kept holds the diameters of the fractions frac on the curve sizes, bit for bit.
bool kept_is_for(const sed_diam_kept& kept, const float* frac, const float* sizes) {
    return kept.is_set && std::memcmp(kept.frac.data(), frac, sizeof(float) * num_class_max) == 0 &&
           std::memcmp(kept.sizes.data(), sizes, sizeof(float) * num_class_max) == 0;
}

void keep_diam(sed_diam_kept& kept, const float* frac, const float* sizes, const float* d) {
    std::memcpy(kept.frac.data(), frac, sizeof(float) * num_class_max);
    std::memcpy(kept.sizes.data(), sizes, sizeof(float) * num_class_max);
    std::memcpy(kept.d.data(), d, sizeof(float) * 6);
    kept.is_set = true;
}

// Whether the curve sizes kept are those of the class table, bit for bit: compared where the
// table holds them, without a branch.
bool grade_kept_sizes_are(const sed_grade_diam_kept& kept, const Fixed1<sed_class_size, num_class_max>& class_size) {
    std::uint32_t diff = 0;
    if (mod_sed::is_pf_geo_mean) {
#pragma GCC unroll 20
        for (int j = 1; j <= num_class_max; ++j)
            diff |= std::bit_cast<std::uint32_t>(kept.sizes(j)) ^ std::bit_cast<std::uint32_t>(class_size(j).mean);
    } else {
#pragma GCC unroll 20
        for (int j = 1; j <= num_class_max; ++j)
            diff |= std::bit_cast<std::uint32_t>(kept.sizes(j)) ^ std::bit_cast<std::uint32_t>(class_size(j).upper);
    }
    return diff == 0;
}

// Which of the record's three gradations hold the fractions kept, bit for bit: the 60
// fractions compared in one pass in the record's order, the differences gathered by the
// twelve places modulo 12 (a multiple of the three gradations, and of the vector width).
void grade_kept_fractions_stand(const sed_grade_diam_kept& kept, const sed_grade& grade, bool* stands) {
    static_assert(sizeof kept.frac.v == 3 * num_class_max * sizeof(float) && (3 * num_class_max) % 12 == 0);
    std::uint32_t acc[12] = {};
    for (int i = 0; i < 3 * num_class_max; i += 12) {
#pragma GCC unroll 12
        for (int l = 0; l < 12; ++l)
            acc[l] |= std::bit_cast<std::uint32_t>(kept.frac.v[i + l]) ^ std::bit_cast<std::uint32_t>(grade.grad_a.v[i + l]);
    }
    for (int g = 0; g < 3; ++g) stands[g] = (acc[g] | acc[g + 3] | acc[g + 6] | acc[g + 9]) == 0;
}

void set_diam_kept(sed_grade& grade, int g, const sed_grade_diam_kept& kept) {
    const float d[6] = {kept.d(g, 1), kept.d(g, 2), kept.d(g, 3), kept.d(g, 4), kept.d(g, 5), kept.d(g, 6)};
    set_diam(grade, g, d);
}

}  // namespace

void sed_get_diam_kept(sed_grade& grade, const Fixed1<sed_class_size, num_class_max>& class_size,
                       sed_grade_diam_kept& kept) {
    // Most calls find all three gradations as kept: the 60 fractions compared as one block
    // and the 20 curve sizes where the class table holds them (the diameters read nothing
    // else of it), the 18 diameters copied in six runs (the kept block holds them in the
    // record's order: D90 of the three gradations, then D84, ...).
    if (kept.is_set && kept.table_geo_mean == mod_sed::is_pf_geo_mean &&
        std::memcmp(kept.frac.v, grade.grad_a.v, sizeof kept.frac.v) == 0 && grade_kept_sizes_are(kept, class_size)) {
        std::memcpy(grade.d90_a.v, &kept.d.v[0], sizeof grade.d90_a.v);
        std::memcpy(grade.d84_a.v, &kept.d.v[3], sizeof grade.d84_a.v);
        std::memcpy(grade.d65_a.v, &kept.d.v[6], sizeof grade.d65_a.v);
        std::memcpy(grade.d50_a.v, &kept.d.v[9], sizeof grade.d50_a.v);
        std::memcpy(grade.d16_a.v, &kept.d.v[12], sizeof grade.d16_a.v);
        std::memcpy(grade.d10_a.v, &kept.d.v[15], sizeof grade.d10_a.v);
        return;
    }
    bool stands[3] = {false, false, false};
    if (kept.is_set && grade_kept_sizes_are(kept, class_size)) grade_kept_fractions_stand(kept, grade, stands);
    if (stands[0] && stands[1] && stands[2]) {
        for (int g = 1; g <= 3; ++g) set_diam_kept(grade, g, kept);
        return;
    }
    float sizes[num_class_max], finer[num_class_max], d[6];
    diam_sizes(class_size, sizes);
    for (int g = 1; g <= 3; ++g) {
        if (stands[g - 1]) {
            set_diam_kept(grade, g, kept);
            continue;
        }
        diam_curve(grade, g, finer);
        diam_memo(sizes, finer, d);
        set_diam(grade, g, d);
        for (int m = 1; m <= 6; ++m) kept.d(g, m) = d[m - 1];
    }
    std::memcpy(kept.frac.data(), grade.grad_a.v, sizeof kept.frac.v);
    std::memcpy(kept.sizes.data(), sizes, sizeof(float) * num_class_max);
    kept.table_geo_mean = mod_sed::is_pf_geo_mean;
    kept.is_set = true;
}

namespace {

// The diameters of the class fractions f on the curve sizes.
sed_diameters diam_of_fractions_on(const Fixed1<float, num_class_max>& f, const float* sizes) {
    float finer[num_class_max], d[6];
    float run = 0.0f;
    for (int j = 1; j <= num_class_max; ++j) {
        run += f(j);
        finer[j - 1] = 100.0f * run;
    }
    diam_memo(sizes, finer, d);
    return {d[0], d[1], d[2], d[3], d[4], d[5]};
}

sed_diameters diam_of_fractions_kept_on(const Fixed1<float, num_class_max>& f, const float* sizes,
                                        sed_diam_kept& kept) {
    if (!kept_is_for(kept, f.data(), sizes)) {
        const sed_diameters r = diam_of_fractions_on(f, sizes);
        const float d[6] = {r.d90, r.d84, r.d65, r.d50, r.d16, r.d10};
        keep_diam(kept, f.data(), sizes, d);
        return r;
    }
    const Fixed1<float, 6>& d = kept.d;
    return {d(1), d(2), d(3), d(4), d(5), d(6)};
}

}  // namespace

sed_diameters sed_diam_of_fractions_kept(const Fixed1<float, num_class_max>& f,
                                         const Fixed1<sed_class_size, num_class_max>& class_size,
                                         sed_diam_kept& kept) {
    float sizes[num_class_max];
    diam_sizes(class_size, sizes);
    return diam_of_fractions_kept_on(f, sizes, kept);
}

sed_curve_sizes sed_diam_curve_sizes(const Fixed1<sed_class_size, num_class_max>& class_size) {
    sed_curve_sizes s;
    diam_sizes(class_size, s.v.data());
    return s;
}

sed_diameters sed_diam_of_fractions_kept(const Fixed1<float, num_class_max>& f, const sed_curve_sizes& sizes,
                                         sed_diam_kept& kept) {
    return diam_of_fractions_kept_on(f, sizes.v.data(), kept);
}

sed_diameters sed_diam_of_fractions(const Fixed1<float, num_class_max>& f,
                                    const Fixed1<sed_class_size, num_class_max>& class_size) {
    float sizes[num_class_max];
    diam_sizes(class_size, sizes);
    return diam_of_fractions_on(f, sizes);
}

float sed_gessler_probability(float taur) {
    static constexpr float tx[6] = {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f};
    static constexpr float ty[6] = {0.04f, 0.24f, 0.50f, 0.83f, 0.95f, 0.95f};
    int pos = 1;
    float y = 0.0f;
    aray_int(tx, ty, 6, taur, pos, y);
    return y;
}

void sed_gessler_bsf(const sed_con_rec& con, const sed_i& set, const sed_c& hyd, sed_xs& xs, float extra,
                     bool use_extra) {
    xs.gessler_bsf = undefined;
    float sum = 0.0f;
    for (int i = 1; i <= num_class_max; ++i) sum += xs.cover.mass_a(i);
    if (sum < con.mass_tol) return;
    Fixed1<float, num_class_max> f;
    sed_fraction(xs.cover.mass_a.data(), extra, f, con.class_first, con.class_last, use_extra);
    const float gamma = mod_sed::unit_wt_water;
    const float rho = gamma / mod_data::gravity;
    const float spss = mod_sed::g_spec_g_a(num_class_all) - 1.0f;
    const float tau = hyd.shear_stress;
    const auto& cs = mod_sed::class_size_a;
    float pfd = 0.0f, pfn = 0.0f;
    for (int i = con.class_last; i >= con.class_first; --i) {
        const float d = cs(i).mean;
        float dg = 0.0f;
        if (con.class_first == con.class_last) dg = d;
        else if (i == con.class_first) dg = 0.5f * std::sqrt(d * cs(i + 1).mean);
        else dg = std::sqrt(d * cs(i - 1).mean);
        const float re = std::sqrt(tau / rho) * d / set.viscosity;
        float theta = 0.0f;
        if (re > 300.0f) theta = 0.047f;
        else if (re < 30.0f) theta = 0.032f;
        else theta = std::pow(10.0f, 0.16695f * std::log10(re) - 1.7415f);
        const float tauc = theta * gamma * spss * d;
        const float taur = tauc / tau;
        const float p = sed_gessler_probability(taur);
        pfd += p * f(i) * dg;
        pfn += p * p * f(i) * dg;
    }
    xs.gessler_bsf = pfd > 0.0f ? pfn / pfd : 1.0f;
}

sed_sae_armor sed_sae_surface_armor(const sed_con_rec&, const sed_xs&, const sed_c& hyd) {
    const float gamma = mod_sed::unit_wt_water;
    sed_sae_armor a;
    a.tau_actual = gamma * hyd.hyd_rad_a(2) * hyd.slope;
    a.tau_crit_coef = 0.047f * gamma * (mod_sed::g_spec_g_a(num_class_all) - 1.0f);
    return a;
}

}  // namespace wep
