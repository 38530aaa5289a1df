// Inlet control.
#include "structures/culvert_inlet.h"

#include <cmath>
#include <string>

#include "core/fortran_format.h"
#include "core/text.h"
#include "hydraulics/steady_output.h"
#include "services/mod_writ.h"
#include "services/table_search.h"
#include "structures/culvert_depths.h"
#include "structures/culvert_shapes.h"

namespace wep {

namespace {

// Indent of the inlet-control trace lines.
std::string pad_ic() { return std::string(8, ' '); }

// Coefficient table: 23 rows of 4 scales; {form, K, M, c, Y, Ks}; missing entries all zero.
struct row_entry {
    // row is the number that chart_row returns, not the chart number. form 1 adds the critical
    // head in c_ic_eq; form 2 does not.
    int row, scale, form;
    float k, m, c, y, ks;
};
// c_chart finds an entry by matching row and scale, so the order of entries does not matter, but
// each pair must stay unique because a later match would overwrite an earlier one. ks also matters
// for form 2 rows, since the submerged equation in c_inlet uses it whatever the form.
constexpr row_entry table[] = {
    {1, 1, 1, 0.0098f, 2, 0.0398f, 0.67f, -0.5f},   {1, 2, 1, 0.0078f, 2, 0.0292f, 0.74f, -0.5f},
    {1, 3, 1, 0.0045f, 2, 0.0317f, 0.69f, -0.5f},   {2, 1, 1, 0.0078f, 2, 0.0379f, 0.69f, -0.5f},
    {2, 2, 1, 0.021f, 1.33f, 0.0463f, 0.75f, 0.7f}, {2, 3, 1, 0.034f, 1.5f, 0.0553f, 0.54f, -0.5f},
    {3, 1, 1, 0.0018f, 2.5f, 0.03f, 0.74f, -0.5f},  {3, 2, 1, 0.0018f, 2.5f, 0.0243f, 0.83f, -0.5f},
    {4, 1, 1, 0.026f, 1, 0.0347f, 0.86f, -0.5f},    {4, 2, 1, 0.061f, 0.75f, 0.04f, 0.8f, -0.5f},
    {4, 3, 1, 0.061f, 0.75f, 0.0423f, 0.82f, -0.5f},
    {5, 1, 2, 0.51f, 0.667f, 0.0309f, 0.8f, 0},     {5, 2, 2, 0.486f, 0.667f, 0.0249f, 0.83f, 0},
    {6, 1, 2, 0.515f, 0.667f, 0.0375f, 0.79f, 0},   {6, 2, 2, 0.495f, 0.667f, 0.0314f, 0.82f, 0},
    {6, 3, 2, 0.486f, 0.667f, 0.0252f, 0.865f, 0},
    {7, 1, 2, 0.545f, 0.667f, 0.04505f, 0.68f, 0},  {7, 2, 2, 0.533f, 0.667f, 0.0425f, 0.705f, 0},
    {7, 3, 2, 0.522f, 0.667f, 0.0402f, 0.73f, 0},   {7, 4, 2, 0.498f, 0.667f, 0.0327f, 0.75f, 0},
    {8, 1, 2, 0.497f, 0.667f, 0.0339f, 0.803f, 0},  {8, 2, 2, 0.493f, 0.667f, 0.0361f, 0.806f, 0},
    {8, 3, 2, 0.495f, 0.667f, 0.0386f, 0.71f, 0},
    {9, 1, 2, 0.497f, 0.667f, 0.0302f, 0.835f, 0},  {9, 2, 2, 0.495f, 0.667f, 0.0252f, 0.881f, 0},
    {9, 3, 2, 0.493f, 0.667f, 0.0227f, 0.897f, 0},
    {10, 1, 1, 0.0083f, 2, 0.0379f, 0.69f, -0.5f},  {10, 2, 1, 0.0145f, 1.75f, 0.0419f, 0.64f, -0.5f},
    {10, 3, 1, 0.034f, 1.5f, 0.0496f, 0.57f, -0.5f},
    {11, 1, 1, 0.01f, 2, 0.0398f, 0.67f, -0.5f},    {11, 2, 1, 0.0018f, 2.5f, 0.0292f, 0.74f, -0.5f},
    {11, 3, 1, 0.0045f, 2, 0.0317f, 0.69f, -0.5f},
    {12, 1, 1, 0.01f, 2, 0.0398f, 0.67f, -0.5f},    {12, 2, 1, 0.0018f, 2.5f, 0.0292f, 0.74f, -0.5f},
    {12, 3, 1, 0.0095f, 2, 0.0317f, 0.69f, -0.5f},
    {13, 1, 1, 0.0083f, 2, 0.0379f, 0.69f, -0.5f},  {13, 2, 1, 0.03f, 1, 0.0463f, 0.75f, 0.7f},
    {13, 3, 1, 0.034f, 1.5f, 0.0496f, 0.57f, -0.5f},
    {14, 1, 1, 0.03f, 1.5f, 0.0496f, 0.57f, -0.5f}, {14, 2, 1, 0.0088f, 2, 0.0368f, 0.68f, -0.5f},
    {14, 3, 1, 0.003f, 2, 0.0269f, 0.77f, -0.5f},
    {15, 1, 1, 0.03f, 1.5f, 0.0496f, 0.57f, -0.5f}, {15, 2, 1, 0.0088f, 2, 0.0368f, 0.68f, -0.5f},
    {15, 3, 1, 0.003f, 2, 0.0269f, 0.77f, 0.7f},
    {16, 1, 1, 0.0083f, 2, 0.0379f, 0.69f, -0.5f},  {16, 2, 1, 0.03f, 1, 0.0463f, 0.75f, 0.7f},
    {16, 3, 1, 0.034f, 1.5f, 0.0496f, 0.57f, -0.5f},
    {17, 1, 2, 0.534f, 0.555f, 0.0196f, 0.9f, 0},   {17, 2, 2, 0.519f, 0.64f, 0.021f, 0.9f, 0},
    {18, 1, 2, 0.536f, 0.622f, 0.0368f, 0.83f, 0},  {18, 2, 2, 0.5035f, 0.719f, 0.0478f, 0.8f, 0},
    {18, 3, 2, 0.547f, 0.8f, 0.0598f, 0.75f, 0},
    {19, 1, 2, 0.475f, 0.667f, 0.0179f, 0.97f, 0},
    {20, 1, 2, 0.56f, 0.667f, 0.0466f, 0.85f, 0},   {20, 2, 2, 0.56f, 0.667f, 0.0378f, 0.87f, 0},
    {21, 1, 2, 0.5f, 0.667f, 0.0466f, 0.65f, 0},    {21, 2, 2, 0.5f, 0.667f, 0.0378f, 0.71f, 0},
    {22, 1, 2, 0.475f, 0.667f, 0.043f, 0.543f, -0.5f}, {22, 2, 2, 0.5f, 0.667f, 0.039f, 0.67f, -0.5f},
    {22, 3, 2, 0.511f, 0.667f, 0.039f, 0.729f, -0.5f},
    {23, 1, 2, 0.446f, 0.667f, 0.027f, 0.676f, -0.5f}, {23, 2, 2, 0.455f, 0.667f, 0.035f, 0.595f, -0.5f},
    {23, 3, 2, 0.468f, 0.667f, 0.037f, 0.566f, -0.5f},
};

// Headwater curves of the arches: X = Q/(A D^0.5) and HW/D, 20 points per scale.
constexpr float arch_x[4][20] = {
    {0, 0.1f, 0.2f, 0.4f, 0.6f, 0.8f, 1, 1.2f, 1.6f, 2, 2.4f, 2.8f, 3.2f, 3.6f, 4, 4.4f, 5, 6, 6.4f, 7},
    {0, 0.1f, 0.2f, 0.4f, 0.6f, 0.8f, 1, 1.2f, 1.6f, 2, 2.4f, 2.8f, 3.2f, 3.6f, 4, 4.4f, 5, 6, 6.4f, 7},
    {0, 0.1f, 0.2f, 0.4f, 0.6f, 0.8f, 1, 1.2f, 1.6f, 2, 2.4f, 2.8f, 3.2f, 3.6f, 4, 4.4f, 5, 6, 7, 8},
    {0, 0.1f, 0.2f, 0.4f, 0.6f, 0.8f, 1, 1.2f, 1.6f, 2, 2.4f, 2.8f, 3.2f, 3.6f, 4, 4.4f, 5.4f, 6.4f, 7.4f, 8.4f}};
// Pairs index by index with arch_x, so a point must be changed in both tables. Values rise along
// each row.
constexpr float arch_hw[4][20] = {
    {0, 0.1f, 0.18f, 0.29f, 0.37f, 0.44f, 0.49f, 0.56f, 0.67f, 0.77f, 0.87f, 0.99f, 1.13f, 1.29f, 1.46f, 1.63f, 1.92f,
     2.47f, 2.7f, 3.06f},
    {0, 0.08f, 0.14f, 0.24f, 0.32f, 0.4f, 0.47f, 0.54f, 0.67f, 0.79f, 0.92f, 1.04f, 1.15f, 1.28f, 1.4f, 1.54f, 1.82f,
     2.38f, 2.62f, 3.02f},
    {0, 0.08f, 0.14f, 0.24f, 0.32f, 0.39f, 0.45f, 0.51f, 0.62f, 0.71f, 0.8f, 0.9f, 1.01f, 1.13f, 1.24f, 1.37f, 1.57f,
     2, 2.5f, 3.07f},
    {0, 0.08f, 0.14f, 0.24f, 0.32f, 0.38f, 0.43f, 0.49f, 0.59f, 0.68f, 0.75f, 0.84f, 0.93f, 1.04f, 1.15f, 1.23f, 1.61f,
     1.98f, 2.39f, 2.87f}};

// The tests run from the highest chart down, so each needs only its lower limit. Chart 30 becomes
// row 12, charts 16 to 28 share row 10, and chart 57 becomes row 19. A result without a table row
// is not caught here; c_chart then finds no match.
int chart_row(int chart) {
    if (chart >= 70) return chart - 48;
    if (chart >= 55) return chart - 38;
    if (chart >= 41) return 16;
    if (chart >= 34) return chart - 21;
    if (chart >= 29) return chart - 18;
    if (chart >= 16) return 10;
    if (chart >= 8) return chart - 4;
    return chart;
}

float full_area(const clvrt_i& g, float q) {
    c_prop p{};
    c_hydpar(g.rise_eff, q, g, p);
    return p.area;
}

}  // namespace

// Chart 52 uses the scale 1 entry for any scale from 1 up. If nothing matches, the entry keeps its
// initial values and no error is raised; c_coeff_check is the place that stops on it.
c_chart_entry c_chart(int chart, int scale) {
    const int row = chart_row(chart);
    if (chart == 52 && scale >= 1) scale = 1;
    c_chart_entry e;
    for (const row_entry& r : table)
        if (r.row == row && r.scale == scale) e = {.form = r.form, .k = r.k, .m = r.m, .c = r.c, .y = r.y, .ks = r.ks};
    return e;
}

// Has to run before c_ic_eq, c_inlet or c_q_fr_e2 reads the coefficients, and again whenever the
// chart or scale of the group changes.
void c_coeff(clvrt_i& g) {
    const c_chart_entry e = c_chart(g.chart, g.scale);
    g.coef_k = e.k;
    g.coef_m = e.m;
    g.coef_c = e.c;
    g.coef_y = e.y;
    g.coef_slope = e.ks;
    g.is_form1 = e.form == 1;
}

void c_coeff_check(const clvrt_i& g, std::string_view rs, std::string_view reach) {
    // Y alone serves as the test for a chart and scale without an entry, because the smallest Y in
    // the table is 0.54, far above 0.01.
    if (g.coef_y < 0.01f)
        mod_writ::error_stop({" CULVERT COEFFICIENTS FOR " + rtrim(g.name) + " ARE ZERO",
                              std::string(" CHECK CHART AND SCALE NUMBER."),
                              rtrim(std::string(rs)) + " " + rtrim(std::string(reach))});
}

// Returns a depth above the inlet invert, not an elevation. Form 1 adds critical depth and
// velocity head, so c_critws must fill cr first from c.q, which has to be the flow x was formed
// from; form 2 leaves cr untouched. Form 2 with K 0.5, M 0.667, X 2 and a rise of 5 ft gives about
// 3.97 ft.
float c_ic_eq(const clvrt_i& g, const clvrt_c& c, float x, c_crit& cr, c_flag& flags) {
    const float d = g.rise_eff;
    const float xm = std::pow(x, g.coef_m);
    if (g.is_form1) {
        c_critws(c.q, g, cr, flags);
        return (g.coef_k * xm + g.coef_slope * c.slope) * d + cr.y_crit + cr.vh_crit;
    }
    return g.coef_k * xm * d;
}

void c_i_arch(const clvrt_i& g, clvrt_c& c, c_flag& flags) {
    const float d = g.rise_eff;
    const float a = full_area(g, c.q);
    if (c.q <= 0.0f || a <= 0.001f) {
        c.eg_ic = g.inv_us_eff;
        return;
    }
    const float x = c.q / (std::sqrt(d) * a);
    const int s = std::clamp(g.scale, 1, 4) - 1;
    int n = 1;
    bool exact = false;
    findct(arch_x[s], 20, x, n, exact);
    // n counts from 1 and names the upper point of the interval, so it must lie in 2 to 20 for the
    // indices n - 2 and n - 1 to stay inside the row. Past the last point, note 48 is set and the
    // last interval is used.
    n = std::max(n, 2);
    if (n > 20) {
        flags.group.set_note(48);
        n = 20;
    }
    float hw = 0.0f;
    // On scale 1, X = 1.4 lies between 1.2 and 1.6, so HW/D is midway between 0.56 and 0.67, or
    // 0.615; a rise of 6 ft puts the energy 3.69 ft above the invert.
    intrpt(arch_x[s][n - 2], arch_x[s][n - 1], x, arch_hw[s][n - 2], arch_hw[s][n - 1], hw);
    c.eg_ic = g.inv_us_eff + hw * d;
}

void c_inlet(const job_c& jc, const cuv_c& x_rec, const clvrt_i& g, clvrt_c& c, c_crit& cr, c_flag& flags) {
    if (c.q == 0.0f) {
        // Without flow there is no loss through the barrel, so the upstream energy equals the
        // downstream one. This also avoids forming X from a zero flow.
        c.eg_ic = x_rec.eg_ds;
    } else if (g.shape == 7 || g.shape == 8) {
        c_i_arch(g, c, flags);
    } else {
        const float d = g.rise_eff;
        const float a = full_area(g, c.q);
        const float x = c.q / (a * std::sqrt(d));
        float hwu = 0.0f, hws = 0.0f;
        // Both equations are evaluated only between 3.5 and 4, where they are blended linearly so
        // that the headwater does not jump at either limit. At X = 3.7 with 6 ft unsubmerged and 7
        // ft submerged, the result is 6.4 ft.
        if (x < 4.0f) hwu = c_ic_eq(g, c, x, cr, flags);
        if (x > 3.5f) hws = (g.coef_c * x * x + g.coef_y + g.coef_slope * c.slope) * d;
        float hw = 0.0f;
        if (x <= 3.5f) hw = hwu;
        else if (x >= 4.0f) hw = hws;
        else hw = hwu + (hws - hwu) * (x - 3.5f) / 0.5f;
        c.eg_ic = g.inv_us_eff + hw;
        // The added energy goes in before the trace prints the result, and the return below keeps
        // the final statement from adding it twice. That statement serves the zero-flow and arch
        // cases. A value of 3.0e38 or more counts as not set.
        if (x_rec.eg_add < 3.0e38f) c.eg_ic += x_rec.eg_add;
        steady_trace(jc, 4, pad_ic() + "INLET CONTROL   Q/(A D**0.5) =" + fmt::F(x, 10, 4));
        if (x <= 3.5f) {
            steady_trace(jc, 2, pad_ic() + "INLET NOT SUBMERGED");
        } else if (x >= 4.0f) {
            steady_trace(jc, 2, pad_ic() + "INLET SUBMERGED");
        } else {
            // The two energies printed here leave out eg_add, so the final energy in the next
            // trace line need not lie between them.
            steady_trace(jc, 2, pad_ic() + "INLET PARTIALLY SUBMERGED   EG UNSUBMERGED =" +
                                    fmt::F(g.inv_us_eff + hwu, 10, 2) + "   EG SUBMERGED =" +
                                    fmt::F(g.inv_us_eff + hws, 10, 2));
        }
        steady_trace(jc, 2, pad_ic() + "INLET CONTROL EG =" + fmt::F(c.eg_ic, 10, 2));
        return;
    }
    if (x_rec.eg_add < 3.0e38f) c.eg_ic += x_rec.eg_add;
}

}  // namespace wep
