// Root reinforcement of bank soil layers: a fibre-bundle model with progressive breaking.
//
//   sed_rip_root(...)              root cohesion (Pa) of every rooted layer
//   constructrootassemblage(...)   the roots of one layer: diameters and breaking loads (kN)
//   heapsort(...)                  one sift-down of the ascending heap sort (loads and diameters)
//   computeshearstrength(...)      shear strength along one root (Pa)
//   bundle_load(loads)             largest load of the sorted bundle, max L(i) (n - i + 1) (kN)
//
// Root rows of a layer (`sed_bank_root`): i_code_a is the species code, val1_a its share
// of the assemblage (percent), val2_a its age (years), val3_a its rooting depth (m).
// The model computes in single precision; layer inputs come in double and results leave
// in double. A species code outside 1..22 that contributes roots stops the run.
#pragma once

#include <cstdint>
#include <vector>

#include "core/array.h"
#include "state/mod_sed_bank.h"

namespace wep::bank {

struct root_layer_soil {
    float zt = 0.0f, zb = 0.0f;   // layer top and bottom (m)
    float gamma = 0.0f;           // unit weight (N/m3)
    float cohesion = 0.0f;        // c' (Pa)
    float phi = 0.0f, phib = 0.0f;  // rad
    float gw = 0.0f;              // water table (m)
    bool is_last = false;         // the bank's last layer
};

struct root_assemblage {
    std::vector<float> load;      // breaking load of each root (kN)
    std::vector<float> diam;      // diameter of each root (m)
    float thickness = 0.0f;       // layer thickness limited by the rooting depths (m)
    double tensile_sum = 0.0;     // sum of the tensile forces (kN)
};

// Roots of one layer; `layer` names the layer in a stop message.
root_assemblage constructrootassemblage(const root_layer_soil& soil, const sed_bank_root& rows, int32_t layer);

void heapsort(std::vector<float>& load, std::vector<float>& diam, int32_t start, int32_t count);

float computeshearstrength(const root_layer_soil& soil, float psi, float zr);

double bundle_load(const std::vector<float>& sorted_loads);

void sed_rip_root(int32_t nl, const Array1<double>& lel, const Array1<double>& unit_wt, const Array1<double>& cohesion,
                  const Array1<double>& phi, const Array1<double>& phib, double watertable, int32_t introotlayers,
                  const Array1<sed_bank_root>& roots, Array1<double>& adblriproot, Array1<double>& adblwu);

}  // namespace wep::bank
