// Rating curves of 2D-area boundaries: reading, rescale and lookup.
#include "solver/grid_rating_curves.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/text.h"
#include "input/hdf_read.h"
#include "solver/grid_geometry_read.h"
#include "solver/mesh_errors.h"

namespace wep {

namespace ratingcurves {

namespace {
// Loads stage-flow curves from HDF5, converts their units and interpolates a flow at a given
// stage. Reading sizes the set and fills its curves; rescaling then multiplies the stored values
// in place. A RatingCurveState pairs a borrowed set with one last stage and one flow per curve,
// and must be initialized before it is updated. The segment found by a lookup is remembered in the
// curve itself, so states sharing a set also share that search start.
constexpr std::string_view ctx = "READRatingCurves";
constexpr const char* group_name = "Rating Curves";
}  // namespace

void allocateratingcurve(RatingCurve& c, int32_t n) {
    deallocateratingcurve(c);
    c.stage.allocate(std::max(n, 0));
    c.flow.allocate(std::max(n, 0));
    // The arrays are clamped to length zero for a negative n, but the count keeps n; lookups treat
    // any count of zero or less as empty.
    c.num_points = n;
    // Index 1 ends no segment, so the first lookup skips the remembered-segment test.
    c.last_index = 1;
}

void deallocateratingcurve(RatingCurve& c) {
    c.stage.deallocate();
    c.flow.deallocate();
}

void allocateratingcurves(RatingCurves& c, int32_t n) {
    deallocateratingcurves(c);
    c.curves.allocate(std::max(n, 0));
    c.num_curves = n;
}

void deallocateratingcurves(RatingCurves& c) {
    if (c.curves.allocated()) {
        for (RatingCurve& r : c.curves) deallocateratingcurve(r);
        c.curves.deallocate();
    }
    c.num_curves = 0;
}

void rescaleratingcurve(RatingCurve& c, double f) {
    // Flow is a volume per time, so it scales with the cube of the length factor: with f = 2,
    // stage 3 becomes 6 and flow 5 becomes 40.
    const double f3 = f * f * f;
    for (double& s : c.stage) s *= f;
    for (double& q : c.flow) q *= f3;
}

void rescaleratingcurves(RatingCurves& c, double f) {
    for (int32_t i = 1; i <= c.num_curves; ++i) rescaleratingcurve(c.curves(i), f);
}

void readratingcurves(RatingCurves& c, hid_t /*group*/, hid_t bcgroup, std::string_view area) {
    const HdfReader r(ctx, mesh_hdf_line);
    // Only the first 16 characters of the area name count, with trailing blanks trimmed before
    // matching.
    const std::string prefix = "SA: " + rtrim(area.substr(0, std::min<std::size_t>(area.size(), 16)));
    if (!r.exists(bcgroup, group_name)) return;
    const HdfId g = r.group(bcgroup, group_name);
    const std::vector<std::string> names = r.members(g);
    const std::string where = "in " + gridgeometry::mesh_place(g);
    std::vector<std::string> mine;
    for (const std::string& n : names) {
        if (n.empty()) err_mod_write(ctx, {"a member of group \"Rating Curves\" has no readable name", where});
        // This runs before the prefix test, so a non-dataset member belonging to another area also
        // ends the run.
        if (hdf_object_type(g, n) != H5O_TYPE_DATASET)
            err_mod_write(ctx, {"member \"" + n + "\" of group \"Rating Curves\" is not a dataset", where});
        if (n.compare(0, prefix.size(), prefix) == 0) mine.push_back(n);
    }
    if (mine.empty()) return;
    allocateratingcurves(c, static_cast<int32_t>(mine.size()));
    for (std::size_t j = 0; j < mine.size(); ++j) {
        const HdfArray<float> t = r.reals(r.dataset(g, mine[j]), 2, 2);
        const std::string label = "dataset \"" + mine[j] + "\"";
        if (t.rows() < 2) err_mod_write(ctx, {label + ": " + std::to_string(t.rows()) + " points, at least 2 needed", where});
        // The negated comparison rejects NaN as well as equal stages, which would make a segment's
        // divisor zero.
        for (hsize_t k = 1; k < t.rows(); ++k)
            if (!(t.at(k, 0) > t.at(k - 1, 0)))
                err_mod_write(ctx, {label + " row " + std::to_string(k) + ": stage " + std::to_string(t.at(k, 0)) +
                                        " does not rise above the one before it",
                                    where});
        RatingCurve& rc = c.curves(static_cast<long>(j) + 1);
        const int32_t n = static_cast<int32_t>(t.rows());
        allocateratingcurve(rc, n);
        for (int32_t k = 1; k <= n; ++k) {
            rc.stage(k) = static_cast<double>(t.at(static_cast<hsize_t>(k - 1), 0));
            rc.flow(k) = static_cast<double>(t.at(static_cast<hsize_t>(k - 1), 1));
        }
    }
}

namespace {
// Line through points k-1 and k, needing k >= 2. With stages 10 and 20, flows 100 and 300, z = 15
// gives 300 + 200 * 5 / -10 = 200.
inline double segment(const RatingCurve& c, int32_t k, double z) {
    return c.flow(k) + (c.flow(k) - c.flow(k - 1)) * (c.stage(k) - z) / (c.stage(k - 1) - c.stage(k));
}
}  // namespace

void updateratingcurve(RatingCurve& c, double z, double& last, double& flow) {
    const int32_t n = c.num_points;
    if (n <= 0) return;
    // An unchanged stage leaves flow untouched, so the caller must keep last and flow together
    // between calls.
    if (z == last) return;
    last = z;
    const int32_t k = c.last_index;
    if (k > 1 && k <= n && c.stage(k - 1) < z && z <= c.stage(k)) {
        flow = segment(c, k, z);
        return;
    }
    if (z <= c.stage(1)) {
        c.last_index = 1;
        flow = c.flow(1);
        return;
    }
    // The last segment is extended: with stages 10 and 20, flows 100 and 300, z = 25 gives (15 *
    // 300 - 5 * 100) / 10 = 400.
    if (z > c.stage(n)) {
        c.last_index = n;
        // a one-point curve has no last segment: its flow is held
        flow = n >= 2 ? ((z - c.stage(n - 1)) * c.flow(n) - (z - c.stage(n)) * c.flow(n - 1)) / (c.stage(n) - c.stage(n - 1))
                      : c.flow(n);
        return;
    }
    int32_t j = 0;
    // Both ends are already handled, so the walk goes from the remembered point towards z and
    // stops at the segment with stage(j-1) < z <= stage(j).
    if (z > c.stage(std::max(k, 1))) {
        for (int32_t i = std::max(k, 1) + 1; i <= n && j == 0; ++i)
            if (z <= c.stage(i)) j = i;
    } else {
        for (int32_t i = std::min(k, n) - 1; i >= 2 && j == 0; --i)
            if (z > c.stage(i - 1)) j = i;
    }
    if (j == 0) return;  // only stages out of order get here
    c.last_index = j;
    flow = segment(c, j, z);
}

void updateratingcurves(RatingCurves& c, const Array1<double>& stages, Array1<double>& last_stages,
                        Array1<double>& flows) {
    for (int32_t i = 1; i <= c.num_curves; ++i) updateratingcurve(c.curves(i), stages(i), last_stages(i), flows(i));
}

// Does not search: z outside the remembered segment is extrapolated along its line. Without a
// remembered segment the first flow is returned whatever z is, and an empty curve leaves flow
// unchanged.
void ratcurveget(const RatingCurve& c, double z, double& flow) {
    const int32_t k = c.last_index;
    if (k < 2 || k > c.num_points) {
        if (c.num_points >= 1) flow = c.flow(1);
        return;
    }
    flow = segment(c, k, z);
}

}  // namespace ratingcurves

namespace ratingcurvestate {

void deallocateratcstate(RatingCurveState& s) {
    s.last_stage.deallocate();
    s.flow.deallocate();
    s.curves = nullptr;
}

void allocateratcstate(RatingCurveState& s, int32_t n) {
    deallocateratcstate(s);
    s.last_stage.allocate(std::max(n, 0));
    s.flow.allocate(std::max(n, 0));
}

void initratcstate(RatingCurveState& s, ratingcurves::RatingCurves& curves) {
    allocateratcstate(s, curves.num_curves);
    // A sentinel no ordinary stage equals, so the first update does a real lookup instead of
    // keeping the zero flow.
    s.last_stage.fill(-std::numeric_limits<double>::max());
    s.flow.fill(0.0);
    // Set after allocation, which clears the pointer; the curves must outlive this state.
    s.curves = &curves;
}

void updateratcstate(RatingCurveState& s, const Array1<double>& stages) {
    ratingcurves::updateratingcurves(*s.curves, stages, s.last_stage, s.flow);
}

}  // namespace ratingcurvestate

}  // namespace wep
