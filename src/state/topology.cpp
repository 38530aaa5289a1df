// Reach topology of the 1D network and the index maps between numberings.

#include "state/topology.h"

#include <algorithm>
#include <cmath>

#include "core/binary_stream.h"
#include "core/text.h"
#include "state/image_coding.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "core/state_reset.h"

namespace wep {

// ---------------------------------------------------------------------------
namespace mod_cbnd {
int32_t nrch = 0;
int32_t nrow = 0;
int32_t nrh = 0;
Array1<int32_t> nodeu, noded, icsu, icsd, iustyp, idstyp, nnucon, nndcon;
Array2<int32_t> irucon, nucon, irdcon, ndcon;
Array2<float> qsignu, qsignd;
Array1<std::string> river_name, reach_name, rname;
Array1<float> s0, qlow;

// Keeps n in nrh as passed, even when negative; only the array lengths are held at 0 or more.
// nrch, the reach count of the table file, is not set here, so the two counts can differ.
void alloc_cbnd(int32_t n) {
    nrh = n;
    const long m = std::max<int32_t>(n, 0);
    // Every allocation below discards the previous contents.
    nodeu.allocate(m);
    noded.allocate(m);
    icsu.allocate(m);
    icsd.allocate(m);
    iustyp.allocate(m);
    idstyp.allocate(m);
    nnucon.allocate(m);
    nndcon.allocate(m);
    // Connection tables have one column per reach: the first index is the connection, the second
    // the reach. nnucon and nndcon tell how many entries of a column count.
    irucon.allocate(max_con, m);
    nucon.allocate(max_con, m);
    qsignu.allocate(max_con, m);
    irdcon.allocate(max_con, m);
    ndcon.allocate(max_con, m);
    qsignd.allocate(max_con, m);
    river_name.allocate(m);
    reach_name.allocate(m);
    rname.allocate(m);
    s0.allocate(m);
    qlow.allocate(m);
}

void build_rname() {
    // Runs to the bound of rname, so alloc_cbnd must have sized the arrays and both name lists
    // must be filled before the call. Only the river name is trimmed; blanks at the end of the
    // reach name stay in the label.
    for (long r = 1; r <= rname.ubound(); ++r) {
        rname(r) = cut(rtrim(river_name(r)) + " " + reach_name(r), 511);
    }
}
}  // namespace mod_cbnd

namespace {
// The four node maps of a topology (node to section, section to node, node to
// boundary, node to rating curve), each n long (none for a negative n).
void allocate_node_maps(int32_t n, Array1<int32_t>& node2ics, Array1<int32_t>& ics2node, Array1<int32_t>& node2ibc,
                        Array1<int32_t>& node2nrc) {
    const long m = std::max<int32_t>(n, 0);
    node2ics.allocate(m);
    ics2node.allocate(m);
    node2ibc.allocate(m);
    node2nrc.allocate(m);
}
}  // namespace

// ---------------------------------------------------------------------------
namespace mod_tepo {
Array1<int32_t> node2ics, ics2node, node2ibc, node2nrc;
::wep::job_c job_c;
// With 0, sf_average chooses by the slopes: 0.002 then 0.001 gives the harmonic mean 0.00133,
// while 0.001 then 0.002 gives the arithmetic mean 0.0015.
int32_t sftype = 0;

void alloc_node2ics(int32_t n) { allocate_node_maps(n, node2ics, ics2node, node2ibc, node2nrc); }

const ::wep::node* node_of_section(int32_t ics) {
    if (ics < 1 || ics > ics2node.ubound()) return nullptr;
    // The bounds test above has to come first, since it guards this read. The node number read is
    // then tested itself, because an entry of 0 or one past node_a has no record to point at.
    const int32_t n = ics2node(ics);
    return n >= 1 && n <= mod_data::node_a.ubound() ? &mod_data::node_a(n) : nullptr;
}
}  // namespace mod_tepo

// ---------------------------------------------------------------------------
namespace mod_ibc {
// Separate arrays from those of the same names in mod_tepo; filling one set leaves the other as it
// was.
Array1<int32_t> node2ics, ics2node, node2ibc, node2nrc;
int32_t nibc = 0;
int32_t num_of_ics = 0;
int32_t num_of_rat_curve = 0;
int32_t nsp = 0;

void allocate_ibc_to_node(int32_t n) { allocate_node_maps(n, node2ics, ics2node, node2ibc, node2nrc); }

// One pass in node order with running counts, so the numbers rise along the node list. For cross
// section, culvert connection, cross section: node2ics becomes 1, 1, 2, ics2node 1, 3, node2ibc 0,
// 1, 0, and node2nrc(2) is 1.
void ibc_to_node(int32_t nnode, const std::function<int32_t(int32_t)>& node_type,
                 const std::function<bool(int32_t)>& lateral_out,
                 const std::function<void(int32_t, int32_t)>& set_xs_number) {
    allocate_ibc_to_node(nnode);
    // Lateral structures kept out and storage areas write no map entry below, so this 0 is what
    // marks them as having no interior boundary.
    node2ibc.fill(0);
    nibc = 0;
    num_of_rat_curve = 0;
    int32_t k = 0;
    for (int32_t i = 1; i <= nnode; ++i) {
        // Clears the record's number first, so a node that is no cross section ends with 0 and not
        // a number from an earlier call. The callback may be empty.
        if (set_xs_number) set_xs_number(i, 0);
        const int32_t t = node_type(i);
        if (t == node_kind::cross_section) {
            ++k;
            node2ics(i) = k;
            ics2node(k) = i;
            if (set_xs_number) set_xs_number(i, k);
            node2ibc(i) = 0;
        } else if (node_kind::is_ib(t) || t == node_kind::culvert_connection || t == node_kind::inline_htab) {
            // k still holds the last cross section passed, so a structure maps to the section
            // before it, or to 0 if none came yet.
            node2ics(i) = k;
            ++nibc;
            ++num_of_rat_curve;
            node2ibc(i) = nibc;
            // Families have their own count: an inline structure followed by a culvert connection
            // gives the culvert boundary 2 but family 1.
            node2nrc(i) = num_of_rat_curve;
        } else if (t == node_kind::lateral_structure && lateral_out && lateral_out(i)) {
            // kept out of the 1D interior boundaries
        } else if (t == node_kind::storage_area) {
        } else if (t >= node_kind::inline_structure && t <= 13) {
            // Boundaries of this range take no rating-curve family, so node2nrc is not written. A
            // lateral structure that lateral_out does not keep out is also tested against this
            // range.
            node2ics(i) = k;
            ++nibc;
            node2ibc(i) = nibc;
        }
    }
    num_of_ics = k;
}
}  // namespace mod_ibc

// ---------------------------------------------------------------------------
std::string ibc_con_rec::part_title(int k) const {
    // k must lie in 1..26. Title 26 starts at 138 + 25 * 64 = 1738 and ends at 1802, just short of
    // the plot code at 1804.
    return decode_text(image.data() + off_part_title + static_cast<std::size_t>(k - 1) * 64, 64);
}

namespace {
// The decoded fields of ibc_con_rec at their image offsets, in one list for both
// directions (IO is image_enc or image_dec).
template <class IO, class P, class R>
void ibc_con_fields(P* p, R& r) {
    using C = ibc_con_rec;
    auto at = [p](std::size_t off) { return IO{p + off}; };
    at(C::off_river_name).text(r.river_name, 16), at(C::off_reach_name).text(r.reach_name, 16);
    at(C::off_river_station).text(r.river_station, 8), at(C::off_con_type).text(r.con_type, 3);
    at(C::off_con_name).text(r.con_name, 16), at(C::off_title).text(r.title, 64);
    at(C::off_plot_code).f(r.plot_code), at(C::off_con_id).f(r.con_id);
    at(C::off_ibc_kind).f(r.ibc_kind), at(C::off_ics_up).f(r.ics_up);
    at(C::off_elem_up).f(r.elem_up), at(C::off_elem_aux).f(r.elem_aux);
    at(C::off_elem_dn).f(r.elem_dn), at(C::off_table_pt).f(r.table_pt);
    at(C::off_ratio).f(r.ratio), at(C::off_node_type).f(r.node_type);
    at(C::off_node_num).f(r.node_num), at(C::off_struct_pt).f(r.struct_pt);
}
}  // namespace

void ibc_con_decode(const uint8_t* p, ibc_con_rec& r) {
    // The full image is kept because the fields do not cover it: bytes 40 to 51, for instance,
    // belong to no decoded field.
    std::copy(p, p + ibc_con_rec::bytes, r.image.begin());
    ibc_con_fields<image_dec>(p, r);
}

void ibc_con_encode(const ibc_con_rec& r, uint8_t* p) {
    // The image goes first and the fields over it; in the reverse order old bytes would undo
    // changed fields. r.image itself is not updated, only p.
    std::copy(r.image.begin(), r.image.end(), p);
    ibc_con_fields<image_enc>(p, r);
}

namespace varo_ibc {
Array1<ibc_con_rec> ibc_con;
Array1<sp_rec> sp;
int32_t msp = 0;
int32_t mspway = 0;
int32_t nnvdam = 0;
int32_t mulconnect = 0;
Array1<int32_t> ibc_q1d_fmrc_pt_a;

namespace {
int32_t nibc_alloc = 0;  // the raised counts of the last allocation
int32_t msp_alloc = 0;
}  // namespace

void alloc_ibc() {
    // Reads mod_ibc::nibc and msp, so both must be set before the call. The minimum of 1 leaves a
    // record in each table even when the network has no structures.
    nibc_alloc = std::max<int32_t>(mod_ibc::nibc, 1);
    msp_alloc = std::max<int32_t>(msp, 1);
    ibc_con.allocate(nibc_alloc);
    sp.allocate(msp_alloc);
    nnvdam = 0;
    mspway = 0;
}

void init_ccibc() {
    nnvdam = 0;
    mspway = 0;
}
}  // namespace varo_ibc

// ---------------------------------------------------------------------------
namespace hy_tepo {
int32_t num_hy = 0;
Array1<int32_t> hy_tepo_a;
Array1<double> cumulative_vol_a;

void alloc_hy(int32_t n) {
    // A negative n stays in num_hy, and the loop of accumulate_volumes then runs zero times. The
    // caller fills hy_tepo_a after this call.
    num_hy = n;
    const long m = std::max<int32_t>(n, 0);
    hy_tepo_a.allocate(m);
    cumulative_vol_a.allocate_fill(1, m, 0.0);
}

void accumulate_volumes(double dt_hours) {
    for (int32_t k = 1; k <= num_hy; ++k) {
        // Needs the maps of ibc_to_node. A location at a structure takes the flow of the section
        // before it.
        const int32_t ics = mod_ibc::node2ics(hy_tepo_a(k));
        // A flow of 1000 over 0.5 h adds 1000 * 3600 * 0.5 / 43560 = 41.3 acre-feet; reverse flow
        // subtracts. The sum is in double so that short steps still count against a large total.
        cumulative_vol_a(k) += static_cast<double>(mod_ccomp::q(ics)) * 3600.0 * dt_hours / 43560.0;
    }
}
}  // namespace hy_tepo

}  // namespace wep

namespace wep::mod_cbnd {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(hy_tepo::num_hy, hy_tepo::hy_tepo_a, hy_tepo::cumulative_vol_a, nrh, nodeu, noded, icsu, icsd, iustyp,
                 idstyp, nnucon, nndcon, irucon, nucon, qsignu, irdcon, ndcon, qsignd, river_name, reach_name, rname,
                 s0, qlow, nrow, nrch);
}  // namespace wep::mod_cbnd
namespace wep::varo_ibc {
WEP_KEEP_INITIAL(msp_alloc, nnvdam, mspway, msp, ibc_con, sp, ibc_q1d_fmrc_pt_a, mulconnect, nibc_alloc);
}  // namespace wep::varo_ibc
namespace wep::mod_tepo {
// Must stand inside mod_tepo: the unqualified map names would mean other arrays in mod_ibc, which
// lists its own below.
WEP_KEEP_INITIAL(node2ics, ics2node, node2ibc, node2nrc, job_c, sftype);
}  // namespace wep::mod_tepo
namespace wep::mod_ibc {
WEP_KEEP_INITIAL(node2ics, ics2node, node2ibc, node2nrc, nibc, num_of_rat_curve, num_of_ics, nsp);
}  // namespace wep::mod_ibc
