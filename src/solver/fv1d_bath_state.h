// Hydraulic state of a 1D finite-volume grid at the solver's current water surfaces
// (`GridBathState1D`): per cell the volume and water-surface area, per cross-section face
// the channel and overbank areas, hydraulic radii and n, and on request the conveyance per
// area R^(2/3)/n and the conveyance A R^(2/3)/n of each sub-section. The tables belong to the
// grid's bathymetry, which looks them up into this record.
//
//   initbathstatecells(s, bath, nc)              cell-only state (the engine's)
//   initbathstatefaces(s, bath, nf, kbya, k)     face-only state (the coefficient data's)
//   initbathstate, allocatebathstate(cells, faces), deallocatebathstate(cells, faces)
//   updatecellstate(s, cellws), updatefacestate(s, cellws)
//   updatefacestateat(s, i, level)               face i alone at the given level
//   getfaceareastate(all), getface{chan,floodl,floodr}conveyancestate, getfaceconveyancestate(all),
//   getface{chan,floodl,floodr}convbyareastate, getfaceconvbyareastate(all)
//
// Last water surfaces start at minus the largest double, so the first update looks every
// table up. Kept values are 0 for a sub-section whose hydraulic radius or n is not positive
// (it carries no flow); the exponent 2/3 is the double 0.6666666666666666.
#pragma once

#include <cstdint>
#include <limits>

#include "core/array.h"
#include "solver/fv1d_bathymetry.h"

namespace wep::gridbathstate1d {

inline constexpr double start_wsel = -std::numeric_limits<double>::max();
inline constexpr double two_thirds = 0.6666666666666666;

struct GridBathState1D {
    Array1<double> cellwsel, cellsurfarea, cellvolume;  // (ncells)
    Array1<double> facewsel;                            // (nfaces)
    Array1<double> facearea_chan, facehydrad_chan, facemann_chan;
    Array1<double> facearea_left, facehydrad_left, facemann_left;
    Array1<double> facearea_right, facehydrad_right, facemann_right;
    bool keepconvbyarea = false;
    Array1<double> convbyarea_chan, convbyarea_left, convbyarea_right;
    bool keepconv = false;
    Array1<double> conv_chan, conv_left, conv_right;
    gridbathymetry1d::GridBathymetry1D* bath = nullptr;  // not owned
};

void initbathstatecells(GridBathState1D& s, gridbathymetry1d::GridBathymetry1D& bath, int32_t ncells);
void initbathstatefaces(GridBathState1D& s, gridbathymetry1d::GridBathymetry1D& bath, int32_t nfaces, bool keepconvbyarea,
                        bool keepconv);
void initbathstate(GridBathState1D& s, gridbathymetry1d::GridBathymetry1D& bath, int32_t ncells, int32_t nfaces,
                   bool keepconvbyarea, bool keepconv);
void allocatebathstate(GridBathState1D& s, int32_t ncells, int32_t nfaces, bool keepconvbyarea, bool keepconv);
void allocatebathstatecells(GridBathState1D& s, int32_t ncells);
void allocatebathstatefaces(GridBathState1D& s, int32_t nfaces, bool keepconvbyarea, bool keepconv);
void deallocatebathstate(GridBathState1D& s);
void deallocatebathstatecells(GridBathState1D& s);
void deallocatebathstatefaces(GridBathState1D& s);

void updatecellstate(GridBathState1D& s, const Array1<double>& cellws);
void updatefacestate(GridBathState1D& s, const Array1<double>& cellws);
void updatefacestateat(GridBathState1D& s, int32_t i, double level);

inline double getfaceareastate(const GridBathState1D& s, int32_t i) {
    return s.facearea_chan(i) + s.facearea_left(i) + s.facearea_right(i);
}
double getfacechanconveyancestate(const GridBathState1D& s, int32_t i);
double getfacefloodlconveyancestate(const GridBathState1D& s, int32_t i);
double getfacefloodrconveyancestate(const GridBathState1D& s, int32_t i);
double getfaceconveyancestate(const GridBathState1D& s, int32_t i);
double getfacechanconvbyareastate(const GridBathState1D& s, int32_t i);
double getfacefloodlconvbyareastate(const GridBathState1D& s, int32_t i);
double getfacefloodrconvbyareastate(const GridBathState1D& s, int32_t i);
double getfaceconvbyareastate(const GridBathState1D& s, int32_t i);
// out(i) for i = 1 .. out's length (at most the face count); out may be any array indexed from 1.
template <class Out>
void getfaceareastateall(const GridBathState1D& s, Out& out) {
    for (int32_t i = 1; i <= static_cast<int32_t>(out.size()); ++i) out(i) = getfaceareastate(s, i);
}
template <class Out>
void getfaceconveyancestateall(const GridBathState1D& s, Out& out) {
    for (int32_t i = 1; i <= static_cast<int32_t>(out.size()); ++i) out(i) = getfaceconveyancestate(s, i);
}
// K / A where K > 0, else K itself.
template <class Out>
void getfaceconvbyareastateall(const GridBathState1D& s, Out& out) {
    for (int32_t i = 1; i <= static_cast<int32_t>(out.size()); ++i) {
        const double k = getfaceconveyancestate(s, i);
        out(i) = k > 0.0 ? k / getfaceareastate(s, i) : k;
    }
}

}  // namespace wep::gridbathstate1d
