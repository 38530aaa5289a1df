// The back-tracking walk: a loop over the steps in a cell, towards a face point, towards a
// face, across a face and around a face point, in constant memory.
#include "solver/backtrack.h"

#include <cmath>
#include <string>

#include "core/output_sink.h"
#include "core/state_reset.h"
#include "solver/grid_interp.h"

namespace wep::advection {

namespace {

int64_t cap_hits = 0;  // walks of this run ended at the segment cap

constexpr double tiny = 1.0e-12;          // relative tolerance of the direction tests
constexpr double on_line = 0.999999999999;  // cos^2 above which a point lies on an edge's line
constexpr double end_band = 1.0e-6;       // edge parameters within this of an end hit the face point

bool vanishing(double wx, double wy) { return wx * wx + wy * wy < tiny; }

void count_cap_hit() {
    int64_t before = 0;
#pragma omp atomic capture
    before = cap_hits++;
    if (before != 0) return;
#pragma omp critical(wep_host_line)
    host_line("2D advection: a back-tracking walk reached " + std::to_string(max_walk_segments) +
              " segments and was ended where it stood");
}

class Walker {
public:
    enum class Next { cell, node, face, done };

    Walker(const Advection& a, double& time, WalkResult& r) : a_(a), g_(*a.grid), time_(time), r_(r) {}

    void run(Next next) {
        while (next != Next::done) {
            switch (next) {
                case Next::cell: next = cell_step(); break;
                case Next::node: next = node_step(); break;
                case Next::face: next = face_step(); break;
                case Next::done: break;
            }
        }
    }

    // The walk's state: the cell and the point in it (relative to its first face point),
    // the face point or the face crossing it stands at, and the direction.
    int32_t c = 0, q = 0, f = 0;
    double x = 0, y = 0, s = 0, wx = 0, wy = 0;

    // A stretch of t seconds: the walk ends inside it in cell c, at the part of it the time
    // left covers, when it takes longer than that; else its time is spent.
    bool ends_within(double t) {
        if (t > time_) {
            r_.endcell = c;
            r_.weight = time_ / t;
            time_ = 0.0;
            return true;
        }
        time_ -= t;
        return false;
    }

    Next towards_node(int32_t node, double t) {
        if (ends_within(t)) {
            r_.node2 = node;
            return Next::done;
        }
        q = node;
        wx = -a_.unode(node);
        wy = -a_.vnode(node);
        return Next::node;
    }

    Next towards_edge(int32_t face, double sf, double tau) {
        if (ends_within(tau)) {
            r_.node2 = 0;
            r_.face2 = face;
            r_.t2 = sf;
            return Next::done;
        }
        gridgeometry::neglininterpface2(g_, face, sf, a_.unode, a_.vnode, wx, wy);
        if (vanishing(wx, wy)) {
            r_.endcell = 0;
            return Next::done;
        }
        r_.node1 = 0;
        r_.face1 = face;
        r_.t1 = sf;
        f = face;
        s = sf;
        return Next::face;
    }

private:
    // Sum of the edge vectors of cell cc before its k-th edge.
    void position_before(int32_t cc, int32_t k, double& px, double& py) const {
        const auto dxs = gridgeometry::getccwfacedxsaroundcell(g_, cc);
        const auto dys = gridgeometry::getccwfacedysaroundcell(g_, cc);
        px = py = 0.0;
        for (int32_t i = 1; i < k; ++i) {
            px += dxs(i);
            py += dys(i);
        }
    }

    void end_without_exit() {
        r_.endcell = c;
        r_.node2 = r_.node1;
        r_.face2 = r_.face1;
        r_.t2 = r_.t1;
        r_.weight = 0.0;
    }

    bool ahead(double tau, double e2, double w2) const { return tau * std::fabs(tau) * w2 > tiny * e2; }

    Next cell_step() {
        if (++segments_ > max_walk_segments) {
            count_cap_hit();
            end_without_exit();
            return Next::done;
        }
        const auto nodes = gridgeometry::getccwnodesaroundcell(g_, c);
        const auto faces = gridgeometry::getccwfacesaroundcell(g_, c);
        const auto oriens = gridgeometry::getccwfaceoriensaroundcell(g_, c);
        const auto dxs = gridgeometry::getccwfacedxsaroundcell(g_, c);
        const auto dys = gridgeometry::getccwfacedysaroundcell(g_, c);
        const double w2 = wx * wx + wy * wy;
        double px = x, py = y;  // the point relative to the edge's start face point
        for (int32_t k = 1; k <= faces.size(); ++k) {
            const double ex = dxs(k), ey = dys(k), e2 = ex * ex + ey * ey;
            const int32_t start = nodes(k), end = nodes(k < nodes.size() ? k + 1 : 1);
            const double cr = ex * wy - ey * wx;
            if (cr * cr <= tiny * e2 * w2) {
                // Moving along the edge's direction: only a point on its line can use it.
                const double pe = px * ex + py * ey;
                if (pe * pe >= on_line * e2 * (px * px + py * py)) {
                    const double se = pe / e2, ae = (wx * ex + wy * ey) / w2;
                    const int32_t target = ae > 0 ? end : start;
                    const double t = ae > 0 ? (1.0 - se) * ae : -(se * ae);
                    if (ahead(t, e2, w2)) return towards_node(target, t);
                }
            } else {
                const double se = (px * wy - py * wx) / cr, tau = (px * ey - py * ex) / cr;
                const bool missed = se <= -end_band || se >= 1.0 + end_band;
                if (!missed && ahead(tau, e2, w2)) {
                    if (se >= end_band && se <= 1.0 - end_band)
                        return towards_edge(faces(k), oriens(k) < 0 ? 1.0 - se : se, tau);
                    return towards_node(se < 0.5 ? start : end, tau);
                }
            }
            px -= ex;
            py -= ey;
        }
        end_without_exit();
        return Next::done;
    }

    Next face_step() {
        const double w2 = wx * wx + wy * wy;
        const double d = wx * g_.facenormalx(f) + wy * g_.facenormaly(f);
        const bool first = d * std::fabs(d) <= tiny * w2;
        const int32_t next = first ? g_.faceleftcell(f) : g_.facerightcell(f);
        if (!first && a_.isbdrycell(next)) {
            r_.endcell = next;
            r_.node2 = 0;
            r_.face2 = f;
            r_.t2 = s;
            r_.weight = 0.0;
            return Next::done;
        }
        const auto faces = gridgeometry::getccwfacesaroundcell(g_, next);
        int32_t k = 1;
        while (k < faces.size() && faces(k) != f) ++k;
        position_before(next, k, x, y);
        // The face runs counter-clockwise in its first cell, clockwise in its second.
        const double frac = first ? s : 1.0 - s;
        x += frac * gridgeometry::getccwfacedxsaroundcell(g_, next)(k);
        y += frac * gridgeometry::getccwfacedysaroundcell(g_, next)(k);
        c = next;
        return Next::cell;
    }

    Next node_step() {
        if (vanishing(wx, wy)) {
            r_.endcell = 0;
            return Next::done;
        }
        r_.node1 = q;
        const auto cells = gridgeometry::getccwcellsaroundnode(g_, q);
        const auto faces = gridgeometry::getccwfacesaroundnode(g_, q);
        const auto oriens = gridgeometry::getccwfaceoriensaroundnode(g_, q);
        const double w2 = wx * wx + wy * wy;
        // S > 0: the direction points counter-clockwise of face k (the oriented normal
        // points into the cell counter-clockwise of the face).
        auto sside = [&](int32_t k) {
            const int32_t fk = faces(k);
            return (wx * g_.facenormalx(fk) + wy * g_.facenormaly(fk)) * oriens(k);
        };
        for (int32_t j = cells.size(); j >= 1; --j) {
            const gridgeometry::NodeCellFaces nc = gridgeometry::nodecellfaces(g_, q, j);
            if (nc.before == 0 || nc.after == 0) continue;  // a virtual cell ending a perimeter fan
            const double sb = sside(nc.before), sa = sside(nc.after);
            if (sb * std::fabs(sb) >= -tiny * w2 && sa * std::fabs(sa) <= tiny * w2) {
                c = cells(j);
                const auto cn = gridgeometry::getccwnodesaroundcell(g_, c);
                int32_t i = 1;
                while (i < cn.size() && cn(i) != q) ++i;
                position_before(c, i, x, y);
                return Next::cell;
            }
        }
        r_.endcell = cells(1);
        r_.node2 = r_.node1;
        r_.weight = 0.0;
        return Next::done;
    }

    const Advection& a_;
    const GridGeometry& g_;
    double& time_;
    WalkResult& r_;
    int32_t segments_ = 0;
};

}  // namespace

void initadvectiongeom(Advection& a, const GridGeometry& grid, const bdrygeometry::BdryGeometry& bdry) {
    a.grid = &grid;
    a.isbdrycell = grid_view(bdry.isbdrycell);
    a.unode = a.vnode = GridView<const double>();
}

void initadvectionvels(Advection& a, const Array1<double>& u, const Array1<double>& v) {
    a.unode = grid_view(u);
    a.vnode = grid_view(v);
}

void allocateadvection(Advection& a) { a = Advection{}; }
void deallocateadvection(Advection& a) { a = Advection{}; }

void advfromedge(const Advection& a, int32_t f, double t, double& time, double wx, double wy, WalkResult& r) {
    if (vanishing(wx, wy)) {
        r.endcell = 0;
        return;
    }
    r.node1 = 0;
    r.face1 = f;
    r.t1 = t;
    Walker w(a, time, r);
    w.f = f;
    w.s = t;
    w.wx = wx;
    w.wy = wy;
    w.run(Walker::Next::face);
}

void advfromnode(const Advection& a, int32_t q, double& time, double wx, double wy, WalkResult& r) {
    Walker w(a, time, r);
    w.q = q;
    w.wx = wx;
    w.wy = wy;
    w.run(Walker::Next::node);
}

void advtrack(const Advection& a, int32_t c, double x, double y, double& time, double wx, double wy, WalkResult& r) {
    Walker w(a, time, r);
    w.c = c;
    w.x = x;
    w.y = y;
    w.wx = wx;
    w.wy = wy;
    w.run(Walker::Next::cell);
}

void advtracktowardsnode(const Advection& a, int32_t c, double /*x*/, double /*y*/, double& time, double /*wx*/,
                         double /*wy*/, int32_t q, double tq, WalkResult& r) {
    Walker w(a, time, r);
    w.c = c;
    w.run(w.towards_node(q, tq));
}

void advtracktowardsedge(const Advection& a, int32_t c, double /*x*/, double /*y*/, double& time, double /*wx*/,
                         double /*wy*/, int32_t f, double s, double tau, WalkResult& r) {
    Walker w(a, time, r);
    w.c = c;
    w.run(w.towards_edge(f, s, tau));
}

int64_t walkcaphits() { return cap_hits; }

}  // namespace wep::advection

namespace wep {
WEP_KEEP_INITIAL(advection::cap_hits);
}  // namespace wep
