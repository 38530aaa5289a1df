// Barrel shapes and hydraulic properties.
#include "structures/culvert_shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "core/fortran_format.h"
#include "core/text.h"
#include "services/mod_writ.h"
#include "services/table_search.h"
#include "state/mod_data.h"

namespace wep {

namespace {

// Turns a depth in one barrel into flow area, hydraulic radius, conveyance, velocity and momentum.
// c_hydpar takes the depth above any fill and calls c_hydreal at the gross depth, which picks the
// shape function from g.shape and adds the terms that need the flow. The shape functions return
// geometry from formulas for boxes, circles and ellipses, from size tables with ratio curves for
// arches and pipe arches, or from a user table. c_hydpar then takes the fill out and blends the
// wall and bottom roughness. A span or rise beyond its size table stops the run.
constexpr float pi = std::numbers::pi_v<float>;

// Size table of an arch family: full area, full hydraulic radius and full centroid height
// by span (arches) or rise (pipe arch); the leading zero row takes part in the interpolation.
struct size_table {
    // The keys ascend, and the other three columns are read at the same row positions, so a new
    // size needs an entry at the same place in all four arrays.
    const float* key;
    const float* area;
    const float* radius;
    const float* centroid;
    // Number of rows, with the leading zero row counted.
    int n;
};

// The areas do not rise steadily with span: 22.833 ft has 284 ft2 but 23 ft has 234. A span
// between two rows can therefore get a smaller area than the span below it.
constexpr float arch_span[] = {0, 20.083f, 20.667f, 21.5f, 22.25f, 22.833f, 22.917f, 23, 23.75f, 24.333f, 24.5f,
                               25.167f, 25.75f, 25.917f, 26.5f, 27.25f, 27.416f, 28.167f, 29.416f, 30.083f, 30.25f,
                               31, 31.583f, 31.667f, 31.75f, 32.333f, 32.5f, 33.083f, 33.833f, 34, 34.583f, 34.667f,
                               35.333f};
constexpr float arch_area[] = {0, 152, 214, 215, 224, 284, 275, 234, 244, 309, 288, 283, 334, 294, 347, 360, 317,
                               348, 412, 466, 399, 412, 496, 483, 469, 553, 484, 570, 587, 513, 590, 528, 607};
constexpr float arch_radius[] = {0, 2.99f, 3.78f, 3.73f, 3.8f, 4.45f, 4.34f, 3.86f, 3.93f, 4.6f, 4.37f, 4.25f,
                                 4.74f, 4.31f, 4.81f, 4.88f, 4.44f, 4.7f, 5.2f, 5.63f, 5.02f, 5.08f, 5.77f, 5.65f,
                                 5.53f, 6.18f, 5.6f, 6.25f, 6.33f, 5.73f, 6.28f, 5.79f, 6.35f};
constexpr float arch_centroid[] = {0, 3.888f, 5.172f, 4.994f, 5.065f, 6.207f, 5.993f, 5.101f, 5.172f, 6.349f,
                                   5.886f, 5.6f, 6.456f, 5.672f, 6.528f, 6.599f, 5.779f, 6.171f, 7.027f, 7.705f,
                                   6.599f, 6.67f, 7.847f, 7.598f, 7.348f, 8.525f, 7.419f, 8.596f, 8.668f, 7.562f,
                                   8.489f, 7.598f, 8.561f};

constexpr float arcl_span[] = {0, 19.416f, 20.083f, 21.5f, 22.25f, 23, 23.75f, 24.5f, 25.167f, 25.917f, 27.25f,
                               28.083f, 28.75f, 28.833f, 30.25f, 30.917f, 31, 31.583f, 31.75f, 32.333f, 33.083f,
                               33.167f, 34.416f, 34.583f, 35.333f, 37.917f, 38.667f};
constexpr float arcl_area[] = {0, 105, 120, 133, 140, 147, 154, 161, 168, 176, 217, 212, 234, 220,
                               237, 261, 246, 309, 255, 319, 330, 289, 367, 308, 318, 477, 490};
constexpr float arcl_radius[] = {0, 2.3f, 2.51f, 2.62f, 2.67f, 2.72f, 2.77f, 2.82f, 2.86f, 2.91f, 3.34f, 3.23f, 3.44f,
                                 3.28f, 3.38f, 3.59f, 3.43f, 4.06f, 3.47f, 4.11f, 4.17f, 3.74f, 4.42f, 3.84f, 3.89f,
                                 5.13f, 5.19f};
constexpr float arcl_centroid[] = {0, 2.788f, 3.098f, 3.201f, 3.27f, 3.304f, 3.373f, 3.408f, 3.477f, 3.545f,
                                   4.13f, 3.924f, 4.234f, 3.993f, 4.096f, 4.406f, 4.165f, 4.991f, 4.199f, 5.06f,
                                   5.129f, 4.578f, 5.473f, 4.681f, 4.716f, 6.436f, 6.505f};

constexpr float pipe1_rise[] = {0, 0.916f, 1.083f, 1.333f, 1.5f, 1.833f, 2.25f, 2.583f, 3, 3.333f, 3.666f, 4.583f,
                                4.75f, 4.916f, 5.083f, 5.25f, 5.416f, 5.583f, 5.75f, 5.916f, 6.083f, 6.25f, 6.416f,
                                6.583f, 6.75f, 6.916f, 7.083f, 7.25f, 7.416f, 7.583f, 7.75f, 7.916f, 8.083f, 8.333f,
                                8.416f, 8.583f, 8.75f, 8.916f, 9.083f, 9.25f, 9.416f, 9.583f, 9.833f, 9.916f,
                                10.083f};
constexpr float pipe1_area[] = {0, 1.1f, 1.6f, 2.2f, 2.8f, 4.4f, 6.4f, 8.7f, 11.4f, 14.3f, 17.6f, 24, 25.3f, 26, 28,
                                30, 33, 35, 38, 40, 43, 45, 48, 51, 54, 57, 60, 63, 66, 70, 73, 77, 81, 85, 88,
                                91, 95, 100, 103, 107, 111, 116, 121, 125, 130};
constexpr float pipe1_radius[] = {0, 0.28f, 0.34f, 0.4f, 0.446f, 0.56f, 0.679f, 0.791f, 0.907f, 1.012f, 1.12f,
                                  1.342f, 1.35f, 1.39f, 1.45f, 1.518f, 1.55f, 1.592f, 1.67f, 1.698f, 1.77f, 1.81f,
                                  1.87f, 1.93f, 1.97f, 2.01f, 2.07f, 2.11f, 2.17f, 2.23f, 2.26f, 2.32f, 2.38f, 2.44f,
                                  2.48f, 2.52f, 2.57f, 2.63f, 2.67f, 2.71f, 2.77f, 2.83f, 2.89f, 2.92f, 2.98f};
constexpr float pipe1_centroid[] = {0, 0.409f, 0.484f, 0.596f, 0.671f, 0.819f, 1.006f, 1.155f, 1.341f, 1.49f,
                                    1.639f, 2.049f, 2.123f, 2.198f, 2.272f, 2.347f, 2.421f, 2.496f, 2.57f, 2.645f,
                                    2.719f, 2.794f, 2.868f, 2.943f, 3.017f, 3.092f, 3.166f, 3.241f, 3.315f, 3.39f,
                                    3.464f, 3.539f, 3.613f, 3.725f, 3.762f, 3.837f, 3.912f, 3.986f, 4.06f, 4.135f,
                                    4.209f, 4.284f, 4.396f, 4.433f, 4.507f};

constexpr float pipe2_rise[] = {0, 9.333f, 9.5f, 9.667f, 9.833f, 10, 10.167f, 10.333f, 10.5f, 10.667f, 10.833f, 11,
                                11.167f, 11.333f, 11.5f, 11.667f, 11.833f, 12, 12.167f, 12.333f, 12.5f, 12.667f,
                                12.833f, 13, 13.167f};
constexpr float pipe2_area[] = {0, 97, 102, 105, 109, 114, 118, 123, 127, 132, 137, 142, 146,
                                151, 157, 161, 167, 172, 177, 182, 188, 194, 200, 205, 211};
constexpr float pipe2_radius[] = {0, 2.68f, 2.74f, 2.78f, 2.83f, 2.9f, 2.94f, 2.98f, 3.04f, 3.1f, 3.14f, 3.2f, 3.24f,
                                  3.3f, 3.36f, 3.4f, 3.45f, 3.5f, 3.56f, 3.59f, 3.65f, 3.71f, 3.77f, 3.81f, 3.87f};
constexpr float pipe2_centroid[] = {0, 4.172f, 4.247f, 4.321f, 4.396f, 4.47f, 4.545f, 4.619f, 4.694f, 4.768f,
                                    4.843f, 4.917f, 4.992f, 5.066f, 5.141f, 5.216f, 5.29f, 5.364f, 5.439f, 5.513f,
                                    5.588f, 5.663f, 5.737f, 5.811f, 5.886f};

// Takes the row count from the array type, so a table that grows needs no separate number. The
// count comes from the key column alone.
template <std::size_t N>
constexpr int count(const float (&)[N]) { return static_cast<int>(N); }

constexpr size_table arch_sizes{arch_span, arch_area, arch_radius, arch_centroid, count(arch_span)};
constexpr size_table arcl_sizes{arcl_span, arcl_area, arcl_radius, arcl_centroid, count(arcl_span)};
constexpr size_table pipe1_sizes{pipe1_rise, pipe1_area, pipe1_radius, pipe1_centroid, count(pipe1_rise)};
constexpr size_table pipe2_sizes{pipe2_rise, pipe2_area, pipe2_radius, pipe2_centroid, count(pipe2_rise)};

// Partial-depth curves: ratios to the full-barrel value at p = depth / rise = 0, 0.1, ..., 1.
constexpr float p_rel[] = {0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1};
// The curves hold 11 points to match p_rel. Radius ratios go above 1, such as 1.24 at p = 0.8 for
// the arch, because a nearly full barrel has not yet wetted its crown.
struct ratio_curves {
    float area[11];
    float radius[11];
    float centroid[11];
};
constexpr ratio_curves arch_curves{{0, 0.12f, 0.25f, 0.37f, 0.48f, 0.59f, 0.7f, 0.8f, 0.88f, 0.96f, 1},
                                   {0, 0.27f, 0.51f, 0.72f, 0.9f, 1.05f, 1.17f, 1.23f, 1.24f, 1.19f, 1},
                                   {0, 0.117f, 0.238f, 0.35f, 0.457f, 0.568f, 0.68f, 0.783f, 0.871f, 0.959f, 1}};
constexpr ratio_curves arcl_curves{{0, 0.12f, 0.24f, 0.37f, 0.5f, 0.63f, 0.74f, 0.83f, 0.91f, 0.96f, 1},
                                   {0, 0.22f, 0.5f, 0.73f, 0.91f, 1.05f, 1.14f, 1.2f, 1.23f, 1.2f, 1},
                                   {0, 0.121f, 0.242f, 0.37f, 0.494f, 0.616f, 0.721f, 0.812f, 0.898f, 0.953f, 1}};
constexpr ratio_curves pipe_curves{{0, 0.08f, 0.2f, 0.33f, 0.45f, 0.58f, 0.69f, 0.79f, 0.88f, 0.96f, 1},
                                   {0, 0.22f, 0.49f, 0.71f, 0.89f, 1.03f, 1.13f, 1.2f, 1.23f, 1.18f, 1},
                                   {0, 0.122f, 0.247f, 0.37f, 0.48f, 0.598f, 0.698f, 0.792f, 0.882f, 0.961f, 1}};

float ratio(const float* curve, float p) {
    float slope = 0.0f;
    return yint(p_rel, curve, 11, p, slope);
}

float manning_k(float n, float a, float r) {
    return mod_data::mann_coef / n * a * std::pow(r, 2.0f / 3.0f);
}

// The size stop: the first line from its pieces (trailing blanks trimmed), numbers in a
// 10-character field, then the routine line.
[[noreturn]] void size_stop(const char* what, float value, const char* limit_text, float limit, int decimals,
                            const char* routine) {
    const std::string line = rtrim(std::string(what)) + fmt::F(value, 10, decimals) + rtrim(std::string(limit_text)) +
                             fmt::F(limit, 10, decimals);
    mod_writ::error_stop({line, routine});
}

// Arch-family properties from the full-barrel values and the ratio curves; top_at_zero is
// whether the top width at depth 0 is the slope of the area curve near the bottom.
c_shape_values arch_family(float depth, float rise, float n, float key, const size_table& t, const ratio_curves& c,
                           bool top_at_zero) {
    // The three full-barrel values are looked up with one key, so they describe the same
    // interpolated size.
    int k = 1, iend = 0;
    float slope = 0.0f;
    const float a_full = yiint(key, t.key, t.area, t.n, k, slope, iend);
    const float r_full = yiint(key, t.key, t.radius, t.n, k, slope, iend);
    const float y_full = yiint(key, t.key, t.centroid, t.n, k, slope, iend);
    c_shape_values v;
    if (depth <= 0.0f) {
        // The area curve starts at zero depth, where no centred difference fits, so the surface
        // width is taken from its slope just above p = 0.1.
        if (top_at_zero) v.top_width = (ratio(c.area, 0.101f) - ratio(c.area, 0.1f)) * a_full / ((0.101f - 0.1f) * rise);
        return v;
    }
    // At or above the crown the full values hold and top_width is left unset, as there is no free
    // surface.
    if (depth >= rise) {
        v.area = a_full;
        v.hyd_radius = r_full;
        v.y_prime = y_full;
    } else {
        const float p = depth / rise;
        v.area = a_full * ratio(c.area, p);
        // The surface width is dA/dy, taken as a difference over the area curve. Clamping keeps
        // both points on the curve, and dividing by p2 - p1 keeps the slope right near an end: p =
        // 0.9995 uses 0.9985 and 1. Both differences are negative, so the width comes out
        // positive.
        const float p1 = std::min(p + 0.001f, 1.0f), p2 = std::max(p - 0.001f, 0.0f);
        v.top_width = (ratio(c.area, p2) - ratio(c.area, p1)) * a_full / ((p2 - p1) * rise);
        v.hyd_radius = r_full * ratio(c.radius, p);
        v.y_prime = y_full * ratio(c.centroid, p);
    }
    v.conveyance = manning_k(n, v.area, v.hyd_radius);
    return v;
}

// 5-point Gauss-Legendre rule over [lo, hi].
template <class F>
float gauss5(float lo, float hi, F f) {
    // Equal limits return zero without calling f.
    if (lo == hi) return 0.0f;
    // The weights add up to 2, so a constant f gives f times (hi - lo). Five points are exact for
    // polynomials up to degree 9 and approximate for the ellipse integrals below.
    constexpr float z[5] = {0.0f, 0.5384693f, -0.5384693f, 0.9061798f, -0.9061798f};
    constexpr float w[5] = {0.5688889f, 0.4786287f, 0.4786287f, 0.2369269f, 0.2369269f};
    const float h = (hi - lo) / 2.0f, m = (hi + lo) / 2.0f;
    float s = 0.0f;
    for (int i = 0; i < 5; ++i) s += w[i] * f(h * z[i] + m);
    return h * s;
}

// Arc length of an ellipse (vertical semi-axis a, horizontal b) between two angles.
float c_gquad5(float a, float b, float lo, float hi) {
    // The angle is measured from the vertical axis, so 0 is the lowest or highest point and pi/2
    // the widest level. The result is one side of the barrel, which is why the callers double it.
    // With a = b = r it reduces to r(hi - lo).
    return gauss5(lo, hi, [a, b](float t) {
        const float x = a * std::sin(t), y = b * std::cos(t);
        return std::sqrt(x * x + y * y);
    });
}
// First moment about the lowest point of the ellipse between two heights.
float c_gqd5_c(float a, float b, float lo, float hi) {
    // The integrand is the ellipse width at height v times v; at v = a the width is 2b. The max
    // keeps rounding near v = 2a from putting a negative number under the root. Dividing the
    // result by the area gives a centroid height.
    return gauss5(lo, hi, [a, b](float v) { return (2.0f * b / a) * std::sqrt(std::max(2.0f * a * v - v * v, 0.0f)) * v; });
}

}  // namespace

// The surface width stays at the span for a dry and for a full box, whereas area and centroid stop
// growing at the rise.
c_shape_values c_box_p(float depth, float rise, float span, float n) {
    c_shape_values v;
    v.top_width = span;
    if (depth <= 0.0f) return v;
    const float y = std::min(depth, rise);
    // The crown joins the perimeter once depth reaches the rise, so radius and conveyance drop
    // there. For a rise of 4 and a span of 6, the perimeter goes from just under 14 to 20 and the
    // radius from about 1.71 to 1.2.
    const float p = depth < rise ? span + 2.0f * depth : 2.0f * rise + 2.0f * span;
    v.area = y * span;
    v.hyd_radius = v.area / p;
    v.y_prime = y / 2.0f;
    v.conveyance = manning_k(n, v.area, v.hyd_radius);
    return v;
}

namespace {
// Full circle of diameter d at depth y (0 < y): area, perimeter, top width, centroid height.
struct circle_part {
    float a, p, t, y_prime;
};
circle_part circle(float depth, float d) {
    const float r = d / 2.0f;
    const float y = std::min(depth, d);
    // theta is the angle of the waterline seen from the centre, negative below mid-height. The
    // clamp guards asin against rounding just outside -1 to 1.
    const float theta = std::asin(std::clamp((y - r) / r, -1.0f, 1.0f));
    // phi is the wetted central angle: 0 when empty, pi at half depth, 2 pi when full.
    const float phi = pi + 2.0f * theta;
    circle_part c{};
    c.p = phi * r;
    c.t = 2.0f * r * std::cos(theta);
    // Circular sector plus a triangle whose sign follows y - r, so it is subtracted below
    // mid-height. For d = 4 and depth 3, phi is 4.189, the width 3.464 and the area 8.378 + 1.732
    // = 10.11.
    c.a = 0.5f * phi * r * r + 0.5f * c.t * (y - r);
    if (depth <= r) {
        c.y_prime = r - c.t * c.t * c.t / (12.0f * c.a);
    } else if (depth >= d) {
        c.y_prime = r;
    } else {
        const float a_full = pi * r * r;
        // Full-circle moment less that of the dry segment above the water. It reduces to r -
        // t^3/(12a), the same expression as below mid-height; the example with d = 4 and depth 3
        // gives 1.657.
        c.y_prime = (a_full * r - c.t * c.t * c.t / 12.0f - (a_full - c.a) * r) / c.a;
    }
    return c;
}
}  // namespace

c_shape_values c_circ_p(bool is_semi, float depth, float rise, float n) {
    c_shape_values v;
    if (!is_semi) {
        if (depth <= 0.0f) return v;
        const circle_part c = circle(depth, rise);
        v.area = c.a;
        v.top_width = c.t;
        v.hyd_radius = c.a / c.p;
        v.y_prime = c.y_prime;
    } else {
        // A semicircle is handled as the upper half of a circle of radius rise, with its flat
        // bottom at the centre level, so the circle is evaluated at depth + rise.
        const float r = rise, d = 2.0f * rise;
        if (depth <= -rise) {
            v.top_width = d;
            return v;
        }
        const circle_part c = circle(depth + rise, d);
        // The lower half circle lies below the flat bottom and is taken off the area. Its arc is
        // likewise replaced in the perimeter by the flat width 2r.
        v.area = c.a - pi * r * r / 2.0f;
        const float p = c.p - pi * r + 2.0f * r;
        v.top_width = c.t;
        // Near zero depth the subtraction can leave nothing or a small negative area. The record
        // is cleared before the radius and centroid divide by it, and the bottom width is kept.
        if (v.area <= 0.0f) {
            v = {};
            v.top_width = d;
            return v;
        }
        v.hyd_radius = v.area / p;
        // Closed form of the moment about the flat bottom divided by the area. A full barrel with
        // rise 3 has t near 0 and gives about 1.27, which is 4r/(3 pi).
        v.y_prime = (d * d * d - c.t * c.t * c.t) / (12.0f * v.area);
    }
    v.conveyance = manning_k(n, v.area, v.hyd_radius);
    return v;
}

c_shape_values c_elip_p(bool is_semi, float depth, float rise, float span, float n) {
    c_shape_values v;
    const float b = span / 2.0f;
    if (!is_semi) {
        // The full ellipse has its centre at half the rise; the semi-ellipse further down uses the
        // whole rise as its vertical semi-axis.
        const float a = rise / 2.0f;
        if (depth <= 0.0f) return v;
        float p = 0.0f;
        if (depth >= rise) {
            v.area = pi * a * b;
            // Four quarter arcs, since one integral from 0 to pi/2 covers a single quadrant.
            p = 4.0f * c_gquad5(a, b, 0.0f, pi / 2.0f);
            v.y_prime = a;
        } else {
            // x is the signed height of the centre above the water, so the same area and angle
            // formulas serve both halves. With a = b = 2 and depth 3, x is -1 and the area 10.11,
            // in agreement with the circle.
            const float x = a - depth;
            const float root = std::sqrt(std::max(a * a - x * x, 0.0f));
            v.area = (b / a) * (a * a * pi / 2.0f - x * root - a * a * std::asin(x / a));
            // Angle from the lowest point to the waterline, growing from 0 when empty towards pi
            // at the crown.
            const float phi = std::acos(x / a);
            p = 2.0f * c_gquad5(a, b, 0.0f, phi);
            v.top_width = 2.0f * (b / a) * root;
            v.y_prime = c_gqd5_c(a, b, 0.0f, depth) / v.area;
        }
        v.hyd_radius = v.area / p;
    } else {
        const float a = rise;
        if (depth <= 0.0f) {
            v.top_width = span;
            return v;
        }
        float p = 0.0f;
        if (depth >= rise) {
            v.area = pi * a * b / 2.0f;
            p = 2.0f * c_gquad5(a, b, 0.0f, pi / 2.0f) + 2.0f * b;
            // The moment integral measures heights from the lowest point of the whole ellipse,
            // which lies a below the flat bottom. The limits start at a for that reason, and a is
            // taken off again to give a height above the flat bottom.
            v.y_prime = c_gqd5_c(a, b, a, 2.0f * a) / v.area - a;
        } else {
            const float root = std::sqrt(std::max(a * a - depth * depth, 0.0f));
            // Area between the water surface and the crown; the flow area is the half ellipse less
            // this part.
            const float a_top = (b / a) * (a * a * pi / 2.0f - depth * root - a * a * std::asin(depth / a));
            v.area = pi * a * b / 2.0f - a_top;
            // Here the angle runs from the crown, so the wetted side arcs lie between phi and
            // pi/2. The flat bottom adds 2b to the perimeter.
            const float phi = std::acos(depth / a);
            p = 2.0f * c_gquad5(a, b, phi, pi / 2.0f) + 2.0f * b;
            v.top_width = 2.0f * (b / a) * root;
            v.y_prime = c_gqd5_c(a, b, a, a + depth) / v.area - a;
        }
        v.hyd_radius = v.area / p;
    }
    v.conveyance = manning_k(n, v.area, v.hyd_radius);
    return v;
}

c_shape_values c_arch_p(float depth, float rise, float span, float n) {
    // Both limits are tested before the lookup, so a span under 20.083 ft is refused instead of
    // being interpolated from the zero row.
    if (span > 35.333f) size_stop("Span of", span, " is greater than maximum span of", 35.333f, 3, "C_ARCH_F");
    if (span < 20.083f) size_stop("Span of", span, " is less than minimum span of", 20.083f, 3, "C_ARCH_F");
    return arch_family(depth, rise, n, span, arch_sizes, arch_curves, true);
}

c_shape_values c_arcl_p(float depth, float rise, float span, float n) {
    // There is no lower limit here: a span under 19.416 ft is interpolated between the zero row
    // and the first size.
    if (span > 38.667f) size_stop("Span of", span, "is greater than maximum span of", 38.667f, 2, "C_ARCL_F");
    return arch_family(depth, rise, n, span, arcl_sizes, arcl_curves, true);
}

c_shape_values c_pipe_p(float depth, float rise, float n, int chart) {
    // Chart 36 selects the second size table with its larger rises; any other chart uses the
    // first. The pipe arch is keyed by rise, so its span plays no part.
    const bool second = chart == 36;
    const float limit = second ? 13.167f : 10.083f;
    if (rise > limit) size_stop("Rise of", rise, "is greater than maximum rise of", limit, 2, "C_PIPE_F");
    return arch_family(depth, rise, n, rise, second ? pipe2_sizes : pipe1_sizes, pipe_curves, false);
}

c_shape_values c_table(const clvrt_tab& t, float depth, float n) {
    c_shape_values v;
    const int rows = t.num_row;
    if (rows < 1) return v;
    // A dry barrel still reports the width of the first row, which c_hydpar can use as the bottom
    // width.
    if (depth <= 0.0f) {
        v.top_width = t.tab_col(1, 4);
        return v;
    }
    float a = 0.0f, p = 0.0f;
    // At or above the last depth the last row is used unchanged, so area and perimeter stop
    // growing.
    if (depth >= t.tab_col(rows, 1)) {
        a = t.tab_col(rows, 2);
        p = t.tab_col(rows, 3);
        v.top_width = t.tab_col(rows, 4);
        v.y_prime = t.tab_col(rows, 5);
    } else {
        float depths[100];
        for (int i = 0; i < rows; ++i) depths[i] = t.tab_col(i + 1, 1);
        int k = 1;
        bool exact = false;
        findct(depths, rows, depth, k, exact);
        float col[5];
        for (int c = 2; c <= 5; ++c) {
            // An exact match or a position at the first row is read directly, which also keeps k -
            // 1 from pointing at row 0. Columns 2 to 5 land in col[1] to col[4].
            if (exact || k <= 1) col[c - 1] = t.tab_col(std::max(k, 1), c);
            else intrpt(t.tab_col(k - 1, 1), t.tab_col(k, 1), depth, t.tab_col(k - 1, c), t.tab_col(k, c), col[c - 1]);
        }
        a = col[1];
        p = col[2];
        v.top_width = col[3];
        v.y_prime = col[4];
    }
    v.area = a;
    // A row with zero perimeter gives a zero radius instead of a division by zero.
    v.hyd_radius = p > 0.0f ? a / p : 0.0f;
    v.conveyance = manning_k(n, v.area, v.hyd_radius);
    return v;
}

// depth is measured from the barrel's own bottom, with any fill included. The roughness is the
// wall value; c_hydpar computes the conveyance anew when a fill or a bottom roughness applies.
void c_hydreal(float depth, float q, const clvrt_i& g, c_prop& prop, float& ybar) {
    prop.depth = depth;
    const float n = g.mann_n;
    c_shape_values s;
    switch (g.shape) {
        case 1: s = c_circ_p(false, depth, g.rise, n); break;
        case 2: s = c_box_p(depth, g.rise, g.span, n); break;
        case 3: s = c_pipe_p(depth, g.rise, n, g.chart); break;
        case 4: s = c_elip_p(false, depth, g.rise, g.span, n); break;
        case 5: s = c_elip_p(true, depth, g.rise, g.span, n); break;
        case 6: s = c_circ_p(true, depth, g.rise, n); break;
        case 7: s = c_arcl_p(depth, g.rise, g.span, n); break;
        case 8: s = c_arch_p(depth, g.rise, g.span, n); break;
        // The job setup stops shape codes outside 1 to 9, so this branch serves the user table.
        default: s = c_table(mod_data::clvrt_tab_a(g.ntab), depth, n); break;
    }
    prop.area = s.area;
    prop.top_width = s.top_width;
    prop.hyd_radius = s.hyd_radius;
    prop.conveyance = s.conveyance;
    // Turns the centroid height into a depth below the water surface. Above the crown the height
    // stays fixed while the depth grows: a box of rise 6 under a depth of 8 gives 8 - 3 = 5.
    ybar = depth - s.y_prime;
    // Without area there is nothing to divide by, so velocity and momentum become zero. mean_width
    // is written only when both area and depth are above zero.
    if (s.area > 0.0f) {
        prop.velocity = q / s.area;
        prop.momentum = q * q / (mod_data::gravity * s.area) + s.area * ybar;
        if (depth > 0.0f) prop.mean_width = s.area / depth;
    } else {
        prop.velocity = 0.0f;
        prop.momentum = 0.0f;
    }
    prop.vel_head = prop.velocity * prop.velocity / mod_data::grav_2;
    prop.spec_energy = depth + prop.vel_head;
}

namespace {
// Leaves depth and mann as they stand in the record.
void dry(c_prop& p) {
    p.area = p.conveyance = p.velocity = p.vel_head = p.spec_energy = 0.0f;
    p.hyd_radius = p.top_width = p.mean_width = p.momentum = 0.0f;
}
}  // namespace

void c_hydpar(float depth, float q, const clvrt_i& g, c_prop& prop) {
    if (depth <= 0.0f) {
        dry(prop);
        return;
    }
    prop.mann = g.mann_n;
    float ybar = 0.0f;
    // With neither fill nor bottom roughness, the gross properties are already the net ones.
    if (!g.is_filled && !g.is_mann_bottom) {
        c_hydreal(depth, q, g, prop, ybar);
        return;
    }
    float depth_fill = 0.0f, wp_fill = 0.0f, wp_surf_f = 0.0f, area_f = 0.0f, y_c_f = 0.0f, y_c = 0.0f;
    if (g.is_filled) {
        const float f = g.depth_fill;
        c_prop pf{};
        // The fill is evaluated as if it were a flow of that depth, with at least 0.01 ft so that
        // an area and a surface width exist.
        c_hydreal(std::max(f, 0.01f), q, g, pf, y_c_f);
        depth_fill = f;
        c_hydreal(depth + f, q, g, prop, y_c);
        // For a fill of 0.01 ft or less the covered perimeter is set equal to the fill's surface
        // width. The two then cancel in wp and the perimeter stays as it was.
        wp_fill = f <= 0.01f ? pf.top_width : (pf.hyd_radius > 0.0f ? pf.area / pf.hyd_radius : 0.0f);
        wp_surf_f = pf.top_width;
        area_f = pf.area;
    } else {
        c_hydreal(depth, q, g, prop, y_c);
    }
    float wp_bottom = 0.0f;
    // The height of the bottom roughness is measured from the barrel's own bottom, so the
    // perimeter hidden by the fill is taken off. For a box of span 10 with fill 1 and roughness up
    // to 2, that is 14 - 12 = 2, the exposed foot of both walls.
    if (g.is_mann_bottom && g.depth_n_bottom >= depth_fill) {
        c_prop pb{};
        float yb = 0.0f;
        c_hydreal(g.depth_n_bottom, q, g, pb, yb);
        wp_bottom = pb.hyd_radius > 0.0f ? pb.area / pb.hyd_radius - wp_fill : pb.top_width;
    } else {
        switch (g.shape) {
            case 2: case 5: case 9: wp_bottom = g.span; break;
            case 6: wp_bottom = 2.0f * g.rise_eff; break;
            case 7: wp_bottom = 0.87f * g.span; break;
            case 8: wp_bottom = 0.72f * g.span; break;
            default: wp_bottom = 0.0f; break;
        }
    }
    const float gross_area = prop.area;
    const float wp_org = prop.hyd_radius > 0.0f ? gross_area / prop.hyd_radius : 0.0f;
    // The fill surface replaces the perimeter it covers. In the same box with 3 ft of flow, the
    // gross perimeter 18 becomes 18 - 12 + 10 = 16.
    const float wp = wp_org - wp_fill + wp_surf_f;
    wp_bottom += wp_surf_f;
    const float wp_top = wp - wp_bottom;
    float mann = g.mann_n;
    // The two values are weighted by wetted length on n^1.5. With 4 ft of wall at 0.012 and 12 ft
    // of bottom at 0.035, the result is about 0.030, close to the rougher part.
    if (g.is_mann_bottom && wp > 0.0f)
        mann = std::pow((std::pow(g.mann_n, 1.5f) * wp_top + std::pow(g.mann_n_bottom, 1.5f) * wp_bottom) / wp,
                        2.0f / 3.0f);
    prop.mann = mann;
    const float area = gross_area - area_f;
    // A net area of zero or less (a very thin fill under a very small depth) is a dry barrel.
    if (area <= 0.0f || wp <= 0.0f) {
        dry(prop);
        return;
    }
    // Area and radius become net here, while top_width and mean_width keep the values of the gross
    // section.
    prop.area = area;
    prop.hyd_radius = area / wp;
    // Net moment about the water surface: the gross moment less that of the fill, whose centroid
    // depth is counted from its own surface and so needs depth added. In the box example, 40 x 2 -
    // (0.5 + 3) x 10 = 45, which equals the net area 30 times 1.5.
    const float sum = gross_area * y_c - (y_c_f + depth) * area_f;
    prop.depth = depth;
    prop.conveyance = manning_k(mann, area, prop.hyd_radius);
    prop.velocity = q / area;
    prop.vel_head = prop.velocity * prop.velocity / mod_data::grav_2;
    prop.spec_energy = depth + prop.vel_head;
    prop.momentum = q * q / (mod_data::gravity * area) + sum;
}

}  // namespace wep
