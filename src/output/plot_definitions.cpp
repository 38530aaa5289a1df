// Plot definitions of the store series of hydrograph locations, interior boundaries,
// storage areas and groundwater connections.
#include "output/plot_definitions.h"

#include <algorithm>
#include <cmath>

#include "core/fortran_format.h"
#include "core/state_reset.h"
#include "core/text.h"
#include "model_services/file_set.h"
#include "output/connection_report.h"
#include "services/mod_writ.h"
#include "state/gates_breaches.h"
#include "state/inline_structure.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/pump_storage.h"
#include "state/result_generations.h"
#include "state/topology.h"
#include "state/unsteady_series.h"

namespace wep {

namespace {

// The PT text of every series in this file; path_records writes it once per pathname.
constexpr const char* type_val = "INST-VAL";

std::string len_units(bool metric) { return metric ? "METERS" : "FEET"; }
std::string flow_units(bool metric) { return metric ? "M3/S" : "CFS"; }

// NUL characters of a record image read as blanks.
std::string clean(std::string s) {
    for (char& c : s)
        if (c == '\0') c = ' ';
    return s;
}

// Keeps the first blank of each run, so "SA#     12" becomes "SA# 12". A leading run shrinks to
// one blank and is not removed.
std::string collapse_blanks(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out.push_back(c);
    }
    return out;
}

// Returns a null pointer for a number outside the node table. Callers test it and fall back to
// empty names, so a bad node number costs a label, not the block.
const node* node_at(int32_t n) {
    return n >= mod_data::node_a.lbound() && n <= mod_data::node_a.ubound() ? &mod_data::node_a(n) : nullptr;
}

// Bounds-checked lookup used for the optional tables of the pass: a null pointer means the table
// is not allocated or has no such index. The pointer refers into the array itself, so it must not
// be kept across a reallocation.
template <class T>
const T* element(const Array1<T>& a, int32_t i) {
    return a.allocated() && i >= a.lbound() && i <= a.ubound() ? &a(i) : nullptr;
}

// The smaller of the job's reach count and the table's upper bound, so the loop in hplotd cannot
// index past the reach table.
int32_t reach_count() {
    return std::min<int32_t>(mod_data::job_c_sav.num_reach, static_cast<int32_t>(mod_data::reach.ubound()));
}

// spplotd opens no stream of its own, so when it runs without the files open its records are
// dropped here.
void line(std::ofstream& out, const std::string& s) {
    if (out.is_open()) out << s << '\n';
}

// The pathname of the plot definitions: "/" A "/" B "/" C "///" F "/".
std::string path_of(const std::string& a, const std::string& b, std::string_view c, const std::string& f) {
    // The three slashes after C leave the D and E parts empty. For example A "STORAGE AREA", B
    // "POND", C "STAGE" and F "RUN1" give "/STORAGE AREA/POND/STAGE///RUN1/".
    return "/" + rtrim(a) + "/" + rtrim(b) + "/" + std::string(c) + "///" + f + "/";
}

// The pathname numbers first..last, at most 8, each I10.
std::string ix_record(int32_t first, int32_t last) {
    std::string s = "IX";
    // For first 5 and last 6 the record is "IX" with 5 and 6, each right-justified in ten columns.
    // With last below first nothing follows the tag.
    for (int32_t k = first, m = 0; k <= last && m < 8; ++k, ++m) s += fmt::I(k, 10);
    return s;
}

void path_records(std::ofstream& out, const std::vector<std::string>& paths, const std::vector<std::string>& units,
                  const std::vector<std::string>& types, int32_t num_path) {
    // The count is limited by the paths given. A missing unit or type becomes an empty text, so
    // each pathname still gets its PA, PU and PT records in that order.
    for (int32_t k = 0; k < num_path && k < static_cast<int32_t>(paths.size()); ++k) {
        const auto at = [&](const std::vector<std::string>& v) {
            return static_cast<std::size_t>(k) < v.size() ? rtrim(v[static_cast<std::size_t>(k)]) : std::string();
        };
        line(out, "PA " + at(paths));
        line(out, "PU " + at(units));
        line(out, "PT " + at(types));
    }
}

// Name of a connected object in title line 2: a storage area (negative number) by its
// name when shorter than 14 characters, else "SA#" and its entered number; a cross
// section by its point label.
std::string object_name(int32_t n) {
    // The sign tells the two kinds of object apart: -3 is storage area 3. An area without a name
    // record yields an empty text, not the "SA#" form. A name of 14 or more characters with
    // entered number 12 gives "SA#" and the number seven wide, which plot_definition_title2 later
    // collapses to "SA# 12".
    if (n < 0) {
        const int32_t s = -n;
        const std::string* nm = element(mod_storage::saname, s);
        const std::string name = nm ? rtrim(clean(*nm)) : std::string();
        if (name.size() < 14) return name;
        const int32_t* id = element(mod_storage::idsaentered, s);
        return "SA#" + fmt::I(id ? *id : 0, 7);
    }
    // The label comes back with its trailing blanks; plot_definition_title2 trims them.
    const std::string* h = element(mod_ccomp::hyname, n);
    return h ? clean(*h) : std::string();
}

// Counts of the parts of a structure boundary.
struct structure_parts {
    int32_t ng = 0;          // gate groups
    int32_t nc = 0;          // culvert groups
    int32_t nrc = 0;         // 1 with an outlet rating curve
    int32_t nts = 0;         // 1 with an outlet time series
    std::string ts_name;     // its name
    bool is_lat_stage = false;
    bool is_breach = false;  // the structure has breach data
    bool is_piping = false;  // its breach starts as a pipe
};

// Takes the first 16 characters of the series name. A missing record or a blank name gives "OUTLET
// TS", so the TS record and the pathname built from it are not left without a name.
std::string ts_name_of(int32_t pt) {
    const hydro_other* h = element(mod_un_data::hydro_other_a, pt);
    const std::string s = h ? rtrim(cut(clean(h->name), 16)) : std::string();
    return s.empty() ? std::string("OUTLET TS") : s;
}

bool piping_of(int32_t breach_pt) {
    const levee_breach_con* b = element(mod_un_data::levee_breach_con_a, breach_pt);
    return b && b->is_piping;
}

template <class W>
void fill_parts(const W& w, structure_parts& sp, bool has_parts) {
    // The breach flags are set before the has_parts test, so a structure with no separate parts
    // still gets its breach block. The breach record is looked up only when is_breach is set.
    sp.is_breach = w.is_breach;
    sp.is_piping = w.is_breach && piping_of(w.breach.breach_pt);
    if (!has_parts) return;
    // Negative counts are taken as zero, because the part numbering in interior_boundaries adds
    // these counts up.
    sp.ng = std::max<int32_t>(w.num_gate, 0);
    sp.nc = std::max<int32_t>(w.num_clv, 0);
    sp.nrc = w.is_rc ? 1 : 0;
    sp.nts = w.is_q_ts ? 1 : 0;
    if (sp.nts) sp.ts_name = ts_name_of(w.q_ts_pt);
}

// State of the pass: numbers of the written blocks and pathnames of spplotd.
struct ib_pass {
    std::string sid;          // F part: the short identifier's first 64 characters, trimmed
    std::string title3;       // title line 3
    bool metric = false;
    gate_op_test gate_op_found = nullptr;  // gate operations of an interior boundary
    // Both numbers run on through interior boundaries, storage areas and groundwater and are
    // advanced only by ib_block. They are separate from the num_block and num_path counts handed
    // back by spplotd.
    int32_t block = 0;        // last block number given
    int32_t path = 0;         // last pathname number given
};

struct path_set {
    std::vector<std::string> paths, units, types;
    void add(const std::string& a, const std::string& b, std::string_view c, const std::string& f,
             const std::string& u) {
        // The three lists grow together, so index k is the same series in each of them;
        // path_records relies on this.
        paths.push_back(path_of(a, b, c, f));
        units.push_back(u);
        types.push_back(type_val);
    }
    int32_t size() const { return static_cast<int32_t>(paths.size()); }
};

// Writes one block of graph_definition3 with the next block number; `numbers` pathname
// numbers are taken (at least the block's pathnames).
void ib_block(ib_pass& ps, std::string_view tag, int32_t object, int32_t num_part, const plot_block_switches& sw,
              const std::string (&titles)[3], std::string_view ts_name, const path_set& set, int32_t numbers = 0) {
    // The block takes the numbers directly after the last one given. With ps.path at 10 and five
    // pathnames, the IX record lists 11 to 15.
    const int32_t first = ps.path + 1;
    const int32_t last = ps.path + set.size();
    ++ps.block;
    graph_definition3(tag, ps.block, object, num_part, sw, titles, ts_name, set.size(), first, last, set.paths,
                      set.units, set.types);
    // The counter can move further than the names written. Five names with numbers = 6 take it
    // from 10 to 16, and the next block starts at 17. It advances also when graph_definition3
    // writes nothing, so numbering does not depend on the output flag.
    ps.path += std::max(numbers, set.size());
}

// The standard set of an interior boundary: 1, 3 or 6 pathnames.
path_set standard_set(const ib_pass& ps, const std::string& a, const std::string& b, int32_t n, bool is_lat,
                      bool is_lat_sa) {
    // The order of the add calls fixes the pathname numbers. n = 1 gives the total flow alone, 3
    // adds two stages, and 6 adds the two headwater flows and the tailwater stage. For a lateral
    // structure the third name is the downstream headwater stage, so its tailwater stage comes
    // only as the sixth.
    path_set s;
    const std::string q = flow_units(ps.metric), z = len_units(ps.metric);
    s.add(a, b, "FLOW-TOTAL", ps.sid, q);
    if (n >= 3) {
        s.add(a, b, is_lat && !is_lat_sa ? "STAGE-HW-US" : "STAGE-HW", ps.sid, z);
        s.add(a, b, is_lat ? "STAGE-HW-DS" : "STAGE-TW", ps.sid, z);
    }
    if (n >= 6) {
        s.add(a, b, "FLOW-HW-US", ps.sid, q);
        s.add(a, b, "FLOW-HW-DS", ps.sid, q);
        s.add(a, b, "STAGE-TW", ps.sid, z);
    }
    return s;
}

// The name of a groundwater result record, 48 characters, into its reserved words (four
// characters a word, the first character in the lowest byte).
void set_gw_name(gw_qvx& r, const std::string& name48) {
    // Padding to 48 characters keeps the index below in range: word 1 takes characters 0 to 3 and
    // word 12 takes 44 to 47. "ABCD" becomes 0x44434241. The cast through unsigned char stops a
    // character above 127 from spreading sign bits over the other bytes of the word.
    const std::string s = fit(name48, 48);
    for (int k = 1; k <= 12; ++k) {
        uint32_t w = 0;
        for (int b = 0; b < 4; ++b)
            w |= static_cast<uint32_t>(static_cast<unsigned char>(s[static_cast<std::size_t>(4 * (k - 1) + b)]))
                 << (8 * b);
        r.reserved2(k) = static_cast<int32_t>(w);
    }
}

void interior_boundaries(ib_pass& ps, int32_t& num_block, int32_t& num_path) {
    for (int32_t k = 1; k <= mod_ibc::nibc && k <= varo_ibc::ibc_con.ubound(); ++k) {
        const ibc_con_rec& con = varo_ibc::ibc_con(k);
        // 1: tag, title line 1 and main pathname count by the connection type
        std::string tag, t1;
        int32_t n_main = 3;
        // The default branch continues the boundary loop, so a connection of another type gets no
        // block, uses no number and is not counted.
        switch (con.ibc_kind) {
            case 2: tag = "SP"; t1 = rtrim(clean(con.title)); break;
            case 3: case 8: case 9: case 11: case 15: tag = "CO"; t1 = rtrim(clean(con.title)); break;
            case 7: tag = "PD"; t1 = "PUMP STATION"; break;
            case 12: tag = "EF"; t1 = "EMBANKMENT FAILURE"; break;
            case 22: tag = "OV"; t1 = "DROPSHAFT OVERFLOW"; n_main = 1; break;
            default: continue;
        }
        // 2
        ++num_block;
        // The returned count takes 1 or 3 series per boundary by type, while the numbers printed
        // in the blocks come from ps.path.
        num_path += n_main;
        const std::string t2 = plot_definition_title2(k, 1);
        const std::string titles[3] = {t1, t2, ps.title3};
        // 3: the standard set
        const int32_t nt = con.node_type;
        const bool is_lat = nt == node_kind::lateral_structure;
        // Stays null for other node types and for a lateral structure whose pointer is out of
        // range. Such a lateral keeps the standard names and has no parts or breach.
        const l_weir_i* lw = is_lat ? element(mod_data::l_weir_i_a, con.struct_pt) : nullptr;
        // A lateral structure takes the six-name set whatever its connection type; other
        // boundaries take n_main names.
        const path_set main_set = standard_set(ps, t1, t2, is_lat ? 6 : n_main, is_lat, lw && lw->is_sa);
        // 4: structures
        if (node_kind::is_inline(nt) || nt == node_kind::lateral_structure || nt == node_kind::culvert_connection) {
            structure_parts sp;
            // A plot code below 2 means the main block stands alone, so the gate, culvert, rating
            // curve and time series counts stay zero.
            const bool has_parts = con.plot_code >= 2;
            if (is_lat) {
                if (lw) {
                    fill_parts(*lw, sp, has_parts);
                    if (has_parts) sp.is_lat_stage = lw->is_lat_stage;
                }
            } else if (nt != node_kind::culvert_connection) {
                if (const i_weir_i* iw = element(mod_data::i_weir_i_a, con.struct_pt)) fill_parts(*iw, sp, has_parts);
            }
            // The plot code does not include the outlet time series, which is added as the last
            // part. A plot code of 7 with a time series gives 8 parts.
            const int32_t num_part = con.plot_code + sp.nts;
            plot_block_switches sw;
            sw.is_breach = sp.is_breach;
            sw.is_ts = sp.nts > 0;
            sw.is_lat_stage = sp.is_lat_stage;
            // The main block is part 1 and must come first: it alone carries the part count and
            // the switches. The part blocks after it are written with a count of 0.
            ib_block(ps, tag, k, num_part, sw, titles, sp.ts_name, main_set);
            // The title of the whole structure, kept as the B part for the time series and breach
            // names, which belong to no numbered part title.
            const std::string& b_kept = t2;
            const std::string q = flow_units(ps.metric), z = len_units(ps.metric);
            // Weir and gates are placed from the front, the rest from the end. With 2 gate groups,
            // 1 culvert group, a rating curve and a time series, num_part is 8: part 2 is the
            // weir, 3 the first gate flow block, 4 and 5 the gate groups, 6 the culvert (8 >= 6 +
            // 1 + 1), 7 the rating curve (8 >= 7 + 1) and 8 the time series. The tests must stay
            // in this order, since a later condition can also hold for an earlier part.
            for (int32_t p = 2; p <= num_part; ++p) {
                const std::string t2p = plot_definition_title2(k, p);
                const std::string tp[3] = {t1, t2p, ps.title3};
                path_set s;
                if (p == 2) {
                    s.add(t1, t2p, "FLOW-WEIR", ps.sid, q);
                } else if (sp.ng >= 1 && p == 3) {
                    s.add(t1, t2p, "FLOW-GATE", ps.sid, q);
                } else if (sp.ng >= 1 && p >= 4 && p <= sp.ng + 3) {
                    // Only the blocks of the single gate groups have an opening beside the flow,
                    // so each takes two pathname numbers, against one for part 3.
                    s.add(t1, t2p, "FLOW-GATE", ps.sid, q);
                    s.add(t1, t2p, "GATE OPENING", ps.sid, z);
                } else if (sp.nc >= 1 && num_part >= p + sp.nts + sp.nrc) {
                    s.add(t1, t2p, "FLOW-CULVERT", ps.sid, q);
                } else if (sp.nrc >= 1 && num_part >= p + sp.nts) {
                    s.add(t1, t2p, "FLOW-RATING CURVE", ps.sid, q);
                } else if (sp.nts >= 1) {
                    s.add(t1, b_kept + " " + sp.ts_name, "FLOW-TIME SERIES", ps.sid, q);
                } else {
                    // No block or pathname number is used up here, so the next written block
                    // follows without a gap.
                    continue;  // a part no rule accounts for has no series to name
                }
                ib_block(ps, tag, k, 0, plot_block_switches{}, tp, "", s);
            }
            // Depends on is_breach alone, so it follows the main block even when the structure has
            // no parts.
            if (sp.is_breach) {
                path_set s;
                // The side slopes have no unit; their PU record has only the tag.
                const std::string blank;
                s.add(t1, b_kept, "BREACH BOTTOM-WIDTH", ps.sid, z);
                s.add(t1, b_kept, "BREACH BOTTOM-ELEVATION", ps.sid, z);
                s.add(t1, b_kept, "BREACH LEFT SIDE SLOPE", ps.sid, blank);
                s.add(t1, b_kept, "BREACH RIGHT SIDE SLOPE", ps.sid, blank);
                s.add(t1, b_kept, "BREACH FLOW", ps.sid, q);
                if (sp.is_piping) s.add(t1, b_kept, "BREACH TOP-ELEVATION", ps.sid, z);
                const std::string tb[3] = {t1, b_kept, ps.title3};
                // Six numbers are taken whether or not the top elevation is present, so a breach
                // block always moves the numbering by the same amount. Without piping the sixth
                // number is left unused.
                ib_block(ps, tag, k, 0, plot_block_switches{}, tb, "", s, 6);
            }
        }
        // 5: gate operations are counted, not written
        if (ps.gate_op_found && ps.gate_op_found(k)) {
            ++num_block;
            num_path += 2;
        }
        // 6: pump stations
        if (nt == node_kind::pump_station) {
            ib_block(ps, tag, k, con.plot_code, plot_block_switches{}, titles, "", main_set);
            if (const pump_i* pump = element(mod_data::pump_i_a, con.struct_pt)) {
                const std::string q = flow_units(ps.metric);
                // The group count is limited to pump_groups_max to stay within the group table. A
                // missing pump record leaves only the main block.
                for (int32_t g = 1; g <= std::min<int32_t>(pump->num_grp, pump_groups_max); ++g) {
                    // Part 1 is the station itself, so group g has the title of part g + 1. The
                    // pathname does not use this title: its B part joins the first 16 characters
                    // of the pump name and of the group name.
                    const std::string t2g = plot_definition_title2(k, g + 1);
                    const std::string b = rtrim(cut(clean(pump->name), 16)) + " " +
                                          rtrim(cut(clean(pump->grp(g).name), 16));
                    path_set s;
                    s.add(t1, b, "FLOW-PUMP", ps.sid, q);
                    s.add(t1, b, "PUMPS ON", ps.sid, "");
                    const std::string tg[3] = {t1, t2g, ps.title3};
                    ib_block(ps, tag, k, 0, plot_block_switches{}, tg, "", s);
                }
            }
        }
    }
}

void storage_areas(ib_pass& ps) {
    const std::string q = flow_units(ps.metric), z = len_units(ps.metric);
    // Every area gets a block, even one without a store record, whose name is then empty. The
    // object number in the head record is therefore the area's own number. These blocks do not
    // enter the num_block and num_path totals.
    for (int32_t s = 1; s <= mod_storage::nsa; ++s) {
        const store* st = element(mod_data::store_a, s);
        const std::string name = st ? rtrim(cut(clean(st->name), 16)) : std::string();
        const std::string titles[3] = {"STORAGE AREA", name, ps.title3};
        path_set set;
        set.add(titles[0], name, "NET INFLOW", ps.sid, q);
        set.add(titles[0], name, "STAGE", ps.sid, z);
        ib_block(ps, "ST", s, 0, plot_block_switches{}, titles, "", set);
    }
}

void groundwater(ib_pass& ps) {
    const std::string q = flow_units(ps.metric), z = len_units(ps.metric);
    const int32_t ng = std::min<int32_t>(mod_qvx_best::num_gw_qvx, static_cast<int32_t>(mod_qvx_best::gw_qvx_a.ubound()));
    for (int32_t j = 1; j <= ng; ++j) {
        // A reference is needed, because set_gw_name stores the name back into the result record.
        // That happens even when plot output is off, since the flag is tested only inside
        // graph_definition3.
        gw_qvx& r = mod_qvx_best::gw_qvx_a(j);
        const node* nd = node_at(r.node);
        std::string t1, t2;
        if (r.is_store) {
            t1 = "STORAGE AREA";
            t2 = nd ? rtrim(cut(clean(nd->node_name), 16)) : std::string();
            set_gw_name(r, t2);
        } else {
            t1 = nd ? rtrim(nd->river_name) + " " + rtrim(nd->reach_name) : std::string();
            t2 = nd ? trim(nd->rs_text) : std::string();
            std::string name;
            if (nd) {
                // The name is laid out in fixed columns: river 16, reach 16, station 8 and a
                // second station 8, 48 in all. Each piece is padded so that the next one starts in
                // its own column.
                name = fit(nd->river_name, 16) + fit(nd->reach_name, 16) + fit(nd->rs_text, 8);
                // The second station is found through the cross-section order: node to ics, num_xs
                // further along, then back to a node. If a step finds no entry, the last eight
                // characters are blank.
                const int32_t* ics = element(mod_tepo::node2ics, r.node);
                const int32_t* n2 = ics ? element(mod_tepo::ics2node, *ics + r.num_xs) : nullptr;
                const node* nd2 = n2 ? node_at(*n2) : nullptr;
                name += fit(nd2 ? nd2->rs_text : std::string(), 8);
            }
            set_gw_name(r, name);
        }
        const std::string titles[3] = {t1, t2, ps.title3};
        path_set set;
        set.add(t1, t2, "FLOW-GROUNDWATER INFLOW", ps.sid, q);
        set.add(t1, t2, "STAGE-GROUNDWATER", ps.sid, z);
        ib_block(ps, "GW", j, 0, plot_block_switches{}, titles, "", set);
    }
}

// Opens one record file, replacing it; a file that cannot be made stops the run.
void open_out(std::ofstream& out, const std::string& path) {
    // Opening truncates, so records of an earlier run under the same name do not remain.
    out.open(path, std::ios::out | std::ios::trunc);
    if (!out.is_open())
        mod_writ::error_stop({"Could not create the plot-definition file", std::string_view(path)});
}

}  // namespace

namespace {
plot_definition_out plot_out;  // the two record files of the pass
}  // namespace

plot_definition_out& plot_definition_streams() { return plot_out; }

plot_definition_files plot_definition_file_names() {
    const RunFileNames& n = file_set::names;
    // With the stem "run." and plan number "01" the names are "run.pdhy01" and "run.pdib01".
    return {n.prj + "pdhy" + n.nnc, n.prj + "pdib" + n.nnc};
}

void graph_definition(std::string_view tag, int32_t location, int32_t ics, const std::string (&titles)[3],
                      float offset, float multiplier, int32_t num_path, int32_t first, int32_t last,
                      const std::vector<std::string>& paths, const std::vector<std::string>& units,
                      const std::vector<std::string>& types, int32_t num_obs, const std::vector<std::string>& obs) {
    // With the flag set hplotd has not opened the file either; the caller still advances its
    // pathname numbers.
    if (mod_data::is_skip_qvx_writer) return;
    std::ofstream& out = plot_definition_streams().hy;
    line(out, fit(tag, 2) + fmt::I(location, 10) + fmt::I(ics, 10));
    const char* tt[3] = {"T1", "T2", "T3"};
    for (int k = 0; k < 3; ++k) line(out, std::string(tt[k]) + " " + rtrim(titles[k]));
    // Unlike the other block kinds, whose AJ record is bare, this one carries numbers. hplotd
    // passes 0 and 1, written as 0.00 and 1.0000.
    line(out, "AJ" + fmt::F(offset, 10, 2) + fmt::F(multiplier, 10, 4));
    line(out, "NP" + fmt::I(num_path, 10));
    line(out, ix_record(first, last));
    path_records(out, paths, units, types, num_path);
    // Written also for a count of zero, which tells a reader that no OH records follow.
    line(out, "NO" + fmt::I(num_obs, 10));
    for (int32_t k = 0; k < num_obs && k < static_cast<int32_t>(obs.size()); ++k)
        line(out, "OH " + rtrim(obs[static_cast<std::size_t>(k)]));
}

void graph_definition3(std::string_view tag, int32_t block, int32_t object, int32_t num_part,
                       const plot_block_switches& sw, const std::string (&titles)[3], std::string_view ts_name,
                       int32_t num_path, int32_t first, int32_t last, const std::vector<std::string>& paths,
                       const std::vector<std::string>& units, const std::vector<std::string>& types) {
    // Only the writing is skipped: ib_block has already assigned the numbers and advances them
    // afterwards.
    if (mod_data::is_skip_qvx_writer) return;
    std::ofstream& out = plot_definition_streams().ib;
    line(out, fit(tag, 2) + fmt::I(block, 10) + fmt::I(object, 10) + fmt::I(num_part, 10) + fmt::L(sw.is_breach, 4) +
                  fmt::L(sw.is_ts, 4) + fmt::L(sw.is_stop, 4) + fmt::L(sw.is_lat_stage, 4));
    // A stop head ends the block at once, so a reader must check the third switch before expecting
    // title records.
    if (sw.is_stop) return;
    const char* tt[3] = {"T1", "T2", "T3"};
    // The title is cut to 80 characters and then right-justified in 80, so a 20-character title
    // has 60 blanks before it.
    for (int k = 0; k < 3; ++k) line(out, std::string(tt[k]) + " " + fmt::A(rtrim(cut(titles[k], 80)), 80));
    // The second switch of the head record announces this extra line; the two must agree or a
    // reader loses its place.
    if (sw.is_ts) line(out, "TS " + rtrim(ts_name));
    line(out, "AJ");
    line(out, "NP" + fmt::I(num_path, 10));
    line(out, ix_record(first, last));
    path_records(out, paths, units, types, num_path);
}

std::string plot_definition_title2(int32_t k, int32_t p) {
    // k must be a valid index of the connection table, as it is not checked here; the loop in
    // interior_boundaries guarantees it.
    const ibc_con_rec& con = varo_ibc::ibc_con(k);
    std::string t;
    if (con.ibc_kind == 22) {
        // The upstream element is a storage area, whose number may be stored negative, so the sign
        // is dropped. The part number has no influence on this title.
        const std::string* nm = element(mod_storage::saname, std::abs(con.elem_up));
        t = nm ? rtrim(clean(*nm)) : std::string();
    } else if (!is_blank(clean(con.part_title(1)))) {
        // Whether entered titles are used is decided by part 1 alone. Once that is filled, a blank
        // title or a part outside 1 to 26 gives an empty text, not the generated one.
        t = p >= 1 && p <= 26 ? rtrim(clean(con.part_title(p))) : std::string();
    } else {
        // For type 2 the far end is the element after the upstream one; other types name it
        // themselves. Ends called "POND" and "LAKE" give "POND TO LAKE", the same for every part.
        const int32_t second = con.ibc_kind == 2 ? con.elem_up + 1 : con.elem_dn;
        t = rtrim(object_name(con.elem_up)) + " TO " + object_name(second);
        t = cut(t, 78);
    }
    return rtrim(collapse_blanks(t));
}

void spplotd(std::string_view short_id, int32_t& num_block, int32_t& num_path, bool is_metric,
             gate_op_test gate_op_found) {
    ib_pass ps;
    ps.sid = rtrim(cut(short_id, 64));
    ps.title3 = cut(short_id, 78);
    ps.metric = is_metric;
    ps.gate_op_found = gate_op_found;
    // The totals are outputs only: whatever the caller passes in is discarded.
    num_block = 0;
    num_path = 0;
    // The order of these three calls fixes the numbering, since all share the counters in ps:
    // storage areas continue after the last boundary block, and groundwater after the last storage
    // area.
    interior_boundaries(ps, num_block, num_path);
    storage_areas(ps);
    groundwater(ps);
    // num_path holds only what interior_boundaries counted. This call does not depend on the
    // output flag.
    dim_con_update(mod_ibc::nibc, num_path);
}

void hplotd(std::string_view short_id, gate_op_test gate_op_found) {
    // Returning here also skips spplotd, so without 1D cross sections the groundwater names and
    // the connection table are not set by this pass.
    if (mod_data::is_no_1d_xsec) return;
    plot_definition_out& out = plot_definition_streams();
    // Both files are opened before any block is built, because a block sent to a closed stream is
    // lost.
    if (!mod_data::is_skip_qvx_writer) {
        const plot_definition_files f = plot_definition_file_names();
        open_out(out.hy, f.hy);
        open_out(out.ib, f.ib);
    }
    const bool metric = mod_data::is_metric;
    const std::string sid = rtrim(cut(short_id, 64));
    const std::string title3 = cut(short_id, 78);
    int32_t path = 0;
    for (int32_t i = 1; i <= hy_tepo::num_hy && i <= hy_tepo::hy_tepo_a.ubound(); ++i) {
        const int32_t n = hy_tepo::hy_tepo_a(i);
        const node* nd = node_at(n);
        const int32_t* ics = element(mod_tepo::node2ics, n);
        for (int32_t r = 1; r <= reach_count(); ++r) {
            const reach& rc = mod_data::reach(r);
            // The loop does not stop at the first match: a block is written for each reach whose
            // node range holds n, and none if no range does.
            if (n < rc.node_first || n > rc.node_last) continue;
            const std::string* rn = element(mod_cbnd::rname, r);
            const std::string rname = rn ? rtrim(*rn) : std::string();
            const std::string prefix = "/" + rtrim(cut(rname, 33)) + "/" + (nd ? trim(nd->rs_text) : std::string());
            const std::string titles[3] = {rname, prefix, title3};
            const std::vector<std::string> paths = {upper(prefix + "/STAGE///" + sid + "/"),
                                                    upper(prefix) + "/FLOW///" + sid + "/"};
            const std::vector<std::string> units = {len_units(metric), flow_units(metric)};
            const std::vector<std::string> types = {type_val, type_val};
            // Each block takes two numbers: the first has 1 and 2, the second 3 and 4. spplotd
            // starts again from 1, so pathname numbers are unique only within one file.
            graph_definition("HY", i, ics ? *ics : 0, titles, 0.0f, 1.0f, 2, path + 1, path + 2, paths, units, types,
                             0, {});
            path += 2;
        }
    }
    int32_t num_block = 0, num_path = 0;
    spplotd(short_id, num_block, num_path, metric, gate_op_found);
    if (out.hy.is_open()) out.hy.close();
    if (out.ib.is_open()) out.ib.close();
}

// The record files are closed on a state reset.
WEP_KEEP_WITH(plot_out, [] {
    // Opening an ofstream that is still open fails and leaves it on the old file, so a stream left
    // open by an interrupted pass must be closed before the next hplotd.
    if (plot_out.hy.is_open()) plot_out.hy.close();
    if (plot_out.ib.is_open()) plot_out.ib.close();
});

}  // namespace wep
