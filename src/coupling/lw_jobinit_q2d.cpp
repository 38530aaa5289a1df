// Job-start set-up of a lateral structure or storage-area/2D connection with a 2D flow area on
// a side: its mapping onto the area's mesh, its face tables and the checks of its crest
// against the cells it connects to.

#include "coupling/lw_jobinit_q2d.h"
#include "coupling/lw_jobinit_q2d_checks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "core/markers.h"
#include "coupling/lw_jobinit_text.h"
#include "coupling/q2d_lw_face_bath.h"
#include "services/mod_writ.h"
#include "services/table_search.h"
#include "solver/grid_bath_tables.h"
#include "state/pump_storage.h"
#include "state/unsteady_arrays.h"
#include "structures/culvert_shapes.h"

namespace wep {

using lw_text::padded;
using lw_text::send;
using lw_text::trim_right;
using lw_text::trimmed;

namespace {

// Empty names still leave the two separating blanks, so a node without river, reach and station
// gives a text of two blanks, not an empty one.
std::string place(const lw_q2d_struct& s) {
    return trimmed(s.river) + " " + trimmed(s.reach) + " " + trimmed(s.rs);
}

// A record number outside the list gives 16 blanks, so a message can still be built when the
// connection names no existing record.
std::string area_name(const lw_q2d_areas& a, int32_t nst) {
    if (nst < 1 || nst > static_cast<int32_t>(a.store_names.size())) return padded("", 16);
    return padded(a.store_names[static_cast<std::size_t>(nst - 1)], 16);
}

void face_point_block(const lw_q2d_struct& s, lw_q2d_flags& f) {
    // Clearing is_lw_ok does not end the run here. The caller leaves the current structure, and
    // jobinit_lw_stop acts on the flag later, so further structures can still report their own
    // faults.
    send({" ", "Error with Lateral/Hydraulic Facepoints", place(s), " ",
          "Check cell mesh for problems such as a cell with too many faces", " "});
    f.is_lw_ok = false;
}

// The model's numbers count from 1, so this also turns down the 0 that stands for no cell or no
// face.
bool in_range(int32_t v, long n) { return v >= 1 && v <= n; }

// The crest of the fully formed breach: the entered crest from station 0 with the final
// opening cut at the centre line and the face-point stations of the 2D lines put back.
void breach_crest(const lw_q2d_struct& s, std::vector<float>& sta, std::vector<float>& el) {
    sta.clear();
    el.clear();
    // Stations and elevations are paired by index. With lists of unequal length the surplus is
    // ignored, and with fewer than two points both outputs stay empty, which makes
    // lw_q2d_check_crest do nothing.
    const long n = static_cast<long>(std::min(s.crest_in_sta.size(), s.crest_in_el.size()));
    if (n < 2) return;
    // lat_profile holds 1-based arrays, so entry i - 1 of the entered crest becomes point i.
    // Working on the copy leaves the entered crest in s untouched.
    lat_profile base, working;
    base.sta_a.allocate(1, n);
    base.elev_a.allocate(1, n);
    for (long i = 1; i <= n; ++i) {
        base.sta_a(i) = s.crest_in_sta[static_cast<std::size_t>(i - 1)];
        base.elev_a(i) = s.crest_in_el[static_cast<std::size_t>(i - 1)];
    }
    base.num_pt = base.num_alloc = static_cast<int32_t>(n);
    const std::vector<float> none;
    // The tailwater stations are passed only when that side lies in a 2D area; otherwise an empty
    // list stands in and adds no points. The result in working may have a different number of
    // points from base, so the loop below runs to working.num_pt and not to n.
    lw_breach_crest(base, s.sta_breach_cl, s.breach_final, nullptr, s.hw.sta, s.is_tw_q2d ? s.tw.sta : none, working);
    for (int32_t i = 1; i <= working.num_pt; ++i) {
        sta.push_back(working.sta_a(i));
        el.push_back(working.elev_a(i));
    }
}

}  // namespace

// Record i lands at entry i - 1, the position the lookups by nst - 1 expect. The returned vectors
// own the data that lw_q2d_areas only views through spans, so they must outlive every lw_q2d_areas
// built on them.
lw_q2d_stores lw_q2d_model_stores() {
    lw_q2d_stores s;
    for (int32_t i = 1; i <= mod_data::store_a.ubound(); ++i) {
        s.nqd.push_back(mod_data::store_a(i).nqd);
        s.names.push_back(mod_data::store_a(i).name);
    }
    return s;
}

// Goes from the storage-area record to its 2D area number and from there to the region. The
// pointer refers to an element inside a.multi, so the caller does not own it.
solverregion2d::SolverRegion2D* lw_q2d_region(const lw_q2d_struct& s, const lw_q2d_areas& a, int32_t nst,
                                              lw_q2d_flags& f) {
    // Stays 0 when the record number is out of range. That fails the test on nqd below and is the
    // area number the error block then prints.
    int32_t nqd = 0;
    if (nst >= 1 && nst <= static_cast<int32_t>(a.store_nqd.size())) nqd = a.store_nqd[static_cast<std::size_t>(nst - 1)];
    // The allocation test stands before size() and the element access, so an area number is not
    // looked up in an array that was never set up.
    if (nqd >= 1 && nqd <= a.multi.num_regions && a.multi.regions.allocated() && nqd <= a.multi.regions.size())
        return &a.multi.regions(nqd);
    send({" ", "Error with Lateral/Hydraulic Facepoints", place(s), " ",
          "The connection names storage area " + std::to_string(nst) + ", which is not a 2D flow area of the plan (2D area " +
              std::to_string(nqd) + ").",
          " "});
    f.is_lw_ok = false;
    return nullptr;
}

// Works in two passes: the first finds each segment's boundary cell and face, the second looks
// across the face. The first segment that fails ends the mapping with false, leaving later entries
// 0 and cell_in all 0, so the caller must not go on to the crest checks, which use cell_in as cell
// numbers.
bool lw_q2d_map_side(const lw_q2d_struct& s, const gridgeometry::GridGeometry& g, lw_q2d_side& side,
                     lw_q2d_flags& f) {
    // A side without face points has nseg() = -1; the floor of 0 keeps the cast to an unsigned
    // size from turning it into a huge count.
    const int nseg = std::max(side.nseg(), 0);
    const long num_fp = g.nodedata.size();
    side.cell.assign(static_cast<std::size_t>(nseg), 0);
    side.face.assign(static_cast<std::size_t>(nseg), 0);
    side.cell_in.assign(static_cast<std::size_t>(nseg), 0);
    for (int i = 0; i < nseg; ++i) {
        const int32_t nfp1 = side.fp[static_cast<std::size_t>(i)], nfp2 = side.fp[static_cast<std::size_t>(i + 1)];
        // A face point outside the mesh cannot be mapped: the same block as a broken mesh.
        if (!in_range(nfp1, num_fp) || !in_range(nfp2, num_fp) || gridgeometry::getnumcellsaroundnode(g, nfp1) < 1) {
            face_point_block(s, f);
            return false;
        }
        // 0 means not found. The loop below has no break, so when several one-face cells touch
        // both points a later one replaces an earlier one.
        int32_t cell_pt = 0;
        const auto cells1 = gridgeometry::getccwcellsaroundnode(g, nfp1);
        const auto cells2 = gridgeometry::getccwcellsaroundnode(g, nfp2);
        for (int32_t c : cells1) {
            if (c < 1 || gridgeometry::getnumfacesaroundcell(g, c) != 1) continue;
            if (std::find(cells2.begin(), cells2.end(), c) != cells2.end()) cell_pt = c;
        }
        if (cell_pt == 0) {
            face_point_block(s, f);
            return false;
        }
        side.cell[static_cast<std::size_t>(i)] = cell_pt;
        // The cell was accepted because it has exactly one face, so entry 1 is that face and no
        // choice between faces arises.
        side.face[static_cast<std::size_t>(i)] = gridgeometry::getccwfacesaroundcell(g, cell_pt)(1);
    }
    for (int i = 0; i < nseg; ++i) {
        const int32_t nc = side.cell[static_cast<std::size_t>(i)], nf = side.face[static_cast<std::size_t>(i)];
        // A face knows a right and a left cell, and the boundary cell can be either. If the right
        // cell is 57 and nc is 57, the left cell is the interior one; if the right cell is 12,
        // then 12 is already the answer.
        int32_t nc_in = g.facerightcell(nf);
        if (nc_in == nc) nc_in = g.faceleftcell(nf);
        side.cell_in[static_cast<std::size_t>(i)] = nc_in;
    }
    return true;
}

// Unlike lw_q2d_map_side, a segment that cannot be matched is passed over without a message and
// keeps its zeros. Users of face_crest therefore have to test for a value above 0. The lists are
// rebuilt on each call, one entry per headwater segment.
void lw_q2d_map_crest(lw_q2d_struct& s, const gridgeometry::GridGeometry& g, gridbathymetry::GridBathymetry& b) {
    const int num = s.hw.nseg();
    s.num_seg_hw = num;
    // Segments whose face points share no face keep face 0 (no crest face) and orientation 0.
    s.face_crest.assign(static_cast<std::size_t>(std::max(num, 0)), 0);
    s.orien_crest.assign(static_cast<std::size_t>(std::max(num, 0)), 0);
    const long num_fp = g.nodedata.size();
    const double closed = static_cast<double>(undefined);
    for (int i = 0; i < num; ++i) {
        const int32_t nfp1 = s.hw.fp[static_cast<std::size_t>(i)], nfp2 = s.hw.fp[static_cast<std::size_t>(i + 1)];
        if (!in_range(nfp1, num_fp) || !in_range(nfp2, num_fp)) continue;
        // The crest face is the first face in the first point's list that also appears in the
        // second point's list, since a face joining both points is listed around each of them.
        const auto f2 = gridgeometry::getccwfacesaroundnode(g, nfp2);
        int32_t face_pt = 0;
        for (int32_t fc : gridgeometry::getccwfacesaroundnode(g, nfp1)) {
            if (fc > 0 && std::find(f2.begin(), f2.end(), fc) != f2.end()) {
                face_pt = fc;
                break;
            }
        }
        if (face_pt == 0) continue;
        s.face_crest[static_cast<std::size_t>(i)] = face_pt;
        // A cell list shorter than the segments gives 0, which fails the range test below and
        // leaves the orientation at 0 while the face itself is still recorded.
        const int32_t nc = i < static_cast<int>(s.hw.cell.size()) ? s.hw.cell[static_cast<std::size_t>(i)] : 0;
        if (in_range(nc, g.celldata.size())) {
            const auto faces = gridgeometry::getccwfacesaroundcell(g, nc);
            const auto oriens = gridgeometry::getccwfaceoriensaroundcell(g, nc);
            for (int32_t j = 1; j <= faces.size(); ++j)
                if (faces(j) == face_pt) s.orien_crest[static_cast<std::size_t>(i)] = oriens(j);
        }
        // With a one-point table and a bottom at this huge elevation, no real water level reaches
        // the face, so the 2D solution carries nothing through it and the crest flow is not
        // counted twice. The face's own table is overwritten. When the 2D equations carry the
        // crest flow, the table must stay usable, as jobinit_lw_q2d gives it the crest's shape
        // afterwards.
        if (!s.is_2d_equation) {
            gridbathface::GridBathFace& t = b.faces(face_pt);
            t.npts = 1;
            t.elev(1) = closed;
            b.faceminelev(face_pt) = closed;
        }
    }
}

// Needs the mapping first: the face kind reads num_seg_hw and face_crest from lw_q2d_map_crest,
// the side kinds read cell_in from lw_q2d_map_side. The cell lists are indexed here without a
// test, so their lengths and cell numbers must have been settled before the call. An empty crest
// sends nothing.
void lw_q2d_check_crest(const lw_q2d_struct& s, const lw_q2d_areas& a, lw_crest_kind kind,
                        std::span<const float> crest_sta, std::span<const float> crest_el, bool is_levee,
                        lw_q2d_flags& f) {
    const bool is_face = kind == lw_crest_kind::face;
    const lw_q2d_side& side = kind == lw_crest_kind::tw ? s.tw : s.hw;
    const int32_t nst = side.nst;
    const int32_t nqd = nst >= 1 && nst <= static_cast<int32_t>(a.store_nqd.size())
                            ? a.store_nqd[static_cast<std::size_t>(nst - 1)] : 0;
    if (nqd < 1 || nqd > a.multi.num_regions) return;  // reported by the mapping
    const solverregion2d::SolverRegion2D& r = a.multi.regions(nqd);
    const gridgeometry::GridGeometry& g = r.geometry.grid;
    const int n = static_cast<int>(std::min(crest_sta.size(), crest_el.size()));
    const int nseg = is_face ? s.num_seg_hw : side.nseg();
    const std::string colour = is_levee ? "FONT= BLUE" : "FONT= RED";
    const std::string heading = (is_face || s.is_sa2d_conn) ? "The SA 2D Connection at  " + trimmed(s.conn_name)
                                                            : "The Lateral Structure at  " + place(s);
    const std::string head_cols = std::string("Weir Sta\tWeir Elv\tCell\tCell Elv\t    Face Points");
    const std::string sa = area_name(a, nst);
    // Local to the call, so the column heading is sent once per check, while the structure's
    // heading follows f.is_header and is shared by all checks of the structure.
    bool is_sub_header = true;
    int se_pt2_old = 0;
    auto data_line = [&](float x1, float weir, int32_t nc, float el_cell, int32_t fp1, int32_t fp2) {
        std::string l;
        if (!is_face) l = place(s) + "\t";
        // Working stations count from the first entered crest point, so its station is added back
        // for display: x1 = 12.5 with a first station of 100 prints 112.50 when si_feet is 1.
        l += lw_text::fixed_field(static_cast<double>((x1 + s.sta_weir_in1) * a.si_feet), 9, 2) + "\t";
        l += lw_text::fixed_field(static_cast<double>(weir * a.si_feet), 9, 3) + "\t";
        l += lw_text::int_field(nc - 1, 8) + "\t" + lw_text::fixed_field(static_cast<double>(el_cell * a.si_feet), 9, 3) + "\t";
        l += lw_text::int_field(fp1 - 1, 8) + "  " + lw_text::int_field(fp2 - 1, 8);
        return trim_right(l.substr(0, std::min<std::size_t>(l.size(), 100)));
    };
    for (int i = 0; i < nseg && n > 0; ++i) {
        const std::size_t iu = static_cast<std::size_t>(i);
        int32_t nc1 = 0, nc2 = 0, fp1 = 0, fp2 = 0;
        if (is_face) {
            nc1 = s.hw.cell[iu];
            nc2 = s.tw.cell[iu];
            const int32_t nf = s.face_crest[iu];
            if (nf > 0) {
                fp1 = g.facepointa(nf);
                fp2 = g.facepointb(nf);
            } else {  // no crest face was found: show the segment's own face points
                fp1 = s.hw.fp[iu];
                fp2 = s.hw.fp[iu + 1];
            }
        } else {
            nc1 = side.cell_in[iu];
            fp1 = side.fp[iu];
            fp2 = side.fp[iu + 1];
        }
        const float el_cell1 = static_cast<float>(r.geometry.bath.cellminelev(nc1));
        const float el_cell2 = is_face ? static_cast<float>(r.geometry.bath.cellminelev(nc2)) : 0.0f;
        int se_pt1 = 1, se_pt2 = 1;
        bool exact = false;
        findct(crest_sta.data(), n, side.sta[iu], se_pt1, exact);
        findct(crest_sta.data(), n, side.sta[iu + 1], se_pt2, exact);
        // Neighbouring segments meet at a station, so their crest ranges can share points. If the
        // last segment ended at point 4 and this one also starts at 4, it starts at 5 instead, and
        // no point is reported twice. The range may become empty, in which case the loop below
        // does not run.
        if (se_pt2_old >= 1 && se_pt1 <= se_pt2_old) se_pt1 = se_pt2_old + 1;
        // Keeps the index within the crest when the search ends past its last point, as a side
        // segment may reach beyond the crest.
        se_pt2 = std::min(se_pt2, n);
        for (int j = se_pt1; j <= se_pt2; ++j) {
            const float x1 = crest_sta[static_cast<std::size_t>(j - 1)];
            const float weir = crest_el[static_cast<std::size_t>(j - 1)];
            // The margin of 0.005 absorbs rounding: against a crest of 100.00 a cell bottom at
            // 100.004 passes and one at 100.01 is reported. Both cells are tested in the face
            // kind, and each one that lies too high gets its own line.
            const bool is_weir2 = is_face && el_cell2 > weir + 0.005f;
            const bool is_weir1 = el_cell1 > weir + 0.005f;
            if (!is_weir1 && !is_weir2) continue;
            // Findings on the fully formed breach crest skip this block, so they leave is_lw_ok
            // alone and do not stop the run. For errors, clearing the flag here keeps the banner
            // from being sent again by later findings.
            if (f.is_lw_ok && !is_levee) {
                f.is_lw_ok = false;
                send({"FONT= RED BOLD LARGE", " ", "ERROR with Connection(s)"});
                send({"FONT= RED", " "});
            }
            if (f.is_header) {
                f.is_header = false;
                send({"FONT= BLACK BOLD LARGE", heading, " "});
            }
            send({colour, " "});
            if (is_sub_header) {
                is_sub_header = false;
                std::vector<std::string> t;
                if (kind != lw_crest_kind::hw) t.push_back(colour);
                if (is_levee) {
                    t.insert(t.end(), {"has a weir breach lower than the cells they are connected to", "for 2D Area " + sa});
                } else {
                    t.insert(t.end(), {"has a weir elevation lower than the cells they are connected to",
                                       "for 2D Area " + sa, "This is not allowed in JOV-WEP:"});
                }
                send(t);
                send({"FONT= BOLD", " ", is_face ? head_cols : "Riv Sta\t" + head_cols});
            }
            send({"FONT= BLACK"});
            if (is_weir1) {
                send({data_line(x1, weir, nc1, el_cell1, fp1, fp2)});
                if (is_weir2) send({data_line(x1, weir, nc2, el_cell2, fp1, fp2)});
            } else {
                send({data_line(x1, weir, nc2, el_cell2, fp1, fp2)});
            }
        }
        se_pt2_old = se_pt2;
    }
}

// Must run before the mapping, because is_2d_equation decides whether lw_q2d_map_crest closes the
// crest faces. The keywords come after the first assignment so that they override it.
void lw_q2d_entry(lw_q2d_struct& s) {
    if (s.is_internal && s.is_2d_equation) s.is_2d_only = !(s.has_gate || s.has_culv || s.has_lrc || s.has_lts);
    // the custom submergence weir in place of the 2D equations, with its two submergence limits
    auto custom_weir = [&s](float sub_to_weir, float sub_to_2d) {
        s.is_2d_equation = false;
        s.is_2d_only = false;
        s.is_q2d_weir_custom = true;
        s.sub_to_weir = sub_to_weir;
        s.sub_to_2d = sub_to_2d;
    };
    if (mod_un_custom::custom(custom_slot::q2d_weir)) {
        custom_weir(mod_un_custom::r_custom(custom_slot::q2d_weir_sub_2),
                    mod_un_custom::r_custom(custom_slot::q2d_weir_sub_3));
        // The coefficient goes into the set-up data and into the structure's own weir record, when
        // there is one, so that both hold the same value.
        s.weir_coef = mod_un_custom::r_custom(custom_slot::q2d_weir_coef_1);
        if (s.weir) s.weir->coef = mod_un_custom::r_custom(custom_slot::q2d_weir_coef_1);
    }
    // Coming second, this keyword's submergence limits win when both switches are on, while the
    // weir coefficient set by the first one stays.
    if (mod_un_custom::custom(custom_slot::weir_simple))
        custom_weir(mod_un_custom::r_custom(custom_slot::weir_simple_sub_to_weir),
                    mod_un_custom::r_custom(custom_slot::weir_simple_sub_to_2d));
}

// Takes one of two paths. A structure inside one area maps its crest to mesh faces; otherwise each
// side in a 2D area is mapped to the boundary cells. Both then run face tables, crest checks,
// breach checks and openings in that order, since each stage reads what the earlier ones filled
// in. A mapping fault returns early, because the checks would index incomplete lists.
void jobinit_lw_q2d(lw_q2d_struct& s, const lw_q2d_areas& a, lw_q2d_flags& f, lw_q2d_openings* o) {
    f.is_header = true;
    lw_q2d_entry(s);
    if (s.is_internal) {
        solverregion2d::SolverRegion2D* r = lw_q2d_region(s, a, s.hw.nst, f);
        if (!r) return;
        const int num = s.hw.nseg();
        // Later steps read hw.cell and tw.cell for every segment and hw.sta up to entry num, so
        // shorter lists are turned down here. With 4 segments that means at least 4 cells on each
        // side and 5 stations.
        if (static_cast<int>(s.hw.cell.size()) < num || static_cast<int>(s.tw.cell.size()) < num ||
            static_cast<int>(s.hw.sta.size()) < num + 1) {
            face_point_block(s, f);
            return;
        }
        // The given cells are used as indexes into the area's cell arrays from here on, so each
        // number is tested once before the first use.
        for (int i = 0; i < num; ++i)
            for (int32_t c : {s.hw.cell[static_cast<std::size_t>(i)], s.tw.cell[static_cast<std::size_t>(i)]})
                if (!in_range(c, r->geometry.grid.celldata.size())) {
                    face_point_block(s, f);
                    return;
                }
        lw_q2d_map_crest(s, r->geometry.grid, r->geometry.bath);
        if (s.is_2d_equation) {
            std::vector<lw_face_span> spans;
            // Segments without a crest face are left out, as there is no table to fill for them;
            // the spans can therefore be fewer than the segments.
            for (int i = 0; i < num; ++i) {
                const std::size_t k = static_cast<std::size_t>(i);
                if (s.face_crest[k] > 0)
                    spans.push_back({s.hw.sta[k], s.hw.sta[k + 1], s.face_crest[k], s.hw.cell[k], s.tw.cell[k]});
            }
            q2d_lw_face_bath(s.crest_sta, s.crest_el, spans, true, r->geometry.bath, false);
        }
        lw_q2d_check_crest(s, a, lw_crest_kind::face, s.crest_sta, s.crest_el, false, f);
        if (s.is_levee_breach) {
            std::vector<float> bs, be;
            breach_crest(s, bs, be);
            lw_q2d_check_crest(s, a, lw_crest_kind::face, bs, be, true, f);
        }
        // The openings of a structure inside the area draw from the cells on either side of
        // its crest.
        s.hw.cell_in = s.hw.cell;
        s.tw.cell_in = s.tw.cell;
        if (o) lw_q2d_check_openings(s, *o, a, f);
        return;
    }
    // A null pointer stands for a side that is not in a 2D area. The headwater comes first, and a
    // fault on it returns before the tailwater is mapped.
    for (lw_q2d_side* side : {s.is_hw_q2d ? &s.hw : nullptr, s.is_tw_q2d ? &s.tw : nullptr}) {
        if (!side) continue;
        solverregion2d::SolverRegion2D* r = lw_q2d_region(s, a, side->nst, f);
        if (!r) return;
        // Each segment reads the stations of both its face points, so the list needs one station
        // for every face point.
        if (side->sta.size() < side->fp.size()) {
            face_point_block(s, f);
            return;
        }
        if (!lw_q2d_map_side(s, r->geometry.grid, *side, f)) return;
    }
    if (s.is_q2d_stage && s.is_tw_q2d && !s.crest_sta.empty()) {
        // Dereferenced without a null test because the loop above has already resolved this same
        // record and returned if there was no region.
        solverregion2d::SolverRegion2D& r = *lw_q2d_region(s, a, s.tw.nst, f);
        std::vector<lw_face_span> spans;
        for (int m = 0; m < s.tw.nseg(); ++m) {
            const std::size_t k = static_cast<std::size_t>(m);
            // The span is cut to the crest's extent: a segment from 0 to 50 under a crest from 10
            // to 200 gives 10 to 50. The closing 0 fills the place that holds the tailwater cell
            // in the other form, as there is one interior cell here.
            spans.push_back({std::max(s.tw.sta[k], s.crest_sta.front()), std::min(s.tw.sta[k + 1], s.crest_sta.back()),
                             s.tw.face[k], s.tw.cell_in[k], 0});
        }
        q2d_lw_face_bath(s.crest_sta, s.crest_el, spans, true, r.geometry.bath, false);
    }
    if (s.is_hw_q2d) lw_q2d_check_crest(s, a, lw_crest_kind::hw, s.crest_sta, s.crest_el, false, f);
    if (s.is_tw_q2d) lw_q2d_check_crest(s, a, lw_crest_kind::tw, s.crest_sta, s.crest_el, false, f);
    // This comes after the checks of the working crest, so errors appear before the breach
    // warnings under the same structure heading.
    if (s.is_levee_breach) {
        std::vector<float> bs, be;
        breach_crest(s, bs, be);
        if (s.is_hw_q2d) lw_q2d_check_crest(s, a, lw_crest_kind::hw, bs, be, true, f);
        if (s.is_tw_q2d) lw_q2d_check_crest(s, a, lw_crest_kind::tw, bs, be, true, f);
    }
    if (o) lw_q2d_check_openings(s, *o, a, f);
}

// For iseg = {1, 1, 2, 2, 2} and nseg = 3 the result is {1, 2}, {3, 5}, {0, 0}. Only the first and
// last positions are kept, so a pair describes a segment fully when its intervals are contiguous.
std::vector<std::pair<int32_t, int32_t>> lw_seg_ranges(std::span<const int32_t> iseg, int32_t nseg) {
    std::vector<std::pair<int32_t, int32_t>> r(static_cast<std::size_t>(std::max(nseg, 0)), {0, 0});
    for (std::size_t i = 0; i < iseg.size(); ++i) {
        const int32_t k = iseg[i];
        if (k < 1 || k > nseg) continue;  // the set-up gives every interval a segment of its side
        auto& e = r[static_cast<std::size_t>(k - 1)];
        if (e.first == 0) e.first = static_cast<int32_t>(i + 1);
        e.second = static_cast<int32_t>(i + 1);
    }
    return r;
}

// The intervals are closed below and open above: with stations 0, 50 and 100 a station of 50 falls
// in segment 2, and -5 falls in none and gives 1. Fewer than two stations also give 1.
int32_t lw_report_segment(std::span<const float> sta, float s) {
    int32_t ks = 1;
    for (std::size_t k = 0; k + 1 < sta.size(); ++k)
        if (sta[k] <= s && s < sta[k + 1]) ks = static_cast<int32_t>(k + 1);
    return ks;
}

// With banks at 10 and 12, z_min = 4, width 20 and an area of 160 at level 12, the depth is 8 and
// the mean bed 4. With z_min = 12.5 the level becomes 12.6, so the area is asked for at a level
// above the lowest point.
float lw_mean_bed(float el_l, float el_r, float z_min, float width, const std::function<float(float)>& area_at) {
    float e = std::max(el_l, el_r);
    if (z_min > e + 0.1f) e = z_min + 0.1f;
    // Coinciding bank stations give no channel width: the section is taken at its bank level.
    const float d = width > 0.0f ? area_at(e) / width : 0.0f;
    return e - d;
}

// A fall from 100.0 to 99.5 over 500 gives 0.001; a bed that rises downstream gives a negative
// slope. The length limit also keeps a zero length out of the division.
float lw_bed_slope(float bed_us, float bed_ds, float length) {
    return length > 1.0f ? (bed_us - bed_ds) / length : 0.0f;
}

float lw_culvert_width_full(const clvrt_i& g) {
    c_prop prop{};
    c_hydpar(g.rise, 0.01f, g, prop);
    return prop.mean_width;
}

// Returns normally when no error was collected. It has to be called after the last structure,
// since an earlier call would cut off the findings of the structures still to come.
void jobinit_lw_stop(const lw_q2d_flags& f) {
    if (!f.is_lw_ok) mod_writ::error_stop(0);
}

}  // namespace wep
