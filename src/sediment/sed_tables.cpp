// Table kernels of the sediment formulas and the Colby correction (see sed_tables.h).
#include "sediment/sed_tables.h"

#include <algorithm>
#include <cmath>

namespace wep {

namespace {

// Turns sediment size, fines, depth and temperature into one Colby factor by interpolating in
// fixed tables, and bounds the transport capacities. A lookup starts with sedlibfindcount, which
// places a value on an ascending axis; the interpolation kernels then blend the neighbouring
// entries. sed_colby_cor unpacks a parameter set and gradation and hands them to
// sedlibcolbycorrection, which clamps them to the axes, reads up to three factors and combines
// them. Positions are counted from 1 while the arrays count from 0, hence the many "- 1"
// subscripts. The tables are constant and the search hint belongs to the caller, so no call leaves
// state here.
constexpr float colby_depth[28] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f,
                                   2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 20.0f,
                                   30.0f, 40.0f, 50.0f, 60.0f, 70.0f, 80.0f, 90.0f, 100.0f};
// Rows of colby_k1, in the same order. The row for 60 holds only ones, so at that temperature the
// water needs no correction; colder rows lie above 1 and warmer rows below.
constexpr float colby_temp[8] = {32.0f, 40.0f, 50.0f, 60.0f, 70.0f, 80.0f, 90.0f, 100.0f};
// Rows of colby_k2. The first and last values reappear as literals in sedlibcolbycorrection, so a
// change to the axis must be made there too.
constexpr float colby_conc[19] = {10000.0f,  20000.0f,  30000.0f,  40000.0f,  50000.0f,  60000.0f,  70000.0f,
                                  80000.0f,  90000.0f,  100000.0f, 110000.0f, 120000.0f, 130000.0f, 140000.0f,
                                  150000.0f, 160000.0f, 170000.0f, 180000.0f, 190000.0f};
constexpr float colby_d50[14] = {0.1f, 0.11f, 0.135f, 0.155f, 0.2f, 0.3f, 0.36f,
                                 0.4f, 0.5f,  0.6f,   0.7f,   0.8f, 0.9f, 1.0f};
// Paired with colby_d50 by position: the weight is full from 0.2 to 0.3 mm and falls off on both
// sides, to 0.051 at 1 mm.
constexpr float colby_k3[14] = {0.6f, 0.68f, 0.82f, 0.9f, 1.0f, 1.0f, 0.9f, 0.83f, 0.61f, 0.4f, 0.25f, 0.16f, 0.09f, 0.051f};

// colby_k1: one row per column of the axis, 28 depths each.
constexpr float colby_k1[8][28] = {
    {1.1f, 1.14f, 1.17f, 1.19f, 1.2f, 1.22f, 1.23f, 1.23f, 1.24f, 1.25f, 1.32f, 1.36f, 1.4f, 1.42f, 1.44f, 1.46f, 1.47f, 1.49f, 1.5f, 1.61f, 1.68f, 1.73f, 1.77f, 1.8f, 1.83f, 1.86f, 1.88f, 1.94f},
    {1.07f, 1.09f, 1.1f, 1.11f, 1.11f, 1.12f, 1.12f, 1.12f, 1.13f, 1.13f, 1.18f, 1.21f, 1.23f, 1.25f, 1.26f, 1.27f, 1.28f, 1.29f, 1.3f, 1.38f, 1.44f, 1.47f, 1.5f, 1.53f, 1.55f, 1.57f, 1.58f, 1.601f},
    {1.05f, 1.05f, 1.05f, 1.06f, 1.06f, 1.06f, 1.06f, 1.06f, 1.06f, 1.06f, 1.09f, 1.1f, 1.11f, 1.12f, 1.13f, 1.14f, 1.14f, 1.15f, 1.15f, 1.17f, 1.175f, 1.19f, 1.2f, 1.21f, 1.22f, 1.23f, 1.24f, 1.25f},
    {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
    {0.94f, 0.94f, 0.94f, 0.94f, 0.93f, 0.93f, 0.93f, 0.92f, 0.92f, 0.92f, 0.91f, 0.91f, 0.91f, 0.9f, 0.9f, 0.9f, 0.89f, 0.89f, 0.89f, 0.88f, 0.87f, 0.86f, 0.86f, 0.85f, 0.84f, 0.84f, 0.83f, 0.83f},
    {0.9f, 0.89f, 0.89f, 0.88f, 0.88f, 0.87f, 0.86f, 0.86f, 0.85f, 0.85f, 0.83f, 0.82f, 0.81f, 0.81f, 0.8f, 0.8f, 0.79f, 0.79f, 0.79f, 0.77f, 0.75f, 0.74f, 0.73f, 0.72f, 0.72f, 0.71f, 0.71f, 0.705f},
    {0.83f, 0.82f, 0.82f, 0.81f, 0.81f, 0.8f, 0.8f, 0.79f, 0.79f, 0.79f, 0.77f, 0.75f, 0.74f, 0.73f, 0.72f, 0.72f, 0.71f, 0.71f, 0.705f, 0.69f, 0.68f, 0.66f, 0.65f, 0.64f, 0.63f, 0.63f, 0.62f, 0.62f},
    {0.81f, 0.8f, 0.79f, 0.78f, 0.77f, 0.76f, 0.75f, 0.75f, 0.74f, 0.74f, 0.72f, 0.7f, 0.69f, 0.68f, 0.67f, 0.66f, 0.65f, 0.65f, 0.64f, 0.62f, 0.605f, 0.59f, 0.59f, 0.58f, 0.57f, 0.57f, 0.56f, 0.56f},
};
// colby_k2: one row per column of the axis, 28 depths each.
constexpr float colby_k2[19][28] = {
    {1.05f, 1.08f, 1.09f, 1.1f, 1.11f, 1.12f, 1.13f, 1.13f, 1.14f, 1.14f, 1.17f, 1.19f, 1.2f, 1.21f, 1.22f, 1.23f, 1.23f, 1.24f, 1.24f, 1.27f, 1.29f, 1.31f, 1.32f, 1.33f, 1.33f, 1.34f, 1.34f, 1.35f},
    {1.1f, 1.13f, 1.15f, 1.16f, 1.17f, 1.18f, 1.18f, 1.19f, 1.2f, 1.2f, 1.31f, 1.38f, 1.43f, 1.47f, 1.5f, 1.53f, 1.56f, 1.58f, 1.6f, 1.68f, 1.74f, 1.77f, 1.8f, 1.83f, 1.85f, 1.87f, 1.89f, 1.9f},
    {1.2f, 1.23f, 1.25f, 1.26f, 1.27f, 1.28f, 1.28f, 1.29f, 1.3f, 1.3f, 1.48f, 1.6f, 1.68f, 1.76f, 1.82f, 1.87f, 1.92f, 1.96f, 2.0f, 2.11f, 2.18f, 2.23f, 2.27f, 2.3f, 2.33f, 2.36f, 2.38f, 2.4f},
    {1.4f, 1.5f, 1.56f, 1.6f, 1.62f, 1.64f, 1.66f, 1.68f, 1.69f, 1.7f, 1.86f, 1.96f, 2.04f, 2.1f, 2.15f, 2.19f, 2.23f, 2.27f, 2.3f, 2.59f, 2.77f, 2.91f, 3.02f, 3.12f, 3.2f, 3.27f, 3.34f, 3.4f},
    {1.6f, 1.7f, 1.76f, 1.8f, 1.85f, 1.89f, 1.92f, 1.95f, 1.98f, 2.0f, 2.26f, 2.43f, 2.55f, 2.66f, 2.74f, 2.82f, 2.88f, 2.94f, 3.0f, 3.46f, 3.75f, 3.98f, 4.17f, 4.32f, 4.46f, 4.59f, 4.7f, 4.8f},
    {1.8f, 1.9f, 1.96f, 2.0f, 2.07f, 2.13f, 2.18f, 2.22f, 2.26f, 2.3f, 2.7f, 2.96f, 3.16f, 3.33f, 3.47f, 3.59f, 3.71f, 3.81f, 3.9f, 4.55f, 4.98f, 5.3f, 5.57f, 5.8f, 6.01f, 6.19f, 6.35f, 6.5f},
    {2.0f, 2.12f, 2.2f, 2.25f, 2.35f, 2.44f, 2.52f, 2.58f, 2.64f, 2.7f, 3.21f, 3.55f, 3.82f, 4.04f, 4.22f, 4.39f, 4.54f, 4.68f, 4.8f, 5.8f, 6.48f, 7.01f, 7.45f, 7.83f, 8.16f, 8.47f, 8.74f, 9.0f},
    {2.05f, 2.29f, 2.44f, 2.55f, 2.67f, 2.78f, 2.87f, 2.96f, 3.03f, 3.1f, 3.78f, 4.25f, 4.61f, 4.92f, 5.18f, 5.42f, 5.63f, 5.82f, 6.0f, 7.39f, 8.35f, 9.11f, 9.74f, 10.29f, 10.78f, 11.22f, 11.63f, 12.0f},
    {2.35f, 2.61f, 2.78f, 2.9f, 3.06f, 3.19f, 3.31f, 3.42f, 3.51f, 3.6f, 4.47f, 5.08f, 5.56f, 5.96f, 6.31f, 6.62f, 6.9f, 7.16f, 7.4f, 9.33f, 10.69f, 11.77f, 12.69f, 13.48f, 14.2f, 14.85f, 15.45f, 16.0f},
    {2.55f, 2.81f, 2.98f, 3.1f, 3.37f, 3.6f, 3.74f, 3.87f, 3.99f, 4.1f, 5.28f, 6.12f, 6.8f, 7.38f, 7.88f, 8.34f, 8.76f, 9.14f, 9.5f, 12.06f, 13.87f, 15.32f, 16.54f, 17.61f, 18.57f, 19.45f, 20.25f, 21.0f},
    {2.9f, 3.28f, 3.52f, 3.7f, 3.92f, 4.1f, 4.33f, 4.53f, 4.72f, 4.9f, 6.25f, 7.21f, 7.97f, 8.62f, 9.19f, 9.7f, 10.17f, 10.6f, 11.0f, 14.88f, 17.75f, 20.12f, 22.18f, 24.01f, 25.68f, 27.22f, 28.65f, 30.0f},
    {3.1f, 3.57f, 3.87f, 4.1f, 4.42f, 4.7f, 4.93f, 5.14f, 5.32f, 5.5f, 7.29f, 8.59f, 9.65f, 10.57f, 11.38f, 12.11f, 12.79f, 13.41f, 14.0f, 19.35f, 23.38f, 26.74f, 29.67f, 32.3f, 34.71f, 36.95f, 39.03f, 41.0f},
    {3.5f, 4.1f, 4.5f, 4.8f, 5.12f, 5.4f, 5.68f, 5.94f, 6.18f, 6.4f, 8.74f, 10.48f, 11.93f, 13.19f, 14.31f, 15.34f, 16.28f, 17.17f, 18.0f, 25.47f, 31.2f, 36.03f, 40.29f, 44.14f, 47.68f, 50.98f, 54.07f, 57.0f},
    {3.9f, 4.55f, 4.97f, 5.3f, 5.78f, 6.2f, 6.54f, 6.85f, 7.13f, 7.4f, 10.0f, 12.2f, 14.04f, 15.67f, 17.13f, 18.47f, 19.72f, 20.89f, 22.0f, 32.45f, 40.73f, 47.86f, 54.24f, 60.08f, 65.5f, 70.59f, 75.41f, 80.0f},
    {4.1f, 4.96f, 5.54f, 6.0f, 6.53f, 7.0f, 7.42f, 7.81f, 8.17f, 8.5f, 12.0f, 14.86f, 17.28f, 19.44f, 21.4f, 23.21f, 24.9f, 26.49f, 28.0f, 41.93f, 53.09f, 62.78f, 71.49f, 79.5f, 86.97f, 94.0f, 75.41f, 80.0f},
    {4.65f, 5.58f, 6.21f, 6.7f, 7.39f, 8.0f, 8.56f, 9.07f, 9.55f, 10.0f, 14.0f, 17.51f, 20.52f, 23.2f, 25.65f, 27.93f, 30.06f, 32.08f, 34.0f, 52.68f, 68.07f, 81.64f, 94.0f, 79.5f, 86.97f, 94.0f, 75.41f, 80.0f},
    {5.05f, 6.28f, 7.13f, 7.8f, 8.44f, 9.0f, 9.56f, 10.08f, 10.55f, 11.0f, 17.0f, 21.6f, 25.6f, 29.21f, 32.54f, 35.64f, 38.56f, 41.34f, 44.0f, 70.07f, 92.0f, 81.64f, 94.0f, 79.5f, 86.97f, 94.0f, 75.41f, 80.0f},
    {5.6f, 7.06f, 8.08f, 8.9f, 9.75f, 10.5f, 11.2f, 11.84f, 12.44f, 13.0f, 20.0f, 25.81f, 30.92f, 35.58f, 39.9f, 43.95f, 47.8f, 51.48f, 55.0f, 91.0f, 92.0f, 81.64f, 94.0f, 79.5f, 86.97f, 94.0f, 75.41f, 80.0f},
    {6.1f, 7.81f, 9.03f, 10.0f, 11.06f, 12.0f, 12.84f, 13.61f, 14.33f, 15.0f, 24.0f, 31.43f, 38.06f, 44.15f, 49.84f, 55.22f, 60.35f, 65.26f, 70.0f, 91.0f, 92.0f, 81.64f, 94.0f, 79.5f, 86.97f, 94.0f, 75.41f, 80.0f},
};

// Bracket index on an axis: the point at or below v, limited to 1..nmax.
int colby_bracket(const float* axis, int n, float v, int nmax) {
    // The constant hint 1 settles values at or below the first axis point at once; others are
    // searched for.
    const sed_find_result r = sedlibfindcount(axis, n, v, 1);
    // The search gives the point at or above v, so a value between points steps back one. Depth
    // 2.5 finds point 12 (3.0) and yields 11 (2.0); depth 2.0 is on point 11 and stays there.
    int i = r.onpt ? r.p : r.p - 1;
    // Callers pass nmax = n - 1 because they also read the next point. Depth 100 is on point 28
    // but becomes 27, so the cell is 90 to 100 and its upper corner still exists.
    return std::clamp(i, 1, nmax);
}

}  // namespace

// The hint affects only speed: it is tested before use, and a stale or out-of-range one falls
// through to the search with the same result. The axis must ascend, since both the hint test and
// the binary search rely on it.
sed_find_result sedlibfindcount(const float* x, int n, float v, int p) {
    sed_find_result r;
    if (n <= 0) {
        r.p = 1;
        return r;
    }
    // Near the hint: the hint is the answer when x(p-1) < v <= x(p).
    int i = 0;
    // The range test on p comes first because it guards the subscripts that follow. At p = 1 there
    // is no lower neighbour, so any v up to x[0] is accepted, including values below the table.
    if (p >= 1 && p <= n && x[p - 1] >= v && (p == 1 || x[p - 2] < v)) {
        i = p;
    } else if (v > x[n - 1]) {
        i = n + 1;
    } else {
        // lower_bound gives a 0-based offset to the first element not less than v; adding 1 makes
        // it a table position. With equal axis values this is the first of them.
        i = static_cast<int>(std::lower_bound(x, x + n, v) - x) + 1;
    }
    r.p = i;
    // Above the table i is n + 1, so the bound must be checked before the element is read. The
    // match is exact, without tolerance.
    r.onpt = i <= n && x[i - 1] == v;
    return r;
}

float sedlibinterpolate(float x1, float x2, float x, float y1, float y2) {
    // Coincident points would divide by zero below.
    if (x1 == x2) return (y1 + y2) / 2.0f;
    // Measured back from the second point, so x = x2 returns y2. With (2, 10), (3, 20) and x = 2.5
    // this is 0.5 * 10 / -1 + 20 = 15.
    return (x2 - x) * (y2 - y1) / (x1 - x2) + y2;
}

float sedlibdoubleinterpolate(float x1, float x2, float x, float y1, float y2, float y, float z11, float z12,
                              float z21, float z22) {
    // Interpolates along x first, once on the y1 edge and once on the y2 edge, then along y
    // between the two results.
    const float a = sedlibinterpolate(x1, x2, x, z11, z21);
    const float b = sedlibinterpolate(x1, x2, x, z12, z22);
    return sedlibinterpolate(y1, y2, y, a, b);
}

float sedlibarrayinterpolate(const float* xt, const float* yt, int n, float x, int& p) {
    const sed_find_result r = sedlibfindcount(xt, n, x, p);
    // The stored hint can be n + 1 when x lies above the table; the next search rejects it and
    // starts afresh.
    p = r.p;
    // Returns the tabulated value itself, free of rounding.
    if (r.onpt) return yt[r.p - 1];
    // One point has no slope, so its value holds for every x. The table needs at least one entry,
    // as yt[0] is read here.
    if (n < 2) return yt[0];
    // Picks the segment's upper point. Below the table position 1 becomes 2, above it n + 1
    // becomes n, so the nearest end segment is extended.
    const int j = std::clamp(r.p, 2, n);
    return sedlibinterpolate(xt[j - 2], xt[j - 1], x, yt[j - 2], yt[j - 1]);
}

float sedlibcolbycorrection(float d50_mm, float fines_ppm, float depth, float temperature, bool use_fines,
                            bool use_temp, bool use_d50) {
    // Each factor starts neutral, so a switched-off correction drops out of the final formula.
    float k1 = 1.0f, k2 = 1.0f, k3 = 1.0f;
    // Clamping to the axis ends keeps the lookups from extrapolating. Fines need only an upper
    // limit, because low values skip their table.
    depth = std::clamp(depth, 0.1f, 100.0f);
    fines_ppm = std::min(fines_ppm, 190000.0f);
    temperature = std::clamp(temperature, 32.0f, 100.0f);
    d50_mm = std::clamp(d50_mm, 0.1f, 1.0f);

    // Both two-way tables share the depth axis, so one bracket serves k1 and k2.
    const int nd = colby_bracket(colby_depth, 28, depth, 27);
    const float dp1 = colby_depth[nd - 1], dp2 = colby_depth[nd];
    if (use_fines && fines_ppm > 10000.0f) {
        const int nf = colby_bracket(colby_conc, 19, fines_ppm, 18);
        k2 = sedlibdoubleinterpolate(colby_conc[nf - 1], colby_conc[nf], fines_ppm, dp1, dp2, depth,
                                     colby_k2[nf - 1][nd - 1], colby_k2[nf - 1][nd], colby_k2[nf][nd - 1],
                                     colby_k2[nf][nd]);
    }
    if (use_temp) {
        const int nt = colby_bracket(colby_temp, 8, temperature, 7);
        // At 65 F and depth 1.0 the rows for 60 and 70 give 1.0 and 0.92, so k1 is 0.96.
        k1 = sedlibdoubleinterpolate(colby_temp[nt - 1], colby_temp[nt], temperature, dp1, dp2, depth,
                                     colby_k1[nt - 1][nd - 1], colby_k1[nt - 1][nd], colby_k1[nt][nd - 1],
                                     colby_k1[nt][nd]);
    }
    if (use_d50) {
        int p = 1;
        k3 = sedlibarrayinterpolate(colby_d50, colby_k3, 14, d50_mm, p);
    }
    // k3 scales only the departure from 1, not the whole product. With k1 = 0.96, k2 = 1 and d50 =
    // 0.5 mm (k3 = 0.61) the result is -0.04 * 0.61 + 1 = 0.9756. When k1 and k2 are both 1 the
    // grain size has no effect.
    return (k1 * k2 - 1.0f) * k3 + 1.0f;
}

float sed_colby_cor(const sed_i& set, const sed_grade& grade, int s, float depth) {
    if (!set.is_colby) return 1.0f;
    // The gradation holds d50 in feet and the table is in millimetres: 0.001 ft becomes 0.3048 mm.
    return sedlibcolbycorrection(grade.d50_a(s) * 304.8f, grade.fines_ppm, depth, set.temperature,
                                 set.is_colby_fines, set.is_colby_temp, set.is_colby_d50);
}

float sed_capacity_end(float g) {
    // NaN needs its own test, since it fails g <= 0 and std::min would pass it on. Infinity must
    // be caught before the cap, which would otherwise turn it into 9.99e37 instead of 0.
    if (std::isnan(g) || std::isinf(g) || g <= 0.0f) return 0.0f;
    return std::min(g, 9.99e37f);
}

}  // namespace wep
