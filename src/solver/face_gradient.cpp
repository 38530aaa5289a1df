// Building the face-gradient operators: entry bound, structure, coefficients, pack.
#include "solver/face_gradient.h"

#include <cmath>
#include <string>

#include "core/fixed_array.h"
#include "services/mod_writ.h"
#include "solver/grid_interp.h"
#include "solver/mesh_errors.h"

namespace wep::facegradient {

namespace {

// Centre coordinates of the ring of one face point (its cells, counter-clockwise), as the
// 1-based sequences that gridgeometry::edged takes. The mesh reader allows at most
// max_node_cells cells around a face point.
struct Ring {
    // Entries of v in use. size() reports this rather than the fixed capacity, so a routine that
    // loops to size() visits only the cells that were filled in.
    int32_t n = 0;
    Fixed1<double, max_node_cells> v;
    int32_t size() const { return n; }
    double& operator()(int32_t k) { return v(k); }
    double operator()(int32_t k) const { return v(k); }
};

// For conditions the build itself should rule out, such as a broken entry bound. Faults of the
// mesh geometry go to degenerate_face, which names the area and the face.
[[noreturn]] void internal_stop(const std::string& what) {
    mod_writ::error_stop({"Subroutine INITFACEGRAD", " Internal error: " + what});
}

// f is the 1-based index used in the loops; the message prints f - 1, so face 1 is reported as
// face 0.
[[noreturn]] void degenerate_face(std::string_view area, int32_t f, const char* why) {
    mod_writ::error_stop({"Subroutine INITFACEGRAD",
                          "2D area " + std::string(area) + ": face " + std::to_string(f - 1) +
                              " has no usable normal gradient",
                          std::string(why)});
}

}  // namespace

// With release false the matrices keep their storage and only the references go. gradt is released
// only when tangential is true, so pass the flag the operator was built with.
void deallocatefacegrad(FaceGradient& fg, bool tangential, bool release) {
    if (release) {
        matrices::harddeallocatematrix_d(fg.gradn);
        if (tangential) matrices::harddeallocatematrix_d(fg.gradt);
    }
    fg.interp = nullptr;
    fg.grid = nullptr;
}

// The references are cleared because fresh storage holds no usable operator; initfacegrad sets
// them once the coefficients are in place.
void allocatefacegrad(FaceGradient& fg, int32_t nrows, int32_t capacity, bool tangential) {
    fg.interp = nullptr;
    fg.grid = nullptr;
    matrices::hardallocatematrix_d(fg.gradn, nrows, capacity);
    if (tangential) matrices::hardallocatematrix_d(fg.gradt, nrows, capacity);
}

// A row holds L, R and the other cells around both face points: 2 + (ma - 2) + (mb - 2) = (ma - 1)
// + (mb - 1). Each face meeting at a point with m cells therefore adds m - 1 entries there. The
// count takes m faces at an interior point and m - 1 at a perimeter one: with m = 4 that is 12 and
// 9.
int32_t getgradnzbound(const GridGeometry& grid, const BdryGeometry& bdry) {
    int64_t nz = 0;
    for (int32_t p = 1; p <= grid.nfacepoints; ++p) {
        const int64_t m = gridgeometry::getnumcellsaroundnode(grid, p);
        nz += bdry.isbdryfacepoint(p) ? (m - 1) * (m - 1) : m * (m - 1);
    }
    // The sum is kept in 64 bits so that this test sees the true total before it is narrowed to
    // the 32-bit index type.
    if (nz > INT32_MAX) internal_stop("the face-gradient operator has more than 2^31 entries");
    return static_cast<int32_t>(nz);
}

// Fills ia and ja only. The pattern is wide enough for the tangential rows, so a normal row
// carries unused ring cells until the pack drops them. The capacity of ja must already be set from
// getgradnzbound.
void initmatrixgradstruct(SparseMatrix_d& m, const GridGeometry& grid) {
    const int32_t cap = static_cast<int32_t>(m.ja.size());
    int32_t k = 1;
    auto put = [&](int32_t c) {
        if (k > cap) internal_stop("the face-gradient structure outgrows its entry bound");
        m.ja(k++) = c;
    };
    m.ia(1) = 1;
    for (int32_t f = 1; f <= grid.nfaces; ++f) {
        const int32_t l = grid.faceleftcell(f), r = grid.facerightcell(f);
        // L and R lie around the face's points as well, so they are entered once here and skipped
        // in the ring loop below; otherwise they would appear several times in the row.
        put(l);
        put(r);
        for (const int32_t p : {grid.facepointa(f), grid.facepointb(f)})
            for (const int32_t c : gridgeometry::getccwcellsaroundnode(grid, p))
                if (c != l && c != r) put(c);
        // Row f occupies positions ia(f) to ia(f + 1) - 1, both 1-based.
        m.ia(f + 1) = k;
    }
    matrices::sortja_d(m);
}

// Both operators start from one pattern, so the structure is built once and copied. They differ
// after the pack, when each loses its own zeros.
void initgradstruct(FaceGradient& fg, const GridGeometry& grid, bool tangential) {
    initmatrixgradstruct(fg.gradn, grid);
    if (tangential) matrices::hardcopystr_d(fg.gradt, fg.gradn);
}

// Only the entries of L and R are set; the ring cells keep the 0 from zero_d. With centres 3 apart
// in x and 4 in y, g = sqrt(1/25) = 0.2, so values 10 at L and 12 at R give a gradient of 0.4.
void initmatrixgradncoeff(SparseMatrix_d& m, const GridGeometry& grid, const BdryGeometry& bdry,
                          const Geometry2D& /*geom*/, std::string_view area) {
    matrices::zero_d(m);
    for (int32_t f = 1; f <= grid.nfaces; ++f) {
        const int32_t l = grid.faceleftcell(f), r = grid.facerightcell(f);
        double g = 0.0;
        // Only the second cell is tested, so the build relies on a virtual boundary cell being the
        // right cell of its face.
        if (bdry.isbdrycell(r)) {
            g = 1.0 / bdry.bdrynormaldist(r);
            // A zero distance makes g infinite rather than trapping, so the test comes after the
            // division and before the value reaches the matrix.
            if (!std::isfinite(g)) degenerate_face(area, f, "its boundary cell lies on the face (normal distance 0)");
        } else {
            const double dx = grid.cellx(r) - grid.cellx(l), dy = grid.celly(r) - grid.celly(l);
            g = std::sqrt(1.0 / (dx * dx + dy * dy));
            if (!std::isfinite(g)) degenerate_face(area, f, "the centres of its two cells coincide");
        }
        matrices::setentry_d(m, f, r, g);
        matrices::setentry_d(m, f, l, -g);
    }
}

// Adds the Green-Gauss contributions of both face points into row f. Entries are accumulated, not
// set, because L and R belong to both rings; this is why the matrix must be zeroed first.
void initmatrixgradtcoeff(SparseMatrix_d& m, const GridGeometry& grid, const BdryGeometry& bdry) {
    matrices::zero_d(m);
    for (int32_t f = 1; f <= grid.nfaces; ++f) {
        const int32_t l = grid.faceleftcell(f), r = grid.facerightcell(f);
        // The row keeps its zeros, and the pack then leaves it empty.
        if (bdry.isbdrycell(r)) continue;
        const double dx = grid.cellx(r) - grid.cellx(l), dy = grid.celly(r) - grid.celly(l);
        const double s = (grid.facenormalx(f) * dx + grid.facenormaly(f) * dy) * (1.0 / (dx * dx + dy * dy));
        const int32_t pa = grid.facepointa(f), pb = grid.facepointb(f);
        // One over the summed area of the two dual cells: areas 2 and 3 are stored as 1/2 and 1/3,
        // giving w = 1/5.
        const double w = 1.0 / (1.0 / grid.facepointinvdualarea(pa) + 1.0 / grid.facepointinvdualarea(pb));
        for (const int32_t p : {pa, pb}) {
            const auto cells = gridgeometry::getccwcellsaroundnode(grid, p);
            // Must come before the fill, since the rings have room for max_node_cells entries and
            // no more.
            if (cells.size() > max_node_cells) internal_stop("a face point has more than 8 cells");
            Ring x, y, hx, hy;
            x.n = y.n = hx.n = hy.n = cells.size();
            for (int32_t i = 1; i <= cells.size(); ++i) {
                x(i) = grid.cellx(cells(i));
                y(i) = grid.celly(cells(i));
            }
            gridgeometry::edged(x, hx);
            gridgeometry::edged(y, hy);
            for (int32_t i = 1; i <= cells.size(); ++i)
                matrices::addtoentry_d(m, f, cells(i), -(hx(i) * dx + hy(i) * dy) * w * s);
        }
    }
}

void initgradcoeff(FaceGradient& fg, const GridGeometry& grid, const BdryGeometry& bdry, const Geometry2D& geom,
                   bool tangential, std::string_view area) {
    initmatrixgradncoeff(fg.gradn, grid, bdry, geom, area);
    if (tangential) initmatrixgradtcoeff(fg.gradt, grid, bdry);
}

// Keeps an entry when its magnitude exceeds threshold times the row's sum of magnitudes. The
// comparison is strict, so with threshold 0 exact zeros go and an all-zero row becomes empty. For
// a row -0.2, 0, 0.2 and threshold 0, two entries stay.
void initmatrixgradpack(SparseMatrix_d& m, double threshold) {
    const int32_t nrows = static_cast<int32_t>(m.ia.size()) - 1;
    int32_t w = 1;
    for (int32_t i = 1; i <= nrows; ++i) {
        // Both bounds are read before ia(i) is overwritten. The compaction works in place: w never
        // passes k, so no unread entry is lost.
        const int32_t first = m.ia(i), end = m.ia(i + 1);
        double sum = 0.0;
        for (int32_t k = first; k < end; ++k) sum += std::fabs(m.a(k));
        m.ia(i) = w;
        for (int32_t k = first; k < end; ++k) {
            if (std::fabs(m.a(k)) > threshold * sum) {
                m.ja(w) = m.ja(k);
                m.a(w) = m.a(k);
                ++w;
            }
        }
    }
    // Closes the last row. An unallocated ia gives nrows = -1 and is skipped.
    if (nrows >= 0 && m.ia.size() > 0) m.ia(nrows + 1) = w;
    matrices::pack_d(m);
}

void initgradpack(FaceGradient& fg, bool tangential) {
    initmatrixgradpack(fg.gradn, 0.0);
    if (tangential) initmatrixgradpack(fg.gradt, 0.0);
}

// The order is fixed: the bound sizes the storage, the structure must exist before coefficients
// are entered, and the pack comes last because it removes positions the coefficients may need. fi
// and grid are kept by address, so both must outlive fg.
void initfacegrad(FaceGradient& fg, const GridGeometry& grid, const BdryGeometry& bdry, const Geometry2D& geom,
                  bool tangential, const FaceInterp& fi, std::string_view area) {
    fg.interp = nullptr;
    fg.grid = nullptr;
    const int32_t nz = getgradnzbound(grid, bdry);
    matrices::hardallocatematrix_d(fg.gradn, grid.nfaces, nz);
    if (tangential) matrices::hardallocatematrix_d(fg.gradt, grid.nfaces, nz);
    initgradstruct(fg, grid, tangential);
    initgradcoeff(fg, grid, bdry, geom, tangential, area);
    initgradpack(fg, tangential);
    fg.interp = &fi;
    fg.grid = &grid;
}

}  // namespace wep::facegradient
