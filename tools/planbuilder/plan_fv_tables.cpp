// Property tables of the finite-volume 1D network. See plan_fv_tables.h.
#include "planbuilder/plan_fv_tables.h"

#include <algorithm>
#include <array>
#include <string>

#include "planbuilder/section_geometry.h"

namespace wep::planbuilder {

namespace {

struct Span {
    double lo = 0, hi = 0;  // lowest ground point and table top (ft)
};

Span section_span(const CrossSection& x, const TableSettings& t) {
    double zmin = x.points.front().elev, zmax = zmin;
    for (const auto& p : x.points) zmin = std::min(zmin, p.elev), zmax = std::max(zmax, p.elev);
    const double height = t.height > 0 ? t.height : std::max(2.0 * (zmax - zmin), 1.0);
    return {zmin, zmin + height};
}

// Volume and top width of a stretch of water below z: per sub-section its length times the
// area (width) of each end section, summed; the water over ineffective areas with the
// channel length.
struct Piece {
    const CrossSection* xs;
    std::array<double, 3> len;  // left overbank, channel, right overbank lengths times the end's weight
};
std::pair<double, double> volume_and_width(const std::vector<Piece>& pieces, double z) {
    double v = 0, w = 0;
    for (const Piece& pc : pieces) {
        const SectionProps p = section_properties(*pc.xs, z);
        for (int s = 0; s < 3; ++s) {
            v += pc.len[static_cast<std::size_t>(s)] * p.area[static_cast<std::size_t>(s)];
            w += pc.len[static_cast<std::size_t>(s)] * p.width[static_cast<std::size_t>(s)];
        }
        v += pc.len[1] * p.storage_area;
        w += pc.len[1] * p.storage_width;
    }
    return {v, w};
}

// One volume table at rows + 1 elevations over span: (elevation, volume, surface area) in
// plan units appended to values, its (first row, count) to info.
void volume_table(const std::vector<Piece>& pieces, Span span, int rows, double L, std::vector<int>& info,
                  std::vector<float>& values) {
    info.push_back(static_cast<int>(values.size() / 3));
    info.push_back(rows + 1);
    std::vector<double> z(static_cast<std::size_t>(rows) + 1), v(z.size());
    for (int k = 0; k <= rows; ++k) {
        z[static_cast<std::size_t>(k)] = span.lo + (span.hi - span.lo) * k / rows;
        v[static_cast<std::size_t>(k)] = volume_and_width(pieces, z[static_cast<std::size_t>(k)]).first;
    }
    for (int k = 0; k <= rows; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const double area = k < rows ? (v[i + 1] - v[i]) / (z[i + 1] - z[i]) : volume_and_width(pieces, z[i]).second;
        values.push_back(static_cast<float>(z[i] * L));
        values.push_back(static_cast<float>(v[i] * L * L * L));
        values.push_back(static_cast<float>(area * L * L));
    }
}

}  // namespace

std::vector<double> junction_branch_lengths(const ModelJunction& mj) {
    const std::size_t nu = mj.us_reaches.size(), nd = mj.ds_reaches.size();
    const std::vector<double>& row = mj.lengths;  // row i: the i-th reach of a side with several
    std::vector<double> len(nu + nd, 0.0);
    if (nu == 0 || nd == 0 || row.empty()) return len;
    const bool several_us = nu > 1, several_ds = nd > 1;
    double lmin = 3.4e38;
    if (several_us)
        for (std::size_t k = 0; k < nu; ++k) lmin = std::min(lmin, row[k]);
    if (several_ds)
        for (std::size_t k = 0; k < nd; ++k) lmin = std::min(lmin, row[k]);
    if (!several_us && !several_ds) lmin = row[0];
    lmin *= 0.5;
    if (several_us) {
        for (std::size_t k = 0; k < nu; ++k) len[k] = row[k] - lmin;
        len[nu] = lmin;
    }
    if (several_ds) {
        for (std::size_t k = 0; k < nd; ++k) len[nu + k] = row[k] - lmin;
        len[0] = lmin;
    }
    if (!several_us && !several_ds) {
        len[0] = row[0] - lmin;
        len[1] = lmin;
    }
    return len;
}

bool selects_finite_volume(const Description& d) { return d.sim.plan_hdf.methodology.size() == 13; }

FvTables fv_property_tables(const PlanModel& m) {
    const Description& d = m.d;
    const double L = d.metric ? 0.3048 : 1.0;  // ft -> plan length unit
    const int rows = d.table.rows;
    FvTables t;
    // cross sections
    for (int ics = 1; ics <= static_cast<int>(m.xs.size()); ++ics) {
        const CrossSection& x = section(m, ics);
        const Span sp = section_span(x, d.table);
        t.xsec_info.insert(t.xsec_info.end(), {static_cast<int>(t.xsec_value.size() / 19), rows + 1, 0});
        for (int k = 0; k <= rows; ++k) {
            const double z = sp.lo + (sp.hi - sp.lo) * k / rows;
            const SectionProps p = section_properties(x, z);
            std::array<float, 19> row{};
            row[0] = static_cast<float>(z * L);
            for (std::size_t s = 0; s < 3; ++s) {
                row[1 + s] = static_cast<float>(p.area[s] * L * L);
                row[10 + s] = static_cast<float>(p.perimeter[s] * L);
            }
            row[13] = static_cast<float>(x.n_l);
            row[14] = static_cast<float>(x.n_ch);
            row[15] = static_cast<float>(x.n_r);
            t.xsec_value.insert(t.xsec_value.end(), row.begin(), row.end());
        }
    }
    // reach cells: reach by reach, one per two consecutive cross sections
    for (const ModelReach& mr : m.reaches)
        for (int ics = mr.first_xs; ics < mr.last_xs; ++ics) {
            const CrossSection& u = section(m, ics);
            const CrossSection& w = section(m, ics + 1);
            const std::array<double, 3> half{0.5 * u.len_l, 0.5 * u.len_ch, 0.5 * u.len_r};
            const Span a = section_span(u, d.table), b = section_span(w, d.table);
            volume_table({{&u, half}, {&w, half}}, {std::min(a.lo, b.lo), std::max(a.hi, b.hi)}, rows, L, t.cell_info,
                         t.cell_value);
        }
    // junctions: each branch's length from the junction's centre to its face (the lengths
    // across the junction split as the network's grid splits them) times the face's area
    for (std::size_t j = 0; j < m.junctions.size(); ++j) {
        const ModelJunction& mj = m.junctions[j];
        const std::vector<double> len = junction_branch_lengths(mj);
        std::vector<Piece> pieces;
        Span span{1e300, -1e300};
        double total = 0;
        std::size_t b = 0;
        auto branch = [&](int reach, bool last) {
            const ModelReach& mr = m.reaches[static_cast<std::size_t>(reach - 1)];
            const CrossSection& x = section(m, last ? mr.last_xs : mr.first_xs);
            const double l = len[b++];
            total += l;
            pieces.push_back({&x, {l, l, l}});
            const Span s = section_span(x, d.table);
            span.lo = std::min(span.lo, s.lo);
            span.hi = std::max(span.hi, s.hi);
        };
        for (int r : mj.us_reaches) branch(r, true);
        for (int r : mj.ds_reaches) branch(r, false);
        if (!(total > 0))
            throw DescriptionError("junctions[" + std::to_string(j) + "].length",
                                   "must be positive when the finite-volume method is selected (the junction cell's "
                                   "volume lies along its branches)");
        volume_table(pieces, span, rows, L, t.junc_info, t.junc_value);
    }
    return t;
}

}  // namespace wep::planbuilder
