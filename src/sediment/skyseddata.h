// Suspended-sediment concentration solver: one-dimensional advection with lagged dispersion
// of every grain class along the reaches of the 1D network, all classes in one skyline
// profile built from the reach topology (skydata.h).
//
// Rows are the computational cross sections 1 .. nrow (mod_cbnd::icsu .. icsd of each reach);
// every array and accessor counts by them. The matrix takes the reaches in an order in which
// each comes after the reaches feeding it (of those that can go next, the lowest numbered:
// the flow table's own order when it already is one), each reach's rows one after the other
// (rowsky: matrix row of each section), so that any network without a loop is profiled. The
// first row of a reach fed by others couples to the last rows of its feeding reaches (a tall
// row and column profile back to the farthest of them); the rows between reach the junction
// column through far-column lists. Connections to storage areas are not rows of the network
// and take no part here.
//
// Set-up and step:
//   initskysedgeom(ngs)     profile, class matrices and every array of the state
//   initskysedconc()        first hydraulics retrieval, concentrations 0
//   initskysed(ngs)         both
//   initskysedstep()        every source 0 (before the first sediment pass of a step)
//   startskysedstep(dt)     the start of a step of dt seconds: save old areas and
//                           concentrations, refresh hydraulics, lagged dispersion, every row
//                           still to be taken; what the rows then take from solveskysedrow and
//                           finishskysedstep is the step's solution (the unsteady sediment run
//                           steps this way)
//   solveskysedstep(dt)     one whole step of dt seconds: startskysedstep, then the matrix
//                           of every row assembled and solved at once
//   retrievehydraulics(), computelaggeddisp(), coeffsedeq(rdt)   the stages of the step
//   setsectionrows(rows)    the rows that sediment sections hand what they let pass (every
//                           row after the set-up)
//   solveskysedrow(row, into, dt)  after the step, in the sediment pass that changes the bed:
//                           the row takes its concentration of the step from its equation
//                           with what its section lets pass (into: what entered the section
//                           and the section's exchange with the bed, in place of the flux of
//                           the rows above and the source), then the rows below it that no
//                           section supplies, from the rows above them; returns the last row
//                           taken, whose flux goes on
//   finishskysedstep(dt)    at the end of that pass: every row not yet taken, from the rows
//                           above it, in the matrix's order
//   endskysed()             releases the state
// Accessors and setters (no index checks: rows 1 .. nrow, classes 1 .. ngs):
//   setsourcexs / setentrratexs / setdepocoefxs (row, class, v), ...gs (class, v), ...all (v),
//   setdispcoefgs / setadvecoefgs (class, v), setdispcoefall / setadvecoefall (v),
//   getconcxs(row, class), gettotconcxs(row), getconcgs(class, vector), setconcxs,
//   setconcgs, setconcgsarr, getareaxs, getvelxs, getflowxs, getvolumexs (the water volume
//   whose concentration the row's equation holds: its storage area times its storage length;
//   0 at a network head, whose concentration is its source over its flow), getpassedxs (the
//   sediment volume per second the row passes to the next: a Q c with the advecting flow),
//   isboundaryrowxs (the first row of a network head: it takes nothing from other rows).
//
// Units: a source is a sediment volume per second, a concentration that volume per volume of
// water; the solver converts nothing. The discharge of a row is the 1D network's current flow
// at the section (mod_ccomp::q), with the velocity V = Q / A (0 where the area is 0), so that
// advection, the boundary concentration S / Q and the sediment pass's mass conversion agree;
// advection carries no load upstream (a negative discharge advects nothing). A row's source
// enters over its storage length (its advective length, the distance from the row above), so
// that the water the row holds takes the whole source whatever the spacing. Below a
// flow split each reach takes the share of the junction's inflow that its flow is of the flows
// leaving the junction (below a confluence: all of it). The advective length of a junction row
// is the area-weighted distance of its connecting rows to their next rows; where the flow
// solution holds none there (the last row of a reach), it is the junction row's own distance.
// Single precision throughout; all state is module-global (state/skyseddata_state.h) and
// single-threaded.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/array.h"
#include "sediment/skydata.h"
#include "state/skysed_switch.h"
#include "state/skyseddata_state.h"

namespace wep::skyseddata {

// Flow area, velocity per unit flow and control-volume area of a row at its current water
// surface: the sediment section hydraulics (`sedtran_hydpar`); tests put their own sections here.
extern std::function<void(int32_t row, float& area, float& vel, float& cvarea)> section_hydraulics;

void initskysedgeom(int32_t ngs);
void initskysedconc();
void initskysed(int32_t ngs);
void initskysedstep();
void startskysedstep(float dt);
void solveskysedstep(float dt);
void retrievehydraulics();
void computelaggeddisp();
void coeffsedeq(float rdt);
void setsectionrows(const std::vector<int32_t>& rows);
int32_t solveskysedrow(int32_t row, const Array1<float>& into, float dt);
void finishskysedstep(float dt);
void endskysed();

void setsourcexs(int32_t row, int32_t g, float v);
void setentrratexs(int32_t row, int32_t g, float v);
void setdepocoefxs(int32_t row, int32_t g, float v);
void setsourcegs(int32_t g, float v);
void setentrrategs(int32_t g, float v);
void setdepocoefgs(int32_t g, float v);
void setsourceall(float v);
void setentrrateall(float v);
void setdepocoefall(float v);
void setdispcoefgs(int32_t g, float v);
void setadvecoefgs(int32_t g, float v);
void setdispcoefall(float v);
void setadvecoefall(float v);
float getconcxs(int32_t row, int32_t g);
float gettotconcxs(int32_t row);
void getconcgs(int32_t g, Array1<float>& vec);
void setconcxs(int32_t row, int32_t g, float v);
void setconcgs(int32_t g, float v);
void setconcgsarr(int32_t g, const Array1<float>& vec);
float getareaxs(int32_t row);
float getvelxs(int32_t row);
float getflowxs(int32_t row);
float getvolumexs(int32_t row);
float getpassedxs(int32_t row, int32_t g);
// passed(g) = getpassedxs(row, g) for the classes g_first..g_last, bit for bit.
void getpassedrowxs(int32_t row, int32_t g_first, int32_t g_last, Array1<float>& passed);
bool isboundaryrowxs(int32_t row);

}  // namespace wep::skyseddata
