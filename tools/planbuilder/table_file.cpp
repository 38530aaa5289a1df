// The binary cross-section and structure table file: a little-endian byte stream with
// no record markers, in this order:
//    1 header (24 B): month, day, year of the simulation start, weir coefficient 0,
//      friction-slope method, metric switch
//    2 NCS;  3 per cross section: NP, station text, node name, seven header reals,
//      channel and overbank lengths to the next section, NP rows of seven reals,
//      overbank elevation, two zero integers, two zero coefficients
//    4 NRCH, NROW;  5 per reach: first/last section, first/last point, end types and
//      connection lists (each list one entry longer than its count);  6 names
//    7 NSA and an empty list;  8 per storage area: connections (+point in, -point out),
//      type code, number, surface area (ft2; 0 when a curve describes the area),
//      initial stage (its lowest elevation), no overflow,
//      elevation-volume points (ft, ft3), name
//    9 interior-boundary connections (1856 B each: names, type code, plot code,
//      connection number, method, points, table index, node type, node number,
//      structure number) and structure records (1015 reals, the last three the
//      stability factors);  10 the connections' node numbers
//   11-16 the skyline profile of the network matrix, the far-column lists, the row of
//      every computation point and of every storage area
//   17-18 rating-curve families: free-flow parts, then the submerged curves (r8 values
//      as rounded to the geometry file's 16-column fields);  19 node maps (node count,
//      four lists: a structure node maps to the cross section before it)
#include <cstdio>
#include <stdexcept>

#include "core/binary_stream.h"
#include "planbuilder/plan_writer.h"
#include "planbuilder/section_geometry.h"

namespace wep::planbuilder {

namespace {
int month_number(const std::string& date) {
    static const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    for (int k = 0; k < 12; ++k)
        if (date.substr(2, 3) == months[k]) return k + 1;
    return 0;
}
}  // namespace

std::vector<uint8_t> table_file_bytes(const PlanModel& m) {
    const Description& d = m.d;
    BinaryWriter w;
    const int ncs = static_cast<int>(m.xs.size());

    // 1 header
    w.i4(month_number(d.sim.start));
    w.i4(std::stoi(d.sim.start.substr(0, 2)));
    w.i4(std::stoi(d.sim.start.substr(5, 4)));
    w.r4(0.0f);
    w.i4(d.sim.friction_slope_method);
    w.l4(d.metric);

    // 2, 3 cross sections
    w.i4(ncs);
    for (int i = 1; i <= ncs; ++i) {
        const CrossSection& x = section(m, i);
        const auto& rc = d.reaches[static_cast<std::size_t>(m.xs_reach[i - 1] - 1)];
        const PropertyTable pt = property_table(x, d.table);
        w.i4(pt.np);
        w.text(x.station, 8);
        w.text(rc.river, 16);
        w.text(rc.name, 16);
        w.r4(pt.z_stor);
        w.r4(pt.z_min);
        w.r4(pt.z_start);
        w.r4(pt.z_pt);
        w.r4(pt.w_slot);
        w.r4(pt.z_slot);
        w.r4(pt.dz);
        // Lengths to the next section: channel, and the mean of the two overbanks.
        w.r4(static_cast<float>(x.len_ch));
        w.r4(static_cast<float>(0.5 * (x.len_l + x.len_r)));
        for (const auto& row : pt.rows)
            for (float v : row) w.r4(v);
        w.r4(pt.elv);
        w.i4(0);
        w.i4(0);
        w.r4(0.0f);
        w.r4(0.0f);
    }

    // 4, 5, 6 reaches
    const int nrch = static_cast<int>(m.reaches.size());
    w.i4(nrch);
    w.i4(m.sky.nrow);
    for (const auto& mr : m.reaches) {
        w.i4(mr.first_xs);
        w.i4(mr.last_xs);
        w.i4(mr.first_xs);  // computation points run with the cross sections
        w.i4(mr.last_xs);
        w.i4(mr.us_type);
        w.i4(static_cast<int>(mr.us_con.size()));
        for (const auto& [r, p] : mr.us_con) {
            w.i4(r);
            w.i4(p);
        }
        w.i4(0);
        w.i4(0);
        w.i4(mr.ds_type);
        w.i4(static_cast<int>(mr.ds_con.size()));
        for (const auto& [r, p] : mr.ds_con) {
            w.i4(r);
            w.i4(p);
        }
        w.i4(0);
        w.i4(0);
        for (float s : mr.us_sign) w.r4(s);
        w.r4(0.0f);
        for (float s : mr.ds_sign) w.r4(s);
        w.r4(0.0f);
    }
    for (const auto& rc : d.reaches) {
        w.text(rc.river, 16);
        w.text(rc.name, 16);
    }

    // 7, 8 storage areas
    const int nsa = static_cast<int>(m.storages.size());
    w.i4(nsa);
    w.i4(0);  // M: the skipped list is empty
    for (int j = 0; j < nsa; ++j) {
        const StorageArea& sa = d.storage_areas[static_cast<std::size_t>(j)];
        const ModelStorage& st = m.storages[static_cast<std::size_t>(j)];
        w.i4(static_cast<int>(st.connections.size()));
        w.text("S", 1);
        for (int c : st.connections) w.i4(c);
        w.i4(j + 1);
        // Surface area in ft2: the given plan area of a constant-area storage area; 0 for
        // an area described by its elevation-volume curve (above 0 the engine takes
        // the area as constant and ignores the curve).
        w.r4(sa.curve.empty() ? static_cast<float>(sa.area * sqft_per_acre) : 0.0f);
        // The initial stage of the table: the storage area's lowest elevation, which the
        // engine takes for its bottom (the volume of a constant area counts from it, a
        // connection's flow stops at it, a stage below it is reported under the invert); the
        // run starts from the unsteady file's starting water surface.
        w.r4(static_cast<float>(sa.curve.empty() ? sa.min_elev : sa.curve.front().first));
        w.r4(0.0f);             // overflow coefficient: no overflow
        w.r4(undefined_value);  // overflow elevation
        w.i4(static_cast<int>(sa.curve.size()));
        for (const auto& [e, v] : sa.curve) {
            w.r4(static_cast<float>(e));
            w.r4(static_cast<float>(v * sqft_per_acre));
        }
        w.text(sa.name, 16);
    }

    // 9 interior-boundary connections and the structure records of their stability
    // factors; 10 the list that follows them (the connections' node numbers)
    w.i4(static_cast<int>(m.ibcs.size()));
    w.i4(static_cast<int>(m.sps.size()));
    for (std::size_t k = 0; k < m.ibcs.size(); ++k) {
        const InteriorBoundary& ib = m.ibcs[k];
        const std::size_t start = w.buffer().size();
        w.text(ib.river, 16);
        w.text(ib.reach, 16);
        w.text(ib.station, 8);
        w.zeros(12);             // 40-51
        w.text(ib.con_type, 3);  // 52
        w.zeros(3);              // 55-57
        w.text(ib.name, 16);     // 58
        w.text(ib.name, 64);     // 74: plot title
        w.zeros(1804 - 138);
        w.i4(2);                 // 1804 plot code: the connection has structure series
        w.i4(static_cast<int>(k) + 1);
        w.i4(ib.method);
        w.i4(ib.i_up);
        w.i4(ib.n_up);
        w.i4(ib.n_river);
        w.i4(ib.n_other);
        w.i4(ib.itab);
        w.r4(static_cast<float>(ib.frac));
        w.i4(ib.kind);
        w.i4(ib.node);
        w.i4(ib.istruc);
        w.zeros(4);
        if (w.buffer().size() - start != 1856) throw std::logic_error("interior-boundary record of the wrong size");
    }
    for (const auto& sp : m.sps) {
        w.zeros(4 * 1012);
        for (float v : sp) w.r4(v);
    }
    w.i4(static_cast<int>(m.ibcs.size()));
    for (const auto& ib : m.ibcs) w.i4(ib.node);

    // 11-16 matrix profile
    const SkylineProfile& s = m.sky;
    for (int n = 0; n < s.nrow; ++n) {
        w.i4(s.ileft[static_cast<std::size_t>(n)]);
        w.i4(s.ihigh[static_cast<std::size_t>(n)]);
        w.i4(s.idia[static_cast<std::size_t>(n)]);
        w.i4(s.icsprw[static_cast<std::size_t>(n)]);
    }
    w.i4(static_cast<int>(s.icidx.size()));
    for (int v : s.icidx) w.i4(v);
    w.i4(static_cast<int>(s.icsp.size()));
    for (int v : s.icsp) w.i4(v);
    for (int v : s.iright) w.i4(v);
    for (int v : m.irowz) w.i4(v);
    for (int v : m.irowzsa) w.i4(v);

    // 17 rating-curve families: count, a list of the family numbers, the free-flow part
    const int nrcf = static_cast<int>(m.families.size());
    w.i4(nrcf);
    for (int k = 1; k <= nrcf; ++k) w.i4(k);
    for (const RatingFamily& f : m.families) {
        for (int k = 0; k < 6; ++k) w.r4(0.0f);
        w.i4(static_cast<int>(f.free.size()));
        for (const auto& [h, q] : f.free) {
            w.r8(h);
            w.r8(q);
            w.i4(0);
        }
        w.r8(0.0);
        w.i4(f.flow_dir);
        w.i4(0);
        w.r8(0.0);  // elevation of reverse flow: none (flow goes both ways)
        for (int k = 0; k < 15; ++k) w.r4(0.0f);
    }
    // 18 submerged curves: a leading value, the curve counts, a list, the curves
    w.i4(nrcf);
    for (const RatingFamily& f : m.families) w.i4(static_cast<int>(f.curves.size()));
    for (int k = 1; k <= nrcf; ++k) w.i4(k);
    for (const RatingFamily& f : m.families)
        for (const auto& c : f.curves) {
            w.i4(static_cast<int>(c.points.size()));
            w.r8(c.tw);
            for (const auto& [h, q] : c.points) {
                w.r8(h);
                w.r8(q);
                w.i4(0);
            }
        }

    // 19 node maps
    const int nm = static_cast<int>(m.nodes.size());
    w.i4(nm);
    // node -> cross section: a cross-section node its own number; a structure or
    // connection node the last cross section before it (0 before the first); a
    // storage-area node none.
    int last_xs = 0;
    for (const auto& n : m.nodes) {
        if (n.xs) last_xs = n.xs;
        w.i4(n.type == node_type_storage ? 0 : last_xs);
    }
    for (int k = 1; k <= nm; ++k) w.i4(k <= ncs ? m.xs_node[k - 1] : 0);  // cross section -> node
    for (const auto& n : m.nodes) w.i4(n.structure ? m.structures[static_cast<std::size_t>(n.structure - 1)].ibc : n.ibc);  // node -> interior boundary
    for (const auto& n : m.nodes) w.i4(n.structure ? m.structures[static_cast<std::size_t>(n.structure - 1)].family : 0);  // node -> family
    return w.buffer();
}

}  // namespace wep::planbuilder
