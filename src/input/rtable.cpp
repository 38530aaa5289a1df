// Binary table file: sections 1-8 and 10-19 (section 9 in read_ibc.cpp, section 18
// in rfamrc.cpp).
#include "core/text.h"
#include "input/rtable.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cmath>
#include <string>
#include <tuple>

#include "core/field_reader.h"
#include "core/io_error.h"
#include "core/large_pages.h"
#include "core/markers.h"
#include "input/read_geometry_common.h"
#include "input/read_support.h"
#include "services/mod_writ.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/unsteady_series.h"
#include "state/xs_tables.h"

namespace wep {


namespace table_check {
// Stops the run naming the table file, the section, the byte offset and the fault.
void reject(const BinaryReader& in, long at, std::string_view section, std::string_view what) {
    mod_writ::error_stop(std::vector<std::string>{
        " An error occurred while reading the binary table file " + in.name(),
        " Section: " + std::string(section) + ", byte " + std::to_string(at) + ": " + std::string(what)});
}
namespace {
long item_at(const BinaryReader& in, long at) { return at >= 0 ? at : static_cast<long>(in.offset()) - 4; }
}  // namespace
void range(const BinaryReader& in, std::string_view section, std::string_view what, long v, long lo, long hi,
           long at) {
    if (v < lo || v > hi)
        reject(in, item_at(in, at), section,
               std::string(what) + " outside " + std::to_string(lo) + " to " + std::to_string(hi) + ": " +
                   std::to_string(v));
}
// The next n items of `bytes` bytes each must lie in the file.
void room(const BinaryReader& in, std::string_view section, long n, long bytes, long at) {
    if (n < 0) reject(in, item_at(in, at), section, "negative count " + std::to_string(n));
    if (static_cast<unsigned long long>(n) * static_cast<unsigned long long>(bytes) > in.remaining())
        reject(in, item_at(in, at), section, "count larger than the rest of the file allows: " + std::to_string(n));
}
int32_t i4(BinaryReader& in, std::string_view section, std::string_view what, long lo, long hi) {
    const long at = static_cast<long>(in.offset());
    const int32_t v = in.i4();
    range(in, section, what, v, lo, hi, at);
    return v;
}
float r4(BinaryReader& in, std::string_view section, std::string_view what) {
    const long at = static_cast<long>(in.offset());
    const float v = in.r4();
    if (!std::isfinite(v)) reject(in, at, section, std::string(what) + " is not a finite number");
    return v;
}
double r8(BinaryReader& in, std::string_view section, std::string_view what) {
    const long at = static_cast<long>(in.offset());
    const double v = in.r8();
    if (!std::isfinite(v) || !std::isfinite(static_cast<float>(v)))
        reject(in, at, section, std::string(what) + " is not a finite single-precision number");
    return v;
}
}  // namespace table_check

using table_check::range;
using table_check::room;

float parse_station(std::string_view text) {
    float v = 0.0f;
    if (!parse_real(text, v)) return 0.0f;
    return v;
}

namespace {

// The property table of a cross section: what the network solver interpolates at a water
// surface. What cannot be right is refused with the section and the point named: a
// negative or undefined (1e38 and above) area, conveyance, width or length; levels beyond
// any elevation, an extra point above the first regular one, an extension that starts
// below the first point; a table whose wetted area (channel, overbank and storage together) falls
// as the water rises, or whose flowing area could not lie below its widths.
std::string table_point(int32_t i, int32_t k) {
    return "cross section " + std::to_string(i) + (k > 0 ? ", table point " + std::to_string(k) : "");
}

float magnitude(BinaryReader& in, std::string_view sec, std::string_view what, int32_t i, int32_t k) {
    const long at = static_cast<long>(in.offset());
    const float v = table_check::r4(in, sec, what);
    if (!(v >= 0.0f && v < defined_limit))
        table_check::reject(in, at, sec,
                            table_point(i, k) + ": " + std::string(what) + " " + g7_text(v) + " is not a value at or above 0");
    return v;
}

void check_levels(const BinaryReader& in, std::string_view sec, int32_t i, const cvar_xs& r, long block_at) {
    auto bad = [&](long offset, const std::string& what) {
        table_check::reject(in, block_at + offset, sec, table_point(i, 0) + ": " + what);
    };
    for (const auto& [v, offset, what] : {std::tuple{r.z_min, 48L, "invert"}, std::tuple{r.z_start, 52L, "first table elevation"},
                                          std::tuple{r.dz, 68L, "table elevation step"}})
        if (!(std::fabs(v) <= geo_read::elevation_limit))
            bad(offset, std::string(what) + " " + g7_text(v) + " is no elevation");
    if (r.np < 1) return;
    // the points follow each other upwards (a point below the invert with an area is
    // refused with the point, see check_table_point)
    if (r.z_pt < defined_limit && r.z_pt > r.z_start)
        bad(56, "extra table elevation " + g7_text(r.z_pt) + " above the first table elevation " + g7_text(r.z_start));
    if (!(r.w_slot >= 0.0f && r.w_slot < defined_limit)) bad(60, "extension width " + g7_text(r.w_slot) + " is negative");
    // the extension continues the table above its points: from below the first point it
    // would take every water surface out of the table
    if (!(r.z_slot >= r.z_start))
        bad(64, "extension elevation " + g7_text(r.z_slot) + " below the first table elevation " + g7_text(r.z_start));
}

// The elevation of table point k (the extra point, when there is one, is point 1).
double point_elevation(const cvar_xs& r, int32_t k) {
    const bool extra = r.z_pt < defined_limit;
    if (extra && k == 1) return r.z_pt;
    return static_cast<double>(r.z_start) + static_cast<double>(k - (extra ? 2 : 1)) * r.dz;
}

// Table point k, just read, against the points beneath it:
//   - the wetted area below a water surface grows with it (areas may move between the
//     channel, the overbanks and storage as ineffective areas open, never vanish);
//   - the flowing area (channel and overbanks) at a depth d above the invert is at most
//     the widest top width found so far times d, taken twice for the widths between the
//     points: a table whose areas belong to other elevations (its rows shifted, or an
//     extra point where none was computed) breaks this at once.
// Round-off of the writer is allowed for.
// at: the point's offset in the file.
void check_table_point(const BinaryReader& in, std::string_view sec, int32_t i, const cvar_xs& r, int32_t k,
                       double& widest, long at) {
    widest = std::max(widest, static_cast<double>(r.top_width(k)));
    const double flowing = static_cast<double>(r.area_ch(k)) + r.area_ob(k);
    const double depth = point_elevation(r, k) - r.z_min;
    const double room = 2.0 * widest * std::max(depth, 0.0);
    if (flowing > room * (1.0 + 1.0e-4) + 1.0e-3)
        table_check::reject(in, at, sec,
                            table_point(i, k) + ": the flowing area " + g7_text(static_cast<float>(flowing)) + " at " +
                                g7_text(static_cast<float>(depth)) + " above the invert is more than twice the widest top width " +
                                g7_text(static_cast<float>(widest)) + " times that depth");
    if (k == 1) return;
    const double below = static_cast<double>(r.area_ch(k - 1)) + r.area_ob(k - 1) + r.stor(k - 1);
    const double here = static_cast<double>(r.area_ch(k)) + r.area_ob(k) + r.stor(k);
    if (here >= below * (1.0 - 1.0e-5)) return;
    table_check::reject(in, at, sec,
                        table_point(i, k) + ": the wetted area " + g7_text(static_cast<float>(here)) + " is below the " +
                            g7_text(static_cast<float>(below)) + " of the point beneath it");
}

// A storage area's surface area and curve volumes are values at or above 0.
float storage_value(BinaryReader& in, std::string_view sec, std::string_view what, int32_t j) {
    const long at = static_cast<long>(in.offset());
    const float v = table_check::r4(in, sec, what);
    if (!(v >= 0.0f && v < defined_limit))
        table_check::reject(in, at, sec,
                            "storage area " + std::to_string(j) + ": " + std::string(what) + " " + g7_text(v) +
                                " is not a value at or above 0");
    return v;
}

// Point k of a storage area's elevation-volume curve, just read: an elevation, above the
// elevation of the point before it; a volume not below that point's (the volume below a
// water surface grows with it, and the stage is found from the volume between points).
void check_storage_curve(const BinaryReader& in, std::string_view sec, int32_t j, int32_t k) {
    const float z = mod_storage::zsavol(k, j), v = mod_storage::volsa(k, j);
    const long at = static_cast<long>(in.offset()) - 8;
    const std::string where = "storage area " + std::to_string(j) + ", curve point " + std::to_string(k) + ": ";
    if (!(std::fabs(z) <= geo_read::elevation_limit)) table_check::reject(in, at, sec, where + "elevation " + g7_text(z) + " is no elevation");
    if (k == 1) return;
    const float z0 = mod_storage::zsavol(k - 1, j), v0 = mod_storage::volsa(k - 1, j);
    if (!(z > z0))
        table_check::reject(in, at, sec, where + "elevation " + g7_text(z) + " not above the " + g7_text(z0) + " of the point before");
    if (v < v0) table_check::reject(in, at, sec, where + "volume " + g7_text(v) + " below the " + g7_text(v0) + " of the point before");
}

namespace {
// The np points of section i's table, seven values each, in the order of cvar_xs::pt_a. The
// points lie in the file as one block, decoded at once; a value refused sends the reading back
// to the block's start, value by value, which names the first fault as it comes.
void read_table_points(BinaryReader& in, std::string_view sec, int32_t i, cvar_xs& r) {
    constexpr int32_t nv = cvar_xs::num_values;
    constexpr long point_bytes = 4L * nv;
    const int32_t np = r.np;
    const long block_at = static_cast<long>(in.offset());
    double widest = 0.0;  // the widest top width of the points read
    if (np > 0) {
        const uint8_t* p = in.block(static_cast<std::size_t>(np) * static_cast<std::size_t>(point_bytes));
        bool fit = true;
        for (int32_t k = 1; k <= np && fit; ++k) {
            float* const pk = r.pt_a.column(k);
            for (int32_t c = 0; c < nv; ++c, p += 4) {
                pk[c] = decode_r4(p);
                fit = fit && pk[c] >= 0.0f && pk[c] < defined_limit;
            }
            if (fit) check_table_point(in, sec, i, r, k, widest, block_at + (k - 1) * point_bytes);
        }
        if (fit) return;
        in.seek(static_cast<std::size_t>(block_at));
        widest = 0.0;
    }
    for (int32_t k = 1; k <= np; ++k) {
        const long at = static_cast<long>(in.offset());
        r.area_ch(k) = magnitude(in, sec, "channel area", i, k);
        r.area_ob(k) = magnitude(in, sec, "overbank area", i, k);
        r.stor(k) = magnitude(in, sec, "storage area", i, k);
        r.conv_ch(k) = magnitude(in, sec, "channel conveyance", i, k);
        r.conv_ob(k) = magnitude(in, sec, "overbank conveyance", i, k);
        r.top_width(k) = magnitude(in, sec, "top width", i, k);
        r.alpha(k) = magnitude(in, sec, "alpha", i, k);
        check_table_point(in, sec, i, r, k, widest, at);
    }
}

// The sections' table points, allocated one after another as they were read, backed by large
// pages where the system has them: every iteration of the network reads each section's
// table, and over small pages nearly every lookup waits for an address translation.
void table_points_on_large_pages() {
    const Array1<cvar_xs>& t = mod_data::cvar_xs_a;
    const char* lo = nullptr;
    const char* hi = nullptr;
    for (long i = t.lbound(); i <= t.ubound(); ++i) {
        const Array2<float>& p = t(i).pt_a;
        if (!p.allocated() || p.size() == 0) continue;
        const char* const a = reinterpret_cast<const char*>(p.data());
        const char* const b = a + static_cast<std::size_t>(p.size()) * sizeof(float);
        if (lo == nullptr || a < lo) lo = a;
        if (hi == nullptr || b > hi) hi = b;
    }
    large_pages(lo, hi);
}
}  // namespace

// 2-3: the cross sections with their property tables. Returns their count.
int32_t read_cross_sections(BinaryReader& in, const job_c& job) {
    using table_check::i4;
    using table_check::r4;
    const int32_t num_node = job.num_node;
    const char* sec = "cross sections";
    const int32_t ncs = i4(in, sec, "cross-section count", 0, num_node);
    room(in, sec, ncs, 100);
    mod_cxs::ncs = ncs;
    mod_un_data::size_un.num_ics = ncs;
    mod_ccomp::md_ccomp_init_ncs(num_node, ncs, job.num_store);
    mod_misc::mod_misc_alloc(ncs);
    mod_cxs::cxs_alloc(num_node);
    mod_data::cvar_xs_a.allocate(ncs);
    for (int32_t i = 1; i <= ncs; ++i) {
        auto& r = mod_data::cvar_xs_a(i);
        const long block_at = static_cast<long>(in.offset());
        const int32_t np = i4(in, sec, "table point count", 0, 10000000);
        room(in, sec, np, 28);
        r.alloc_points(np);
        r.np = np;
        mod_cxs::xmile(i) = parse_station(in.text(8));
        in.skip(32);
        r.z_stor = r4(in, sec, "lowest storage elevation");
        r.z_min = r4(in, sec, "invert");
        r.z_start = r4(in, sec, "first table elevation");
        r.z_pt = r4(in, sec, "extra table elevation");
        r.w_slot = r4(in, sec, "extension width");
        r.z_slot = r4(in, sec, "extension elevation");
        {
            const long at = static_cast<long>(in.offset());
            r.dz = r4(in, sec, "table elevation step");
            // the lookup turns an elevation into a row by this step
            if (np > 0 && !(r.dz > 0.0f))
                table_check::reject(in, at, sec, "table elevation step is not positive: " + std::to_string(r.dz));
        }
        mod_cxs::slgch(i) = magnitude(in, sec, "channel length", i, 0);
        mod_cxs::slgv(i) = magnitude(in, sec, "overbank length", i, 0);
        check_levels(in, sec, i, r, block_at);
        read_table_points(in, sec, i, r);
        mod_cxs::elv(i) = r4(in, sec, "overbank elevation");
        in.skip(8);
        mod_cxs::ansfp(i) = r4(in, sec, "first section coefficient");
        mod_cxs::ansfn(i) = r4(in, sec, "second section coefficient");
        r.elv = mod_cxs::elv(i);
    }
    mod_data::cvar_invert_a.allocate(ncs);
    for (int32_t i = 1; i <= ncs; ++i) mod_data::cvar_invert_a(i) = mod_data::cvar_xs_a(i).z_min;
    table_points_on_large_pages();
    return ncs;
}

// 4-6: the reaches, their end connections and names (mod_cbnd). Returns the reach
// count; the matrix row count goes to nrow.
int32_t read_reaches(BinaryReader& in, const job_c& job, int32_t ncs, int32_t& nrow) {
    using table_check::i4;
    using table_check::r4;
    const char* sec = "reaches";
    const int32_t nrch = i4(in, sec, "reach count", job.num_reach, job.num_reach);
    nrow = i4(in, sec, "matrix row count", 0, 100000000);
    room(in, sec, nrch, 56);
    mod_cbnd::nrch = nrch;
    mod_cbnd::nrow = nrow;
    mod_cbnd::alloc_cbnd(nrch);
    // A connection names a reach and a computation point of it, or reach 0 and a storage area.
    auto connections = [&](Array2<int32_t>& reach, Array2<int32_t>& point, int32_t count, int32_t r) {
        for (int32_t j = 1; j <= count + 1; ++j) {
            // the entry after the last one is carried as read and not used
            if (j > count) {
                reach(j, r) = in.i4();
                point(j, r) = in.i4();
                continue;
            }
            reach(j, r) = i4(in, sec, "connected reach", 0, nrch);
            point(j, r) = reach(j, r) == 0 ? i4(in, sec, "connected storage area", 1, job.num_store)
                                           : i4(in, sec, "connected point", 1, ncs);
        }
    };
    for (int32_t r = 1; r <= nrch; ++r) {
        using namespace mod_cbnd;
        // the reaches number their cross sections and points one after the other
        const int32_t first_cs = r > 1 ? icsd(r - 1) + 1 : 1, first_pt = r > 1 ? noded(r - 1) + 1 : 1;
        icsu(r) = i4(in, sec, "first cross section", first_cs, first_cs);
        icsd(r) = i4(in, sec, "last cross section", icsu(r), ncs);
        nodeu(r) = i4(in, sec, "first computation point", first_pt, first_pt);
        // a reach's points step with its cross sections: point nodeu + k belongs with section icsu + k
        noded(r) = i4(in, sec, "last computation point (one a cross section of the reach)",
                      nodeu(r) + icsd(r) - icsu(r), nodeu(r) + icsd(r) - icsu(r));
        iustyp(r) = in.i4();
        nnucon(r) = i4(in, sec, "upstream connection count", 0, table_con_max);
        connections(irucon, nucon, nnucon(r), r);
        idstyp(r) = in.i4();
        nndcon(r) = i4(in, sec, "downstream connection count", 0, table_con_max);
        connections(irdcon, ndcon, nndcon(r), r);
        for (int32_t j = 1; j <= nnucon(r) + 1; ++j) qsignu(j, r) = r4(in, sec, "upstream flow sign");
        for (int32_t j = 1; j <= nndcon(r) + 1; ++j) qsignd(j, r) = r4(in, sec, "downstream flow sign");
    }
    room(in, "reach names", nrch, 32, static_cast<long>(in.offset()));
    for (int32_t r = 1; r <= nrch; ++r) {
        mod_cbnd::river_name(r) = in.text(16);
        mod_cbnd::reach_name(r) = in.text(16);
    }
    mod_cbnd::build_rname();
    return nrch;
}

// 7-8: the storage areas: their connections, surface areas, stages, overflow and
// elevation-volume curves (mod_storage). Returns their count.
int32_t read_storage_areas(BinaryReader& in, const job_c& job, int32_t ncs) {
    using table_check::i4;
    using table_check::r4;
    const int32_t num_store = job.num_store;
    const char* sec = "storage areas";
    const int32_t nsa = i4(in, sec, "storage-area count (geometry file: " + std::to_string(num_store) + ")",
                           num_store, num_store);
    const int32_t m = in.i4();
    room(in, sec, m, 4);
    in.skip(4 * static_cast<std::size_t>(m));
    if (nsa > mod_storage::nsac.size() || nsa > mod_data::store_a.size())
        table_check::reject(in, static_cast<long>(in.offset()), sec,
                            "storage-area count beyond the storage-area arrays: " + std::to_string(nsa));
    mod_storage::nsa = nsa;
    mod_misc::mod_misc_alloc_store_extrap(nsa);
    for (int32_t j = 1; j <= nsa; ++j) {
        store& st = mod_data::store_a(j);
        const int32_t nsac = in.i4();
        room(in, sec, nsac, 4);
        mod_storage::nsac(j) = nsac;
        st.num_sac = nsac;
        st.num_sac_max = nsac;
        st.sac_a.allocate(nsac);
        mod_storage::satyp(j) = in.text(1);
        // flows joining (+) or leaving (-) the area, by computation point
        for (int32_t k = 1; k <= nsac; ++k) {
            st.sac_a(k) = in.i4();
            if (st.sac_a(k) == 0 || st.sac_a(k) < -ncs || st.sac_a(k) > ncs)
                table_check::reject(in, static_cast<long>(in.offset()) - 4, sec,
                                    "connection outside -" + std::to_string(ncs) + " to " + std::to_string(ncs) +
                                        " (not 0): " + std::to_string(st.sac_a(k)));
        }
        mod_storage::idsaentered(j) = in.i4();
        mod_storage::surfa(j) = storage_value(in, sec, "surface area", j);
        mod_storage::z0sa(j) = r4(in, sec, "initial stage");
        mod_storage::csaovf(j) = r4(in, sec, "overflow coefficient");
        mod_storage::zsaovf(j) = r4(in, sec, "overflow elevation");
        const int32_t nv = i4(in, sec, "elevation-volume point count", 0, 100);
        mod_storage::nsavol(j) = nv;
        for (int32_t k = 1; k <= nv; ++k) {
            mod_storage::zsavol(k, j) = r4(in, sec, "curve elevation");
            mod_storage::volsa(k, j) = storage_value(in, sec, "curve volume", j);
            check_storage_curve(in, sec, j, k);
        }
        in.skip(16);
        mod_storage::zsa(j) = mod_storage::z0sa(j);
        mod_storage::zsa_d_a(j) = static_cast<double>(mod_storage::z0sa(j));
    }
    return nsa;
}

// 9-10: the interior boundaries (read_ibc) and their list, which is not kept.
void read_interior_boundaries(BinaryReader& in) {
    read_ibc(in);
    mod_misc::mod_misc_alloc_ib_extrap(mod_ibc::nibc);
    in.skip(4);
    room(in, "interior-boundary list", mod_ibc::nibc, 4, static_cast<long>(in.offset()));
    in.skip(4 * static_cast<std::size_t>(mod_ibc::nibc));
}

// 11: matrix rows. The store holds, row after row, the column above the diagonal, the
// diagonal and the row left of it, so each row starts where the previous one ended.
// Returns the last position of the store the rows use.
long read_matrix_rows(BinaryReader& in, int32_t nrow) {
    using table_check::i4;
    namespace cc = mod_ccomp;
    const char* sec = "matrix rows";
    room(in, sec, nrow, 16, static_cast<long>(in.offset()));
    cc::md_ccomp_init_nrow(nrow);
    long store_end = 0;  // last position of the store used by the rows read so far
    for (int32_t n = 1; n <= nrow; ++n) {
        cc::ileft(n) = i4(in, sec, "entries left of the diagonal", 0, n - 1);
        cc::ihigh(n) = i4(in, sec, "entries above the diagonal", 0, n - 1);
        const long at = static_cast<long>(in.offset());
        cc::idia(n) = in.i4();
        range(in, sec, "diagonal position", cc::idia(n), store_end + cc::ihigh(n) + 1, store_end + cc::ihigh(n) + 1, at);
        range(in, sec, "end of the row in the store", static_cast<long>(cc::idia(n)) + cc::ileft(n), 0, INT32_MAX, at);
        store_end = static_cast<long>(cc::idia(n)) + cc::ileft(n);
        cc::icsprw(n) = in.i4();
    }
    return store_end;
}

// 12-14: far-column lists and the bands right of the diagonal.
void read_far_columns(BinaryReader& in, int32_t nrow, int32_t nsa) {
    using table_check::i4;
    namespace cc = mod_ccomp;
    const char* sec = "matrix rows";
    const long ncidx_at = static_cast<long>(in.offset());
    cc::ncidx = in.i4();
    room(in, "far-column index list", cc::ncidx, 4);
    cc::md_ccomp_init_ncidx();
    for (int32_t k = 1; k <= cc::ncidx; ++k) cc::icidx(k) = in.i4();
    cc::ncsp = in.i4();
    room(in, "far-column list", cc::ncsp, 4);
    cc::md_ccomp_init_ncsp();
    cc::md_ccomp_init_nsa(nsa);
    for (int32_t k = 1; k <= cc::ncsp; ++k) cc::icsp(k) = i4(in, "far-column list", "column", 1, nrow);
    for (int32_t k = 1; k <= cc::ncidx; ++k)
        range(in, "far-column index list", "list start", cc::icidx(k), k > 1 ? cc::icidx(k - 1) : 1, cc::ncsp + 1,
              ncidx_at + 4L * k);
    for (int32_t n = 1; n <= nrow; ++n)
        range(in, sec, "far-column group", cc::icsprw(n), 0, std::max(cc::ncidx - 1, 0), ncidx_at - 16L * (nrow - n) - 4);
    room(in, "right ends of the rows", nrow, 4, static_cast<long>(in.offset()));
    for (int32_t n = 1; n <= nrow; ++n)
        cc::iright(n) = i4(in, "right ends of the rows", "columns right of the diagonal", 0, nrow - n);
}

// 15-16: rows of the computation points and of the storage areas; then the solver's
// store and right-hand side are sized and the matrix profile is checked.
void read_point_rows(BinaryReader& in, int32_t nrch, int32_t nrow, int32_t nsa, long store_end) {
    using table_check::i4;
    namespace cc = mod_ccomp;
    const int32_t npts = nrch >= 1 ? mod_cbnd::noded(nrch) : 0;
    room(in, "rows of the computation points", npts, 4, static_cast<long>(in.offset()));
    for (int32_t k = 1; k <= npts; ++k) cc::irowz(k) = i4(in, "rows of the computation points", "row", 0, nrow);
    room(in, "rows of the storage areas", nsa, 4, static_cast<long>(in.offset()));
    int32_t nbmax = npts >= 1 ? std::max(0, cc::irowz(npts)) : 0;
    for (int32_t j = 1; j <= nsa; ++j) {
        cc::irowzsa(j) = i4(in, "rows of the storage areas", "row", 0, nrow);
        if (cc::irowzsa(j) == 0) mod_data::store_a(j).is_unconnected = true;
        nbmax = std::max(nbmax, cc::irowzsa(j));
    }
    cc::md_ccomp_init_b(nbmax);
    cc::md_ccomp_init_nsky(static_cast<int32_t>(store_end));
    // The solver eliminates without further checks: the profile must hold every element
    // it writes, fill-in included, and the right-hand side every row.
    if (const std::string problem = cc::sky_profile_problem(); !problem.empty())
        table_check::reject(in, static_cast<long>(in.offset()), "matrix rows", "inconsistent matrix profile: " + problem);
}

// 17-18: rating-curve families: the free-flow curves here, the rest in rfamrc. Returns
// the family count.
int32_t read_families(BinaryReader& in) {
    using table_check::i4;
    using table_check::r8;
    const char* sec = "rating-curve families";
    const int32_t nrcf = i4(in, sec, "family count", 0, mod_data::fam_rc_a.ubound());
    room(in, sec, nrcf, 4);
    in.skip(4 * static_cast<std::size_t>(nrcf));
    double wk_elev[fam_free_max], wk_flow[fam_free_max];
    for (int32_t i = 1; i <= nrcf; ++i) {
        fam_rc& fr = mod_data::fam_rc_a(i);
        fr.free_start = 2;
        fr.curve_start = 2;
        in.skip(24);
        const int32_t nc = i4(in, sec, "free-flow point count", 0, fam_free_max);
        room(in, sec, nc, 20);
        fr.num_free = nc;
        for (int32_t k = 0; k < nc; ++k) {
            wk_elev[k] = r8(in, sec, "free-flow elevation");
            wk_flow[k] = r8(in, sec, "free-flow flow");
            in.skip(4);
        }
        in.skip(8);
        fr.flow_dir = in.i4();
        in.skip(4);
        const double rev = r8(in, sec, "reverse-flow elevation");
        in.skip(60);
        fr.rev_elev = static_cast<float>(rev);
        for (int32_t k = 0; k < nc; ++k) {
            fr.free_elev(k + 1) = static_cast<float>(wk_elev[k]);
            fr.free_flow(k + 1) = static_cast<float>(wk_flow[k]);
        }
    }
    rfamrc(in, nrcf);
    return nrcf;
}

// 19: the maps between nodes, cross sections, interior boundaries and families (mod_tepo).
void read_node_maps(BinaryReader& in, int32_t num_node, int32_t ncs, int32_t nrcf) {
    using table_check::i4;
    const char* sec = "node maps";
    const int32_t nm = i4(in, sec, "node count of the maps", num_node, 100000000);
    room(in, sec, nm, 16);
    mod_tepo::alloc_node2ics(nm);
    for (int32_t k = 1; k <= nm; ++k) mod_tepo::node2ics(k) = i4(in, sec, "cross section of a node", 0, ncs);
    for (int32_t k = 1; k <= nm; ++k) mod_tepo::ics2node(k) = i4(in, sec, "node of a cross section", 0, num_node);
    for (int32_t k = 1; k <= nm; ++k)
        mod_tepo::node2ibc(k) = i4(in, sec, "interior boundary of a node", 0, mod_ibc::nibc);
    for (int32_t k = 1; k <= nm; ++k)
        mod_tepo::node2nrc(k) = i4(in, sec, "rating-curve family of a node", 0, nrcf);
}

// 1: the header. Its month and day are dropped, but a file whose first two words are no
// month and day (0 when not set) is no binary table file (a text file given in its place,
// such as the unsteady-flow file): it is refused as such before its other bytes are taken
// for counts.
void read_header(BinaryReader& in) {
    const std::vector<uint8_t> head = in.bytes(8);
    const int32_t month = decode_i4(head.data()), day = decode_i4(head.data() + 4);
    if (month >= 0 && month <= 12 && day >= 0 && day <= 31) {
        in.skip(12);
        return;
    }
    std::string text;
    for (uint8_t c : head) text += c >= 32 && c < 127 ? static_cast<char>(c) : '?';
    const bool is_text = text.find('?') == std::string::npos;
    table_check::reject(in, 0, "header",
                        "the month and day the tables were made (" + std::to_string(month) + ", " + std::to_string(day) +
                            ") are no date: the file is not a binary table file" +
                            (is_text ? " (it begins with the text \"" + text + "\")" : std::string()));
}

// The sections of the file in their order.
void read_sections(BinaryReader& in, const job_c& job) {
    read_header(in);                                      // 1: header
    c_job_cont.is_si_units = in.l4();
    const int32_t ncs = read_cross_sections(in, job);     // 2-3
    int32_t nrow = 0;
    const int32_t nrch = read_reaches(in, job, ncs, nrow);  // 4-6
    const int32_t nsa = read_storage_areas(in, job, ncs);   // 7-8
    read_interior_boundaries(in);                          // 9-10
    const long store_end = read_matrix_rows(in, nrow);     // 11
    read_far_columns(in, nrow, nsa);                       // 12-14
    read_point_rows(in, nrch, nrow, nsa, store_end);       // 15-16
    const int32_t nrcf = read_families(in);                // 17-18
    read_node_maps(in, job.num_node, ncs, nrcf);           // 19
}

}  // namespace

void rtable_read(BinaryReader& in, const job_c& job) {
    try {
        read_sections(in, job);
    } catch (const IoError& e) {
        read_support::stop_on_io_error(e);
    }
}

void rtable() {
    const int unit = cio.unit_table();
    const std::string path = read_support::read_guarded([&] { return units::get(unit).path(); });
    BinaryReader in = read_support::read_guarded([&] { return BinaryReader(path); });
    rtable_read(in, mod_tepo::job_c);
    units::close(unit);
}

}  // namespace wep
