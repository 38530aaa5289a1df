// Reach topology of the 1D network and the index maps between numberings.
//
// Modules and routines:
//   mod_cbnd    per reach: first/last computation point and cross section, end types,
//               upstream/downstream connection lists with flow signs, names
//     alloc_cbnd(n)             table allocator for n reaches (frees the 19 arrays first)
//     build_rname()             rname(r) = rtrim(river_name) + " " + reach_name
//   mod_tepo    the table file's maps (node -> cross section, cross section -> node,
//               node -> interior boundary, node -> rating-curve family), the run-control
//               record job_c and the friction-slope averaging method sftype
//     alloc_node2ics(n)         table allocator of the four maps
//     node_of_section(ics)      the node record of a cross section (null when none)
//     sf_average(...)           friction slope of a reach segment by sftype
//   mod_ibc     the same four maps rebuilt from the node list at job initialisation
//     allocate_ibc_to_node(n)   table allocator of the four maps
//     ibc_to_node(...)          fills the maps and the counts from the node types
//   varo_ibc    interior-boundary connections (1856-byte records) and structure records
//     alloc_ibc(), init_ccibc()
//     ibc_con_decode/encode     the 1856-byte image of a connection record
//   hy_tepo     output hydrograph locations and the volume passed at each
//     alloc_hy(n), accumulate_volumes(dt)
//
// Two numberings: computation points n (index the unknowns of mod_ccomp) and cross
// sections ics (index the per-section data of mod_cxs); both run 1..mod_cxs::ncs.
// Units: cumulative_vol_a in acre-feet.
#pragma once

#include <cmath>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "core/array.h"

namespace wep {

struct job_c;  // run-control record, defined with the node records
struct node;   // computation node record

// ---------------------------------------------------------------------------
namespace mod_cbnd {
// The upstream-end type code (iustyp) of a reach headed by a storage area.
inline constexpr int32_t end_type_storage_area = 7;
inline constexpr int max_con = 5;  // entries per connection column (at most 4 connections + 1)

extern int32_t nrch;  // number of reaches (table file)
extern int32_t nrow;  // rows (and columns) of the network matrix
extern int32_t nrh;   // reach count the arrays were last allocated for

extern Array1<int32_t> nodeu;   // first computation point of each reach
extern Array1<int32_t> noded;   // last computation point of each reach
extern Array1<int32_t> icsu;    // first cross-section number of each reach
extern Array1<int32_t> icsd;    // last cross-section number of each reach
extern Array1<int32_t> iustyp;  // upstream-end type code (end_type_storage_area: a storage area)
extern Array1<int32_t> idstyp;  // downstream-end type code (carried only)
extern Array1<int32_t> nnucon;  // connections at the upstream end, 0..4
extern Array2<int32_t> irucon;  // (5, nrh) reach number of each upstream connection
extern Array2<int32_t> nucon;   // (5, nrh) point (or storage area) of each upstream connection
extern Array2<float> qsignu;    // (5, nrh) flow sign of each upstream connection (+1/-1)
extern Array1<int32_t> nndcon;  // connections at the downstream end, 0..4
extern Array2<int32_t> irdcon;  // (5, nrh) reach number of each downstream connection
extern Array2<int32_t> ndcon;   // (5, nrh) point (or storage area) of each downstream connection
extern Array2<float> qsignd;    // (5, nrh) flow sign of each downstream connection
extern Array1<std::string> river_name;  // river name (16 characters)
extern Array1<std::string> reach_name;  // reach name (16 characters)
extern Array1<std::string> rname;       // label: trimmed river name, a blank, reach name (511)
extern Array1<float> s0;                // allocated only
extern Array1<float> qlow;              // allocated only

void alloc_cbnd(int32_t n);
void build_rname();
}  // namespace mod_cbnd

// The network's last node (its node count; 0 while no reach is read).
inline int32_t network_last_node() { return mod_cbnd::nrch >= 1 ? mod_cbnd::noded(mod_cbnd::nrch) : 0; }

// ---------------------------------------------------------------------------
namespace mod_tepo {
extern Array1<int32_t> node2ics;  // node -> cross-section number
extern Array1<int32_t> ics2node;  // cross-section number -> node
extern Array1<int32_t> node2ibc;  // node -> interior-boundary number
extern Array1<int32_t> node2nrc;  // node -> rating-curve-family number
extern ::wep::job_c job_c;        // run-control record of the run (defined once the record type is complete)
extern int32_t sftype;            // friction-slope averaging method 0..4

void alloc_node2ics(int32_t n);
// The node record (mod_data::node_a) of cross section ics through ics2node; null when ics
// or its node lies outside the tables.
const ::wep::node* node_of_section(int32_t ics);

// Friction slope of a reach segment from the end values (sf1, sf2 friction slopes,
// q1, q2 flows, k1, k2 conveyances) by the averaging method:
//   1 average conveyance ((Q1+Q2)/(K1+K2))|(Q1+Q2)/(K1+K2)|, 2 arithmetic mean,
//   3 geometric mean sign(Sf1) sqrt|Sf1 Sf2|, 4 harmonic mean 2 Sf1 Sf2/(Sf1+Sf2),
//   0 automatic: method 2 when Sf2 < 0 or Sf2 > Sf1, else method 4.
// The harmonic mean falls back to the arithmetic mean when Sf1+Sf2 = 0 or the two
// slopes differ in sign (still water gives 0 instead of 0/0).
// (Inline: the segment rows take it for every segment at every iteration.)
namespace sf_means {
inline float arithmetic(float sf1, float sf2) { return (sf1 + sf2) / 2.0f; }
inline float harmonic(float sf1, float sf2) {
    const float sum = sf1 + sf2;
    // Still water or slopes of opposite sign: the harmonic mean is undefined or
    // meaningless there, so the arithmetic mean stands in.
    if (sum == 0.0f || (sf1 < 0.0f) != (sf2 < 0.0f)) return arithmetic(sf1, sf2);
    return 2.0f * sf1 * sf2 / sum;
}
}  // namespace sf_means
inline float sf_average(int32_t method, float sf1, float sf2, float q1, float q2, float k1, float k2) {
    switch (method) {
        case 1: {
            const float r = (q1 + q2) / (k1 + k2);
            return r * std::fabs(r);
        }
        case 2:
            return sf_means::arithmetic(sf1, sf2);
        case 3: {
            const float g = std::sqrt(std::fabs(sf1 * sf2));
            return sf1 < 0.0f ? -g : g;
        }
        case 4:
            return sf_means::harmonic(sf1, sf2);
        default:  // 0, automatic
            if (sf2 < 0.0f || sf2 > sf1) return sf_means::arithmetic(sf1, sf2);
            return sf_means::harmonic(sf1, sf2);
    }
}
}  // namespace mod_tepo

// ---------------------------------------------------------------------------
namespace mod_ibc {
extern Array1<int32_t> node2ics;  // node -> cross section (structure: the one before it)
extern Array1<int32_t> ics2node;  // cross section -> node (1..num_of_ics)
extern Array1<int32_t> node2ibc;  // node -> interior boundary (0 = none)
extern Array1<int32_t> node2nrc;  // node -> rating-curve family (set only where one exists)
extern int32_t nibc;              // number of interior boundaries
extern int32_t num_of_ics;        // cross-section nodes counted by ibc_to_node
extern int32_t num_of_rat_curve;  // nodes with a rating-curve family
extern int32_t nsp;               // declared only

void allocate_ibc_to_node(int32_t n);

// Fills the four maps from the node list: nnode nodes, node_type(i) the node type
// code, lateral_out(i) true for a lateral structure kept out of the 1D interior
// boundaries, set_xs_number(i, k) receives the node record's cross-section number
// (0 first, then k for a cross section).
void ibc_to_node(int32_t nnode, const std::function<int32_t(int32_t)>& node_type,
                 const std::function<bool(int32_t)>& lateral_out,
                 const std::function<void(int32_t, int32_t)>& set_xs_number);
}  // namespace mod_ibc

// ---------------------------------------------------------------------------
// One interior-boundary connection: a 1856-byte record of the table file. The
// decoded fields are below; the whole image is kept so that bytes nothing reads
// (names, part titles, padding) round-trip unchanged.
// Names used by the table-file layout for the same fields: river = river_name,
// reach = reach_name, station = river_station, method = ibc_kind, i_up = ics_up,
// n_up = elem_up, n_river = elem_aux, n_other = elem_dn, itab = table_pt,
// frac = ratio, kind = node_type, node = node_num, istruc = struct_pt.
struct ibc_con_rec {
    static constexpr std::size_t bytes = 1856;
    static constexpr int part_titles = 26;  // part titles the image holds (64 characters each)
    // byte offsets of the fields in the image
    static constexpr std::size_t off_river_name = 0, off_reach_name = 16, off_river_station = 32,
                                 off_con_type = 52, off_con_name = 58, off_title = 74, off_part_title = 138,
                                 off_plot_code = 1804, off_con_id = 1808, off_ibc_kind = 1812,
                                 off_ics_up = 1816, off_elem_up = 1820, off_elem_aux = 1824,
                                 off_elem_dn = 1828, off_table_pt = 1832, off_ratio = 1836,
                                 off_node_type = 1840, off_node_num = 1844, off_struct_pt = 1848;

    std::string river_name;     // river of the structure node (16), blank for a connection off a river
    std::string reach_name;     // reach of the structure node (16)
    std::string river_station;  // river station (8)
    std::string con_type;       // type code reported with the connection state (3)
    std::string con_name;       // name of the storage-area connection or pump (16)
    std::string title;          // title of the plot definitions (64)
    int32_t plot_code = 0;      // part count of the plot definitions, at most part_titles; below 2:
                                // no inline, lateral or culvert series
    int32_t con_id = 0;         // identifier reported with the connection state
    int32_t ibc_kind = 0;       // kind of boundary equations (2,3,5,7,8,9,10,13,18)
    int32_t ics_up = 0;         // cross section on the upstream side (downstream: ics_up+1)
    int32_t elem_up = 0;        // point upstream, or first storage area
    int32_t elem_aux = 0;       // third element (kind 18: point of the second flow)
    int32_t elem_dn = 0;        // second (receiving) element
    int32_t table_pt = 0;       // kind 5: rating-curve family; kinds 2,3,8: sp record
    float ratio = 0.0f;         // kind 18: diverted fraction; kind 13: passed fraction
    int32_t node_type = 0;      // node type of the structure node
    int32_t node_num = 0;       // node number of the structure node
    int32_t struct_pt = 0;      // index of the structure's own record
    std::array<uint8_t, bytes> image{};  // the record as read (or last encoded)

    // Part title k (1..26) of the plot definitions, from the image.
    std::string part_title(int k) const;
};

// Decode a 1856-byte image into rec (the image is kept in rec.image).
void ibc_con_decode(const uint8_t* p, ibc_con_rec& rec);
// Encode rec into a 1856-byte image: rec.image with the decoded fields written over it.
void ibc_con_encode(const ibc_con_rec& rec, uint8_t* p);

// A structure data record of the table file: 1015 reals, words numbered from 1.
struct sp_rec {
    static constexpr int words = 1015;
    std::array<float, words> w{};
    float& operator()(int i) { return w[static_cast<std::size_t>(i - 1)]; }
    float operator()(int i) const { return w[static_cast<std::size_t>(i - 1)]; }
};

namespace varo_ibc {
extern Array1<ibc_con_rec> ibc_con;         // max(nibc,1) connection records
extern Array1<sp_rec> sp;                   // max(msp,1) structure records
extern int32_t msp;                         // sp records in the table file
extern int32_t mspway;                      // set to 0, not read
extern int32_t nnvdam;                      // set to 0, not read
extern int32_t mulconnect;                  // declared only
extern Array1<int32_t> ibc_q1d_fmrc_pt_a;   // kind-5 boundaries: rank among them

void alloc_ibc();
void init_ccibc();
}  // namespace varo_ibc

// ---------------------------------------------------------------------------
namespace hy_tepo {
extern int32_t num_hy;                  // output hydrograph locations
extern Array1<int32_t> hy_tepo_a;       // node number of each location
extern Array1<double> cumulative_vol_a;  // volume passed since the run start (acre-ft)

void alloc_hy(int32_t n);
// After an accepted step of dt hours: each location adds the flow at its section
// (mod_ccomp::q through mod_ibc::node2ics) times 3600 dt / 43560 acre-feet.
void accumulate_volumes(double dt_hours);
}  // namespace hy_tepo

}  // namespace wep
