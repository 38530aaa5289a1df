// Building one partial grid of a 2D mesh; see q2d_partial_geometry.h.
#include "solver/q2d_partial_geometry.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <type_traits>
#include <utility>

#include "solver/loop_chunk.h"

namespace wep::gridpartialgeometry {

// A partial grid never holds more members than the mesh: its lists are sized once, to
// the mesh, so that no adoption allocates.
void allocategridprtgeometry(GridPartialGeometry& g, int32_t ncells, int32_t nfacepoints, int32_t nfaces) {
    deallocategridprtgeometry(g);
    allocate_all(std::max(ncells, 0), g.cellmap, g.cells);
    allocate_all(std::max(nfaces, 0), g.facemap, g.faces);
    g.facepoints.allocate(std::max(nfacepoints, 0));
}

void deallocategridprtgeometry(GridPartialGeometry& g) {
    deallocateprtdynamic(g);
    g.cellmap.deallocate();
    g.facemap.deallocate();
}

void allocateprtdynamic(GridPartialGeometry& g, int32_t nc, int32_t np, int32_t nf) {
    g.ncells = std::max(nc, 0);
    g.nfacepoints = std::max(np, 0);
    g.nfaces = std::max(nf, 0);
    // The lists keep their storage when it holds the counts (always, once sized to the mesh).
    if (g.cells.size() < g.ncells) g.cells.allocate(g.ncells);
    if (g.facepoints.size() < g.nfacepoints) g.facepoints.allocate(g.nfacepoints);
    if (g.faces.size() < g.nfaces) g.faces.allocate(g.nfaces);
}

void deallocateprtdynamic(GridPartialGeometry& g) {
    deallocate_all(g.cells, g.facepoints, g.faces);
    g.ncells = g.nfacepoints = g.nfaces = 0;
}

// ---- the build

namespace {

// Marks while building. Cell: 0 outside; reached (the layer's cells, to be expanded next);
// expanded. Face: 0 untouched; touched (by an expanded cell, its far cell to be reached);
// -1 edge face. The numbering replaces the member marks by positions.
inline constexpr int32_t reached = 1, expanded = 2, touched = 1;

// The three member lists of a build (cells, faces, face points: list w holds n[w] members
// of 1..m[w], member(w, i) true for exactly the listed i) put into ascending order, then
// numbered (number(w, k): the mark of the k-th member set to its position), in one parallel
// region. A list larger than 1/32 of its mesh elements (1/256 when several threads share
// the pass) is listed from the members' marks by one pass over the mesh, its parts in
// parallel (each thread lists its own range of indices after the counts of the ranges
// before it: the same list for any thread count); a smaller one (or one whose count
// disagrees with the marks) is sorted, each by one thread. Either way a list holds the
// same members in the same order.
// The lengths na and nb of the thread that published them (is_publisher), held by every
// thread after the pass's barrier; the next pass publishes into the other slot, so that a
// fast thread cannot overwrite the lengths a slow one has still to read.
void share_lengths(BuildTeam& tp, int& slot, bool is_publisher, int32_t& na, int32_t& nb) {
    if (is_publisher) {
        tp.lengths[slot][0] = na;
        tp.lengths[slot][1] = nb;
    }
    tp.sync.barrier();
    na = tp.lengths[slot][0];
    nb = tp.lengths[slot][1];
    slot ^= 1;
}

template <class Member, class Number>
void ascending_numbered(BuildTeam& tp, Array1<int32_t>* const (&list)[3], const int32_t (&n)[3],
                        const int32_t (&m)[3], Member member, Number number) {
    const int nt = omp_get_num_threads(), t = omp_get_thread_num();
    bool by_marks[3] = {};
    for (int w = 0; w < 3; ++w) by_marks[w] = n[w] > 1 && static_cast<int64_t>(n[w]) * (nt > 1 ? 256 : 32) > m[w];
    auto& counts = tp.counts;
    // f(w) for the three lists, w a constant of its own type (so that member(w, i) and
    // number(w, k) are each list's own test in the loops)
    const auto each_list = [](auto&& f) {
        f(std::integral_constant<int, 0>{});
        f(std::integral_constant<int, 1>{});
        f(std::integral_constant<int, 2>{});
    };
    {
        const auto lo = [&](int w) { return static_cast<int32_t>(1 + static_cast<int64_t>(m[w]) * t / nt); };
        const auto hi = [&](int w) { return static_cast<int32_t>(static_cast<int64_t>(m[w]) * (t + 1) / nt); };
        each_list([&](auto w) {
            if (!by_marks[w]) return;
            int32_t c = 0;
            for (int32_t i = lo(w), last = hi(w); i <= last; ++i)
                if (member(w, i)) ++c;
            counts[w][t + 1] = c;
        });
        // one barrier: every thread adds up the counts itself (the same sums)
        tp.sync.barrier();
        each_list([&](auto w) {
            bool sort = n[w] > 1 && !by_marks[w];
            if (by_marks[w]) {
                int32_t pos = 0, all = 0;
                for (int k = 1; k <= nt; ++k) {
                    if (k == t + 1) pos = all;
                    all += counts[w][k];
                }
                if (all == n[w]) {
                    Array1<int32_t>& out = *list[w];
                    for (int32_t i = lo(w), last = hi(w); i <= last; ++i)
                        if (member(w, i)) out(++pos) = i;
                } else {
                    sort = true;
                }
            }
            if (sort && t == w % nt) std::sort(list[w]->data(), list[w]->data() + n[w]);
        });
        tp.sync.barrier();
        each_list([&](auto w) {
            const auto k_lo = static_cast<int32_t>(1 + static_cast<int64_t>(n[w]) * t / nt);
            const auto k_hi = static_cast<int32_t>(static_cast<int64_t>(n[w]) * (t + 1) / nt);
            for (int32_t k = k_lo; k <= k_hi; ++k) number(w, k);
        });
    }
}

}  // namespace

namespace {
// The marks of the record's listed cells k = lo..hi set to v and those of their faces
// cleared: a cell is listed once; a face shared by two listed cells is cleared by both, each
// store of the same 0 an atomic one.
void clear_marks(GridPartialGeometry& g, const gridgeometry::GridGeometry* mesh, int32_t v, int32_t lo, int32_t hi) {
    for (int32_t k = lo; k <= hi; ++k) {
        const int32_t c = g.cells(k);
        g.cellmap(c) = v;
        if (mesh != nullptr)
            for (int32_t f : gridgeometry::getccwfacesaroundcell(*mesh, c))
                std::atomic_ref<int32_t>(g.facemap(f)).store(0, std::memory_order_relaxed);
    }
}

// clear_marks over the whole list in parallel (a small grid on the calling thread: no team
// for a few cells)
void clear_marks(GridPartialGeometry& g, const gridgeometry::GridGeometry* mesh, int32_t v) {
    const int32_t n = g.ncells;
    const int chunk = gridops::taken_chunk_for(n);
#pragma omp parallel for schedule(dynamic, chunk) if (n >= 1024)
    for (int32_t k = 1; k <= n; k += chunk) clear_marks(g, mesh, v, k, std::min(n, k + chunk - 1));
}
}  // namespace

void beginprtdynamic(GridPartialGeometry& g, const gridgeometry::GridGeometry* mesh) {
    clear_marks(g, mesh, 0);
    g.ncells = g.nfaces = g.nfacepoints = 0;
}

namespace {
// clear_marks with value v by every thread of the calling team, ended by its barrier
void clear_marks_team(BuildTeam& bt, GridPartialGeometry& g, const gridgeometry::GridGeometry* mesh, int32_t v) {
    const int nt = omp_get_num_threads(), t = omp_get_thread_num();
    const int32_t n = g.ncells;
    clear_marks(g, mesh, v, static_cast<int32_t>(1 + static_cast<int64_t>(n) * t / nt),
                static_cast<int32_t>(static_cast<int64_t>(n) * (t + 1) / nt));
    bt.sync.barrier();
}
}  // namespace

void beginprtdynamic_team(BuildTeam& bt, GridPartialGeometry& g, const gridgeometry::GridGeometry* mesh) {
    clear_marks_team(bt, g, mesh, 0);
}

void reseedprtdynamic_team(BuildTeam& bt, GridPartialGeometry& g, const gridgeometry::GridGeometry& mesh) {
    clear_marks_team(bt, g, &mesh, reached);
}

void reseedprtdynamic(GridPartialGeometry& g, const gridgeometry::GridGeometry& mesh) {
    clear_marks(g, &mesh, reached);
    g.nfaces = g.nfacepoints = 0;
}

namespace {

// The growth passes in parallel. A pass reads the elements first..last of one list and
// claims members for one or two lists (a face or cell not yet marked). Two sweeps over
// the same static ranges: the first claims each member by one atomic exchange of its 0
// mark for the claiming thread's tag, counting the claims of each range; the second lists
// the members carrying its own tag after the counts of the ranges before it, setting their
// marks to what the serial pass sets. Which thread lists a member, and at which position,
// depends on the thread count; which members are listed does not, and every list is put
// into ascending mesh order at the end of a build. Tags lie above every mark a build sets.
inline constexpr int32_t first_tag = 3;
inline constexpr int32_t parallel_pass = 1024;  // passes over fewer elements run serially

inline int32_t load(int32_t& m) { return std::atomic_ref<int32_t>(m).load(std::memory_order_relaxed); }
inline void store(int32_t& m, int32_t v) { std::atomic_ref<int32_t>(m).store(v, std::memory_order_relaxed); }
// A mark once set never returns to 0 within a pass: a mark read set is not claimed, without
// the locked exchange (most elements a pass reads are marked already: an interior face
// meets both its cells, a cell all its faces).
inline bool claim(int32_t& m, int32_t tag) {
    if (load(m) != 0) return false;
    int32_t zero = 0;
    return std::atomic_ref<int32_t>(m).compare_exchange_strong(zero, tag, std::memory_order_relaxed);
}
// m carries tag: set to v, true (only the tag's own thread calls this for its tag)
inline bool take(int32_t& m, int32_t tag, int32_t v) {
    if (load(m) != tag) return false;
    store(m, v);
    return true;
}

// A pass in parallel ranges, by every thread of the calling team: claims over k =
// first..last, count(k, tag) the claims of element k as {first list, second list};
// list(k, tag, pos_a, pos_b) writes them at ++pos_a, ++pos_b. The lists grow from na and nb
// (the same on every thread), which hold the new lengths on every thread at the end; slot
// is the thread's turn of tp.lengths, taken in turn.
template <class Count, class List>
void team_pass(BuildTeam& tp, int& slot, int32_t first, int32_t last, int32_t& na, int32_t& nb, const Count& count,
               const List& list) {
    const int nt = omp_get_num_threads(), t = omp_get_thread_num();
    const int32_t n = last - first + 1;
    const int32_t tag = first_tag + t;
    const auto lo = static_cast<int32_t>(first + static_cast<int64_t>(n) * t / nt);
    const auto hi = static_cast<int32_t>(first + static_cast<int64_t>(n) * (t + 1) / nt - 1);
    int32_t a = 0, b = 0;
    for (int32_t k = lo; k <= hi; ++k) {
        const auto c = count(k, tag);
        a += c.first;
        b += c.second;
    }
    tp.ca[t + 1] = a;
    tp.cb[t + 1] = b;
    // every thread adds up the claims of the ranges before its own itself
    tp.sync.barrier();
    int32_t pa = na, pb = nb;
    for (int k = 1; k <= t; ++k) {
        pa += tp.ca[k];
        pb += tp.cb[k];
    }
    for (int32_t k = lo; k <= hi; ++k) list(k, tag, pa, pb);
    share_lengths(tp, slot, t == nt - 1, pa, pb);
    na = pa;
    nb = pb;
}

// Where a build stands between two passes, the same on every thread: the pass to run next
// (its phase and layer), the layer's cells cells(first..last), the faces it touched from
// faces(touched_from) and the list lengths n, nf and np
enum BuildPhase : int32_t { expand_phase, reach_phase, edge_phase, points_phase, done_phase, refused_phase };
struct BuildState {
    int32_t phase = expand_phase, layer = 1, first = 1, last = 0, touched_from = 1;
    int32_t n = 0, nf = 0, np = 0;
};
static_assert(sizeof(BuildState) == sizeof(BuildTeam::state[0]));

// The elements the next pass reads
int32_t pass_elements(const BuildState& s) {
    switch (s.phase) {
        case expand_phase:
        case edge_phase: return s.n - s.first + 1;
        case reach_phase: return s.nf - s.touched_from + 1;
        case points_phase: return s.nf;
        default: return 0;
    }
}

// The phase after the pass just run (its lists grown): after a layer's reach the next layer
// or the edge, after the outermost layer the face points unless the cells are more than
// limit
void next_phase(BuildState& s, int32_t layers, int32_t limit) {
    switch (s.phase) {
        case expand_phase: s.phase = reach_phase; return;
        case reach_phase:
            s.first = s.last + 1;
            if (s.layer == layers) {
                s.phase = edge_phase;
                return;
            }
            break;
        case edge_phase: break;
        case points_phase: s.phase = done_phase; return;
        default: return;
    }
    if (s.n > limit) {
        s.phase = refused_phase;
    } else if (s.phase == edge_phase) {
        s.phase = points_phase;
    } else {
        ++s.layer;
        s.phase = expand_phase;
    }
}

// The build of initprtdynamic from the seeds listed, by every thread of the calling team (tp
// its record), every one of which returns the result: a pass over many elements in
// parallel ranges; a run of shorter ones, one after the other, on the team's first thread
// while the others wait at one barrier for them all, after which every thread holds the
// state the run ended in. Every barrier is the team's own (a short spin) rather than a team
// started for it. Every thread holds the list lengths n, nf and np, the same on all. The
// record's counts are set at the end only, by the first thread (every thread reads the
// cells' count at the start, before the build's first barrier); the lists are never sized
// anew, since every position up to them has been written.
bool build_in_team(BuildTeam& tp, GridPartialGeometry& g, Array1<int32_t>& pmark,
                   const gridgeometry::GridGeometry& mesh, const Array1<bool>& is_bdry_cell, int32_t layers,
                   int32_t limit) {
    // cells(1..n): every cell reached, layer after layer (the seeds first); faces(1..nf):
    // every face touched, then the faces of boundary cells added at the edge
    BuildState s;
    s.n = g.ncells;
    s.phase = layers >= 1 ? expand_phase : points_phase;
    int32_t unused = 0;
    int slot = 0;
    // a pass in parallel ranges when the team has several threads and the pass enough
    // elements (else the serial pass, which claims and lists in one sweep)
    const bool several = omp_get_num_threads() > 1;
    const auto in_parallel = [several](int32_t elements) { return several && elements >= parallel_pass; };
    // the serial pass of the state's phase
    const auto solo = [&](BuildState& b) {
        switch (b.phase) {
            case expand_phase:
                // expand: the untouched faces of the layer's cells are touched
                b.last = b.n;
                b.touched_from = b.nf + 1;
                for (int32_t k = b.first; k <= b.last; ++k) {
                    const int32_t c = g.cells(k);
                    g.cellmap(c) = expanded;
                    for (int32_t f : gridgeometry::getccwfacesaroundcell(mesh, c))
                        if (g.facemap(f) == 0) {
                            g.facemap(f) = touched;
                            g.faces(++b.nf) = f;
                        }
                }
                break;
            case reach_phase:
                // reach: the cells across the touched faces not reached before form the next layer
                for (int32_t k = b.touched_from, to = b.nf; k <= to; ++k) {
                    const int32_t f = g.faces(k);
                    for (int32_t c : {mesh.faceleftcell(f), mesh.facerightcell(f)})
                        if (c >= 1 && g.cellmap(c) == 0) {
                            g.cellmap(c) = reached;
                            g.cells(++b.n) = c;
                        }
                }
                break;
            case edge_phase:
                // edge: an untouched face of the outermost layer joins with its right cell when
                // that is a boundary cell (which has that one face), else it is an edge face
                for (int32_t k = b.first, outer_last = b.n; k <= outer_last; ++k) {
                    for (int32_t f : gridgeometry::getccwfacesaroundcell(mesh, g.cells(k))) {
                        if (g.facemap(f) > 0) continue;
                        const int32_t r = mesh.facerightcell(f);
                        if (is_bdry_cell(r)) {
                            g.facemap(f) = touched;
                            g.faces(++b.nf) = f;
                            if (g.cellmap(r) == 0) {
                                g.cellmap(r) = reached;
                                g.cells(++b.n) = r;
                            }
                        } else {
                            g.facemap(f) = edge_face;
                        }
                    }
                }
                break;
            case points_phase:
                // the face points of the member faces
                for (int32_t k = 1; k <= b.nf; ++k) {
                    const int32_t f = g.faces(k);
                    for (int32_t q : {mesh.facepointa(f), mesh.facepointb(f)})
                        if (pmark(q) == 0) {
                            pmark(q) = 1;
                            g.facepoints(++b.np) = q;
                        }
                }
                break;
            default: break;
        }
    };
    // the same pass in parallel ranges
    const auto team = [&](BuildState& b) {
        switch (b.phase) {
            case expand_phase:
                b.last = b.n;
                b.touched_from = b.nf + 1;
                team_pass(
                    tp, slot, b.first, b.last, b.nf, unused,
                    [&](int32_t k, int32_t tag) {
                        const int32_t c = g.cells(k);
                        g.cellmap(c) = expanded;
                        int32_t claimed = 0;
                        for (int32_t f : gridgeometry::getccwfacesaroundcell(mesh, c))
                            claimed += claim(g.facemap(f), tag);
                        return std::pair<int32_t, int32_t>{claimed, 0};
                    },
                    [&](int32_t k, int32_t tag, int32_t& pf, int32_t&) {
                        for (int32_t f : gridgeometry::getccwfacesaroundcell(mesh, g.cells(k)))
                            if (take(g.facemap(f), tag, touched)) g.faces(++pf) = f;
                    });
                break;
            case reach_phase:
                team_pass(
                    tp, slot, b.touched_from, b.nf, b.n, unused,
                    [&](int32_t k, int32_t tag) {
                        const int32_t f = g.faces(k);
                        int32_t claimed = 0;
                        for (int32_t c : {mesh.faceleftcell(f), mesh.facerightcell(f)})
                            if (c >= 1) claimed += claim(g.cellmap(c), tag);
                        return std::pair<int32_t, int32_t>{claimed, 0};
                    },
                    [&](int32_t k, int32_t tag, int32_t& pc, int32_t&) {
                        const int32_t f = g.faces(k);
                        for (int32_t c : {mesh.faceleftcell(f), mesh.facerightcell(f)})
                            if (c >= 1 && take(g.cellmap(c), tag, reached)) g.cells(++pc) = c;
                    });
                break;
            case edge_phase:
                // only the claimer of a boundary cell's one face can reach that cell
                team_pass(
                    tp, slot, b.first, b.n, b.nf, b.n,
                    [&](int32_t k, int32_t tag) {
                        std::pair<int32_t, int32_t> claimed{0, 0};
                        for (int32_t f : gridgeometry::getccwfacesaroundcell(mesh, g.cells(k))) {
                            if (load(g.facemap(f)) > 0) continue;
                            const int32_t r = mesh.facerightcell(f);
                            if (is_bdry_cell(r)) {
                                if (claim(g.facemap(f), tag)) {
                                    ++claimed.first;
                                    claimed.second += claim(g.cellmap(r), tag);
                                }
                            } else {
                                store(g.facemap(f), edge_face);
                            }
                        }
                        return claimed;
                    },
                    [&](int32_t k, int32_t tag, int32_t& pf, int32_t& pc) {
                        for (int32_t f : gridgeometry::getccwfacesaroundcell(mesh, g.cells(k))) {
                            if (!take(g.facemap(f), tag, touched)) continue;
                            g.faces(++pf) = f;
                            const int32_t r = mesh.facerightcell(f);
                            if (take(g.cellmap(r), tag, reached)) g.cells(++pc) = r;
                        }
                    });
                break;
            case points_phase:
                team_pass(
                    tp, slot, 1, b.nf, b.np, unused,
                    [&](int32_t k, int32_t tag) {
                        const int32_t f = g.faces(k);
                        int32_t claimed = 0;
                        for (int32_t q : {mesh.facepointa(f), mesh.facepointb(f)}) claimed += claim(pmark(q), tag);
                        return std::pair<int32_t, int32_t>{claimed, 0};
                    },
                    [&](int32_t k, int32_t tag, int32_t& pp, int32_t&) {
                        const int32_t f = g.faces(k);
                        for (int32_t q : {mesh.facepointa(f), mesh.facepointb(f)})
                            if (take(pmark(q), tag, 1)) g.facepoints(++pp) = q;
                    });
                break;
            default: break;
        }
    };
    while (s.phase < done_phase) {
        if (in_parallel(pass_elements(s))) {
            team(s);
            next_phase(s, layers, limit);
            continue;
        }
        // the run of serial passes up to the next one in parallel or the build's end, then
        // its state shared through the other slot of two, as the lengths are
        const bool is_first = omp_get_thread_num() == 0;
        if (is_first) {
            do {
                solo(s);
                next_phase(s, layers, limit);
            } while (s.phase < done_phase && !in_parallel(pass_elements(s)));
            std::memcpy(tp.state[slot], &s, sizeof s);
        }
        tp.sync.barrier();
        std::memcpy(&s, tp.state[slot], sizeof s);
        slot ^= 1;
    }
    const bool is_first = omp_get_thread_num() == 0;
    if (s.phase == refused_phase) {
        // every marked cell listed, for the next build to clear
        if (is_first) g.ncells = s.n;
        return false;
    }
    // the lists in ascending mesh order, then the cell and face marks replaced by the
    // positions and the face-point marks cleared
    ascending_numbered(
        tp, {&g.cells, &g.faces, &g.facepoints}, {s.n, s.nf, s.np},
        {static_cast<int32_t>(g.cellmap.size()), static_cast<int32_t>(g.facemap.size()),
         static_cast<int32_t>(pmark.size())},
        [&](auto w, int32_t i) {
            if constexpr (w == 0) return g.cellmap(i) > 0;
            else if constexpr (w == 1) return g.facemap(i) > 0;
            else return pmark(i) == 1;
        },
        [&](auto w, int32_t k) {
            if constexpr (w == 0) g.cellmap(g.cells(k)) = k;
            else if constexpr (w == 1) g.facemap(g.faces(k)) = k;
            else pmark(g.facepoints(k)) = 0;
        });
    if (is_first) {
        g.ncells = s.n;
        g.nfaces = s.nf;
        g.nfacepoints = s.np;
    }
    return true;
}

}  // namespace

bool initprtdynamic(GridPartialGeometry& g, Array1<int32_t>& pmark, const gridgeometry::GridGeometry& mesh,
                    const Array1<bool>& is_bdry_cell, int32_t layers, int32_t limit) {
    g.nfaces = g.nfacepoints = 0;
    if (g.ncells > limit) return false;
    // The whole build in one team (the calling thread alone on one thread, or for a few
    // seeds, whose first layers give no pass enough elements for a team).
    const int parts = std::min(omp_get_max_threads(), max_parts);
    const bool team = parts > 1 && static_cast<int64_t>(g.ncells) * 4 >= parallel_pass;
    BuildTeam tp;
    bool built = true;
#pragma omp parallel num_threads(parts) if (team)
    {
        const bool b = build_in_team(tp, g, pmark, mesh, is_bdry_cell, layers, limit);
        if (omp_get_thread_num() == 0) built = b;
    }
    return built;
}

bool initprtdynamic_team(BuildTeam& bt, GridPartialGeometry& g, Array1<int32_t>& pmark,
                         const gridgeometry::GridGeometry& mesh, const Array1<bool>& is_bdry_cell, int32_t layers,
                         int32_t limit) {
    // every thread reads the same count (set before the team's last barrier), which the
    // build writes only after its first barrier
    const bool refused = g.ncells > limit;
    if (omp_get_thread_num() == 0) g.nfaces = g.nfacepoints = 0;
    const bool built = !refused && build_in_team(bt, g, pmark, mesh, is_bdry_cell, layers, limit);
    // the numbering's last writes seen by every thread (and the counts written before anyone
    // reads them)
    bt.sync.barrier();
    return built;
}

}  // namespace wep::gridpartialgeometry
