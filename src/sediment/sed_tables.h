// Table kernels of the sediment formulas and the Colby correction.
//
//   sedlibfindcount          search of an ascending table (first index with x(i) >= v)
//   sedlibinterpolate        straight line through two points, extrapolated; mean when x1 = x2
//   sedlibdoubleinterpolate  bilinear interpolation through sedlibinterpolate
//   sedlibarrayinterpolate   table interpolation, end segments extrapolated
//   (the diameter at a percent finer, sedlibgraindiameterfrompercentfiner, is declared
//   in read_sed.h: the sediment input uses it first)
//   sedlibcolbycorrection    Colby factor from d50 (mm), fines (ppm), depth (ft), temperature (F)
//   sed_colby_cor            Colby factor of one subsection of a parameter set and gradation
//
// Tables are 1-based: x points at element 1 (x[0]). Single precision throughout.
#pragma once

#include "state/mod_sed.h"

namespace wep {

struct sed_find_result {
    int p = 1;          // smallest index with x(p) >= v, n + 1 above the table
    bool onpt = false;  // x(p) == v
};

// p is the caller's hint (the previous result for the same table, or anything).
sed_find_result sedlibfindcount(const float* x, int n, float v, int p);
float sedlibinterpolate(float x1, float x2, float x, float y1, float y2);
// z11 at (x1, y1), z12 at (x1, y2), z21 at (x2, y1), z22 at (x2, y2).
float sedlibdoubleinterpolate(float x1, float x2, float x, float y1, float y2, float y, float z11, float z12,
                              float z21, float z22);
// p: the search hint, updated.
float sedlibarrayinterpolate(const float* xt, const float* yt, int n, float x, int& p);
float sedlibcolbycorrection(float d50_mm, float fines_ppm, float depth, float temperature, bool use_fines,
                            bool use_temp, bool use_d50);
// Subsection s (1..3) of the gradation at the given depth (ft).
float sed_colby_cor(const sed_i& set, const sed_grade& grade, int s, float depth);

// The ends of every transport kernel: limited to 9.99e37, 0 when not a number,
// infinite or not positive.
float sed_capacity_end(float g);

}  // namespace wep
