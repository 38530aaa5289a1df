// Skyline (variable-band) matrix store and its elimination, in single precision.
//
// A profile (`skystr`) is kept apart from the values (`skydat`), so that the matrices of
// several grain classes share one profile and are solved in one walk over it.
//
// Storage: index k owns one segment of `asky`, from idia(k) - ihigh(k) to idia(k) + ileft(k):
// the upper part of column k (nearest row last), the diagonal, then the lower part of row k
// (nearest column first). a(i, j) with j < i sits at idia(i) + (i - j); with j >= i at
// idia(j) - (j - i). Right of the diagonal the elimination visits the band of a row
// (columns k+1 .. k+iright(k)) and the columns of its far-column list, list icsprw(k) being
// icsp(icidx(L)) .. icsp(icidx(L+1) - 1).
//
// Routines (names as the rest of the sediment code uses them):
//   allocateskystr, newskystr, emptyskystr, deallocateskystr     profile records
//   allocateskydata, allocateskydataarr, deallocateskydata(arr)   value records
//   skyzero(arr), skyget, skyput, skygetarr, skyputarr             coefficients
//   skygetrhs, skyputrhs, skygetrhsarr, skyputrhsarr               right-hand sides
//   skyred, skysol, skygauss                                       one matrix
//   skyredarr, skysolarr, skygaussarr                              every matrix of an array
// Elimination is Gaussian without pivoting: a zero diagonal gives multiplier 0, and a row
// whose reduced diagonal or right-hand side is exactly 0 gets the solution 0. Reading outside
// the profile gives 0; storing makes no profile test (callers pass pairs in the profile).
#pragma once

#include <cstdint>

#include "core/array.h"
#include "state/skydata_records.h"

namespace wep::skydata {

void allocateskystr(skystr& str, int32_t nrow, int32_t ncidx, int32_t ncsp);
void newskystr(skystr& str, int32_t nrow, int32_t ncidx, int32_t ncsp);
void emptyskystr(skystr& str);
void deallocateskystr(skystr& str);

void allocateskydata(skydat& dat, int32_t nrow, int32_t nsky);
void allocateskydataarr(skydat_arr& datarr, int32_t ndat, int32_t nrow, int32_t nsky);
void deallocateskydata(skydat& dat);
void deallocateskydataarr(skydat_arr& datarr);

void skyzero(skydat& dat);
void skyzeroarr(skydat_arr& datarr);

float skyget(const skystr& str, const skydat& dat, int32_t i, int32_t j);
void skyput(const skystr& str, skydat& dat, float value, int32_t i, int32_t j);
// values(g) = a_g(i, j) for every matrix; outside the profile every element of values is 0.
void skygetarr(const skystr& str, const skydat_arr& datarr, Array1<float>& values, int32_t i, int32_t j);
void skyputarr(const skystr& str, skydat_arr& datarr, const Array1<float>& values, int32_t i, int32_t j);

float skygetrhs(const skydat& dat, int32_t i);
void skyputrhs(skydat& dat, float value, int32_t i);
void skygetrhsarr(const skydat_arr& datarr, Array1<float>& values, int32_t i);
void skyputrhsarr(skydat_arr& datarr, const Array1<float>& values, int32_t i);

void skyred(const skystr& str, skydat& dat);
void skysol(const skystr& str, skydat& dat);
void skygauss(const skystr& str, skydat& dat);
void skyredarr(const skystr& str, skydat_arr& datarr);
void skysolarr(const skystr& str, skydat_arr& datarr);
void skygaussarr(const skystr& str, skydat_arr& datarr);

}  // namespace wep::skydata
