// Records of internal-boundary structure nodes: bridges, culvert structures with
// their culvert groups, weirs, and the header of a structure node.
//
//   deep_copy_array(dst, src)                 copy of one dynamic component that keeps
//                                             the destination storage when the sizes match
//   md_ib / ge_ib          header of a structure node
//   md_br / ge_br          one bridge
//   md_brdg / ge_brdg      one bridge with its deck/road weir
//   md_cuv / ge_cuv        one culvert structure with its groups, completed for the profile
//   md_cuv_w / ge_cuv_w    the same with its road weir
//   md_weir / ge_weir      one weir, working copies of the simple-connection coefficients reset
//   md_l_rc / ge_l_rc      empty entries kept for their callers
//   crest_shape_factor     crest-shape factor of the lateral-weir coefficient (Hager form)
//   simple_connection_q    flow of the simple (volume-fraction) connection
//
// Module data: mod_data::ib_i_a, br_i_a, cuv_i_a, clvrt_i_a, clvrt_tab_a, weir_i_a,
// weir_c_sta_a (defined in bridge_culvert_weir.cpp), mod_data::npr (profile number),
// mod_profile::c_sc_q_out_first_prof_a (first-guess flows); mod_weir (weir table).
// Units: elevations, stations and lengths in the plan's length unit (ft or m), flows in
// its flow unit, simple-connection coefficients as fractions of a volume per hour.
//
// Name map. The readers of the run files describe these records with other names; the field
// names below are the ones to use in code.
//   clvrt_i: nb -> num_barrel, nb_copy -> num_barrel_c, is_fill -> is_filled, d_fill -> depth_fill,
//            d_bottom_n -> depth_n_bottom, is_bottom_n -> is_mann_bottom, n_bottom -> mann_n_bottom,
//            ctl1 -> n_iter_max, ic_oc_control -> control_mode, n_top -> mann_n, k_entr -> ke,
//            k_exit -> kx, inv_max -> inv_eff_max, tol_clv -> el_tol, clv_val1 -> q_tol_ratio,
//            clv_val2 -> clv_r11, ntp -> ntab
//   weir_i:  c_weir -> coef, w_val1 -> weir_r2, w_val2 -> el_min_weir, h_design -> head_design,
//            is_simple -> is_line2, c_pos / c_neg -> simple_c_pos / simple_c_neg (copies *_c),
//            el_min_simple -> simple_el_min, is_w_table -> is_table, c_sta_num -> nwc,
//            has_c_sta -> is_coef_sta, is_w_opt1..3 -> is_el_min_weir, weir_l9, weir_l10
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/array.h"
#include "core/fixed_array.h"
#include "core/markers.h"

namespace wep {

// Deep copy of one dynamic component (the rule shared by every record with dynamic parts):
// an allocated destination keeps its storage when the source is allocated with the same
// bounds; otherwise it is freed, and reallocated to the source's bounds when the source
// is allocated. An unallocated source leaves the destination unallocated.
template <class T>
void deep_copy_array(Array1<T>& dst, const Array1<T>& src) {
    if (dst.allocated()) {
        if (src.allocated() && dst.lbound() == src.lbound() && dst.ubound() == src.ubound()) {
            std::copy(src.data(), src.data() + src.size(), dst.data());
            return;
        }
        dst.deallocate();
    }
    if (src.allocated()) {
        dst.allocate(src.lbound(), src.ubound());
        std::copy(src.data(), src.data() + src.size(), dst.data());
    }
}

template <class T>
void deep_copy_array(Array2<T>& dst, const Array2<T>& src) {
    if (dst.allocated()) {
        if (src.allocated() && dst.lbound(1) == src.lbound(1) && dst.ubound(1) == src.ubound(1) &&
            dst.lbound(2) == src.lbound(2) && dst.ubound(2) == src.ubound(2)) {
            std::copy(src.data(), src.data() + src.size(), dst.data());
            return;
        }
        dst.deallocate();
    }
    if (src.allocated()) {
        dst.allocate(src.lbound(1), src.ubound(1), src.lbound(2), src.ubound(2));
        std::copy(src.data(), src.data() + src.size(), dst.data());
    }
}

// Dynamic component of a record: an Array1 / Array2 (A) whose copy assignment follows the
// deep-copy rule above, so that assigning a whole record reuses the storage of its components.
template <class A>
class Dyn : public A {
public:
    using A::A;
    Dyn() = default;
    Dyn(const Dyn&) = default;
    Dyn(Dyn&&) noexcept = default;
    Dyn& operator=(Dyn&&) noexcept = default;
    Dyn& operator=(const Dyn& o) {
        if (this != &o) deep_copy_array(static_cast<A&>(*this), static_cast<const A&>(o));
        return *this;
    }
};
template <class T>
using Dyn1 = Dyn<Array1<T>>;
template <class T>
using Dyn2 = Dyn<Array2<T>>;

// Hydraulic-table parameters of a structure (11 words), carried for their users.
struct ht_i {
    Fixed1<int32_t, 3> ht_int{};  // the three integers of the first line, file order
    Fixed1<float, 4> ht_real{};   // the four reals of the first line, file order
    Fixed1<bool, 4> ht_flag{};    // the four logicals of the second line, file order
    bool operator==(const ht_i&) const = default;
};

// One bridge of a structure node (4 integers).
struct ib_br {
    int32_t nbr = 0;       // element of mod_data::br_i_a
    int32_t nweir = 0;     // element of mod_data::weir_i_a of the deck/road weir (filled by users)
    int32_t nxs = 0;       // first of the bridge's two internal cross sections
    int32_t nxs_pier = 0;  // first pier section of the bridge
    bool operator==(const ib_br&) const = default;
};

// One culvert structure of a node (2 integers).
struct ib_cuv {
    int32_t ncuv = 0;   // element of mod_data::cuv_i_a
    int32_t nweir = 0;  // element of mod_data::weir_i_a of its road weir
    bool operator==(const ib_cuv&) const = default;
};

// Header of a structure node.
struct ib_i {
    Fixed1<ib_br, 7> br_slot{};         // the node's bridges in reading order
    Fixed1<ib_cuv, 7> cuv_slot{};       // the node's culvert structures in reading order
    Fixed2<float, 3, 2> k_len{};        // three conveyance-section lengths per conveyance opening
    ht_i ht{};                               // hydraulic-table parameters (multiple openings)
    Fixed2<float, 7, 4> open_val{};     // four stagnation values per opening (opening index first)
    Fixed1<int32_t, 10> open_type{};    // 1 conveyance, 2 culvert structure, 3 bridge
    int32_t num_open = 0;                    // num_br + num_cuv + num_k
    int32_t num_br = 0;                      // number of bridges
    int32_t num_cuv = 0;                     // number of culvert structures
    int32_t num_k = 0;                       // number of conveyance openings
    int32_t first_weir = 0;                  // first weir element of the node (0: none)
    Fixed1<int32_t, 10> op_start{};     // output counter before each opening's slots
    bool operator==(const ib_i&) const = default;
};

// Contracted-opening parameters of a bridge (33 words).
struct co_i {
    Fixed1<float, 10> co_r1{};  // first line
    Fixed1<float, 8> co_r2{};   // second line, reals
    float co_r3 = 0.0f;              // third line, first value
    Fixed1<int32_t, 2> co_i3{}; // third line, integers
    Fixed1<bool, 4> co_l3{};    // third line, logicals 1-4
    Fixed1<bool, 3> co_l4a{};   // fourth line, logicals 3-5
    Fixed1<bool, 2> co_l4b{};   // fourth line, logicals 1-2
    bool co_l3e = false;             // third line, logical 5
    bool co_l4c = false;             // fourth line, logical 6
    bool co_l2 = false;              // second line, logical after the eight reals
    bool operator==(const co_i&) const = default;
};

// One bridge.
struct br_i {
    co_i co{};                         // contracted-opening parameters
    ht_i ht{};                         // hydraulic-table parameters
    Fixed1<float, 3> len_r{};     // length-line reals stored 2nd, 3rd, 1st
    Fixed1<float, 2> pier_r{};    // the two reals of the pier line
    float hdr_r2 = 0.0f;               // header line real 2
    float hdr_r3 = 0.0f;               // header line real 3
    float method_r = 0.0f;             // method-line real: check elevation = ws + method_r (energy - ws)
    float hdr_r1 = 0.0f;               // header line real 1
    int32_t w_unset = 0;               // word not set by the reader
    float hdr_r4 = 0.0f;               // header line real 4
    float hdr_r5 = 0.0f;               // header line real 5
    float br_val = 0.0f;               // working value (used when br_sel is 1)
    int32_t node_no = 0;               // node number of the bridge
    int32_t br_sel = 0;                // working selector
    int32_t hdr_i1 = 0;                // selected method number (0: highest result)
    int32_t hdr_i2 = 0;                // header line integer 2
    int32_t nxs = 0;                   // first internal cross section
    int32_t nxs2 = 0;                  // second internal cross section (nxs + 1)
    int32_t nxs_pier = 0;              // first pier-section pointer
    int32_t nxs_pier2 = 0;             // second pier-section pointer
    bool is_pier = false;              // the bridge has piers
    Fixed1<bool, 3> len_l{};      // the three logicals of the length line
    bool hdr_l2 = false;               // header line logical 2
    bool method_l0 = false;            // set false before the method line is read
    bool method_l1 = false;            // bridge-method switch 1
    bool method_l1_c = false;          // working copy of method_l1
    bool method_l2 = false;            // switch 2: Yarnell pier-loss method as well
    bool is_co = false;                // switch 3: contracted-opening method
    bool method_l4 = false;            // switch 4: skip the pressure-flow computation
    bool method_l5 = false;            // switch 5, read by the method check
    bool operator==(const br_i&) const = default;
};

// One end of a connection that may lie in a 2D flow area.
struct con_end {
    Fixed1<int32_t, 16> end_word{};  // carried words
    int32_t nqd = 0;                      // 2D flow area of the end (when is_q2d)
    int32_t ncell = 0;                    // cell of that area, as read
    // Eight dynamic arrays sized and filled by the 2D-coupling set-up; this layer copies them.
    Dyn1<int32_t> dyn_i1, dyn_i2, dyn_i3, dyn_i4;
    Dyn1<float> dyn_r1, dyn_r2, dyn_r3, dyn_r4;
    Fixed1<int32_t, 11> end_tail{};  // carried words
    bool is_q2d = false;                  // the end lies in a 2D flow area
    Fixed1<int32_t, 2> end_tail2{};  // carried words
};

// Deep copy of a connection end (plain words and its eight dynamic arrays).
void deep_copy(con_end& dst, const con_end& src);

// Storage-connection part of a culvert structure.
struct c_sc {
    con_end end_us;                 // upstream end
    con_end end_ds;                 // downstream end
    float sc_r1 = 0.0f;             // second real of the connection line
    Fixed1<int32_t, 2> w_a{};  // words not set by this layer
    float q_first = 0.0f;           // first-guess flow of the current profile
    float q_tol_ratio = 0.0f;       // relative tolerance of the split-flow iteration
    int32_t ncuv = 0;               // own element number in mod_data::cuv_i_a
    int32_t node_us_in = 0;         // upstream node as read
    int32_t node_ds_in = 0;         // downstream node as read
    int32_t node_us = 0;            // upstream end: storage-area number or node number
    int32_t node_ds = 0;            // downstream end
    int32_t ncon_us = 0;            // number in the upstream storage area's connection list
    int32_t ncon_ds = 0;            // number in the downstream storage area's connection list
    int32_t nsp = 0;                // element of mod_spec::spec_a
    bool is_sa_us = false;          // upstream end is a storage area
    bool is_sa_ds = false;          // downstream end is a storage area
    bool is_sc_node = false;        // belongs to a node of type 9
    Fixed1<int32_t, 2> w_b{};  // words not set by this layer
    bool is_q_first_prof = false;   // first-guess flows per profile were given
};

// Culvert structure of a culvert-crossing or storage-connection node.
struct cuv_i {
    ht_i ht{};                           // hydraulic-table parameters
    int32_t w_a = 0;                     // word not set by this layer
    c_sc sc;                             // storage-connection part
    float el_flow_min = 0.0f;            // lowest elevation at which flow passes
    float el_barrel_min = 0.0f;          // lowest barrel elevation (set by ge_cuv)
    float el_weir_min = 0.0f;            // minimum elevation for flow over the road weir
    float el_weir_min_c = 0.0f;          // working copy of el_weir_min
    int32_t w_b = 0;                     // word not set by this layer
    float el_xs_ds_min = 0.0f;           // lowest ground point of the downstream section
    Fixed1<float, 3> deck_len{};    // the three first-line lengths, stored 3rd, 2nd, 1st
    float tol_c = 0.0f;                  // working tolerance of the storage connection
    int32_t work_c = 0;                  // working value of the storage connection
    int32_t w_c = 0;                     // word not set by this layer
    float cuv_r4 = 0.0f;                 // first-line real 4
    float cuv_r5 = 0.0f;                 // first-line real 5
    int32_t nclv = 0;                    // first culvert group in mod_data::clvrt_i_a
    int32_t nweir = 0;                   // road weir in mod_data::weir_i_a
    int32_t iter_c = 0;                  // iteration count of the storage connection
    int32_t num_clv = 0;                 // number of culvert groups
    int32_t iter_max_c = 0;              // iteration limit of the storage connection
    bool is_sc = false;                  // storage-connection data follow
    bool cuv_l2 = false;                 // first-line logical 2
    bool cuv_l3 = false;                 // first-line logical 3
};

// One culvert group: num_barrel identical barrels of one shape.
struct clvrt_i {
    float coef_k = 0.0f;                  // inlet-control coefficient K
    float coef_m = 0.0f;                  // inlet-control exponent M
    float coef_slope = 0.0f;              // slope term of the inlet-control equation
    float coef_c = 0.0f;                  // inlet-control coefficient c
    float coef_y = 0.0f;                  // inlet-control coefficient Y
    float mann_n = 0.0f;                  // Manning n of the barrel (top part)
    float mann_n_bottom = 0.0f;           // Manning n of the bottom part
    float depth_n_bottom = 0.0f;          // depth up to which mann_n_bottom applies
    float depth_fill = 0.0f;              // depth of fill in the barrels
    float ke = 0.0f;                      // entrance loss coefficient
    float kx = 0.0f;                      // exit loss coefficient
    float rise = 0.0f;                    // rise of the barrel
    float rise_eff = 0.0f;                // effective rise (rise - depth_fill when filled)
    float span = 0.0f;                    // span of the barrel
    float length = 0.0f;                  // barrel length
    float clv_r11 = 0.0f;                 // eleventh real of the dimensions line
    float inv_us = 0.0f;                  // upstream invert as read
    float inv_ds = 0.0f;                  // downstream invert as read
    float inv_us_eff = 0.0f;              // effective upstream invert
    float inv_ds_eff = 0.0f;              // effective downstream invert
    float inv_us_eff2 = 0.0f;             // second copy of the effective upstream invert
    float inv_ds_eff2 = 0.0f;             // second copy of the effective downstream invert
    float inv_eff_max = 0.0f;             // max(inv_us_eff, inv_ds_eff)
    int32_t w_a = 0;                      // word not set by the reader
    float el_tol = 0.0f;                  // elevation tolerance of the culvert computations
    float q_tol_ratio = 0.0f;             // relative flow tolerance of the culvert-weir split
    Fixed1<float, 25> sta_us{};      // barrel centreline stations, upstream face
    Fixed1<float, 25> sta_ds{};      // barrel centreline stations, downstream face
    int32_t shape = 0;                    // 1 circular ... 9 tabulated
    int32_t num_barrel_c = 0;             // working barrel count
    int32_t num_barrel = 0;               // number of identical barrels (at most 25)
    int32_t chart = 0;                    // inlet-control chart number
    int32_t scale = 0;                    // inlet-control scale number
    int32_t n_iter_max = 0;               // iteration limit of the culvert-weir split
    int32_t control_mode = 0;             // 0 computed, 1 inlet control, other outlet control
    int32_t outlet_mode = 0;              // 0 computed; held by an unsteady step: 1 the tailwater
                                          // counts as over the outlet's crown, 2 as under it
    int32_t w_b = 0;                      // word not set by the reader
    int32_t ntab = 0;                     // element of mod_data::clvrt_tab_a (shape 9)
    bool is_form1 = false;                // inlet-control equation of form 1
    bool is_filled = false;               // barrels filled to depth_fill
    bool is_mann_bottom = false;          // bottom part has its own Manning n
    int32_t w_c = 0;                      // word not set by the reader
    int32_t clv_w1 = 0;                   // cleared by the reader
    int32_t clv_w2 = 0;                   // cleared by the reader
    Fixed1<int32_t, 2> w_d{};        // words not set by the reader
    std::string name;                     // group name (12 characters)
    bool operator==(const clvrt_i&) const = default;
};

// Hydraulic table of a tabulated culvert group.
struct clvrt_tab {
    Fixed2<float, 100, 5> tab_col{};  // five columns of at most 100 rows
    int32_t num_row = 0;                   // number of rows
    bool operator==(const clvrt_tab&) const = default;
};

// One weir (23 words).
struct weir_i {
    float coef = 0.0f;            // weir coefficient
    float weir_r2 = 0.0f;         // second real of the weir line
    float el_min_weir = 0.0f;     // minimum elevation for weir flow (when is_el_min_weir)
    float head_design = 0.0f;     // design energy head of an ogee crest
    float simple_c_pos = 0.0f;    // simple connection: fraction of the volume per hour, hw >= tw
    float simple_c_neg = 0.0f;    // the same for the negative direction
    float simple_c_pos_c = 0.0f;  // working copy of simple_c_pos
    float simple_c_neg_c = 0.0f;  // working copy of simple_c_neg
    float simple_el_min = 0.0f;   // lowest elevation of the simple connection
    float stab_exp = 0.0f;        // submergence stability exponent
    float class_kc = 0.0f;        // width-ratio class of the sharp-crest formula
    float height = 0.0f;          // crest height above the approach bottom
    int32_t nwc = 0;              // element of mod_data::weir_c_sta_a
    bool is_ogee = false;         // ogee crest
    bool weir_l9 = false;         // crest-shape switch of the lateral-weir coefficient
    bool is_sharp = false;        // sharp-crested weir
    bool weir_l10 = false;        // further crest-shape switch
    bool is_el_min_weir = false;  // el_min_weir is given
    bool is_table = false;        // flow from the weir table of mod_weir
    bool is_line2 = false;        // simple connection in place of the weir equation
    bool is_coef_kc = false;      // sharp crest: width-ratio class formula
    bool is_coef_rb = false;      // sharp crest: head/height formula
    bool is_coef_sta = false;     // a separate coefficient over a station range
    bool operator==(const weir_i&) const = default;
};

// Replacement coefficient over a station range of a crest (4 words); element of
// mod_data::weir_c_sta_a and mod_data::l_weir_c_sta_a.
struct weir_c_sta {
    float coef = 0.0f;      // replacement weir coefficient
    float sta_beg = 0.0f;   // start station of the range
    float sta_end = 0.0f;   // end station of the range
    bool is_set = false;    // the range is set
    bool operator==(const weir_c_sta&) const = default;
};

namespace mod_data {
extern Array1<ib_i> ib_i_a;              // structure-node headers
extern Array1<br_i> br_i_a;              // bridges
extern Array1<cuv_i> cuv_i_a;            // culvert structures
extern Array1<clvrt_i> clvrt_i_a;        // culvert groups
extern Array1<clvrt_tab> clvrt_tab_a;    // culvert hydraulic tables
extern Array1<weir_i> weir_i_a;          // weirs
extern Array1<weir_c_sta> weir_c_sta_a;  // per weir: coefficient over a crest range
}  // namespace mod_data

// Weir table (never filled; a weir with is_table would read it).
namespace mod_weir {
extern int32_t num;                        // number of table points
extern float t_w_elmin;                    // crest elevation from which submergence is measured
extern Fixed1<float, 20> egel_a;      // energy elevations of the points, ascending
extern Fixed2<float, 4, 20> qtlmr_a;  // total, left, channel, right flow per point
}  // namespace mod_weir

// Access routines. Element numbers are 1-based; callers guarantee them.
void ge_ib(int nib, const Array1<ib_i>& ib_a, ib_i& rec);
void md_ib(int nib, ib_i& rec);
void ge_br(int nbr, const Array1<br_i>& br_a, br_i& rec);
void md_br(int nbr, br_i& rec);
void ge_brdg(int nbr, int nweir, const Array1<br_i>& br_a, const Array1<weir_i>& weir_a, br_i& br, weir_i& weir);
void md_brdg(const ib_br& key, br_i& br, weir_i& weir);
void ge_cuv(int ncuv, const Array1<cuv_i>& cuv_a, const Array1<clvrt_i>& clvrt_a, int npr, cuv_i& rec,
            Fixed1<clvrt_i, 10>& clv);
void md_cuv(int ncuv, cuv_i& rec, Fixed1<clvrt_i, 10>& clv);
void ge_cuv_w(const ib_cuv& key, const Array1<cuv_i>& cuv_a, const Array1<clvrt_i>& clvrt_a,
              const Array1<weir_i>& weir_a, int npr, cuv_i& rec, Fixed1<clvrt_i, 10>& clv, weir_i& weir);
void md_cuv_w(const ib_cuv& key, cuv_i& rec, Fixed1<clvrt_i, 10>& clv, weir_i& weir);
void ge_weir(int nweir, const Array1<weir_i>& weir_a, weir_i& rec);
void md_weir(int nweir, weir_i& rec);
void md_l_rc();
void ge_l_rc();

// Derived culvert-group geometry (effective inverts and rise with fill, highest effective
// invert, working barrel count), as the reader sets it once per group.
void clvrt_effective_geometry(clvrt_i& g);

// Stops the run through the failure path when a count read into a record exceeds the fixed
// number of slots the record holds (what: "gate groups"; owner: "inline structure"; index its number).
void structure_count_check(int count, int capacity, std::string_view what, std::string_view owner, int index);

// Deep copy of a culvert structure (plain fields and both connection ends).
void deep_copy(cuv_i& dst, const cuv_i& src);

// Crest-shape factor of the lateral-weir coefficient: P crest height, L crest length in the
// direction of flow, h energy head on the crest. L <= 0 takes the limit h/L -> infinity.
float crest_shape_factor(const weir_i& w, float p, float l, float h);

// Flow of the simple connection between headwater stage hw and tailwater stage tw:
// volume_cuft(lo, hi) gives the volume (cubic feet or cubic metres) between two stages of the
// storage area; dt_s the step length in seconds (0 outside a time step). Positive from hw to tw.
float simple_connection_q(const weir_i& w, float hw, float tw, const std::function<float(float, float)>& volume_cuft,
                          float dt_s);

}  // namespace wep
