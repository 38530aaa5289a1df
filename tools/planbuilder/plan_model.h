// The plan in the engine's terms: internal units, node and cross-section numbering,
// computation points, matrix rows and the skyline profile of the network matrix.
//
//   build_model(desc)    converts units (feet, cfs, acre-feet, hours) and numbers
//                        everything, the reaches in the description's order, or in
//                        network order when that at least halves the skyline store;
//                        throws DescriptionError for what only shows once the
//                        network is numbered (unknown stations, ...)
//   tributaries_first(d) network order of the reaches (reach_order.cpp)
//   PlanModel            what the writers of the four files read
//   SkylineProfile       rows of the network matrix: ileft, ihigh, idia, iright,
//                        far-column groups; built from the set of positions the
//                        row builders write (an envelope, which holds every fill-in
//                        of elimination without pivoting)
//   file_names(model)    the names of the plan's files in an output directory
#pragma once

#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "planbuilder/description.h"

namespace wep::planbuilder {

constexpr double feet_per_metre = 1.0 / 0.3048;
constexpr double cfs_per_cms = 1.0 / 0.02831684;
constexpr double sqft_per_acre = 43560.0;
constexpr float undefined_value = 3.4e38f;  // the engine's marker of a value not set

// Node types of the geometry run file used here.
constexpr int node_type_xs = 1;
constexpr int node_type_culvert = 2;
constexpr int node_type_bridge = 3;
constexpr int node_type_multiple = 4;
constexpr int node_type_inline = 5;
constexpr int node_type_lateral = 6;
constexpr int node_type_gage = 7;   // internal-boundary location without data of its own
constexpr int node_type_storage = 8;
constexpr int node_type_storage_culvert = 9;  // culverts and a road weir between two storage areas
constexpr int node_type_storage_inline = 10;  // inline structure between two storage areas
constexpr int node_type_inline_tables = 11;  // inline structure computed from a family of rating curves
constexpr int node_type_pump = 12;

struct ModelNode {
    int type = node_type_xs;
    int reach = 0;        // reach number (1-based) for cross sections, 0 otherwise
    int xs = 0;           // cross-section number (1-based) for cross sections, 0 otherwise
    int storage = 0;      // storage-area number for storage nodes
    int structure = 0;    // structure number (1-based, description order) for structure nodes
    int point = 0;        // interior point (1-based) whose internal-boundary node this is (type 7)
    int ibc = 0;          // that node's interior-boundary connection
};

// A family of rating curves: a free-flow curve and submerged curves by tailwater.
struct RatingFamily {
    std::vector<std::pair<double, double>> free;  // (headwater, flow), both rising
    struct Curve {
        double tw = 0;                                  // tailwater elevation
        std::vector<std::pair<double, double>> points;  // (headwater, flow), both rising
    };
    std::vector<Curve> curves;                    // by rising tailwater
    int flow_dir = 0;                             // 0: both ways
};

// One interior-boundary connection of the table file.
struct InteriorBoundary {
    int method = 0;               // 2 spillway, 3 lateral structure, 5 family, 7 pump, 8 spillway between storage areas
    int i_up = 0, n_up = 0;       // upstream cross section and point (or first storage area)
    int n_river = 0, n_other = 0; // further point; other end (second storage area, outlet)
    int itab = 0;                 // family or structure record
    double frac = 0;
    int kind = 0;                 // node type
    int node = 0;                 // node number
    int istruc = 0;               // inline structure or pump station number
    std::string con_type;         // three-character type code
    std::string name, river, reach, station;
};

// Numbering of a structure, in the counters of the geometry input.
struct ModelStructure {
    int node = 0;                 // node number
    int type = 0;                 // node type written
    int xs_up = 0, xs_down = 0;   // network cross sections on either side (reach structures)
    int family = 0;               // family number, 0 if none
    int ibc = 0;                  // interior-boundary connection, 0 if none
    int sp = 0;                   // structure record of the stability factors, 0 if none
    int from_storage = 0, to_storage = 0;  // storage-area numbers of connections and laterals
    int tw_xs = 0;                         // lateral: first cross section of its tailwater reach (0: none)
    int in_node = 0, out_node = 0;         // pump inlet and outlet nodes (0: out of the model)
    std::vector<int> trigger_nodes;        // pump trigger rules: node tested by each rule (0: none)
    std::vector<std::pair<int, int>> gate_refs;  // per gate group: reference nodes 1 and 2 of its elevation control (0: none)
    std::vector<int> nav_control_nodes;          // navigation dam: nodes of the control points
    std::vector<int> nav_flow_nodes;             // navigation dam: nodes of the governing flows
};

// Per-reach numbering.
struct ModelReach {
    int first_node = 0, last_node = 0;  // node numbers of the geometry file
    int first_xs = 0, last_xs = 0;      // cross-section numbers = computation points
    int row_base = 0;                   // the reach owns rows row_base+1 .. row_base+2m
    // Connection lists of the table file (at most 4 entries used; one more written)
    int us_type = 0, ds_type = 0;
    std::vector<std::pair<int, int>> us_con, ds_con;  // (reach, point or storage area)
    std::vector<float> us_sign, ds_sign;
    int us_junction = 0, ds_junction = 0;  // junction numbers (1-based) or 0
    int us_storage = 0, ds_storage = 0;    // storage-area numbers or 0
};

struct ModelJunction {
    std::vector<int> us_reaches, ds_reaches;  // reaches ending / starting at the junction
    double length = 0;                        // ft
    std::vector<double> lengths;              // per branch row (max of the two reach counts), ft
};

struct ModelStorage {
    int node = 0;                   // node number
    int row = 0;                    // matrix row, 0 when unconnected
    std::vector<int> connections;   // +point: flow enters; -point: flow leaves
    double initial_elev = 0;        // ft: the table file's initial stage (a 2D area's lowest ground)
    double starting_ws = 0;         // ft: the run file's starting water surface (undefined_value:
                                    // none stated, so a 2D area's cells start at their bottoms)
};

struct SkylineProfile {
    int nrow = 0;
    std::vector<int> ileft, ihigh, idia, iright, icsprw;  // 1..nrow stored at [0..nrow-1]
    std::vector<int> icidx, icsp;
    long long nsky = 0;
};

struct PlanModel {
    Description d;                        // converted to internal units
    std::vector<ModelNode> nodes;         // node n at nodes[n-1]
    std::vector<std::pair<int, int>> xs;  // cross-section ics: (reach index, section index), 0-based
    std::vector<int> xs_node;             // node number of cross section ics
    std::vector<int> xs_reach;            // reach number of cross section ics
    std::vector<ModelReach> reaches;
    std::vector<ModelJunction> junctions;
    std::vector<ModelStorage> storages;
    std::vector<int> irowz;               // per computation point
    std::vector<int> irowzsa;             // per storage area
    SkylineProfile sky;
    std::set<std::pair<int, int>> written;  // matrix positions (row, column) the row builders write
    int num_ext_rating = 0;                 // external rating curves of the steady boundaries
    std::vector<int> output_nodes;          // node numbers of stored hydrographs
    std::vector<ModelStructure> structures; // per structure of the description
    std::vector<RatingFamily> families;     // family k at [k-1], in node order
    std::vector<InteriorBoundary> ibcs;     // connection k at [k-1], in node order
    std::vector<std::array<float, 3>> sps;  // stability factors of structure record k
    std::vector<int> interior_nodes;        // node of each interior hydrograph
    std::vector<int> observed_nodes;        // node of each observed series
    std::vector<int> point_nodes;           // node of each interior point
    std::vector<int> gage_nodes;            // per interior point: its internal-boundary node, 0 if none
    std::vector<int> encroachment_nodes;    // node of each encroachment
    std::vector<int> wsel_obs_nodes;        // node of each observed water surface
    std::vector<std::pair<int, int>> roughness_geometry_nodes, roughness_plan_nodes;  // first and last node of each table
    std::vector<std::vector<std::pair<int, int>>> ungaged_nodes;  // per point, per lateral: (node, downstream node or 0)
    std::vector<std::pair<int, int>> groundwater_nodes;  // (first, last) node of each groundwater stretch; (area node, 0)
    std::vector<std::pair<int, int>> modified_puls_nodes;  // (first, last) node of each Modified Puls routing
};

PlanModel build_model(const Description& desc);

// Reach indices of d.reaches (0-based) in network order: every reach after the reaches
// flowing into it, depth first from the outlets, the tributary draining the most cross
// sections first at each junction (ties in description order).
std::vector<int> tributaries_first(const Description& d);

// The family of rating curves of a bridge, culvert crossing or inline structure on
// tables, from weir and orifice formulas (values rounded to the 16-column fields).
RatingFamily structure_family(const PlanModel& m, const Structure& s, int xs_up);

// Numbers the families, interior-boundary connections and structure records of the
// structures in node order (called by build_model once the nodes are numbered).
void number_structures(PlanModel& m);

// Cross section number ics (1-based) of the model.
inline const CrossSection& section(const PlanModel& m, int ics) {
    const auto& [r, k] = m.xs[static_cast<std::size_t>(ics - 1)];
    return m.d.reaches[static_cast<std::size_t>(r)].sections[static_cast<std::size_t>(k)];
}

// Skyline profile from a set of positions: envelope by rows (left) and columns (above).
SkylineProfile skyline_from_positions(int nrow, const std::set<std::pair<int, int>>& pos);

struct PlanFileNames {
    std::string table;     // stem.cNN: argument 1 of the engine
    std::string geometry;  // stem.xNN
    std::string unsteady;  // stem.bNN (argument 2 is "bNN")
    std::string hdf;       // stem.pNN.tmp.hdf
    std::string run_arg;   // "bNN"
};
PlanFileNames file_names(const Description& d);

// Node number of the cross section with river station `station` on river/reach, 0 if none.
// Number (1-based) of the storage area of that name, 0 when none.
int storage_index(const Description& d, const std::string& name);
int find_xs_node(const PlanModel& m, const std::string& river, const std::string& reach, const std::string& station);

}  // namespace wep::planbuilder
