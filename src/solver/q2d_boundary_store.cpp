// Boundary-condition store of a solver region; see q2d_boundary_store.h.
//
// The declarations, by kind (list, code, reset code, value arrays):
//   intbdryflow   int_flow_cells   -3  -1   int_flow_val
//   extbdryh      stage_cells       2   1   stage_val
//   extbdryflow   flow_cells        3   1   flow_val
//   extbdrygrad   grad_cells        4   1   grad_val
//   extbdryfgrad  fgrad_cells       5   1   fgrad_val
//   extbdryigrad  igrad_cells       6   1   igrad_val
//   extbdryflowvel  flowvel_cells (cell, face)  107  1   flowvel_val (flow, velocity)
//   extbdryratc   ratc_cells with ratc_curve     8   1   ratc_val
//   facebdryh -2, -flow -3, -ratc -8, -fmrc -9, -inln -10, -pump -11, -latr -12 (with
//   latr_conn): reset -1; stage and flow one value, the others value and two derivatives.
#include "solver/q2d_boundary_store.h"

#include <algorithm>
#include <cmath>

namespace wep::hydraulicsetup {

namespace {

// Entries of a declaration: the given list's length; 0 unless the second list is given
// too (kinds with two lists); and, where the two must match, 0 when they differ.
int32_t entries(IdList first, IdList second, bool has_second, bool must_match) {
    // An absent list counts as empty, which is how a declaration called without arguments clears
    // its kind.
    if (first.absent()) return 0;
    if (!has_second) return first.size();
    if (second.absent()) return 0;
    // Unequal lists empty the whole kind instead of being cut to the shorter one: 3 cells with 2
    // curves give 0 entries.
    if (must_match && second.size() != first.size()) return 0;
    return first.size();
}

// Replaces one kind's list: previous members back to the reset code, the list made anew
// with n entries of the given numbers, each taking the kind's code and position.
void declare(Array1<int8_t>& type, Array1<int32_t>& pos, Array1<int32_t>& list, int8_t code, int8_t reset,
             IdList given, int32_t n) {
    // Old members are reset before new ones are coded, otherwise a number in both lists would lose
    // its new code. Going from {4, 7} to {7, 9}, cell 4 is reset while 7 and 9 end with positions
    // 1 and 2.
    for (long j = 1; j <= list.size(); ++j) {
        type(list(j)) = reset;
        pos(list(j)) = 0;
    }
    // The old list is released before the given numbers are read, so the given window must not
    // point into this same list.
    list.deallocate();
    list.allocate(n);
    for (int32_t j = 1; j <= n; ++j) {
        const int32_t x = given(j);
        list(j) = x;
        type(x) = code;
        pos(x) = j;
    }
}

// Old values are dropped, not carried over, and a view taken earlier no longer refers to the
// array's storage. Callers must fetch their views again after a declaration.
void make(Array1<double>& a, int32_t n) {
    a.deallocate();
    a.allocate(n);
}
// All three arrays get the same length, so one position from face_pos finds the flow and both
// derivatives.
void make(FaceFlowValues& v, int32_t n) {
    make(v.val, n);
    make(v.dup, n);
    make(v.ddn, n);
}

// The view borrows the array's storage and owns nothing; it holds only until the array is made
// anew.
ValueView view(Array1<double>& a) { return ValueView(a.data(), static_cast<int32_t>(a.size())); }

// A cell list's flag-free step: the kind's own lists, one cell declaration.
void declare_cells(HydraulicSetup& s, Array1<int32_t>& list, Array1<double>& val, int8_t code, int8_t reset,
                   IdList cells) {
    // These kinds have no second list, so only the length of the cell list counts.
    const int32_t n = entries(cells, {}, false, false);
    declare(s.cell_type, s.cell_pos, list, code, reset, cells, n);
    make(val, n);
}

// Values is either a plain array or a FaceFlowValues, and the overloads of make size whichever is
// passed. Every face kind shares face_none as its reset code, so no reset argument is needed.
template <class Values>
void declare_faces(HydraulicSetup& s, Array1<int32_t>& list, Values& val, int8_t code, IdList faces) {
    const int32_t n = entries(faces, {}, false, false);
    declare(s.face_type, s.face_pos, list, code, face_none, faces, n);
    make(val, n);
}

// One write per list entry: target(at(j)) = value(j); a list long enough to share in
// parallel ranges, the usual short one on the calling thread (no team for a few cells).
template <class At, class Value>
void override_loop(int32_t n, Array1<double>& target, const At& at, const Value& value) {
#pragma omp parallel for schedule(static) if (n >= 4096)
    // On one thread the last of two entries with the same target wins. In parallel nothing orders
    // such writes, so a list of 4096 or more entries must name each target once.
    for (int32_t j = 1; j <= n; ++j) target(at(j)) = value(j);
}

}  // namespace

void allocatehydraulicsetup(HydraulicSetup& s, int32_t num_cells, int32_t num_faces, int32_t num_sides,
                            bool with_face_vel, bool with_source_flow) {
    // Starting from an empty record means that optional arrays not requested this time do not
    // survive from an earlier set-up.
    deallocatehydraulicsetup(s);
    const int32_t nc = std::max(num_cells, 0), nf = std::max(num_faces, 0);
    // Codes and positions cover the side faces too, while start velocities do not: 100 faces and
    // 12 sides give 112 codes but 100 velocities.
    const int32_t nfs = std::max(num_faces + num_sides, 0);
    allocate_all(nc, s.wsel_start, s.cell_type, s.cell_pos);
    if (with_face_vel) s.face_vel_start.allocate(nf);
    allocate_all(nfs, s.face_type, s.face_pos);
    // The lists are made with length 0 so that the first declaration of each kind finds no
    // previous members to reset.
    for (Array1<int32_t>* l : {&s.int_flow_cells, &s.stage_cells, &s.flow_cells, &s.grad_cells, &s.fgrad_cells,
                               &s.igrad_cells, &s.ratc_curve, &s.ratc_cells, &s.stage_faces, &s.flow_faces,
                               &s.ratc_faces, &s.fmrc_faces, &s.inln_faces, &s.pump_faces, &s.latr_conn,
                               &s.latr_faces})
        l->allocate(0);
    for (Array1<double>* v : {&s.int_flow_val, &s.stage_val, &s.flow_val, &s.grad_val, &s.fgrad_val, &s.igrad_val,
                              &s.ratc_val, &s.stage_face_val, &s.flow_face_val})
        v->allocate(0);
    for (FaceFlowValues* v : {&s.ratc_face, &s.fmrc_face, &s.inln_face, &s.pump_face, &s.latr_face}) make(*v, 0);
    // Extent 2 is the number of entries, so the reset loop of the flow-velocity declaration also
    // starts with nothing to visit.
    s.flowvel_cells.allocate(2, 0);
    s.flowvel_val.allocate(2, 0);
    if (with_source_flow) s.source_flow.allocate(nc);
}

void deallocatehydraulicsetup(HydraulicSetup& s) {
    s = HydraulicSetup{};  // every array released, has_source_flow false
}

// Allocation comes first because the fills and the reset work on the sizes it sets. The reset then
// gives the codes and positions their starting values.
void inithydraulicsetup(HydraulicSetup& s, const Array1<bool>* flags, int32_t num_cells, int32_t num_faces,
                        int32_t num_sides, bool with_face_vel, bool with_source_flow) {
    allocatehydraulicsetup(s, num_cells, num_faces, num_sides, with_face_vel, with_source_flow);
    s.wsel_start.fill(huge_value);
    if (with_face_vel) s.face_vel_start.fill(huge_value);
    resethydraulicindexedbc(s, flags);
    if (with_source_flow) s.source_flow.fill(0.0);
}

void resethydraulicindexedbc(HydraulicSetup& s, const Array1<bool>* flags) {
    for (long i = 1; i <= s.cell_type.size(); ++i) {
        // Without flags the sign of the present code tells the two groups apart: codes such as 3
        // or 107 count as boundary and become closed, while -1 and -3 become interior. New cell
        // codes must keep this sign rule.
        const bool boundary = flags ? (*flags)(i) : s.cell_type(i) >= 0;
        s.cell_type(i) = boundary ? cell_closed : cell_interior;
    }
    s.cell_pos.fill(0);
    // Called without lists, these declarations empty their kinds. They run after the pass above,
    // so a former member receives its kind's reset code on top of what that pass wrote.
    sethydraulicsintbdryflow(s);
    sethydraulicsextbdryh(s);
    sethydraulicsextbdryflow(s);
    sethydraulicsextbdrygrad(s);
    sethydraulicsextbdryfgrad(s);
    sethydraulicsextbdryigrad(s);
    sethydraulicsextbdryflowvel(s);
    sethydraulicsextbdryratc(s);
    // Faces need no flags, since every face kind falls back to the same code.
    s.face_type.fill(face_none);
    s.face_pos.fill(0);
    sethydraulicsfacebdryh(s);
    sethydraulicsfacebdryflow(s);
    sethydraulicsfacebdryratc(s);
    sethydraulicsfacebdryfmrc(s);
    sethydraulicsfacebdryinln(s);
    sethydraulicsfacebdrypump(s);
    sethydraulicsfacebdrylatr(s);
}

// ---- declarations
void sethydraulicsintbdryflow(HydraulicSetup& s, IdList cells) {
    // Internal-flow cells lie inside the area, so they return to the interior code and not to the
    // closed one used by the external kinds.
    declare_cells(s, s.int_flow_cells, s.int_flow_val, cell_int_flow, cell_interior, cells);
}
// A cell dropped from an external kind stays a boundary cell: it becomes closed, not interior. The
// same holds for the other external kinds below.
void sethydraulicsextbdryh(HydraulicSetup& s, IdList cells) {
    declare_cells(s, s.stage_cells, s.stage_val, cell_stage, cell_closed, cells);
}
void sethydraulicsextbdryflow(HydraulicSetup& s, IdList cells) {
    declare_cells(s, s.flow_cells, s.flow_val, cell_flow, cell_closed, cells);
}
void sethydraulicsextbdrygrad(HydraulicSetup& s, IdList cells) {
    declare_cells(s, s.grad_cells, s.grad_val, cell_grad, cell_closed, cells);
}
void sethydraulicsextbdryfgrad(HydraulicSetup& s, IdList cells) {
    declare_cells(s, s.fgrad_cells, s.fgrad_val, cell_fgrad, cell_closed, cells);
}
void sethydraulicsextbdryigrad(HydraulicSetup& s, IdList cells) {
    declare_cells(s, s.igrad_cells, s.igrad_val, cell_igrad, cell_closed, cells);
}

// The list holds cell and face together in a two-row array, so this kind repeats the steps of
// declare by hand, with the old members again reset before the new ones are coded.
void sethydraulicsextbdryflowvel(HydraulicSetup& s, IdList cells, IdList faces) {
    // a face list shorter than the cell list declares the kind empty
    int32_t n = entries(cells, faces, true, false);
    // The check is one-sided: 5 cells with 3 faces give no entries, while 3 cells with 5 faces
    // give 3 and the last two faces are ignored.
    if (n > 0 && faces.size() < n) n = 0;
    for (long j = 1; j <= s.flowvel_cells.extent(2); ++j) {
        s.cell_type(s.flowvel_cells(1, j)) = cell_closed;
        s.cell_pos(s.flowvel_cells(1, j)) = 0;
    }
    s.flowvel_cells.deallocate();
    s.flowvel_cells.allocate(2, n);
    s.flowvel_val.deallocate();
    s.flowvel_val.allocate(2, n);
    for (int32_t j = 1; j <= n; ++j) {
        // Column j pairs the cell and face here with the flow and velocity in column j of
        // flowvel_val, so both arrays must keep the same order.
        s.flowvel_cells(1, j) = cells(j);
        s.flowvel_cells(2, j) = faces(j);
        // Only the cell is coded. The type and position of the paired face stay as they were.
        s.cell_type(cells(j)) = cell_flowvel;
        s.cell_pos(cells(j)) = j;
    }
}

// Each cell needs its own curve, so both lists must be given and have equal length; otherwise the
// kind ends up empty.
void sethydraulicsextbdryratc(HydraulicSetup& s, IdList cells, IdList curves) {
    const int32_t n = entries(cells, curves, true, true);
    declare(s.cell_type, s.cell_pos, s.ratc_cells, cell_ratc, cell_closed, cells, n);
    s.ratc_curve.deallocate();
    s.ratc_curve.allocate(n);
    // Curve j belongs to cell j of ratc_cells. With n at 0 the loop does not run, so an absent
    // curve list is never read.
    for (int32_t j = 1; j <= n; ++j) s.ratc_curve(j) = curves(j);
    make(s.ratc_val, n);
}

void sethydraulicsfacebdryh(HydraulicSetup& s, IdList faces) {
    // Stage and flow faces hold one number per entry, so a plain value array is passed where the
    // kinds below pass a FaceFlowValues.
    declare_faces(s, s.stage_faces, s.stage_face_val, face_stage, faces);
}
void sethydraulicsfacebdryflow(HydraulicSetup& s, IdList faces) {
    declare_faces(s, s.flow_faces, s.flow_face_val, face_flow, faces);
}
void sethydraulicsfacebdryratc(HydraulicSetup& s, IdList faces) { declare_faces(s, s.ratc_faces, s.ratc_face, face_ratc, faces); }
void sethydraulicsfacebdryfmrc(HydraulicSetup& s, IdList faces) { declare_faces(s, s.fmrc_faces, s.fmrc_face, face_fmrc, faces); }
void sethydraulicsfacebdryinln(HydraulicSetup& s, IdList faces) { declare_faces(s, s.inln_faces, s.inln_face, face_inln, faces); }
void sethydraulicsfacebdrypump(HydraulicSetup& s, IdList faces) { declare_faces(s, s.pump_faces, s.pump_face, face_pump, faces); }

void sethydraulicsfacebdrylatr(HydraulicSetup& s, IdList faces, IdList conns) {
    // Four faces with four connections are accepted; four with three declare nothing, and the
    // faces listed before are still reset.
    const int32_t n = entries(faces, conns, true, true);
    declare(s.face_type, s.face_pos, s.latr_faces, face_latr, face_none, faces, n);
    s.latr_conn.deallocate();
    s.latr_conn.allocate(n);
    for (int32_t j = 1; j <= n; ++j) s.latr_conn(j) = conns(j);
    make(s.latr_face, n);
}

// ---- views
ValueView gethydraulicsintbdryflowval(HydraulicSetup& s) { return view(s.int_flow_val); }
// Entry j of a view belongs to entry j of the kind's list, so a caller that starts from a cell
// number goes through cell_pos.
ValueView gethydraulicsextbdryhval(HydraulicSetup& s) { return view(s.stage_val); }
ValueView gethydraulicsextbdryflowval(HydraulicSetup& s) { return view(s.flow_val); }
ValueView gethydraulicsextbdrygradval(HydraulicSetup& s) { return view(s.grad_val); }
ValueView gethydraulicsextbdryfgradval(HydraulicSetup& s) { return view(s.fgrad_val); }
ValueView gethydraulicsextbdryigradval(HydraulicSetup& s) { return view(s.igrad_val); }
ValueView gethydraulicsextbdryflowvelvalonlyflow(HydraulicSetup& s) {
    // Flow and velocity of one entry lie side by side in storage, so a stride of 2 walks over the
    // flows alone: entry 3 is at offset 4.
    return ValueView(s.flowvel_val.data(), static_cast<int32_t>(s.flowvel_val.extent(2)), 2);
}
ValueView gethydraulicsextbdryflowvelvalonlyvel(HydraulicSetup& s) {
    // Starting one element later with the same stride picks the velocities: entry 3 is at offset
    // 5.
    return ValueView(s.flowvel_val.data() + 1, static_cast<int32_t>(s.flowvel_val.extent(2)), 2);
}
// This returns the array itself, not a window, so the caller sees both rows and indexes them as
// (row, entry).
Array2<double>& gethydraulicsextbdryflowvelval(HydraulicSetup& s) { return s.flowvel_val; }
ValueView gethydraulicsextbdryratcval(HydraulicSetup& s) { return view(s.ratc_val); }
ValueView gethydraulicsfacebdryhval(HydraulicSetup& s) { return view(s.stage_face_val); }
ValueView gethydraulicsfacebdryflowval(HydraulicSetup& s) { return view(s.flow_face_val); }
// The value view and its two derivative views run in the same order, so index j means the same
// face in all three. This holds for every face kind below.
ValueView gethydraulicsfacebdryratcval(HydraulicSetup& s) { return view(s.ratc_face.val); }
ValueView gethydraulicsfacebdryratcgradvalup(HydraulicSetup& s) { return view(s.ratc_face.dup); }
ValueView gethydraulicsfacebdryratcgradvaldn(HydraulicSetup& s) { return view(s.ratc_face.ddn); }
ValueView gethydraulicsfacebdryfmrcval(HydraulicSetup& s) { return view(s.fmrc_face.val); }
ValueView gethydraulicsfacebdryfmrcgradvalup(HydraulicSetup& s) { return view(s.fmrc_face.dup); }
ValueView gethydraulicsfacebdryfmrcgradvaldn(HydraulicSetup& s) { return view(s.fmrc_face.ddn); }
ValueView gethydraulicsfacebdryinlnval(HydraulicSetup& s) { return view(s.inln_face.val); }
ValueView gethydraulicsfacebdryinlngradvalup(HydraulicSetup& s) { return view(s.inln_face.dup); }
ValueView gethydraulicsfacebdryinlngradvaldn(HydraulicSetup& s) { return view(s.inln_face.ddn); }
ValueView gethydraulicsfacebdrypumpval(HydraulicSetup& s) { return view(s.pump_face.val); }
ValueView gethydraulicsfacebdrypumpgradvalup(HydraulicSetup& s) { return view(s.pump_face.dup); }
ValueView gethydraulicsfacebdrypumpgradvaldn(HydraulicSetup& s) { return view(s.pump_face.ddn); }
ValueView gethydraulicsfacebdrylatrval(HydraulicSetup& s) { return view(s.latr_face.val); }
ValueView gethydraulicsfacebdrylatrgradvalup(HydraulicSetup& s) { return view(s.latr_face.dup); }
ValueView gethydraulicsfacebdrylatrgradvaldn(HydraulicSetup& s) { return view(s.latr_face.ddn); }

// ---- markers
void sethydraulicsintbdrynone(HydraulicSetup& s, IdList cells) {
    // The kind's list and values are left as they are; only the per-cell lookup stops pointing to
    // them.
    for (int32_t j = 1; j <= cells.size(); ++j) {
        s.cell_type(cells(j)) = cell_interior;
        s.cell_pos(cells(j)) = 0;
    }
}
// The overrides go by the lists and not by the codes, so a stage cell marked here still receives
// its stage from overridehydraulicscellextbdryh until the kind is declared again.
void sethydraulicsextbdrynone(HydraulicSetup& s, IdList cells) {
    for (int32_t j = 1; j <= cells.size(); ++j) {
        s.cell_type(cells(j)) = cell_closed;
        s.cell_pos(cells(j)) = 0;
    }
}
// As with the cells, a flow face marked here remains in flow_faces and is still written by
// overridehydraulicsfacebcflow.
void sethydraulicsfacebdrynone(HydraulicSetup& s, IdList faces) {
    for (int32_t j = 1; j <= faces.size(); ++j) {
        s.face_type(faces(j)) = face_none;
        s.face_pos(faces(j)) = 0;
    }
}

// ---- overrides
void overridehydraulicscellextbdryh(const HydraulicSetup& s, Array1<double>& target) {
    // The target is indexed by cell number and must reach the highest cell listed; cells outside
    // the list keep their values.
    override_loop(static_cast<int32_t>(s.stage_cells.size()), target, [&](int32_t j) { return s.stage_cells(j); },
                  [&](int32_t j) { return s.stage_val(j); });
}
void overridehydraulicsfacebcflow(const HydraulicSetup& s, Array1<double>& target) {
    override_loop(static_cast<int32_t>(s.flow_faces.size()), target, [&](int32_t j) { return s.flow_faces(j); },
                  [&](int32_t j) { return s.flow_face_val(j); });
}
void overridehydraulicsfacebcflowfromflowvel(const HydraulicSetup& s, Array1<double>& target) {
    // The target is a face array although the kind is declared on cells: row 2 of the list gives
    // the face and row 1 of the values gives the flow.
    override_loop(static_cast<int32_t>(s.flowvel_cells.extent(2)), target,
                  [&](int32_t j) { return s.flowvel_cells(2, j); }, [&](int32_t j) { return s.flowvel_val(1, j); });
}
void overridehydraulicsfacebdryvelfromflowvel(const HydraulicSetup& s, Array1<double>& target) {
    // The same faces are addressed as for the flow, but the value comes from row 2, the velocity.
    override_loop(static_cast<int32_t>(s.flowvel_cells.extent(2)), target,
                  [&](int32_t j) { return s.flowvel_cells(2, j); }, [&](int32_t j) { return s.flowvel_val(2, j); });
}

// ---- refreshes
void updatehydraulicsetup(HydraulicSetup& s) {
    // whether any cell has a source flow, the cells looked at in parallel ranges
    const double* q = s.source_flow.data();
    // The scan uses the raw pointer, so it counts from 0 to n - 1, unlike the 1-based loops
    // elsewhere.
    const long n = s.source_flow.size();
    bool any = false;
#pragma omp parallel for schedule(static) reduction(|| : any) if (n >= 4096)
    // The reduction gives each thread its own flag and joins them at the end, so the threads never
    // write to a shared variable.
    for (long i = 0; i < n; ++i) any = any || q[i] != 0.0;  // a NaN differs from 0, a negative zero does not
    s.has_source_flow = any;
}

// The shared template adds up face conveyance per curve and splits the curve's flow by it. Two
// cells with conveyances 30 and 10 on a curve carrying 200 get 150 and 50; a total of 0 gives each
// cell 0.
void updatehydraulicsetupbcratingcurves(HydraulicSetup& s, ratingcurvestate::RatingCurveState& state,
                                        const gridbathstate::GridBathState& face_state,
                                        const Array1<int32_t>& bdry_cell_face) {
    // The three callbacks tie the template to this grid's faces. The first table elevation serves
    // as the lowest one, and bdry_cell_face must hold a face for every cell in ratc_cells.
    updatehydraulicsetupbcratingcurves_by(
        s, state, bdry_cell_face, [&](int32_t f) { return gridbathstate::getfaceconveyancestate(face_state, f); },
        [&](int32_t f) { return face_state.bath->faces(f).elev(1); }, [&](int32_t f) { return face_state.facewsel(f); });
}

}  // namespace wep::hydraulicsetup
