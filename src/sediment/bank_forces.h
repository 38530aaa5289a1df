// Slice weights, water forces and the layer method of the bank factor of safety.
//
//   setsliceweight(...)        soil weight of each slice, part by part through its layers
//   setwaterweight(...)        weight of the channel water standing on each slice
//   setconfiningforce(...)     hydrostatic force of the channel water on the face, per layer
//   setlayerweight(...)        weight of the failure block per layer
//   layerfactorofsafety(...)   factor of safety of the block by layers (limit-equilibrium wedge)
//
// Frame and units as bank_geometry.h: stations and elevations in m, angles in radians,
// unit weights N/m3, forces N per m of bank. Slice boundaries are numbered from the top of
// the block (1, the exit of the plane) to the base (ns + 1): x (`adblslicestation`),
// zf (`adblfailureintersectelevation`, the plane) and zg (`adblbankintersectelevation`,
// the ground). Slice j lies in layer (j - 1) / m + 1.
#pragma once

#include <cstdint>

#include "core/array.h"

namespace wep::bank {

void setsliceweight(int32_t n, int32_t basepoint, int32_t fppoint, const Array1<double>& x, const Array1<double>& z,
                    const Array1<double>& lsta, const Array1<double>& lel, const Array1<double>& zg,
                    const Array1<double>& zf, const Array1<double>& xs, int32_t ns, int32_t m,
                    const Array1<double>& unit_wt, Array1<double>& weight);

void setwaterweight(int32_t n, int32_t basepoint, const Array1<double>& x, const Array1<double>& z, int32_t ns,
                    const Array1<double>& xs, const Array1<double>& zg, double xw, double h, Array1<double>& weight);

// Force P(l) and its angle from the vertical alpha(l) for layers nl .. 1 of the block.
void setconfiningforce(int32_t start, const Array1<double>& x, const Array1<double>& z, int32_t nl,
                       const Array1<double>& lsta, const Array1<double>& lel, double xb, double zb, double xw,
                       double h, Array1<double>& force, Array1<double>& angle);

void setlayerweight(int32_t n, const Array1<double>& x, const Array1<double>& z, int32_t nl, int32_t ntotal,
                    const Array1<double>& lsta, const Array1<double>& lel, double xb, double zb, double x1, double zf,
                    int32_t fppoint, double beta, const Array1<double>& unit_wt, Array1<double>& weight);

// Layer-method factor of safety; 99999999 when nothing drives the block.
struct layer_method_input {
    int32_t n = 0;                   // profile points
    int32_t nl = 1;                  // layers cut by the plane
    int32_t ntotal = 1;              // layers of the bank
    double xb = 0.0, zb = 0.0;       // base of the plane (m)
    double beta = 0.0;               // plane angle (rad)
    double x1 = 0.0, zf = 0.0;       // exit of the plane at the ground (m)
    int32_t fppoint = 1;             // first profile point channelward of the exit
    double xw = 0.0, h = 0.0;        // water's edge station and water surface (m)
    double w = 0.0;                  // water table (m)
};
double layerfactorofsafety(const layer_method_input& in, const Array1<double>& x, const Array1<double>& z,
                           const Array1<double>& lsta, const Array1<double>& lel, const Array1<double>& unit_wt,
                           const Array1<double>& cohesion, const Array1<double>& phi, const Array1<double>& phib,
                           Array1<double>& layer_weight);

}  // namespace wep::bank
