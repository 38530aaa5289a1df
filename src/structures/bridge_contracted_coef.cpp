// Discharge coefficient of a contracted bridge opening: the table procedure and the
// abutment-type procedure with their design-curve tables.
#include "structures/bridge_contracted_coef.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>

#include "services/array_tables.h"

namespace wep {

namespace {

// Bilinear look-up of t (ni by nj, the first axis fastest); beyond either axis the end values
// hold. Usable at compile time, where the curve tables are filled.
constexpr float grid_look(int ni, const float* xi, int nj, const float* xj, const float* t, float x, float y) {
    // ik is the 1-based position of the first axis value above x, or ni + 1 if there is none. The
    // axis must therefore be in ascending order. A value equal to an axis point falls in the
    // interval that starts there.
    int ik = 1;
    while (ik <= ni && !(xi[ik - 1] > x)) ++ik;
    int jk = 1;
    while (jk <= nj && !(xj[jk - 1] > y)) ++jk;
    // Clamping makes both neighbours the same point outside the axis, which is what holds the end
    // value.
    const int ilo = std::max(ik - 1, 1), ihi = std::min(ik, ni);
    const int jlo = std::max(jk - 1, 1), jhi = std::min(jk, nj);
    auto T = [&](int i, int j) { return t[(i - 1) + static_cast<long>(j - 1) * ni]; };
    float dex = xj[jhi - 1] - xj[jlo - 1];
    // The two column values are equal when the interval has no width, so the numerator is zero and
    // any nonzero divisor gives the right result.
    if (dex == 0.0f) dex = 10.0f;
    const float c1 = T(ilo, jlo) + (T(ilo, jhi) - T(ilo, jlo)) * (y - xj[jlo - 1]) / dex;
    const float c2 = T(ihi, jlo) + (T(ihi, jhi) - T(ihi, jlo)) * (y - xj[jlo - 1]) / dex;
    if (ilo == ihi) return c2;
    // Interpolates back from the upper neighbour. For typ1 at x = 0.4 and y = 0 the neighbours are
    // 0.3 and 0.5 with 0.745 and 0.7, so the result is 0.7 + 0.045 * 0.5 = 0.7225.
    return c2 + (c1 - c2) * (xi[ihi - 1] - x) / (xi[ihi - 1] - xi[ilo - 1]);
}

// ---------------------------------------------------------------------------------------
// Two-way tables: NI x NJ values, the first axis fastest.
template <std::size_t NI, std::size_t NJ>
struct grid {
    std::array<float, NI> xi{};
    std::array<float, NJ> xj{};
    std::array<float, NI * NJ> v{};
    // Indices start at 0 here, unlike those inside grid_look. In a 6 by 8 table at(2, 1) is
    // element 8, the third value of the second row.
    constexpr float& at(std::size_t i, std::size_t j) { return v[i + j * NI]; }
    // Bilinear, end values held beyond each axis (the table procedure's rule).
    constexpr float look(float x, float y) const {
        return grid_look(static_cast<int>(NI), xi.data(), static_cast<int>(NJ), xj.data(), v.data(), x, y);
    }
    // The same look-up through the shared two-way table service (used by the curve tables).
    float at_xy(float x, float y) const {
        // Starts from the neutral factor 1 before the service is given the result variable.
        float z = 1.0f;
        aray_2d_int(v.data(), xi.data(), xj.data(), static_cast<int>(NI), static_cast<int>(NJ), x, y, z);
        return z;
    }
    // Replaces values from the start of row j. A shorter list leaves the rest of the row as it
    // was, and a longer one would run on into the next row, so the list should have NI values.
    constexpr void set_row(std::size_t j, std::initializer_list<float> row) {
        std::size_t i = 0;
        for (float r : row) at(i++, j) = r;
    }
};

// The table size follows from the two axes. Too many values do not compile, but missing ones are
// silently filled with 0, so count them when editing a table.
template <std::size_t NI, std::size_t NJ>
constexpr grid<NI, NJ> make(const std::array<float, NI>& xi, const std::array<float, NJ>& xj,
                            const std::array<float, NI * NJ>& v) {
    grid<NI, NJ> g;
    g.xi = xi;
    g.xj = xj;
    g.v = v;
    return g;
}

// ---------------------------------------------------------------------------------------
// Tables of the table procedure.
constexpr std::array<float, 6> dexm{0, 0.1f, 0.3f, 0.5f, 0.8f, 1.0f};
constexpr std::array<float, 8> dexb{0, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.5f, 2.0f};
constexpr std::array<float, 7> dw1{0.01f, 0.02f, 0.04f, 0.06f, 0.08f, 0.10f, 0.14f};
// Also used directly by b_co_c_w to pick the interval for thsl1 and thsl2, whose entries match
// these six points one to one. Changing this axis means changing those as well.
constexpr std::array<float, 6> dm1{0.1f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
constexpr std::array<float, 5> dm2{0, 0.2f, 0.4f, 0.7f, 1.0f};
constexpr std::array<float, 5> dyob2{0.03f, 0.05f, 0.07f, 0.10f, 0.15f};
constexpr std::array<float, 6> dxob3{0, 0.08f, 0.12f, 0.16f, 0.20f, 0.25f};
constexpr std::array<float, 3> dlob3{0, 0.2f, 0.5f};
// Starts at 0.4, which is why b_co_c_w raises m to at least 0.4 before using the pier and pile
// tables.
constexpr std::array<float, 5> pim{0.4f, 0.6f, 0.8f, 0.9f, 1.0f};
constexpr std::array<float, 5> pij{0, 0.05f, 0.10f, 0.15f, 0.20f};
constexpr std::array<float, 5> plob{0, 0.25f, 0.5f, 1.0f, 2.0f};
constexpr std::array<float, 6> pljc{0, 0.04f, 0.08f, 0.12f, 0.16f, 0.20f};
// This axis holds a factor, not a geometric ratio: akjpec is entered with the result read from
// akjpil, whose smallest value is 0.76.
constexpr std::array<float, 4> plkjc{0.76f, 0.80f, 0.90f, 1.00f};
constexpr std::array<float, 6> sdldob{0, 0.2f, 0.4f, 0.6f, 1.0f, 1.5f};
constexpr std::array<float, 6> sdldbd{0, 0.5f, 1.0f, 1.5f, 2.0f, 2.8f};
constexpr std::array<float, 4> sdm{0.2f, 0.4f, 0.6f, 0.8f};
// Increase of the wingwall factor per degree above 30, one value for each point of dm1; thsl1
// serves embankment slopes up to 1.5 and thsl2 steeper numbers.
constexpr std::array<float, 6> thsl1{0.00057f, 0.001f, 0.002f, 0.00343f, 0.00413f, 0.00483f};
constexpr std::array<float, 6> thsl2{0.00243f, 0.00283f, 0.00373f, 0.00467f, 0.00557f, 0.00667f};

using base_t = grid<6, 8>;
// Each run of six values is one row of constant dexb with m rising. The first value of a row
// belongs to m = 0 and is 1, so without contraction the base coefficient is not reduced.
constexpr base_t typ1 = make(dexm, dexb, {1, 0.83f, 0.745f, 0.7f, 0.67f, 0.67f, 1, 0.92f, 0.81f, 0.74f, 0.685f, 0.685f,
    1, 0.95f, 0.86f, 0.775f, 0.71f, 0.71f, 1, 0.965f, 0.89f, 0.82f, 0.735f, 0.735f, 1, 0.97f, 0.91f, 0.855f, 0.77f, 0.765f,
    1, 0.98f, 0.935f, 0.885f, 0.8f, 0.795f, 1, 0.985f, 0.95f, 0.91f, 0.845f, 0.835f, 1, 0.99f, 0.955f, 0.92f, 0.87f, 0.86f});
constexpr base_t typ2a = make(dexm, dexb, {1, 0.92f, 0.845f, 0.805f, 0.755f, 0.745f, 1, 0.955f, 0.88f, 0.83f, 0.775f, 0.765f,
    1, 0.97f, 0.91f, 0.85f, 0.795f, 0.79f, 1, 0.975f, 0.925f, 0.87f, 0.81f, 0.805f, 1, 0.98f, 0.94f, 0.895f, 0.835f, 0.825f,
    1, 0.985f, 0.95f, 0.91f, 0.855f, 0.845f, 1, 0.988f, 0.96f, 0.93f, 0.885f, 0.88f, 1, 0.99f, 0.965f, 0.94f, 0.905f, 0.9f});
constexpr base_t typ2b = make(dexm, dexb, {1, 0.965f, 0.915f, 0.86f, 0.79f, 0.78f, 1, 0.97f, 0.925f, 0.87f, 0.8f, 0.79f,
    1, 0.98f, 0.935f, 0.89f, 0.81f, 0.8f, 1, 0.99f, 0.95f, 0.9f, 0.83f, 0.82f, 1, 0.995f, 0.96f, 0.91f, 0.845f, 0.83f,
    1, 1, 0.97f, 0.925f, 0.855f, 0.84f, 1, 1, 0.975f, 0.94f, 0.89f, 0.875f, 1, 1, 0.98f, 0.95f, 0.905f, 0.895f});
constexpr base_t typ3a = make(dexm, dexb, {1, 0.85f, 0.74f, 0.71f, 0.69f, 0.69f, 1, 0.91f, 0.79f, 0.745f, 0.71f, 0.71f,
    1, 0.945f, 0.83f, 0.775f, 0.74f, 0.735f, 1, 0.97f, 0.87f, 0.81f, 0.765f, 0.76f, 1, 0.985f, 0.91f, 0.85f, 0.795f, 0.79f,
    1, 0.995f, 0.945f, 0.88f, 0.82f, 0.81f, 1, 1, 0.96f, 0.91f, 0.86f, 0.85f, 1, 1, 0.97f, 0.925f, 0.88f, 0.875f});
constexpr base_t typ3b = make(dexm, dexb, {1, 0.885f, 0.76f, 0.715f, 0.7f, 0.7f, 1, 0.92f, 0.8f, 0.75f, 0.725f, 0.72f,
    1, 0.945f, 0.84f, 0.78f, 0.75f, 0.745f, 1, 0.97f, 0.88f, 0.815f, 0.77f, 0.765f, 1, 0.99f, 0.915f, 0.85f, 0.805f, 0.8f,
    1, 1, 0.945f, 0.88f, 0.83f, 0.825f, 1, 1, 0.955f, 0.905f, 0.87f, 0.87f, 1, 1, 0.965f, 0.92f, 0.885f, 0.885f});
constexpr base_t typ3c = make(dexm, dexb, {1, 0.9f, 0.78f, 0.72f, 0.7f, 0.7f, 1, 0.92f, 0.81f, 0.755f, 0.72f, 0.72f,
    1, 0.94f, 0.845f, 0.785f, 0.75f, 0.75f, 1, 0.96f, 0.875f, 0.81f, 0.78f, 0.78f, 1, 0.985f, 0.91f, 0.845f, 0.81f, 0.81f,
    1, 1, 0.94f, 0.87f, 0.845f, 0.84f, 1, 1, 0.95f, 0.905f, 0.875f, 0.87f, 1, 1, 0.96f, 0.92f, 0.895f, 0.89f});
// The first row starts at 0.99; the other rows start at 1.
constexpr base_t typ4a = make(dexm, dexb, {0.99f, 0.85f, 0.755f, 0.715f, 0.695f, 0.69f, 1, 0.9f, 0.815f, 0.775f, 0.735f, 0.73f,
    1, 0.955f, 0.885f, 0.83f, 0.775f, 0.77f, 1, 0.985f, 0.935f, 0.875f, 0.815f, 0.81f, 1, 0.99f, 0.955f, 0.91f, 0.84f, 0.835f,
    1, 1, 0.965f, 0.925f, 0.855f, 0.85f, 1, 1, 0.97f, 0.94f, 0.89f, 0.885f, 1, 1, 0.975f, 0.95f, 0.905f, 0.9f});
constexpr base_t typ4b = make(dexm, dexb, {1, 0.93f, 0.8f, 0.705f, 0.67f, 0.67f, 1, 0.95f, 0.855f, 0.765f, 0.725f, 0.725f,
    1, 0.97f, 0.895f, 0.815f, 0.78f, 0.78f, 1, 0.985f, 0.925f, 0.845f, 0.805f, 0.805f, 1, 0.99f, 0.94f, 0.87f, 0.825f, 0.825f,
    1, 0.995f, 0.95f, 0.89f, 0.85f, 0.85f, 1, 0.995f, 0.965f, 0.91f, 0.88f, 0.88f, 1, 1, 0.97f, 0.925f, 0.89f, 0.89f});

using rw_t = grid<7, 6>;  // r/b or w/b by m
// Here the ratio is the first axis and m the second, the reverse of the base tables, so the
// look-up arguments swap as well.
constexpr rw_t akrnd = make(dw1, dm1, {1.06f, 1.07f, 1.07f, 1.07f, 1.07f, 1.07f, 1.07f,
    1.04f, 1.08f, 1.11f, 1.11f, 1.11f, 1.11f, 1.11f, 1.03f, 1.05f, 1.09f, 1.12f, 1.14f, 1.15f, 1.16f,
    1.02f, 1.04f, 1.08f, 1.12f, 1.15f, 1.17f, 1.18f, 1.02f, 1.04f, 1.08f, 1.12f, 1.16f, 1.18f, 1.2f,
    1.02f, 1.04f, 1.08f, 1.12f, 1.16f, 1.18f, 1.22f});
constexpr rw_t akw30 = make(dw1, dm1, {1.01f, 1.02f, 1.02f, 1.02f, 1.02f, 1.02f, 1.02f,
    1.01f, 1.025f, 1.04f, 1.04f, 1.04f, 1.04f, 1.04f, 1.01f, 1.025f, 1.04f, 1.06f, 1.06f, 1.06f, 1.06f,
    1.01f, 1.025f, 1.05f, 1.06f, 1.07f, 1.07f, 1.07f, 1.01f, 1.025f, 1.05f, 1.07f, 1.08f, 1.09f, 1.09f,
    1.01f, 1.025f, 1.05f, 1.07f, 1.08f, 1.09f, 1.1f});
constexpr rw_t akw45 = make(dw1, dm1, {1, 1.01f, 1.01f, 1.02f, 1.02f, 1.02f, 1.02f,
    1.01f, 1.02f, 1.04f, 1.04f, 1.05f, 1.05f, 1.05f, 1.03f, 1.05f, 1.07f, 1.08f, 1.09f, 1.09f, 1.09f,
    1.03f, 1.06f, 1.1f, 1.11f, 1.12f, 1.12f, 1.12f, 1.03f, 1.06f, 1.11f, 1.13f, 1.15f, 1.15f, 1.15f,
    1.03f, 1.06f, 1.11f, 1.13f, 1.15f, 1.16f, 1.17f});
constexpr rw_t akw60 = make(dw1, dm1, {1.02f, 1.04f, 1.05f, 1.05f, 1.05f, 1.05f, 1.05f,
    1.03f, 1.07f, 1.09f, 1.1f, 1.1f, 1.1f, 1.1f, 1.04f, 1.09f, 1.15f, 1.18f, 1.18f, 1.18f, 1.18f,
    1.04f, 1.09f, 1.15f, 1.21f, 1.24f, 1.25f, 1.26f, 1.04f, 1.09f, 1.15f, 1.22f, 1.26f, 1.28f, 1.29f,
    1.04f, 1.09f, 1.15f, 1.22f, 1.26f, 1.28f, 1.32f});

// m is the first axis again, and the depth ratio the second. b_co_c_w stops using these tables at
// a ratio of 0.15.
constexpr grid<5, 5> aky1 = make(dm2, dyob2, {1, 0.94f, 0.895f, 0.86f, 0.86f, 1, 0.97f, 0.93f, 0.88f, 0.88f,
    1, 0.985f, 0.955f, 0.91f, 0.91f, 1, 0.995f, 0.98f, 0.94f, 0.94f, 1, 1, 1, 0.98f, 0.98f});
constexpr grid<5, 5> aky2 = make(dm2, dyob2, {1, 0.935f, 0.89f, 0.88f, 0.88f, 1, 0.965f, 0.925f, 0.91f, 0.91f,
    1, 0.975f, 0.95f, 0.945f, 0.945f, 1, 0.985f, 0.97f, 0.97f, 0.97f, 1, 0.99f, 0.99f, 0.99f, 0.99f});
constexpr grid<6, 3> akx1 = make(dxob3, dlob3, {1, 1.09f, 1.13f, 1.14f, 1.14f, 1.14f,
    1, 1.11f, 1.155f, 1.16f, 1.16f, 1.16f, 1, 1.135f, 1.19f, 1.2f, 1.2f, 1.2f});
constexpr grid<6, 3> akx2 = make(dxob3, dlob3, {1, 1.055f, 1.085f, 1.09f, 1.095f, 1.1f,
    1, 1.065f, 1.1f, 1.105f, 1.11f, 1.115f, 1, 1.08f, 1.11f, 1.12f, 1.125f, 1.13f});
// The first row, for a ratio of 0, and the last value of each row, for m = 1, are all 1, so the
// factor fades out at both limits.
constexpr grid<5, 5> akjper = make(pim, pij, {1, 1, 1, 1, 1, 0.978f, 0.979f, 0.985f, 0.991f, 1,
    0.955f, 0.957f, 0.967f, 0.98f, 1, 0.93f, 0.933f, 0.948f, 0.968f, 1, 0.903f, 0.907f, 0.928f, 0.956f, 1});
constexpr grid<5, 5> akjpil = make(pim, plob, {1, 1, 1, 1, 1, 0.973f, 0.973f, 0.984f, 0.99f, 1,
    0.933f, 0.94f, 0.96f, 0.976f, 1, 0.88f, 0.888f, 0.92f, 0.953f, 1, 0.76f, 0.772f, 0.84f, 0.905f, 1});
// Adjusts the akjpil factor to the actual ratio. At ratio 0.10 it nearly returns its own entry
// value: for 0.80 the neighbours 0.841 and 0.761 average 0.801.
constexpr grid<6, 4> akjpec = make(pljc, plkjc, {1, 0.902f, 0.81f, 0.71f, 0.615f, 0.52f,
    1, 0.92f, 0.841f, 0.761f, 0.684f, 0.605f, 1, 0.961f, 0.921f, 0.88f, 0.842f, 0.802f, 1, 1, 1, 1, 1, 1});
constexpr grid<6, 4> akd1 = make(sdldob, sdm, {1, 1.23f, 1.32f, 1.37f, 1.41f, 1.42f, 1, 1.2f, 1.3f, 1.35f, 1.39f, 1.4f,
    1, 1.16f, 1.25f, 1.3f, 1.35f, 1.36f, 1, 1.11f, 1.2f, 1.25f, 1.29f, 1.3f});
constexpr grid<6, 4> akd2 = make(sdldob, sdm, {1, 1.09f, 1.18f, 1.25f, 1.27f, 1.27f, 1, 1.08f, 1.16f, 1.22f, 1.24f, 1.24f,
    1, 1.07f, 1.14f, 1.18f, 1.21f, 1.21f, 1, 1.06f, 1.12f, 1.16f, 1.18f, 1.18f});
constexpr grid<6, 4> aka1 = make(sdldob, sdm, {1, 0.96f, 0.935f, 0.92f, 0.91f, 0.905f, 1, 0.968f, 0.95f, 0.935f, 0.93f, 0.925f,
    1, 0.976f, 0.96f, 0.95f, 0.94f, 0.935f, 1, 0.984f, 0.973f, 0.965f, 0.955f, 0.95f});
// Not monotonic: the values dip, rise above 1 and return to 1 at the last point 2.8.
constexpr grid<6, 4> akb1 = make(sdldbd, sdm, {1, 0.99f, 1, 1.06f, 1.1f, 1, 1, 0.97f, 0.98f, 1.04f, 1.08f, 1,
    1, 0.94f, 0.94f, 1, 1.05f, 1, 1, 0.89f, 0.88f, 0.945f, 1.01f, 1});

// ---------------------------------------------------------------------------------------
// Curve tables of the abutment-type procedure. Rows and values that the design data give are
// entered as given; the other entries are read from the table procedure's table of the same
// quantity (same abutment type and embankment slope) at the curve's axis points, with a ratio
// of 0 (no rounding, wingwall, guide bank, projection) giving the neutral factor 1. Skew
// factors without data are 1 (no skew adjustment).
template <std::size_t NI, std::size_t NJ, std::size_t MI, std::size_t MJ>
constexpr grid<NI, NJ> fill(const std::array<float, NI>& xi, const std::array<float, NJ>& xj, const grid<MI, MJ>& src,
                            bool zero_x_is_one = false) {
    // Samples the source table at every new axis point, so points outside the source axes take its
    // end values. The flag is needed where the source starts above a ratio of 0: akrnd starts at
    // 0.01, and without the flag a ratio of 0 at m = 0.1 would read 1.06, not 1.
    grid<NI, NJ> g;
    g.xi = xi;
    g.xj = xj;
    for (std::size_t j = 0; j < NJ; ++j)
        for (std::size_t i = 0; i < NI; ++i)
            g.at(i, j) = zero_x_is_one && xi[i] == 0.0f ? 1.0f : src.look(xi[i], xj[j]);
    return g;
}

// A neutral table: multiplying by anything read from it changes nothing, so real values can be
// entered later without touching the formulas.
template <std::size_t NI, std::size_t NJ>
constexpr grid<NI, NJ> ones(const std::array<float, NI>& xi, const std::array<float, NJ>& xj) {
    grid<NI, NJ> g;
    g.xi = xi;
    g.xj = xj;
    for (float& v : g.v) v = 1.0f;
    return g;
}

constexpr std::array<float, 11> m11{0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f};
constexpr std::array<float, 9> m9{0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
constexpr std::array<float, 5> phi5{0, 10, 20, 30, 45};
constexpr std::array<float, 8> lb8{0, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.5f, 2.0f};
constexpr std::array<float, 7> lb7{0, 0.25f, 0.5f, 0.75f, 1.0f, 1.5f, 2.0f};
constexpr std::array<float, 3> lb3{0, 0.2f, 0.5f};
// A single-point axis lets one-way curves use the two-way look-up. Callers pass 0.0f for it, which
// is exactly that point.
constexpr std::array<float, 1> one_row{0};

// T0: adjustments that do not depend on the abutment.
struct t0_tables {
    grid<8, 11> kd1;
    grid<7, 11> kd2;
    grid<8, 11> ka;
    grid<16, 6> kb;
    grid<11, 4> kj_piers;
    grid<11, 7> kj_piles;
    grid<7, 1> ke;
};
// In these builders fill comes first and set_row second, because fill rewrites the whole table and
// would wipe out the given rows.
constexpr t0_tables make_t0() {
    t0_tables t;
    // akd1 covers m from 0.2 to 0.8, so the row for 0.1 repeats the values at 0.2 and the row for
    // 0.9 those at 0.8. At ratio 0.1 and m = 0.1 the entry is halfway between 1 and 1.23, or
    // 1.115.
    t.kd1 = fill(std::array<float, 8>{0, 0.1f, 0.2f, 0.3f, 0.5f, 0.7f, 1.0f, 1.5f}, m11, akd1, true);
    t.kd1.set_row(0, {1, 1.1f, 1.23f, 1.3f, 1.36f, 1.39f, 1.41f, 1.43f});
    t.kd1.set_row(10, {1, 1.01f, 1.07f, 1.1f, 1.16f, 1.19f, 1.21f, 1.22f});
    t.kd2 = fill(std::array<float, 7>{0, 0.1f, 0.2f, 0.3f, 0.5f, 0.7f, 1.0f}, m11, akd2, true);
    t.kd2.set_row(0, {1, 1.06f, 1.11f, 1.17f, 1.25f, 1.29f, 1.3f});
    t.ka = fill(std::array<float, 8>{0, 0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 1.0f, 1.5f}, m11, aka1, true);
    t.ka.set_row(0, {1, 0.97f, 0.95f, 0.935f, 0.92f, 0.905f, 0.895f, 0.895f});
    // Row 10 is m = 1, where this adjustment disappears.
    t.ka.set_row(10, {1, 1, 1, 1, 1, 1, 1, 1});
    t.kb = fill(std::array<float, 16>{0, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.2f, 1.4f, 1.6f, 1.8f, 2.0f, 2.2f, 2.4f, 2.6f,
                                      2.8f, 3.0f},
                std::array<float, 6>{0, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f}, akb1, true);
    t.kb.set_row(0, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    // The second axis has six points here, so row 5 is m = 1.0, not 0.5.
    t.kb.set_row(5, {1, 0.91f, 0.85f, 0.81f, 0.8f, 0.82f, 0.815f, 0.83f, 0.89f, 0.95f, 0.96f, 0.98f, 1, 1, 1, 1});
    // The first axis is m, not a ratio, so the zero-is-one flag stays off: m = 0 has to hold the
    // value at 0.4, not become 1.
    t.kj_piers = fill(m11, std::array<float, 4>{0, 0.05f, 0.10f, 0.15f}, akjper);
    t.kj_piers.set_row(3, {0.93f, 0.93f, 0.93f, 0.93f, 0.93f, 0.93f, 0.933f, 0.94f, 0.948f, 0.967f, 1});
    t.kj_piles = fill(m11, lb7, akjpil);
    t.kj_piles.set_row(6, {0.76f, 0.76f, 0.76f, 0.76f, 0.76f, 0.76f, 0.772f, 0.8f, 0.84f, 0.904f, 1});
    // Reaches 1 at 0.12, the same limit at which b_co_t0 stops using the table, so the factor has
    // no jump there.
    t.ke = make(std::array<float, 7>{0, 0.02f, 0.04f, 0.06f, 0.08f, 0.10f, 0.12f}, one_row,
                {0.953f, 0.966f, 0.976f, 0.984f, 0.99f, 0.995f, 1});
    return t;
}
// Built at compile time, so run-time code does look-ups only and there is no initialization order
// to respect.
constexpr t0_tables T0 = make_t0();

// T1: vertical embankment and abutment.
struct t1_tables {
    grid<11, 8> cp;
    grid<9, 11> kr;
    grid<7, 11> kw30, kw45;
    grid<8, 10> kw60;
    grid<8, 5> kphi;
};
constexpr t1_tables make_t1() {
    t1_tables t;
    t.cp = fill(m11, lb8, typ1);
    // Rows 0 and 7 are the two ends of lb8, ratios 0 and 2.0; the rows between come from typ1.
    t.cp.set_row(0, {1, 0.842f, 0.78f, 0.75f, 0.725f, 0.702f, 0.688f, 0.676f, 0.672f, 0.672f, 0.672f});
    t.cp.set_row(7, {1, 0.986f, 0.972f, 0.956f, 0.938f, 0.92f, 0.9f, 0.882f, 0.868f, 0.862f, 0.862f});
    t.kr = fill(std::array<float, 9>{0, 0.01f, 0.02f, 0.04f, 0.06f, 0.08f, 0.10f, 0.12f, 0.14f}, m11, akrnd, true);
    t.kr.set_row(10, {1, 1.02f, 1.04f, 1.08f, 1.12f, 1.155f, 1.18f, 1.195f, 1.2f});
    // Row 1 is m = 0.1. It replaces values sampled from akrnd, so it must stay after the fill.
    t.kr.set_row(1, {1, 1.042f, 1.066f, 1.066f, 1.066f, 1.066f, 1.066f, 1.066f, 1.066f});
    constexpr std::array<float, 7> wb7{0, 0.01f, 0.02f, 0.04f, 0.06f, 0.08f, 0.10f};
    t.kw30 = fill(wb7, m11, akw30, true);
    t.kw30.set_row(10, {1, 1.014f, 1.025f, 1.048f, 1.07f, 1.085f, 1.09f});
    t.kw45 = fill(wb7, m11, akw45, true);
    t.kw45.set_row(10, {1, 1.036f, 1.062f, 1.106f, 1.136f, 1.16f, 1.165f});
    t.kw60 = fill(std::array<float, 8>{0, 0.01f, 0.02f, 0.04f, 0.06f, 0.08f, 0.10f, 0.12f},
                  std::array<float, 10>{0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 1.0f}, akw60, true);
    // This second axis skips 0.9, so row 9 is m = 1.0 while row 10 plays that part in the other
    // wingwall tables.
    t.kw60.set_row(9, {1, 1.045f, 1.085f, 1.158f, 1.215f, 1.258f, 1.29f, 1.3f});
    // Skew: 1 at 0 degrees, the 45-degree curve as given, straight lines between; the one
    // given value of the 30-degree curve kept.
    t.kphi.xi = {0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f};
    t.kphi.xj = phi5;
    constexpr std::array<float, 8> k45{0.705f, 0.735f, 0.775f, 0.82f, 0.865f, 0.915f, 0.97f, 1};
    // Scales the 45-degree reduction by the angle. At m = 0 and 20 degrees the factor is 1 - 0.295
    // * 20 / 45 = 0.869.
    for (std::size_t j = 0; j < 5; ++j)
        for (std::size_t i = 0; i < 8; ++i) t.kphi.at(i, j) = 1.0f + (k45[i] - 1.0f) * phi5[j] / 45.0f;
    // Point m = 0.7 at 30 degrees. The loop has just written 1 there, so this line has to follow
    // it.
    t.kphi.at(7, 3) = 1.1f;
    return t;
}
constexpr t1_tables T1 = make_t1();

// T2: vertical embankment, sloping abutment (45 and 27 degrees).
struct t2_tables {
    grid<11, 7> cp1;
    grid<11, 7> ky1;
    grid<9, 5> kphi1;
    grid<11, 5> cp2;
    grid<7, 6> ky2;
    grid<10, 5> kphi2;
};
constexpr t2_tables make_t2() {
    t2_tables t;
    t.cp1 = fill(m11, lb7, typ2a);
    t.cp1.set_row(0, {1, 0.925f, 0.876f, 0.85f, 0.825f, 0.805f, 0.786f, 0.772f, 0.76f, 0.75f, 0.748f});
    // Depth ratios below 0.03 take the 0.03 values, because aky1 starts there and its end value is
    // held.
    t.ky1 = fill(m11, std::array<float, 7>{0, 0.03f, 0.05f, 0.07f, 0.10f, 0.15f, 0.20f}, aky1);
    t.kphi1 = ones(m9, phi5);
    t.cp2 = fill(m11, std::array<float, 5>{0, 0.5f, 1.0f, 1.5f, 2.0f}, typ2b);
    // Entered complete, with nothing sampled from aky2. The second axis has no point at 0.10, so
    // values there lie on the line from 0.07 to 0.15.
    t.ky2 = make(std::array<float, 7>{0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 1.0f},
                 std::array<float, 6>{0, 0.03f, 0.05f, 0.07f, 0.15f, 0.20f},
                 {1, 0.95f, 0.9f, 0.86f, 0.84f, 0.825f, 0.825f, 1, 0.97f, 0.938f, 0.908f, 0.89f, 0.88f, 0.88f,
                  1, 0.984f, 0.964f, 0.94f, 0.924f, 0.915f, 0.915f, 1, 0.994f, 0.978f, 0.96f, 0.95f, 0.945f, 0.945f,
                  1, 1, 0.994f, 0.99f, 0.99f, 0.99f, 0.99f, 1, 1, 1, 1, 1, 1, 1});
    t.kphi2 = ones(std::array<float, 10>{0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 1.0f}, phi5);
    return t;
}
constexpr t2_tables T2 = make_t2();

// T3: spill-through abutments (45, 34 and 27 degrees).
struct t3_tables {
    grid<11, 8> cp1, cp15, cp2;
    grid<9, 5> kphi1, kphi15, kphi2;
    grid<8, 3> kx1;
    grid<11, 3> kx15;
    grid<8, 1> kx2;
};
constexpr t3_tables make_t3() {
    t3_tables t;
    t.cp1 = fill(m11, lb8, typ3a);
    t.cp15 = fill(m11, lb8, typ3b);
    t.cp2 = fill(m11, lb8, typ3c);
    t.cp2.set_row(4, {1, 0.985f, 0.952f, 0.905f, 0.972f, 0.846f, 0.83f, 0.817f, 0.81f, 0.81f, 0.81f});
    t.kphi1 = ones(m9, phi5);
    t.kphi15 = ones(m9, phi5);
    t.kphi2 = ones(m9, phi5);
    // Ratio 0 is already 1 in akx1 and akx2, so the flag just confirms the neutral value in these
    // two tables.
    t.kx1 = fill(std::array<float, 8>{0, 0.02f, 0.04f, 0.06f, 0.08f, 0.10f, 0.12f, 0.14f}, lb3, akx1, true);
    t.kx15 = fill(std::array<float, 11>{0, 0.02f, 0.04f, 0.06f, 0.08f, 0.10f, 0.12f, 0.14f, 0.16f, 0.18f, 0.20f}, lb3,
                  akx2, true);
    // Depends on the projection ratio alone; unlike kx1 and kx15 it ignores the length ratio.
    t.kx2 = make(std::array<float, 8>{0, 0.05f, 0.10f, 0.15f, 0.20f, 0.25f, 0.30f, 0.35f}, one_row,
                 {1, 1.015f, 1.03f, 1.045f, 1.06f, 1.07f, 1.077f, 1.08f});
    return t;
}
constexpr t3_tables T3 = make_t3();

// T4: sloping embankment, vertical abutment with wingwalls (45 and 27 degrees).
struct t4_tables {
    grid<11, 7> cp1;
    grid<11, 10> cp2;
    grid<9, 5> kphi1, kphi2;
    grid<3, 11> kthe1;
    grid<3, 3> kthe2;
};
constexpr t4_tables make_t4() {
    t4_tables t;
    t.cp1 = fill(m11, std::array<float, 7>{0, 0.2f, 0.4f, 0.6f, 1.0f, 1.5f, 2.0f}, typ4a);
    t.cp2 = fill(m11, std::array<float, 10>{0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.7f, 1.0f, 1.5f, 2.0f}, typ4b);
    t.cp2.set_row(0, {1, 0.93f, 0.866f, 0.804f, 0.75f, 0.712f, 0.686f, 0.676f, 0.672f, 0.672f, 0.672f});
    t.kphi1 = ones(m9, phi5);
    t.kphi2 = ones(m9, phi5);
    // Entered by the wingwall angle in degrees and m. The first value of each group of three, at
    // 30 degrees, is 1, so a wall at that angle brings no gain.
    t.kthe1 = make(std::array<float, 3>{30, 45, 60}, m11,
                   {1, 1, 1, 1, 1.008f, 1.016f, 1, 1.015f, 1.03f, 1, 1.022f, 1.044f, 1, 1.03f, 1.06f, 1, 1.04f, 1.08f,
                    1, 1.052f, 1.104f, 1, 1.057f, 1.114f, 1, 1.062f, 1.124f, 1, 1.064f, 1.132f, 1, 1.065f, 1.135f});
    // Just three m points, 0, 0.1 and 1.0: the factor climbs quickly to 0.1 and then follows one
    // straight line.
    t.kthe2 = make(std::array<float, 3>{30, 45, 60}, std::array<float, 3>{0, 0.1f, 1.0f},
                   {1, 1, 1, 1, 1.035f, 1.075f, 1, 1.1f, 1.19f});
    return t;
}
constexpr t4_tables T4 = make_t4();

// End point for embankments flatter than the last curve. For type 2 and slope 2.2 the angle is
// 24.4 degrees, so the result lies about 9 % of the way from the 27-degree curve to a coefficient
// of 1.
constexpr float angle_flat = 0.0f;

// Gives 0.9 at zero and about 1.0 at 0.5. The argument is not limited here, whereas b_co_c_w
// clamps its Froude number to 1.2.
float kf_type1(float f) { return 0.167f * f * f + 0.117f * f + 0.9f; }

// Wingwall factor of a vertical abutment by the wingwall angle.
float kw_type1(const co_in& ci, const co_calc& c) {
    const float th = ci.theta_wing;
    // Walls nearly in line with or square to the opening count as having no effect.
    if (th < 1.0f || th > 89.0f) return 1.0f;
    const float k30 = T1.kw30.at_xy(c.w_b, c.m), k45 = T1.kw45.at_xy(c.w_b, c.m);
    // Grows in a straight line from 1 at 0 degrees to the 30-degree value: at 15 degrees a table
    // value of 1.06 gives 1.03. The next line starts from the same value, so the two join at 30.
    if (th <= 30.0f) return 1.0f + (k30 - 1.0f) * th / 30.0f;
    if (th <= 45.0f) return k30 + (k45 - k30) * (th - 30.0f) / 15.0f;
    const float k60 = T1.kw60.at_xy(c.w_b, c.m);
    return k60 + (1.0f - k60) * (th - 60.0f) / 30.0f;
}

// One curve: its coefficient and angle.
struct curve {
    // Not yet capped at 1; b_co_c_t applies the cap after both sides are combined.
    float cd;
    float angle;
};

// The case numbers are the positions in the on array of b_co_side, so the two must be changed
// together. Each result is a base value times its own adjustments, and those common to all curves
// are left to b_co_t0. l_b and x_b must hold the side being computed.
curve curve_of(int k, const co_in& ci, const co_calc& c) {
    const float m = c.m, lb = c.l_b, phi = ci.phi, f = c.froude;
    switch (k) {
        case 0:
            return {T1.cp.at_xy(m, lb) * kf_type1(f) * T1.kr.at_xy(c.r_b, m) * kw_type1(ci, c) * T1.kphi.at_xy(m, phi), 90};
        case 1: return {T2.cp1.at_xy(m, lb) * T2.ky1.at_xy(m, c.ya_b) * T2.kphi1.at_xy(m, phi), 45};
        case 2: return {T2.cp2.at_xy(m, lb) * T2.ky2.at_xy(m, c.ya_b) * T2.kphi2.at_xy(m, phi), 27};
        case 3: return {T3.cp1.at_xy(m, lb) * T3.kphi1.at_xy(m, phi) * T3.kx1.at_xy(c.x_b, lb), 45};
        case 4: return {T3.cp15.at_xy(m, lb) * T3.kphi15.at_xy(m, phi) * T3.kx15.at_xy(c.x_b, lb), 34};
        case 5: return {T3.cp2.at_xy(m, lb) * T3.kphi2.at_xy(m, phi) * T3.kx2.at_xy(c.x_b, 0.0f), 27};
        case 6: return {T4.cp1.at_xy(m, lb) * T4.kphi1.at_xy(m, phi) * T4.kthe1.at_xy(ci.theta_wing, m), 45};
        case 7:
            // This curve alone among the sloping ones carries a Froude factor, linear from 0.9 at
            // zero to 1.0 at 0.5.
            return {T4.cp2.at_xy(m, lb) * T4.kphi2.at_xy(m, phi) * T4.kthe2.at_xy(ci.theta_wing, m) * (0.2f * f + 0.9f),
                    27};
        default: return {1.0f, angle_flat};
    }
}

// Both limits are excluded, and a NaN gives false. With 3.0e38 as upper limit it also screens out
// huge placeholder values for undefined input.
bool between(float lo, float v, float hi) { return lo < v && v < hi; }

}  // namespace

// Makes the file-local look-up available to other code under a plain pointer interface; the caller
// must pass sizes that match the arrays.
float gridpt(int ni, const float* xi, int nj, const float* xj, const float* t, float x, float y) {
    return grid_look(ni, xi, nj, xj, t, x, y);
}

namespace {
template <std::size_t NI, std::size_t NJ>
float gp(const grid<NI, NJ>& g, float x, float y) {
    return gridpt(static_cast<int>(NI), g.xi.data(), static_cast<int>(NJ), g.xj.data(), g.v.data(), x, y);
}
}  // namespace

// Table procedure: a base coefficient by abutment type and slope, multiplied by up to nine
// factors. It reads the left abutment only and writes nothing but c.cd. The inputs are copied to
// locals where they are limited, so the caller's values survive.
void b_co_c_w(const co_in& ci, co_calc& c) {
    constexpr float chkval = 100000.0f;
    const int brtyp = ci.type_abut_l;
    const float emss = ci.slope_emb_l;
    // 2.0 is the last point of dexb, so longer openings use that row.
    const float l_over_b = std::min(c.l_b_l, 2.0f);
    float x_over_b = c.x_b_l;
    float wwang = ci.theta_wing;
    const float r_over_b = c.r_b;
    float w_over_b = c.w_b;
    float y_over_2b = c.ya_b;
    const float m = c.m;
    // Starting at 1 means a factor whose condition is not met drops out of the product.
    std::array<float, 9> k{1, 1, 1, 1, 1, 1, 1, 1, 1};
    float cprme = 1.0f;
    if (brtyp == 1) {
        cprme = gp(typ1, m, l_over_b);
        const float frde = std::clamp(c.froude, 0.0f, 1.2f);
        k[0] = 0.9f + 0.2f * frde;
        // Adds a steeper second segment that is zero at 0.5, so the two lines meet there. At the
        // cap of 1.2 the factor is 0.9 + 0.24 + 0.112 = 1.252.
        if (frde > 0.5f) k[0] += 0.16f * frde - 0.08f;
        // Zero, negative or very large ratios leave the factor at 1; large ones up to chkval are
        // held at 0.14, the end of the table axis.
        if (r_over_b > 0.0f && r_over_b < chkval) k[1] = gp(akrnd, std::min(r_over_b, 0.14f), m);
        if (wwang > 0.0f && wwang < chkval && w_over_b >= 0.0005f) {
            if (w_over_b <= 0.01f) {
                k[2] = 1.01f;
            } else {
                w_over_b = std::min(w_over_b, 0.14f);
                // The nearest tabulated angle is used without interpolation: 37.5 and 52.5 are
                // midway between 30, 45 and 60. Up to 22.5 degrees a simple product serves
                // instead, so w/b = 0.1 and m = 0.5 give 1.05.
                if (wwang <= 22.5f)
                    k[2] = 1.0f + w_over_b * m;
                else if (wwang > 52.5f)
                    k[2] = gp(akw60, w_over_b, m);
                else if (wwang > 37.5f)
                    k[2] = gp(akw45, w_over_b, m);
                else
                    k[2] = gp(akw30, w_over_b, m);
            }
        }
    } else if (brtyp == 3) {
        x_over_b = std::min(x_over_b, 0.3f);
        const float xlob = std::min(l_over_b, 0.5f);
        // Picks the nearest of the slopes 1, 1.5 and 2, changing over midway at 1.25 and 1.75.
        if (emss > 1.75f) {
            cprme = gp(typ3c, m, l_over_b);
            // The two lines meet at 0.2, where both give 1.06; the cap of 0.3 above limits the
            // factor to 1.08.
            k[4] = x_over_b > 0.2f ? 1.02f + 0.2f * x_over_b : 1.0f + 0.3f * x_over_b;
        } else if (emss > 1.25f) {
            cprme = gp(typ3b, m, l_over_b);
            k[4] = gp(akx2, x_over_b, xlob);
        } else {
            cprme = gp(typ3a, m, l_over_b);
            k[4] = gp(akx1, x_over_b, xlob);
        }
    } else if (brtyp == 4) {
        cprme = gp(emss > 1.5f ? typ4b : typ4a, m, l_over_b);
        if (wwang > 30.0f) {
            wwang = std::min(wwang, 75.0f);
            std::size_t kk = 6;
            // Starts at 2 so that a lower neighbour exists. If m is 1 or more no point is larger
            // and the last interval is kept.
            for (std::size_t q = 2; q <= 6; ++q)
                if (dm1[q - 1] > m) {
                    kk = q;
                    break;
                }
            const auto& sl = emss > 1.5f ? thsl2 : thsl1;
            const float t1 = 1.0f + (wwang - 30.0f) * sl[kk - 2];
            const float t2 = 1.0f + (wwang - 30.0f) * sl[kk - 1];
            // For a 60-degree wall, slope up to 1.5 and m = 0.5, the interval is 0.4 to 0.6, t1 =
            // 1.06 and t2 = 1.103, giving about 1.081. The lower limit of 1 covers m below 0.1,
            // where the line is extended.
            k[5] = std::max(1.0f, t1 + (t2 - t1) * (m - dm1[kk - 2]) / (dm1[kk - 1] - dm1[kk - 2]));
        }
    } else {
        // Reached by type 2 and by any type value other than 1, 3 and 4. Depth ratios are raised
        // to 0.03, the first point of the table.
        y_over_2b = std::max(y_over_2b, 0.03f);
        cprme = gp(emss > 1.5f ? typ2b : typ2a, m, l_over_b);
        if (y_over_2b < 0.15f) k[3] = gp(emss > 1.5f ? aky2 : aky1, m, y_over_2b);
    }
    if ((ci.is_piers || ci.is_piles) && c.j > 0.0f) {
        const float ratio = std::min(c.j, 0.2f);
        const float mpier = std::max(0.4f, m);
        // Piers take precedence when both flags are set.
        if (ci.is_piers) {
            k[6] = gp(akjper, mpier, ratio);
        } else {
            const float k01 = gp(akjpil, mpier, l_over_b);
            // Piles need two steps: a factor from the length ratio, then an adjustment to the
            // actual ratio. Near 0.10 that adjustment returns almost the same value, so the first
            // factor is used directly.
            k[6] = between(0.095f, ratio, 0.105f) ? k01 : gp(akjpec, ratio, k01);
        }
    }
    if (ci.is_guide) {
        int gbtyp = 1;
        if (ci.is_guide_2)
            gbtyp = between(0.1f, ci.guide_b, 3.0e38f) ? 4 : 3;
        else if (between(0.1f, ci.guide_a, 3.0e38f))
            gbtyp = 2;
        float dlovrb = c.dl_b;
        // The guide bank tables cover 0.2 to 0.8, and values outside are held at those ends.
        const float mg = std::clamp(m, 0.2f, 0.8f);
        if (gbtyp <= 2) {
            // The first guide bank form has a second factor only with a usable guide_a; the other
            // form below uses guide_b and its own pair of tables.
            dlovrb = std::min(dlovrb, 1.5f);
            k[7] = gp(akd1, dlovrb, mg);
            if (gbtyp == 2) k[8] = gp(aka1, dlovrb, mg);
        } else {
            k[7] = gp(akd2, dlovrb, mg);
            if (gbtyp == 4) k[8] = gp(akb1, std::min(c.dl_bd, 2.8f), mg);
        }
    }
    float cd = cprme;
    for (float f : k) cd *= f;
    c.cd = std::min(1.0f, cd);
}

// Converts horizontal run per unit rise to degrees from the horizontal: 0 gives 90, 1 gives 45 and
// 2 gives 26.6. This is the scale on which b_co_side interpolates.
float b_co_slope_angle(float slope) { return 90.0f - 57.29578f * std::atan(slope); }

// Product of the adjustments shared by all abutment curves. The pile factor reads c.l_b, so the
// result can differ between the left and right side.
float b_co_t0(const co_in& ci, const co_calc& c) {
    float cd_sd = 1.0f;
    if (ci.is_guide) {
        // The ka scaling that follows applies the full table effect at guide_a = 20 and half of it
        // at 10.
        const float kd = ci.is_guide_2 ? T0.kd2.at_xy(c.dl_b, c.m) : T0.kd1.at_xy(c.dl_b, c.m);
        // An undefined first-kind value means none (the value would otherwise scale the factor
        // by 1.7e37).
        const float ka = between(0.1f, ci.guide_a, 3.0e38f)
                             ? 1.0f + (T0.ka.at_xy(c.dl_b, c.m) - 1.0f) * ci.guide_a / 20.0f
                             : 1.0f;
        const float kb = between(0.0f, c.dl_bd, 3.0f) ? T0.kb.at_xy(c.dl_bd, c.m) : 1.0f;
        cd_sd = kd * ka * kb;
    }
    float kj = 1.0f;
    if (ci.is_piers) {
        kj = T0.kj_piers.at_xy(c.m, c.j);
    } else if (ci.is_piles) {
        const float v = T0.kj_piles.at_xy(c.m, c.l_b);
        // A straight line in j through 1 at j = 0 and the table value at 0.1. With v = 0.9, j =
        // 0.05 gives 0.95 and j = 0.2 gives 0.8.
        kj = v + (1.0f - v) * 10.0f * (0.1f - c.j);
    }
    const float ke = c.ecc < 0.12f ? T0.ke.at_xy(c.ecc, 0.0f) : 1.0f;
    // No reduction until the ratio exceeds 0.085; at 0.185 the factor is 0.90. The depth sum must
    // not be zero when c.t is positive.
    const float kt = c.t > 0.0f ? std::min(1.0f, 1.085f - c.t / (c.y_3 + c.dh)) : 1.0f;
    return cd_sd * kj * ke * kt;
}

float b_co_side(const co_in& ci, const co_calc& c, int type, float s) {
    // Curves in their order: 90, type 2 (45, 27), type 3 (45, 34, 27), type 4 (45, 27), flat.
    std::array<bool, 9> on{};
    // The slope ranges overlap so that one curve is selected near its own slope and two in
    // between. Type 3 at slope 1.0 takes the 45-degree curve alone, at 1.2 also the 34-degree one,
    // and below 0.9 the vertical and 45-degree curves.
    on[0] = type == 1 || s < 0.9f;
    if (type == 2 || type == 4) {
        const std::size_t b = type == 2 ? 1 : 6;
        on[b] = s < 1.9f;
        on[b + 1] = s > 1.1f;
    } else if (type == 3) {
        on[3] = s < 1.4f;
        on[4] = between(1.1f, s, 1.9f);
        on[5] = s > 1.6f;
    }
    on[8] = s > 2.1f;
    std::array<curve, 2> got{};
    int n = 0;
    // Curves are evaluated only when selected, and in order of falling angle within a type, so the
    // two angles differ and the division below is valid.
    for (int k = 0; k < 9 && n < 2; ++k)
        if (on[static_cast<std::size_t>(k)]) got[static_cast<std::size_t>(n++)] = curve_of(k, ci, c);
    if (n == 0) return 1.0f;  // not reached for types 1-4
    if (n == 1) return got[0].cd;
    const float a = b_co_slope_angle(s);
    // For type 3 at slope 1.25 the angle is 38.7 degrees, which lies 58 % of the way from the
    // 45-degree curve to the 34-degree one.
    return got[0].cd + (got[1].cd - got[0].cd) * (a - got[0].angle) / (got[1].angle - got[0].angle);
}

void b_co_c_t(const co_in& ci, co_calc& c) {
    c.l_b = c.l_b_l;
    c.x_b = c.x_b_l;
    const float cd_l = b_co_side(ci, c, ci.type_abut_l, ci.slope_emb_l) * b_co_t0(ci, c);
    c.l_b = c.l_b_r;
    c.x_b = c.x_b_r;
    const float cd_r = b_co_side(ci, c, ci.type_abut_r, ci.slope_emb_r) * b_co_t0(ci, c);
    // Weights the sides by k_l and k_r: 0.8 and 0.6 with weights 300 and 100 give 0.75. A weight
    // sum below 1 falls back to the plain average, which also avoids dividing by zero.
    const float cd = c.k_l + c.k_r < 1.0f ? 0.5f * (cd_l + cd_r) : (cd_l * c.k_l + cd_r * c.k_r) / (c.k_l + c.k_r);
    c.cd = std::min(cd, 1.0f);
}

co_in co_in_from(const co_i& rec) {
    co_in c;
    // The order of this list is the order of the record, not of the struct: co_r1 fills the first
    // ten, co_r2 the next eight and co_r3 the last. guide_b comes before guide_a, so swapping
    // entries would silently exchange inputs.
    float* reals[] = {&c.b_open,       &c.phi,          &c.el_crest_l, &c.el_crest_r, &c.el_toe_l,
                      &c.el_toe_r,     &c.slope_emb_l,  &c.slope_emb_r, &c.slope_abut_l, &c.slope_abut_r,
                      &c.len_abut_l,   &c.len_abut_r,   &c.r_entrance, &c.theta_wing,  &c.len_wing,
                      &c.len_guide,    &c.guide_b,      &c.guide_a,    &c.sta_cl};
    for (int k = 1; k <= 10; ++k) *reals[k - 1] = rec.co_r1(k);
    for (int k = 1; k <= 8; ++k) *reals[k + 9] = rec.co_r2(k);
    *reals[18] = rec.co_r3;
    c.type_abut_l = rec.co_i3(1);
    c.type_abut_r = rec.co_i3(2);
    // Flags are gathered in a fixed order and read back by position. Places 6 to 10, from
    // co_l4a(3) to co_l4c, become the five is_loss_step flags, so a new flag must not shift them.
    const std::array<bool, 12> l{rec.co_l3(1), rec.co_l3(2), rec.co_l3(3), rec.co_l3(4), rec.co_l4a(1), rec.co_l4a(2),
                                 rec.co_l4a(3), rec.co_l4b(1), rec.co_l4b(2), rec.co_l3e, rec.co_l4c, rec.co_l2};
    c.is_piers = l[0];
    c.is_piles = l[1];
    c.is_guide = l[2];
    c.is_guide_2 = l[3];
    c.is_sta_cl = l[4];
    c.is_table = l[5];
    for (std::size_t k = 0; k < 5; ++k) c.is_loss_step[k] = l[6 + k];
    c.is_fslope_gm = l[11];
    return c;
}

}  // namespace wep
