// Boundary-condition store of a solver region: what kind of boundary each cell and face
// is (an 8-bit code), where its value lies (a position in the list of its kind), the
// lists with their value arrays, the start-of-step state and the per-cell source flows.
//
//   hydraulicsetup::HydraulicSetup      the record
//   StridedView<T>, IdList              1-based windows (pointer, length, stride); an IdList
//                                       that points nowhere is an absent list
//   inithydraulicsetup(s, flags, nc, nf, ns, with_face_vel, with_source_flow)
//                                       allocate, start arrays +HUGE, reset with the
//                                       boundary flags, source flows 0
//   allocatehydraulicsetup(...), deallocatehydraulicsetup(s)
//   resethydraulicindexedbc(s, flags)   every kind emptied; boundary cells closed (1),
//                                       other cells interior (-1), faces -1
//   sethydraulics*(s, list[, second])   one declaration per kind (table in the .cpp)
//   gethydraulics*(s)                   a writable view of one value array
//   sethydraulicsintbdrynone/-extbdrynone/-facebdrynone   markers: codes only
//   overridehydraulicscellextbdryh, -facebcflow, -facebcflowfromflowvel,
//   -facebdryvelfromflowvel             write list values into a cell or face array
//   updatehydraulicsetup(s), updatehydraulicsetuphasintbdryflow(s)   has_source_flow
//   updatehydraulicsetupbcratingcurves(s, state, face_state, bdry_face)
//                                       flows of the rating-curve cells: each curve at the
//                                       water surface of its lowest face, shared by the
//                                       cells in proportion to their face conveyance
//
// A declaration replaces its kind: the previous members go back to the kind's reset code
// (internal flow -1, other cell kinds 1, face kinds -1) with position 0, then each listed
// number takes the kind's code and its position (the last occurrence of a number listed
// twice). A cell declared under another kind stays on that kind's list: the last
// declaration wins the code. Value arrays are created anew with the list.
// Sign: flows held per cell are positive out of the cell they act on.
// Symbols: water surfaces and stages in ft, flows ft^3/s, velocities ft/s.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "core/array.h"
#include "solver/grid_bath_state.h"
#include "solver/grid_rating_curves.h"

namespace wep::hydraulicsetup {

inline constexpr double huge_value = std::numeric_limits<double>::max();  // +HUGE

// Cell and face codes.
inline constexpr int8_t cell_interior = -1, cell_int_flow = -3, cell_closed = 1, cell_stage = 2, cell_flow = 3,
                        cell_grad = 4, cell_fgrad = 5, cell_igrad = 6, cell_flowvel = 107, cell_ratc = 8;
inline constexpr int8_t face_none = -1, face_stage = -2, face_flow = -3, face_ratc = -8, face_fmrc = -9,
                        face_inln = -10, face_pump = -11, face_latr = -12;

template <class T>
class StridedView {
public:
    StridedView() = default;
    StridedView(T* p, int32_t n, int32_t stride = 1) : p_(p), n_(n < 0 ? 0 : n), stride_(stride) {}
    T& operator()(int32_t k) const {
        WEP_ARRAY_CHECK("StridedView", k, 1, n_);
        return p_[static_cast<std::ptrdiff_t>(k - 1) * stride_];
    }
    int32_t size() const { return n_; }
    int32_t stride() const { return stride_; }
    bool absent() const { return p_ == nullptr; }
    void fill(T v) const {
        for (int32_t k = 1; k <= n_; ++k) (*this)(k) = v;
    }

private:
    T* p_ = nullptr;
    int32_t n_ = 0;
    int32_t stride_ = 1;
};

using IdList = StridedView<const int32_t>;
using ValueView = StridedView<double>;

inline IdList list_of(const Array1<int32_t>& a) { return IdList(a.data(), static_cast<int32_t>(a.size())); }
inline IdList list_of(const std::vector<int32_t>& v) { return IdList(v.data(), static_cast<int32_t>(v.size())); }
inline IdList list_of(const int32_t* p, int32_t n) { return IdList(p, n); }

// Flow of a face kind and its derivatives with respect to the upstream and downstream
// water surfaces, one per list entry.
struct FaceFlowValues {
    Array1<double> val;  // flow (ft^3/s)
    Array1<double> dup;  // d flow / d upstream water surface (ft^2/s)
    Array1<double> ddn;  // d flow / d downstream water surface (ft^2/s)
};

struct HydraulicSetup {
    Array1<double> wsel_start;        // per cell: water surface at the start of the step; +HUGE after set-up
    Array1<double> face_vel_start;    // per face (sides excluded), when requested: start-of-step normal velocity
    Array1<int8_t> cell_type;         // per cell: boundary code
    Array1<int32_t> cell_pos;         // per cell: position in the list of its kind, 0 when none
    Array1<int32_t> int_flow_cells;   // internal-boundary flow (-3)
    Array1<int32_t> stage_cells;      // stage (2)
    Array1<int32_t> flow_cells;       // flow (3)
    Array1<int32_t> grad_cells;       // normal depth as a water-surface slope (4)
    Array1<int32_t> fgrad_cells;      // friction slope (5)
    Array1<int32_t> igrad_cells;      // third slope kind (6)
    Array2<int32_t> flowvel_cells;    // (2, n): boundary cell (107) and the face of its flow
    Array1<int32_t> ratc_curve;       // rating curve of each rating-curve cell
    Array1<int32_t> ratc_cells;       // rating curve (8)
    Array1<double> int_flow_val;      // flow taken out of each internal-flow cell (ft^3/s)
    Array1<double> stage_val;         // stage (ft)
    Array1<double> flow_val;          // flow out of the area (ft^3/s)
    Array1<double> grad_val;          // slope
    Array1<double> fgrad_val;         // friction slope
    Array1<double> igrad_val;         // slope
    Array2<double> flowvel_val;       // (2, n): flow (ft^3/s) and velocity (ft/s)
    Array1<double> ratc_val;          // flow of each rating-curve cell (ft^3/s)
    Array1<int8_t> face_type;         // per face and side face: boundary code
    Array1<int32_t> face_pos;         // per face: position in the list of its kind
    Array1<int32_t> stage_faces;      // -2
    Array1<int32_t> flow_faces;       // -3
    Array1<int32_t> ratc_faces;       // -8
    Array1<int32_t> fmrc_faces;       // -9
    Array1<int32_t> inln_faces;       // -10
    Array1<int32_t> pump_faces;       // -11
    Array1<int32_t> latr_conn;        // connection number of each lateral-structure face
    Array1<int32_t> latr_faces;       // -12
    Array1<double> stage_face_val;    // stage (ft)
    Array1<double> flow_face_val;     // flow (ft^3/s)
    FaceFlowValues ratc_face, fmrc_face, inln_face, pump_face, latr_face;
    bool has_source_flow = false;     // some source flow is not zero
    Array1<double> source_flow;       // per cell, when requested: source flow (ft^3/s)
};

void inithydraulicsetup(HydraulicSetup& s, const Array1<bool>* flags, int32_t num_cells, int32_t num_faces,
                        int32_t num_sides, bool with_face_vel, bool with_source_flow);
void allocatehydraulicsetup(HydraulicSetup& s, int32_t num_cells, int32_t num_faces, int32_t num_sides,
                            bool with_face_vel, bool with_source_flow);
void deallocatehydraulicsetup(HydraulicSetup& s);
void resethydraulicindexedbc(HydraulicSetup& s, const Array1<bool>* flags);

// declarations: a default IdList is an absent list
void sethydraulicsintbdryflow(HydraulicSetup& s, IdList cells = {});
void sethydraulicsextbdryh(HydraulicSetup& s, IdList cells = {});
void sethydraulicsextbdryflow(HydraulicSetup& s, IdList cells = {});
void sethydraulicsextbdrygrad(HydraulicSetup& s, IdList cells = {});
void sethydraulicsextbdryfgrad(HydraulicSetup& s, IdList cells = {});
void sethydraulicsextbdryigrad(HydraulicSetup& s, IdList cells = {});
void sethydraulicsextbdryflowvel(HydraulicSetup& s, IdList cells = {}, IdList faces = {});
void sethydraulicsextbdryratc(HydraulicSetup& s, IdList cells = {}, IdList curves = {});
void sethydraulicsfacebdryh(HydraulicSetup& s, IdList faces = {});
void sethydraulicsfacebdryflow(HydraulicSetup& s, IdList faces = {});
void sethydraulicsfacebdryratc(HydraulicSetup& s, IdList faces = {});
void sethydraulicsfacebdryfmrc(HydraulicSetup& s, IdList faces = {});
void sethydraulicsfacebdryinln(HydraulicSetup& s, IdList faces = {});
void sethydraulicsfacebdrypump(HydraulicSetup& s, IdList faces = {});
void sethydraulicsfacebdrylatr(HydraulicSetup& s, IdList faces = {}, IdList conns = {});

// value views
ValueView gethydraulicsintbdryflowval(HydraulicSetup& s);
ValueView gethydraulicsextbdryhval(HydraulicSetup& s);
ValueView gethydraulicsextbdryflowval(HydraulicSetup& s);
ValueView gethydraulicsextbdrygradval(HydraulicSetup& s);
ValueView gethydraulicsextbdryfgradval(HydraulicSetup& s);
ValueView gethydraulicsextbdryigradval(HydraulicSetup& s);
ValueView gethydraulicsextbdryflowvelvalonlyflow(HydraulicSetup& s);
ValueView gethydraulicsextbdryflowvelvalonlyvel(HydraulicSetup& s);
Array2<double>& gethydraulicsextbdryflowvelval(HydraulicSetup& s);
ValueView gethydraulicsextbdryratcval(HydraulicSetup& s);
ValueView gethydraulicsfacebdryhval(HydraulicSetup& s);
ValueView gethydraulicsfacebdryflowval(HydraulicSetup& s);
ValueView gethydraulicsfacebdryratcval(HydraulicSetup& s);
ValueView gethydraulicsfacebdryratcgradvalup(HydraulicSetup& s);
ValueView gethydraulicsfacebdryratcgradvaldn(HydraulicSetup& s);
ValueView gethydraulicsfacebdryfmrcval(HydraulicSetup& s);
ValueView gethydraulicsfacebdryfmrcgradvalup(HydraulicSetup& s);
ValueView gethydraulicsfacebdryfmrcgradvaldn(HydraulicSetup& s);
ValueView gethydraulicsfacebdryinlnval(HydraulicSetup& s);
ValueView gethydraulicsfacebdryinlngradvalup(HydraulicSetup& s);
ValueView gethydraulicsfacebdryinlngradvaldn(HydraulicSetup& s);
ValueView gethydraulicsfacebdrypumpval(HydraulicSetup& s);
ValueView gethydraulicsfacebdrypumpgradvalup(HydraulicSetup& s);
ValueView gethydraulicsfacebdrypumpgradvaldn(HydraulicSetup& s);
ValueView gethydraulicsfacebdrylatrval(HydraulicSetup& s);
ValueView gethydraulicsfacebdrylatrgradvalup(HydraulicSetup& s);
ValueView gethydraulicsfacebdrylatrgradvaldn(HydraulicSetup& s);

// markers
void sethydraulicsintbdrynone(HydraulicSetup& s, IdList cells);
void sethydraulicsextbdrynone(HydraulicSetup& s, IdList cells);
void sethydraulicsfacebdrynone(HydraulicSetup& s, IdList faces);

// overrides
void overridehydraulicscellextbdryh(const HydraulicSetup& s, Array1<double>& target);
void overridehydraulicsfacebcflow(const HydraulicSetup& s, Array1<double>& target);
void overridehydraulicsfacebcflowfromflowvel(const HydraulicSetup& s, Array1<double>& target);
void overridehydraulicsfacebdryvelfromflowvel(const HydraulicSetup& s, Array1<double>& target);

// per-step and per-iteration refreshes
void updatehydraulicsetup(HydraulicSetup& s);
inline void updatehydraulicsetuphasintbdryflow(HydraulicSetup& s) { updatehydraulicsetup(s); }
void updatehydraulicsetupbcratingcurves(HydraulicSetup& s, ratingcurvestate::RatingCurveState& state,
                                        const gridbathstate::GridBathState& face_state,
                                        const Array1<int32_t>& bdry_cell_face);
// The same over any grid: conv(f) the conveyance of face f, low(f) its lowest table
// elevation, wsel(f) its water surface (the 1D finite-volume grid uses it with its faces).
template <class Conv, class Low, class Wsel>
void updatehydraulicsetupbcratingcurves_by(HydraulicSetup& s, ratingcurvestate::RatingCurveState& state,
                                           const Array1<int32_t>& bdry_cell_face, Conv conv_of, Low low_of, Wsel wsel_of) {
    const long n = s.ratc_cells.size();
    const long m = state.last_stage.size();
    Array1<double> conv(n), total(m), stage(m), lowest(m);
    total.fill(0.0);
    stage.fill(0.0);
    lowest.fill(huge_value);
    for (long i = 1; i <= n; ++i) {
        const int32_t c = s.ratc_curve(i);
        const int32_t f = bdry_cell_face(s.ratc_cells(i));
        conv(i) = conv_of(f);
        total(c) += conv(i);
        const double z = low_of(f);
        if (lowest(c) > z) {
            lowest(c) = z;
            stage(c) = wsel_of(f);
        }
    }
    ratingcurvestate::updateratcstate(state, stage);
    for (long i = 1; i <= n; ++i) {
        const int32_t c = s.ratc_curve(i);
        s.ratc_val(i) = total(c) > 0.0 ? (state.flow(c) * conv(i)) / total(c) : 0.0;
    }
}

}  // namespace wep::hydraulicsetup
