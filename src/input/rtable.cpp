// Binary table file: sections 1-8 and 10-19 (section 9 in read_ibc.cpp, section 18
// in rfamrc.cpp).
#include "input/rtable.h"

#include <algorithm>
#include <string>

#include "core/field_reader.h"
#include "core/io_error.h"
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
// Stops the run naming the table file, the section and the value.
[[noreturn]] void reject(const BinaryReader& in, std::string_view section, std::string_view what, long v) {
    mod_writ::error_stop(std::vector<std::string>{
        " An error occurred while reading the binary table file " + in.name(),
        " Section: " + std::string(section) + ", byte " + std::to_string(in.offset()) + ": " + std::string(what) +
            " " + std::to_string(v)});
}
void range(const BinaryReader& in, std::string_view section, std::string_view what, long v, long lo, long hi) {
    if (v < lo || v > hi)
        reject(in, section, std::string(what) + " outside " + std::to_string(lo) + " to " + std::to_string(hi) + ":",
               v);
}
// The next n items of `bytes` bytes each must lie in the file.
void room(const BinaryReader& in, std::string_view section, long n, long bytes) {
    if (n < 0) reject(in, section, "negative count", n);
    if (static_cast<unsigned long long>(n) * static_cast<unsigned long long>(bytes) > in.remaining())
        reject(in, section, "count larger than the rest of the file allows:", n);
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

void read_sections(BinaryReader& in, const job_c& job) {
    const int32_t num_node = job.num_node;
    const int32_t num_store = job.num_store;

    // 1: header.
    in.skip(20);
    c_job_cont.is_si_units = in.l4();

    // 2-3: cross sections.
    const int32_t ncs = in.i4();
    range(in, "cross sections", "cross-section count", ncs, 0, num_node);
    room(in, "cross sections", ncs, 100);
    mod_cxs::ncs = ncs;
    mod_un_data::size_un.num_ics = ncs;
    mod_ccomp::md_ccomp_init_ncs(num_node, ncs, num_store);
    mod_misc::mod_misc_alloc(ncs);
    mod_cxs::cxs_alloc(num_node);
    mod_data::cvar_xs_a.allocate(ncs);
    for (int32_t i = 1; i <= ncs; ++i) {
        auto& r = mod_data::cvar_xs_a(i);
        const int32_t np = in.i4();
        range(in, "cross sections", "table point count", np, -2147483647L, 10000000);
        room(in, "cross sections", std::max(np, 0), 28);
        const long npa = std::max(np, 0);
        for (Array1<float>* a :
             {&r.area_ch_a, &r.area_ob_a, &r.stor_a, &r.conv_ch_a, &r.conv_ob_a, &r.top_width_a, &r.alpha_a})
            a->allocate(npa);
        r.np = np;
        mod_cxs::xmile(i) = parse_station(in.text(8));
        in.skip(32);
        r.z_stor = in.r4();
        r.z_min = in.r4();
        r.z_start = in.r4();
        r.z_pt = in.r4();
        r.w_slot = in.r4();
        r.z_slot = in.r4();
        r.dz = in.r4();
        mod_cxs::slgch(i) = in.r4();
        mod_cxs::slgv(i) = in.r4();
        for (long k = 1; k <= npa; ++k) {
            r.area_ch_a(k) = in.r4();
            r.area_ob_a(k) = in.r4();
            r.stor_a(k) = in.r4();
            r.conv_ch_a(k) = in.r4();
            r.conv_ob_a(k) = in.r4();
            r.top_width_a(k) = in.r4();
            r.alpha_a(k) = in.r4();
        }
        mod_cxs::elv(i) = in.r4();
        in.skip(8);
        mod_cxs::ansfp(i) = in.r4();
        mod_cxs::ansfn(i) = in.r4();
        r.elv = mod_cxs::elv(i);
    }

    // 4-6: reaches.
    const int32_t nrch = in.i4();
    const int32_t nrow = in.i4();
    range(in, "reaches", "reach count", nrch, job.num_reach, job.num_reach);
    range(in, "reaches", "matrix row count", nrow, 0, 100000000);
    room(in, "reaches", nrch, 56);
    mod_cbnd::nrch = nrch;
    mod_cbnd::nrow = nrow;
    mod_cbnd::alloc_cbnd(nrch);
    for (int32_t r = 1; r <= nrch; ++r) {
        using namespace mod_cbnd;
        icsu(r) = in.i4();
        icsd(r) = in.i4();
        nodeu(r) = in.i4();
        noded(r) = in.i4();
        range(in, "reaches", "first cross section", icsu(r), 0, ncs);
        range(in, "reaches", "last cross section", icsd(r), 0, ncs);
        range(in, "reaches", "first computation point", nodeu(r), 0, ncs);
        range(in, "reaches", "last computation point", noded(r), 0, ncs);
        iustyp(r) = in.i4();
        nnucon(r) = in.i4();
        range(in, "reaches", "upstream connection count", nnucon(r), 0, table_con_max);
        for (int32_t j = 1; j <= nnucon(r) + 1; ++j) {
            irucon(j, r) = in.i4();
            nucon(j, r) = in.i4();
        }
        idstyp(r) = in.i4();
        nndcon(r) = in.i4();
        range(in, "reaches", "downstream connection count", nndcon(r), 0, table_con_max);
        for (int32_t j = 1; j <= nndcon(r) + 1; ++j) {
            irdcon(j, r) = in.i4();
            ndcon(j, r) = in.i4();
        }
        for (int32_t j = 1; j <= nnucon(r) + 1; ++j) qsignu(j, r) = in.r4();
        for (int32_t j = 1; j <= nndcon(r) + 1; ++j) qsignd(j, r) = in.r4();
    }
    room(in, "reach names", nrch, 32);
    for (int32_t r = 1; r <= nrch; ++r) {
        mod_cbnd::river_name(r) = in.text(16);
        mod_cbnd::reach_name(r) = in.text(16);
    }
    mod_cbnd::build_rname();

    // 7-8: storage areas.
    const int32_t nsa = in.i4();
    range(in, "storage areas", "storage-area count (geometry file: " + std::to_string(num_store) + ")", nsa,
          num_store, num_store);
    const int32_t m = in.i4();
    room(in, "storage areas", m, 4);
    in.skip(4 * static_cast<std::size_t>(m));
    if (nsa > mod_storage::nsac.size() || nsa > mod_data::store_a.size())
        table_check::reject(in, "storage areas", "storage-area count beyond the storage-area arrays", nsa);
    mod_storage::nsa = nsa;
    mod_misc::mod_misc_alloc_store_extrap(nsa);
    for (int32_t j = 1; j <= nsa; ++j) {
        store& st = mod_data::store_a(j);
        const int32_t nsac = in.i4();
        room(in, "storage areas", nsac, 4);
        mod_storage::nsac(j) = nsac;
        st.num_sac = nsac;
        st.num_sac_max = nsac;
        st.sac_a.allocate(nsac);
        mod_storage::satyp(j) = in.text(1);
        for (int32_t k = 1; k <= nsac; ++k) st.sac_a(k) = in.i4();
        mod_storage::idsaentered(j) = in.i4();
        mod_storage::surfa(j) = in.r4();
        mod_storage::z0sa(j) = in.r4();
        mod_storage::csaovf(j) = in.r4();
        mod_storage::zsaovf(j) = in.r4();
        const int32_t nv = in.i4();
        range(in, "storage areas", "elevation-volume point count", nv, 0, 100);
        mod_storage::nsavol(j) = nv;
        for (int32_t k = 1; k <= nv; ++k) {
            mod_storage::zsavol(k, j) = in.r4();
            mod_storage::volsa(k, j) = in.r4();
        }
        in.skip(16);
        mod_storage::zsa(j) = mod_storage::z0sa(j);
        mod_storage::zsa_d_a(j) = static_cast<double>(mod_storage::z0sa(j));
    }

    // 9-10: interior boundaries.
    read_ibc(in);
    mod_misc::mod_misc_alloc_ib_extrap(mod_ibc::nibc);
    in.skip(4);
    room(in, "interior-boundary list", mod_ibc::nibc, 4);
    in.skip(4 * static_cast<std::size_t>(mod_ibc::nibc));

    // 11: matrix rows, checked as a skyline profile.
    using namespace mod_ccomp;
    room(in, "matrix rows", nrow, 16);
    md_ccomp_init_nrow(nrow);
    for (int32_t n = 1; n <= nrow; ++n) {
        ileft(n) = in.i4();
        ihigh(n) = in.i4();
        idia(n) = in.i4();
        icsprw(n) = in.i4();
        range(in, "matrix rows", "entries left of the diagonal", ileft(n), 0, n - 1);
        range(in, "matrix rows", "entries above the diagonal", ihigh(n), 0, n - 1);
        const long first = static_cast<long>(idia(n)) - ihigh(n);
        const long prev_end = n > 1 ? static_cast<long>(idia(n - 1)) + ileft(n - 1) : 0;
        range(in, "matrix rows", "diagonal position", first, prev_end + 1, 2147483647L - ileft(n));
    }

    // 12-14: far-column lists and the bands right of the diagonal.
    ncidx = in.i4();
    room(in, "far-column index list", ncidx, 4);
    md_ccomp_init_ncidx();
    for (int32_t k = 1; k <= ncidx; ++k) icidx(k) = in.i4();
    ncsp = in.i4();
    room(in, "far-column list", ncsp, 4);
    md_ccomp_init_ncsp();
    md_ccomp_init_nsa(nsa);
    for (int32_t k = 1; k <= ncsp; ++k) {
        icsp(k) = in.i4();
        range(in, "far-column list", "column", icsp(k), 1, nrow);
    }
    for (int32_t k = 1; k <= ncidx; ++k) range(in, "far-column index list", "list start", icidx(k), 1, ncsp + 1);
    for (int32_t k = 2; k <= ncidx; ++k)
        range(in, "far-column index list", "list start", icidx(k), icidx(k - 1), ncsp + 1);
    for (int32_t n = 1; n <= nrow; ++n)
        range(in, "matrix rows", "far-column group", icsprw(n), 0, std::max(ncidx - 1, 0));
    room(in, "right ends of the rows", nrow, 4);
    for (int32_t n = 1; n <= nrow; ++n) {
        iright(n) = in.i4();
        range(in, "right ends of the rows", "columns right of the diagonal", iright(n), 0, nrow - n);
    }

    // 15-16: rows of the computation points and of the storage areas.
    const int32_t npts = nrch >= 1 ? mod_cbnd::noded(nrch) : 0;
    range(in, "rows of the computation points", "last computation point", npts, 0, ncs);
    room(in, "rows of the computation points", npts, 4);
    for (int32_t k = 1; k <= npts; ++k) {
        irowz(k) = in.i4();
        range(in, "rows of the computation points", "row", irowz(k), 0, nrow);
    }
    room(in, "rows of the storage areas", nsa, 4);
    int32_t nbmax = npts >= 1 ? std::max(0, irowz(npts)) : 0;
    for (int32_t j = 1; j <= nsa; ++j) {
        irowzsa(j) = in.i4();
        range(in, "rows of the storage areas", "row", irowzsa(j), 0, nrow);
        if (irowzsa(j) == 0) mod_data::store_a(j).is_unconnected = true;
        nbmax = std::max(nbmax, irowzsa(j));
    }
    md_ccomp_init_b(nbmax);
    md_ccomp_init_nsky(nrow >= 1 ? idia(nrow) + ileft(nrow) : 0);

    // 17-18: rating-curve families.
    const int32_t nrcf = in.i4();
    range(in, "rating-curve families", "family count", nrcf, 0, mod_data::fam_rc_a.ubound());
    room(in, "rating-curve families", nrcf, 4);
    in.skip(4 * static_cast<std::size_t>(nrcf));
    double wk_elev[fam_free_max], wk_flow[fam_free_max];
    for (int32_t i = 1; i <= nrcf; ++i) {
        fam_rc& fr = mod_data::fam_rc_a(i);
        fr.free_start = 2;
        fr.curve_start = 2;
        in.skip(24);
        const int32_t nc = in.i4();
        range(in, "rating-curve families", "free-flow point count", nc, 0, fam_free_max);
        room(in, "rating-curve families", nc, 20);
        fr.num_free = nc;
        for (int32_t k = 0; k < nc; ++k) {
            wk_elev[k] = in.r8();
            wk_flow[k] = in.r8();
            in.skip(4);
        }
        in.skip(8);
        fr.flow_dir = in.i4();
        in.skip(4);
        const double rev = in.r8();
        in.skip(60);
        fr.rev_elev = static_cast<float>(rev);
        for (int32_t k = 0; k < nc; ++k) {
            fr.free_elev(k + 1) = static_cast<float>(wk_elev[k]);
            fr.free_flow(k + 1) = static_cast<float>(wk_flow[k]);
        }
    }
    rfamrc(in, nrcf);

    // 19: node maps.
    const int32_t nm = in.i4();
    range(in, "node maps", "node count of the maps", nm, num_node, 100000000);
    room(in, "node maps", nm, 16);
    mod_tepo::alloc_node2ics(nm);
    for (int32_t k = 1; k <= nm; ++k) {
        mod_tepo::node2ics(k) = in.i4();
        range(in, "node maps", "cross section of a node", mod_tepo::node2ics(k), 0, ncs);
    }
    for (int32_t k = 1; k <= nm; ++k) {
        mod_tepo::ics2node(k) = in.i4();
        range(in, "node maps", "node of a cross section", mod_tepo::ics2node(k), 0, num_node);
    }
    for (int32_t k = 1; k <= nm; ++k) {
        mod_tepo::node2ibc(k) = in.i4();
        range(in, "node maps", "interior boundary of a node", mod_tepo::node2ibc(k), 0, mod_ibc::nibc);
    }
    for (int32_t k = 1; k <= nm; ++k) {
        mod_tepo::node2nrc(k) = in.i4();
        range(in, "node maps", "rating-curve family of a node", mod_tepo::node2nrc(k), 0, nrcf);
    }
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
