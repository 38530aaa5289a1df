// Hydraulic state of a 1D finite-volume grid. See fv1d_bath_state.h.
#include "solver/fv1d_bath_state.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace wep::gridbathstate1d {

void allocatebathstatecells(GridBathState1D& s, int32_t ncells) {
    // A negative count is taken as zero. The entries get no values here; initbathstate sets the
    // starting levels.
    for (Array1<double>* a : {&s.cellwsel, &s.cellsurfarea, &s.cellvolume}) a->allocate(std::max(ncells, 0));
}

void deallocatebathstatecells(GridBathState1D& s) {
    for (Array1<double>* a : {&s.cellwsel, &s.cellsurfarea, &s.cellvolume}) a->deallocate();
}

void deallocatebathstatefaces(GridBathState1D& s) {
    for (Array1<double>* a : {&s.facewsel, &s.facearea_chan, &s.facehydrad_chan, &s.facemann_chan, &s.facearea_left,
                              &s.facehydrad_left, &s.facemann_left, &s.facearea_right, &s.facehydrad_right,
                              &s.facemann_right, &s.convbyarea_chan, &s.convbyarea_left, &s.convbyarea_right,
                              &s.conv_chan, &s.conv_left, &s.conv_right})
        a->deallocate();
    // The getters choose their source by these flags, so they must drop together with the arrays,
    // or a getter would index a released one.
    s.keepconvbyarea = s.keepconv = false;
}

void allocatebathstatefaces(GridBathState1D& s, int32_t nfaces, bool keepconvbyarea, bool keepconv) {
    // Releasing first drops kept arrays from an earlier call that this one may not ask for, and
    // leaves both flags false until they are set below.
    deallocatebathstatefaces(s);
    const int32_t n = std::max(nfaces, 0);
    for (Array1<double>* a : {&s.facewsel, &s.facearea_chan, &s.facehydrad_chan, &s.facemann_chan, &s.facearea_left,
                              &s.facehydrad_left, &s.facemann_left, &s.facearea_right, &s.facehydrad_right,
                              &s.facemann_right})
        a->allocate(n);
    s.keepconvbyarea = keepconvbyarea;
    if (keepconvbyarea)
        for (Array1<double>* a : {&s.convbyarea_chan, &s.convbyarea_left, &s.convbyarea_right}) a->allocate(n);
    // Each flag is stored beside the allocation it stands for: a true flag promises that the three
    // matching arrays have one entry per face.
    s.keepconv = keepconv;
    if (keepconv)
        for (Array1<double>* a : {&s.conv_chan, &s.conv_left, &s.conv_right}) a->allocate(n);
}

void allocatebathstate(GridBathState1D& s, int32_t ncells, int32_t nfaces, bool keepconvbyarea, bool keepconv) {
    allocatebathstatecells(s, ncells);
    allocatebathstatefaces(s, nfaces, keepconvbyarea, keepconv);
}

void deallocatebathstate(GridBathState1D& s) {
    deallocatebathstatecells(s);
    deallocatebathstatefaces(s);
    // The update functions dereference this pointer, so the state needs initbathstate or one of
    // its variants before it is updated again.
    s.bath = nullptr;
}

void initbathstate(GridBathState1D& s, gridbathymetry1d::GridBathymetry1D& bath, int32_t ncells, int32_t nfaces,
                   bool keepconvbyarea, bool keepconv) {
    // Allocation comes before the fills, which need the arrays at their final length. Only the
    // water levels get a starting value; areas, radii and n hold no results until the first
    // update.
    allocatebathstate(s, ncells, nfaces, keepconvbyarea, keepconv);
    s.cellwsel.fill(start_wsel);
    s.facewsel.fill(start_wsel);
    // Only the address is kept, so the bathymetry must outlive this state or be replaced by
    // another init call.
    s.bath = &bath;
}

void initbathstatecells(GridBathState1D& s, gridbathymetry1d::GridBathymetry1D& bath, int32_t ncells) {
    // Zero faces also releases any face arrays the state held before, so this cannot add cells to
    // a state that already has faces.
    initbathstate(s, bath, ncells, 0, false, false);
}

void initbathstatefaces(GridBathState1D& s, gridbathymetry1d::GridBathymetry1D& bath, int32_t nfaces, bool keepconvbyarea,
                        bool keepconv) {
    // Likewise with zero cells: cell arrays from an earlier call are given up.
    initbathstate(s, bath, 0, nfaces, keepconvbyarea, keepconv);
}

void updatecellstate(GridBathState1D& s, const Array1<double>& cellws) {
    // The stored levels go in along with the new ones, so cellwsel should not be changed elsewhere
    // between updates.
    gridbathymetry1d::updatecellwselall(*s.bath, cellws, s.cellwsel, s.cellsurfarea, s.cellvolume);
}

namespace {

// R^(2/3)/n of one sub-section, 0 where R or n is not positive (no flow there).
inline double conv_by_area(double r, double n) { return r > 0.0 && n > 0.0 ? std::pow(r, two_thirds) / n : 0.0; }

// The same from the face state at each call, as a getter computes it when nothing is kept.
inline double computed_conv_by_area(double r, double n) { return n > 0.0 ? std::pow(r, two_thirds) / n : 0.0; }

// The face state's arrays the water level of a face sets.
gridbathymetry1d::FaceStateArrays face_arrays(GridBathState1D& s) {
    // The order is positional: the level, then area, hydraulic radius and n for the channel, the
    // left and the right overbank. All ten have the same type, so a swapped pair would compile and
    // silently mix up sub-sections.
    return {s.facewsel,       s.facearea_chan,  s.facehydrad_chan, s.facemann_chan,    s.facearea_left,
            s.facehydrad_left, s.facemann_left, s.facearea_right,  s.facehydrad_right, s.facemann_right};
}

// Face i's kept conveyances from its own entries: R^(2/3), / n, zero where R (or n) is not
// positive, * A; what is kept chosen at compile time, so that no face of a loop tests it.
template <bool kbya_on, bool k_on>
inline void keep_face_conveyance(GridBathState1D& s, int32_t i) {
    // For a radius of 8 and n of 0.04 this is about 4 / 0.04 = 100; with an area of 50 the
    // conveyance stored below is about 5000.
    const double cc = conv_by_area(s.facehydrad_chan(i), s.facemann_chan(i));
    const double cl = conv_by_area(s.facehydrad_left(i), s.facemann_left(i));
    const double cr = conv_by_area(s.facehydrad_right(i), s.facemann_right(i));
    if constexpr (kbya_on) {
        s.convbyarea_chan(i) = cc;
        s.convbyarea_left(i) = cl;
        s.convbyarea_right(i) = cr;
    }
    if constexpr (k_on) {
        // Uses the local values, not the convbyarea arrays, which have no entries when only the
        // conveyance is kept.
        s.conv_chan(i) = cc * s.facearea_chan(i);
        s.conv_left(i) = cl * s.facearea_left(i);
        s.conv_right(i) = cr * s.facearea_right(i);
    }
}

}  // namespace

void updatefacestate(GridBathState1D& s, const Array1<double>& cellws) {
    // The lookup has to finish first, since the kept conveyances are computed from the areas,
    // radii and n it sets.
    gridbathymetry1d::updatefacewselall(*s.bath, cellws, face_arrays(s));
    // With nothing kept, the getters compute from the face state on demand, so no loop is needed.
    if (!s.keepconvbyarea && !s.keepconv) return;
    const int32_t m = static_cast<int32_t>(s.facewsel.size());
    // one loop for each choice of what is kept
    const auto all = [&](auto kbya_on, auto k_on) {
#pragma omp parallel for schedule(static)
        // Each pass reads and writes entries of face i alone, so the faces can be shared among
        // threads in any order. The tag arguments carry their choice in their type; their values
        // are not used.
        for (int32_t i = 1; i <= m; ++i) keep_face_conveyance<decltype(kbya_on)::value, decltype(k_on)::value>(s, i);
    };
    using on = std::true_type;
    using off = std::false_type;
    // Both flags false was ruled out above, so the last branch means that only the conveyance is
    // kept.
    if (s.keepconvbyarea && s.keepconv)
        all(on{}, on{});
    else if (s.keepconvbyarea)
        all(on{}, off{});
    else
        all(off{}, on{});
}

void updatefacestateat(GridBathState1D& s, int32_t i, double level) {
    // Sets the same entries for one face as updatefacestate does for all, and in the same order,
    // so kept values stay in step with the level. The other faces are left as they were.
    gridbathymetry1d::updatefacewselat(*s.bath, i, level, face_arrays(s));
    if (s.keepconvbyarea && s.keepconv)
        keep_face_conveyance<true, true>(s, i);
    else if (s.keepconvbyarea)
        keep_face_conveyance<true, false>(s, i);
    else if (s.keepconv)
        keep_face_conveyance<false, true>(s, i);
}

namespace {
double conveyance(const GridBathState1D& s, int32_t i, const Array1<double>& k, const Array1<double>& kbya,
                  const Array1<double>& a, const Array1<double>& r, const Array1<double>& n) {
    // Takes the cheapest source there is: the stored conveyance, else the stored value per area
    // times the area, else the full formula. The flags are tested before indexing because arrays
    // that are not kept are empty.
    if (s.keepconv) return k(i);
    if (s.keepconvbyarea) return kbya(i) * a(i);
    // The test on n keeps a sub-section without roughness from dividing by zero; it counts as
    // carrying nothing.
    return n(i) > 0.0 ? std::pow(r(i), two_thirds) * a(i) / n(i) : 0.0;
}
double convbyarea(const GridBathState1D& s, int32_t i, const Array1<double>& kbya, const Array1<double>& r,
                  const Array1<double>& n) {
    // Does not fall back on a kept conveyance: with only keepconv set, the value is computed from
    // radius and n.
    return s.keepconvbyarea ? kbya(i) : computed_conv_by_area(r(i), n(i));
}
}  // namespace

double getfacechanconveyancestate(const GridBathState1D& s, int32_t i) {
    return conveyance(s, i, s.conv_chan, s.convbyarea_chan, s.facearea_chan, s.facehydrad_chan, s.facemann_chan);
}
double getfacefloodlconveyancestate(const GridBathState1D& s, int32_t i) {
    return conveyance(s, i, s.conv_left, s.convbyarea_left, s.facearea_left, s.facehydrad_left, s.facemann_left);
}
double getfacefloodrconveyancestate(const GridBathState1D& s, int32_t i) {
    return conveyance(s, i, s.conv_right, s.convbyarea_right, s.facearea_right, s.facehydrad_right, s.facemann_right);
}
double getfaceconveyancestate(const GridBathState1D& s, int32_t i) {
    // Sub-sections add as parallel paths, so a dry overbank simply contributes 0.
    return getfacechanconveyancestate(s, i) + getfacefloodlconveyancestate(s, i) + getfacefloodrconveyancestate(s, i);
}
double getfacechanconvbyareastate(const GridBathState1D& s, int32_t i) {
    return convbyarea(s, i, s.convbyarea_chan, s.facehydrad_chan, s.facemann_chan);
}
double getfacefloodlconvbyareastate(const GridBathState1D& s, int32_t i) {
    return convbyarea(s, i, s.convbyarea_left, s.facehydrad_left, s.facemann_left);
}
double getfacefloodrconvbyareastate(const GridBathState1D& s, int32_t i) {
    return convbyarea(s, i, s.convbyarea_right, s.facehydrad_right, s.facemann_right);
}
double getfaceconvbyareastate(const GridBathState1D& s, int32_t i) {
    // Total conveyance over total area, not a sum of the sub-sections' own ratios: 900 over 100
    // and 100 over 100 give 1000 / 200 = 5, not 9 + 1. The test on k also avoids dividing by the
    // zero area of a dry face.
    const double k = getfaceconveyancestate(s, i);
    return k > 0.0 ? k / getfaceareastate(s, i) : 0.0;
}

}  // namespace wep::gridbathstate1d
