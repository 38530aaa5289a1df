// Back-tracking along a 1D finite-volume grid (module `advection1d`): from a cross-section
// face, against the flow for a given time, through interior reach cells (straight through),
// junctions (split over the branches whose flow enters the junction, weighted by their share
// and by the direction factor against the entry branch), to a point inside a cell or a stop.
// The results are weights, cells and the barycentric weights of the end point over the cell's
// faces (in the order of gridgeometry1d::computebarycoords); cell 0 is a stop without a place.
//
//   Advection1D                         views of the grid, equivalent lengths and face arrays
//   initadvectiongeom(adv, geom), allocateadvection(adv, n), deallocateadvection(adv)
//   initadvectionvels(adv, celllen, junclen, facevel, facesplit)   points the views, copies nothing
//   advfromface(adv, i, tleft, vt, lists, w0)          tracks from face i (time in s, speed in ft/s)
//   advfromfaceintocell, advtracklinear, advtrackjunction   the steps of a tracking
//   addtrkresults(lists, w, c, b)       records one result in the first free slot (weight <= 0);
//                                       dropped when every slot is taken
//   initadvectioninivels(adv, facestate, vel)   velocity-distribution coefficients times vel
//
// facevel is positive from a face's upstream cell to its downstream cell; the tracking
// velocity at a face is its negation. One tracking crosses at most max_crossings faces: past
// that the remaining weight is recorded at cell 0 and advfromface reports the cut (a looped
// grid of cells of no length could otherwise be followed without end).
// The records are read only during a tracking; each thread passes its own result lists.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "core/array.h"
#include "solver/fv1d_bath_state.h"
#include "solver/fv1d_grid_geometry.h"

namespace wep::advection1d {

inline constexpr double zero_velocity = 1e-12;   // ft/s: a smaller speed counts as none
inline constexpr int32_t max_crossings = 4096;   // face crossings of one tracking

struct Advection1D {
    // (nfaces; given their length by initadvectioninivels, which alone fills them)
    Array1<double> betaface;  // (nfaces) velocity-distribution coefficient
    Array1<double> betavel;   // (nfaces) betaface times a face velocity
    const gridgeometry1d::GridGeometry1D* geom = nullptr;  // not owned
    const Array1<double>* celllen = nullptr;               // equivalent cell lengths (ft), not owned
    const Array2<double>* junclen = nullptr;               // (8, njunctions) branch lengths (ft), not owned
    const Array1<double>* facevel = nullptr;               // face velocities (ft/s), not owned
    const Array1<double>* facesplit = nullptr;             // junction split values per face, not owned
};

// Result lists of one tracking, m slots (the caller sets every weight to 0 first).
struct TrackResults {
    Array1<double> wts;    // (m) weight; a slot is free while it is <= 0
    Array1<int32_t> cells; // (m) cell of the result, 0: no place
    Array2<double> bary;   // (8, m) barycentric weights over the cell's faces
    explicit TrackResults(int32_t m = 64) : wts(m), cells(m), bary(8, m) {}
    // Results take the first free slot and keep a positive weight, so the taken slots are the
    // ones before the first free slot: freeing those frees every slot.
    void clear() {
        for (long k = 1; k <= wts.size() && wts(k) > 0.0; ++k) wts(k) = 0.0;
    }
};

using Bary8 = std::array<double, 8>;

void initadvectiongeom(Advection1D& adv, const gridgeometry1d::GridGeometry1D& geom);
void allocateadvection(Advection1D& adv, int32_t n);
void deallocateadvection(Advection1D& adv);
void initadvectionvels(Advection1D& adv, const Array1<double>& celllen, const Array2<double>& junclen,
                       const Array1<double>& facevel, const Array1<double>& facesplit);

inline void addtrkresults(TrackResults& r, double w, int32_t c, const Bary8& b) {
    if (!(w > 0.0)) return;
    const int32_t m = static_cast<int32_t>(r.wts.size());
    for (int32_t k = 1; k <= m; ++k) {
        if (r.wts(k) <= 0.0) {
            r.wts(k) = w;
            r.cells(k) = c;
            // the slot's eight weights lie together (column k): one copy, not eight indexed
            // stores; a copy of a known size between distinct arrays, done in place (a copy
            // that allowed overlap would call the library for its 64 bytes)
            std::memcpy(&r.bary(1, k), b.data(), sizeof(Bary8));
            return;
        }
    }
}

// Returns 1 when the tracking was cut at max_crossings, else 0.
int32_t advfromface(const Advection1D& adv, int32_t i, double& tleft, double vt, TrackResults& r, double w0);
// The steps; `crossings` counts the faces crossed so far, `cut` is set when the bound is hit.
void advfromfaceintocell(const Advection1D& adv, int32_t f, int32_t c, double& tleft, double vt, TrackResults& r,
                         double w, int32_t& crossings, int32_t& cut);
void advtracklinear(const Advection1D& adv, int32_t c, int32_t f, double& tleft, double vt, TrackResults& r, double w,
                    int32_t& crossings, int32_t& cut);
void advtrackjunction(const Advection1D& adv, int32_t c, int32_t f, double& tleft, double vt, TrackResults& r,
                      double w, int32_t& crossings, int32_t& cut);

void initadvectioninivels(Advection1D& adv, const gridbathstate1d::GridBathState1D& fs, const Array1<double>& vel);

}  // namespace wep::advection1d
