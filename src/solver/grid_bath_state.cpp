// Hydraulic state of a 2D area at the current water surfaces.
#include "solver/grid_bath_state.h"
#include "solver/loop_chunk.h"

#include <algorithm>
#include <cmath>

namespace wep::gridbathstate {

namespace {
long count(int32_t n) { return std::max(n, 0); }
}  // namespace

void deallocatebathstatecells(GridBathState& s) {
    deallocate_all(s.cellwsel, s.cellarea, s.cellvol);
}

void deallocatebathstatenodes(GridBathState& s) {
    deallocate_all(s.nodewsel, s.nodevalue1, s.nodevalue2);
}

void deallocatebathstatefaces(GridBathState& s) {
    deallocate_all(s.facewsel, s.facearea, s.facehydrad, s.facemann, s.facekbya, s.faceconv);
    s.keepkbya = false;
    s.keepk = false;
}

void deallocatebathstate(GridBathState& s) {
    deallocatebathstatecells(s);
    deallocatebathstatenodes(s);
    deallocatebathstatefaces(s);
    s.bath = nullptr;
}

void allocatebathstatecells(GridBathState& s, int32_t ncells) {
    deallocatebathstatecells(s);
    allocate_all(count(ncells), s.cellwsel, s.cellarea, s.cellvol);
}

void allocatebathstatenodes(GridBathState& s, int32_t nnodes) {
    deallocatebathstatenodes(s);
    allocate_all(count(nnodes), s.nodewsel, s.nodevalue1, s.nodevalue2);
}

void allocatebathstatefaces(GridBathState& s, int32_t nfaces, bool keepkbya, bool keepk) {
    deallocatebathstatefaces(s);
    allocate_all(count(nfaces), s.facewsel, s.facearea, s.facehydrad, s.facemann);
    s.keepkbya = keepkbya;
    if (keepkbya) s.facekbya.allocate(count(nfaces));
    s.keepk = keepk;
    if (keepk) s.faceconv.allocate(count(nfaces));
}

void allocatebathstate(GridBathState& s, int32_t ncells, int32_t nnodes, int32_t nfaces, bool keepkbya, bool keepk) {
    allocatebathstatecells(s, ncells);
    allocatebathstatenodes(s, nnodes);
    allocatebathstatefaces(s, nfaces, keepkbya, keepk);
}

void initbathstate(GridBathState& s, gridbathymetry::GridBathymetry& bath, int32_t ncells, int32_t nnodes,
                   int32_t nfaces, bool keepkbya, bool keepk) {
    allocatebathstate(s, ncells, nnodes, nfaces, keepkbya, keepk);
    s.cellwsel.fill(start_wsel);
    s.nodewsel.fill(start_wsel);
    s.facewsel.fill(start_wsel);
    s.bath = &bath;
}

void initbathstatecells(GridBathState& s, gridbathymetry::GridBathymetry& bath, int32_t ncells) {
    initbathstate(s, bath, ncells, 0, 0, false, false);
}

void initbathstatenodes(GridBathState& s, gridbathymetry::GridBathymetry& bath, int32_t nnodes) {
    initbathstate(s, bath, 0, nnodes, 0, false, false);
}

void initbathstatefaces(GridBathState& s, gridbathymetry::GridBathymetry& bath, int32_t nfaces, bool keepkbya,
                        bool keepk) {
    initbathstate(s, bath, 0, 0, nfaces, keepkbya, keepk);
}

void updatecellstate(GridBathState& s, const Array1<double>& ws) {
    gridbathymetry::updatecellwselall(*s.bath, ws, s.cellwsel, s.cellarea, s.cellvol);
}

void updatenodestate(GridBathState& s, const Array1<double>& ws) {
    gridbathymetry::updatenodewselall(*s.bath, ws, s.nodewsel, s.nodevalue1, s.nodevalue2);
}

namespace {
// R^(2/3)/n of face i (0-based) into k and times the area into c (either may be null). A dry
// face (R = 0) skips the power, which gives +0 for a zero radius of either sign.
inline void face_kbya(const double* r, const double* n, const double* a, double* k, double* c, long i) {
    const double kbya = (r[i] == 0.0 ? 0.0 : std::pow(r[i], two_thirds)) / n[i];
    if (k != nullptr) k[i] = kbya;
    if (c != nullptr) c[i] = kbya * a[i];
}
}  // namespace

void updatefacestate(GridBathState& s, const Array1<double>& ws) {
#pragma omp parallel
    updatefacestate_team(s, ws);
}

void updatefacestate_team(GridBathState& s, const Array1<double>& ws, gridops::TeamShares* shares) {
    gridbathymetry::GridBathymetry& b = *s.bath;
    const int32_t nb = static_cast<int32_t>(b.faces.size());
    const long nf = s.facehydrad.size();
    const double* r = s.facehydrad.data();
    const double* n = s.facemann.data();
    const double* a = s.facearea.data();
    double* k = s.keepkbya ? s.facekbya.data() : nullptr;
    double* c = s.keepk ? s.faceconv.data() : nullptr;
    const bool kept = k != nullptr || c != nullptr;
    // Each face's lookup, then its R^(2/3)/n and conveyance from its own entries: one loop
    // when the lookups and the kept terms cover the same faces, else the lookups, then the
    // terms. In the one loop a chunk's lookups come first, then the chunk's terms: a term
    // read at once after its face's lookup stored the entries waits for their line (which
    // the other threads' reads left shared), while a chunk's stores go out together.
    if (kept && nf == nb && s.facehydrad.lbound() == 1) {
        const auto faces = [&](long lo, long hi) {
            gridbathymetry::updatefacewselrange(b, ws, s.facewsel, s.facearea, s.facehydrad, s.facemann,
                                                static_cast<int32_t>(lo), static_cast<int32_t>(hi));
            for (long i = lo; i <= hi; ++i) face_kbya(r, n, a, k, c, i - 1);
        };
        const int chunk = gridops::taken_chunk_for(nb);
        if (shares != nullptr) {
            shares->deal(1, nb, chunk, faces);
            shares->barrier();
            return;
        }
        const long count = (nb + chunk - 1) / chunk;
#pragma omp for schedule(dynamic, 1)
        for (long q = 0; q < count; ++q) faces(1 + q * chunk, std::min<long>(nb, (q + 1) * chunk));
        return;
    }
#pragma omp for schedule(dynamic, gridops::taken_chunk_for(nb))
    for (int32_t i = 1; i <= nb; ++i)
        gridbathymetry::updatefacewsel(b, ws, s.facewsel, s.facearea, s.facehydrad, s.facemann, i);
    if (!kept) return;
#pragma omp for schedule(dynamic, gridops::taken_chunk_for(nf))
    for (long i = 0; i < nf; ++i) face_kbya(r, n, a, k, c, i);
}

double getfaceconveyancestate(const GridBathState& s, int32_t i) {
    if (s.keepk) return s.faceconv(i);
    if (s.keepkbya) return s.facekbya(i) * s.facearea(i);
    return std::pow(s.facehydrad(i), two_thirds) * s.facearea(i) / s.facemann(i);
}

double getfaceconvbyareastate(const GridBathState& s, int32_t i) {
    if (s.keepkbya) return s.facekbya(i);
    return std::pow(s.facehydrad(i), two_thirds) / s.facemann(i);
}

void copyfacewsel(const GridBathState& s, Array1<float>& out) {
    const long n = std::min(s.facewsel.size(), out.size());
    for (long i = 1; i <= n; ++i)
        if (s.facewsel(i) > start_wsel) out(i) = static_cast<float>(s.facewsel(i));
}

}  // namespace wep::gridbathstate
