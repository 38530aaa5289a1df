// 2D flow areas in the result file: registration in the output blocks and layout.
#include "output/hdf_2d_layout.h"

#include <algorithm>
#include <limits>
#include <string>

#include "core/state_reset.h"
#include "core/text.h"
#include "input/hdf_read.h"
#include "output/hdf_access.h"
#include "output/hdf_rows.h"
#include "output/hdf_storage_results.h"
#include "services/mod_writ.h"
#include "state/fv_settings.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/q2d_area.h"
#include "state/run_options.h"
#include "state/unsteady_arrays.h"

namespace wep {

namespace hdf_2d_source {
// Supplies the run state of an area by its number. Left empty, it means that the areas are not
// run, and jobinit_hdf_q2d then registers nothing.
std::function<q2d_area_state*(int32_t)> area_state;
// Returns false when it has no shear values for the area, which is the answer of the default set
// in reset.
std::function<bool(int32_t, std::vector<double>&)> face_shear;

// Gives null both without a source and when the source has no state for the area, so callers must
// test the result or have checked the area with registered_state.
q2d_area_state* state_of(int32_t nqd) { return area_state ? area_state(nqd) : nullptr; }

// Use this where a state is required. The dereference at the end relies on q2d_record_fault not
// returning.
q2d_area_state& registered_state(int32_t nqd, std::string_view routine) {
    q2d_area_state* s = state_of(nqd);
    if (s == nullptr) q2d_record_fault(routine, "2D flow area " + std::to_string(nqd) + " has no run state");
    return *s;
}

void reset() {
    area_state = nullptr;
    // A callable default, because calling an empty std::function would throw.
    face_shear = [](int32_t, std::vector<double>&) { return false; };
}

namespace {
// The comma expression runs reset during static initialization. It must stand after the two
// function objects, since objects of one source file are initialized in the order of their
// definition.
const bool defaults_set = (reset(), true);
}
}  // namespace hdf_2d_source

namespace {

namespace ho = mod_hdf_output;

// The series hold no results when they are laid out, so their maximum and minimum attributes start
// as not-a-number and cannot be taken for a real value.
constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();

const char* const node_note =
    "For nodes near a wet-dry boundary, this is an approximate value.  WEP Mapper produces a more accurate "
    "velocity field";

// Unit texts as the result file carries them: the full 16 characters.
void unit_attr(hid_t obj, const char* name, const std::string& unit) { hdf_attri_scalar_ch(obj, name, unit, 16); }
// Stores the text at its own length, in contrast to unit_attr, which uses a fixed 16 characters.
void text_attr(hid_t obj, const char* name, std::string_view text) { hdf_attri_scalar_ch(obj, name, text, text.size()); }

std::string shear_unit() { return mod_data::is_metric ? "N/m^2" : "lbf/ft^2"; }

// The caller owns the returned identifier and has to close it, unless it is kept in the block's
// records for later writing.
hid_t make_group(hid_t parent, const std::string& name, std::string_view routine) {
    const hid_t g = hdf_create_group(parent, name.c_str(), routine);
    return g;
}

// The group of a block that may not have been made by the 1D layout (a plan without 1D
// results still has the block's time-series and summary groups).
hid_t block_group(hid_t parent, hid_t& id, const char* name, std::string_view routine) {
    // The identifier is passed by reference and stored when the group is made, so a later call for
    // the same block reuses it and does not try to create the group twice.
    if (id <= 0) id = make_group(parent, name, routine);
    return id;
}

// Area numbers run from 1. A number outside the table stops the run with a message, so the callers
// can use the reference without a test.
const q2d_area& area_record(int32_t n) {
    if (n < 1 || n > mod_q2d::q2d_area_a.ubound())
        q2d_record_fault("hdf_open_q2d", "2D flow area " + std::to_string(n) + " has no area record");
    return mod_q2d::q2d_area_a(n);
}

// Entries 1..n of a boundary-line list of area `area`, slots 1..n.
void fill_lines(Array1<ob_q2d_bc>& list, int32_t& count, bool& flag, int32_t area, int32_t n) {
    // The list is rebuilt from nothing, so a repeated set-up does not add to old entries. Area 3
    // with n = 2 gives the entries {3, 1} and {3, 2}. A negative n counts as 0, and the flag is
    // set even then.
    list.deallocate();
    list.allocate(std::max<int32_t>(n, 0));
    for (int32_t k = 1; k <= n; ++k) list(k) = ob_q2d_bc{area, k};
    count = std::max<int32_t>(n, 0);
    flag = true;
}

// Copies the boundary lines with their flags and counts. The mesh counts and the write flag of the
// target are left alone, since the second block has its own setting for them.
void copy_lines(ob_q2d& to, const ob_q2d& from) {
    to.is_norm = from.is_norm, to.is_rc = from.is_rc, to.is_flow = from.is_flow, to.is_stage = from.is_stage;
    to.num_norm = from.num_norm, to.num_rc = from.num_rc, to.num_flow = from.num_flow, to.num_stage = from.num_stage;
    to.norm_a = from.norm_a, to.rc_a = from.rc_a, to.flow_a = from.flow_a, to.stage_a = from.stage_a;
}

// Flow-hydrograph lines of an area without its precipitation slot.
int32_t flow_line_count(const q2d_area& a) {
    // Of three hydrographs with one for precipitation, 2 are counted. fill_lines then numbers the
    // slots 1 and 2, so the precipitation slot has to come after the line slots.
    int32_t n = 0;
    const int32_t m = std::min<int32_t>(a.num_hydro, static_cast<int32_t>(a.bc_hydro_a.ubound()));
    for (int32_t k = 1; k <= m; ++k)
        if (!a.bc_hydro_a(k).is_precip) ++n;
    return n;
}

// Creates a series of `cols` columns for the block and returns its identifier.
hid_t series(hid_t g, const char* name, hsize_t cols, const ob& block, std::string_view routine,
             hid_t type = H5T_NATIVE_FLOAT) {
    // The default type is a 4-byte real; the rise and fall series and others holding integers pass
    // their own.
    return hdf_create_series(g, name, cols, block, routine, type);
}

// The summary datasets of one area (block 1).
void open_summary(ob_hdf& h, int32_t k, hid_t g, hsize_t cells, hsize_t faces, std::string_view routine) {
    const std::string len_u = mod_data::si_ch_feet_full, vel_u = mod_data::si_ch_vel;
    // Creates a dataset of two rows: the extreme value in row 0 and the time at which it occurred,
    // in days, in row 1, with one column for each cell or face. The flag exact chooses between the
    // text at its own length and the 16-character unit.
    auto fixed = [&](const char* name, hsize_t cols, const char* row0, const std::string& unit, bool exact) {
        const hid_t d = hdf_create_fixed(g, name, 2, cols, routine);
        if (exact)
            text_attr(d, row0, unit);
        else
            unit_attr(d, row0, unit);
        text_attr(d, "Row 1:  Time", "Days");
        return d;
    };
    h.q2d_max_wsel_a(k) = fixed("Maximum Water Surface", cells, "Row 0:  WSEL", len_u, false);
    h.q2d_min_wsel_a(k) = fixed("Minimum Water Surface", cells, "Row 0:  WSEL", len_u, false);
    // When the option is off, the identifier stays at the 0 that hdf_open_q2d filled in, which
    // marks the dataset as not created.
    if (mod_un_con::is_courant_residence_time)
        h.q2d_max_cell_courant_a(k) = fixed("Maximum Cell Courant", cells, "Row 0:  Courant", len_u, false);
    h.q2d_max_face_vel_a(k) = fixed("Maximum Face Velocity", faces, "Row 0:  Velocity", vel_u, false);
    h.q2d_min_face_vel_a(k) = fixed("Minimum Face Velocity", faces, "Row 0:  Velocity", vel_u, false);
    if (mod_un_con::is_courant_travel_time)
        h.q2d_max_face_courant_a(k) = fixed("Maximum Face Courant", faces, "Row 0:  Courant", vel_u, false);
    h.q2d_max_face_shear_a(k) = fixed("Maximum Face Shear Stress", faces, "Row 0:  Shear Stress", shear_unit(), true);
}

// "2D Hyd Conn": links to the connection results of the lateral structures joined to the area.
void open_hyd_conn(const ob_hdf& h, hid_t area_group, const q2d_area& a, std::string_view routine) {
    // Nothing is linked without the connection group or when the area has no valid storage area
    // behind it. The connection results must be laid out earlier, because a hard link can only be
    // made to an object that exists.
    if (h.sa_2d_conn_group_id <= 0 || a.nst < 1 || a.nst > mod_data::store_a.ubound()) return;
    const store& sa = mod_data::store_a(a.nst);
    // The stored count is limited to the size of the list, so a count of 5 with 3 entries reads 3.
    const int32_t n = std::min<int32_t>(sa.num_hyd_lat, static_cast<int32_t>(sa.hyd_lat_a.size()));
    if (!sa.is_hyd_lat || n < 1) return;
    const hid_t g = make_group(area_group, "2D Hyd Conn", routine);
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t lw = sa.hyd_lat_a(k);
        // A reference to a structure or node outside its table is skipped, and the other links are
        // still made.
        if (lw < 1 || lw > mod_data::l_weir_i_a.ubound()) continue;
        const int32_t nd = mod_data::l_weir_i_a(lw).nsec;
        if (nd < 1 || nd > mod_data::node_a.ubound()) continue;
        const std::string node_name = rtrim(fit(mod_data::node_a(nd).node_name, 16));
        // This must match the name under which the connection was created: the area name, one
        // blank and the node name.
        const std::string target = rtrim(a.name) + " " + node_name;
        // The result has three outcomes: negative is a library error and ends in hdf_fail, 0 means
        // that there is no such connection, and a positive value means that it exists.
        const int e = hdf_link_exists(h.sa_2d_conn_group_id, target);
        if (e < 0) hdf_fail(routine);
        if (e == 0 || node_name.empty()) continue;
        hdf_check_link_name("lateral structure", node_name);
        // A hard link gives the same object a second name, so the results appear under the area
        // without being stored twice.
        hdf_check(H5Lcreate_hard(h.sa_2d_conn_group_id, target.c_str(), g, node_name.c_str(), H5P_DEFAULT, H5P_DEFAULT),
                  routine);
    }
    H5Gclose(g);
}

// Switches custom_slot::hdf_chunk_override on for its lifetime and puts it back after.
struct chunk_override_on {
    // The member initializer runs before the constructor body, so it saves the setting as it was
    // before the switch. Copying is deleted because a second destructor would put the setting back
    // at the wrong time.
    bool saved = mod_un_custom::custom(custom_slot::hdf_chunk_override);
    chunk_override_on() { mod_un_custom::custom(custom_slot::hdf_chunk_override) = true; }
    // Runs on every way out of the scope, an exception included, so the setting cannot stay on for
    // other datasets.
    ~chunk_override_on() { mod_un_custom::custom(custom_slot::hdf_chunk_override) = saved; }
    chunk_override_on(const chunk_override_on&) = delete;
    chunk_override_on& operator=(const chunk_override_on&) = delete;
};

}  // namespace

// Common end for records that do not fit together. Code after a call relies on it not coming back.
void q2d_record_fault(std::string_view routine, const std::string& what) {
    mod_writ::error_stop({"HDF_ERROR trying to use HDF output file", "Subroutine " + upper(rtrim(routine)), what});
}

// Kinds are numbered 0 normal depth, 1 rating curve, 2 flow and 3 stage; another value falls
// through to stage. The count, the identifiers and q2d_line use the same numbering and have to
// change together.
const Array1<ob_q2d_bc>& q2d_bc_lines(const ob_q2d& e, int kind) {
    switch (kind) {
        case 0: return e.norm_a;
        case 1: return e.rc_a;
        case 2: return e.flow_a;
        default: return e.stage_a;
    }
}

int32_t q2d_bc_count(const ob_q2d& e, int kind) {
    const int32_t n = kind == 0 ? e.num_norm : kind == 1 ? e.num_rc : kind == 2 ? e.num_flow : e.num_stage;
    // The count never exceeds the entries held: a count of 4 over a list of 2 gives 2, and a
    // negative count gives 0. Loops over the lines can therefore index without a further test.
    return std::clamp<int32_t>(n, 0, static_cast<int32_t>(std::max<long>(q2d_bc_lines(e, kind).size(), 0)));
}

// Looks at the flags and not at the counts, so an area whose flag is set but whose list is empty
// still gets its boundary group, without datasets in it.
bool q2d_has_bc(const ob_q2d& e) { return e.is_norm || e.is_rc || e.is_flow || e.is_stage; }

// Returns a reference so that the caller can resize the list and store the new identifiers in it.
Array1<q2d_bc_hdf>& q2d_bc_hdf_lines(q2d_hdf& h, int kind) {
    switch (kind) {
        case 0: return h.norm_a;
        case 1: return h.rc_a;
        case 2: return h.flow_a;
        default: return h.stage_a;
    }
}

// Finds the line behind an output entry. The view holds pointers into the arrays of the area and
// is good only while those arrays are neither resized nor released.
q2d_line_view q2d_line(int32_t area, int kind, int32_t slot) {
    const q2d_area& a = area_record(area);
    // The four lists have different element types with the same field names, so a generic lambda
    // covers them with one set of checks.
    auto view = [&](const auto& list) {
        if (slot < 1 || slot > list.ubound())
            q2d_record_fault("hdf_open_q2d_bc", "2D flow area " + rtrim(a.name) + " has no boundary line " +
                                            std::to_string(slot) + " of kind " + std::to_string(kind + 1));
        const auto& l = list(slot);
        q2d_line_view v{&l.name, std::max<int32_t>(l.num, 0), &l.cell_a, &l.cell_z_a, &l.val_a};
        // Checked here because the callers loop to num over the cells; a line listing 10 cells but
        // holding 8 stops the run instead of reading past the end.
        if (v.num > l.cell_a.size())
            q2d_record_fault("hdf_open_q2d_bc", "Boundary line " + rtrim(l.name) + " of 2D flow area " + rtrim(a.name) +
                                            " lists " + std::to_string(v.num) + " cells but holds " +
                                            std::to_string(std::max<long>(l.cell_a.size(), 0)));
        return v;
    };
    switch (kind) {
        case 0: return view(a.bc_nd_a);
        case 1: return view(a.bc_rc_a);
        case 2: return view(a.bc_hydro_a);
        default: return view(a.bc_stage_a);
    }
}

std::string q2d_area_group_name(int32_t n, std::string_view routine) {
    if (n < 1 || n > mod_q2d::q2d_area_a.ubound())
        q2d_record_fault(routine, "2D flow area " + std::to_string(n) + " has no area record");
    const q2d_area& a = mod_q2d::q2d_area_a(n);
    std::string name = a.name;
    // The name of the storage area takes precedence when the area refers to a valid one; otherwise
    // its own name is used. The name is cut to 16 characters before it is checked as a link name.
    if (a.nst >= 1 && a.nst <= mod_data::store_a.ubound()) name = mod_data::store_a(a.nst).name;
    name = rtrim(fit(name, 16));
    hdf_check_link_name("2D flow area", name);
    return name;
}

// Registers the areas in the output blocks and has to run before hdf_open_q2d, which creates
// groups and datasets from these entries and their mesh counts.
void jobinit_hdf_q2d(hdf_c_rec& hdf_c) {
    const int32_t n = std::max<int32_t>(mod_q2d::num_q2d, 0);
    // Without a source of the areas' run state there is nothing to write: the areas are
    // not run. With one, every area must have its state.
    if (!hdf_2d_source::area_state) return;
    // Checks every area before a block is changed. The loops below dereference state_of without a
    // test and depend on this pass.
    for (int32_t i = 1; i <= n; ++i) hdf_2d_source::registered_state(i, "jobinit_hdf_q2d");
    const job_c& job = mod_data::job_c_sav;
    const int32_t nb = hdf_c.num_ob;
    // Gives a block one fresh entry for each area, numbered 1 to n, and discards what was there
    // before. Flags and counts set earlier are lost, so this has to come first.
    auto entries = [&](int32_t b) {
        ob& o = ho::ob_a(b);
        o.q2d_a.deallocate();
        o.q2d_a.allocate(n);
        for (int32_t i = 1; i <= n; ++i) o.q2d_a(i).area = i;
        o.num_q2d = n;
    };
    // 1-2: blocks 1 and 2; blocks 4 and 5 of a 2D-sediment run with the mesh counts
    entries(1);
    if (nb >= 2) entries(2);
    if (job.is_s2d) {
        // The second condition stops the loop at the last existing block: with 4 blocks only block
        // 4 is set.
        for (int32_t b = 4; b <= 5 && b <= nb; ++b) {
            entries(b);
            for (int32_t i = 1; i <= n; ++i) {
                const q2d_area_state& s = *hdf_2d_source::state_of(i);
                ob_q2d& e = ho::ob_a(b).q2d_a(i);
                // What the output calls nodes are the face points of the mesh, so the node
                // datasets have one column for each face point.
                e.num_cell = s.num_cell, e.num_node = s.num_face_point, e.num_face = s.num_face;
            }
        }
    }
    // 3: per area
    for (int32_t i = 1; i <= n; ++i) {
        const q2d_area_state& s = *hdf_2d_source::state_of(i);
        ob& b1 = ho::ob_a(1);
        b1.is_q2d = true;
        ob_q2d& e = b1.q2d_a(i);
        e.is_write_area = true;
        if (nb >= 2) {
            // The second block carries the boundary lines of the area but not its cell and face
            // series.
            ho::ob_a(2).is_q2d = true;
            ho::ob_a(2).q2d_a(i).is_write_area = false;
        }
        // These counts describe one area at a time and are overwritten on each pass. They must be
        // set before mod_hdf_q2d_real_init, which takes its sizes from them.
        hdf_c.num_q2d_var = 1;
        hdf_c.num_q2d_cell = s.num_cell, hdf_c.num_q2d_node = s.num_face_point, hdf_c.num_q2d_face = s.num_face;
        // the variable table (one variable: the stage) and the buffers, sized by this area
        ho::mod_hdf_q2d_real_init();
        ho::hdf_q2d_real_name_a(1, 1) = fit("Stage", 32);
        ho::hdf_q2d_real_name_a(2, 1) = fit(mod_data::is_metric ? "Meters" : "Feet", 32);
        e.num_cell = s.num_cell, e.num_node = s.num_face_point, e.num_face = s.num_face;
        const q2d_area& a = area_record(i);
        if (a.is_bc_nd) fill_lines(e.norm_a, e.num_norm, e.is_norm, i, a.num_nd);
        if (a.is_bc_rc) fill_lines(e.rc_a, e.num_rc, e.is_rc, i, a.num_rc);
        // The precipitation hydrograph is stored among the flow hydrographs but has no line, so it
        // is left out of the count.
        if (a.is_bc_hydro) fill_lines(e.flow_a, e.num_flow, e.is_flow, i, flow_line_count(a));
        if (a.is_bc_stage) fill_lines(e.stage_a, e.num_stage, e.is_stage, i, a.num_stage);
        // Comes after the four lists are filled; copied earlier, the second block would get empty
        // lists.
        if (nb >= 2) copy_lines(ho::ob_a(2).q2d_a(i), e);
    }
}

// Creates the groups of the areas in block b, then the datasets inside them. The order matters,
// since the two functions called for each area create their datasets in the group stored just
// before.
void hdf_open_q2d(hdf_c_rec& hdf_c, ob& block, int32_t b) {
    constexpr std::string_view routine = "hdf_open_q2d";
    ob_hdf& h = mod_hdf::ob_hdf_a(b);
    // Limits the count to the entries the block holds, so a block without registered areas gets
    // the empty parent groups and nothing more.
    const int32_t n = std::clamp<int32_t>(block.num_q2d, 0, static_cast<int32_t>(std::max<long>(block.q2d_a.size(), 0)));
    // 1
    h.q2d_hdf_a.deallocate();
    h.q2d_hdf_a.allocate(n);
    // A 0 marks a dataset that was not created, so options that are off can be told from valid
    // identifiers.
    for (Array1<hid_t>* l : {&h.q2d_max_wsel_a, &h.q2d_min_wsel_a, &h.q2d_max_cell_courant_a, &h.q2d_max_face_shear_a,
                             &h.q2d_max_face_vel_a, &h.q2d_min_face_vel_a, &h.q2d_max_face_courant_a})
        l->allocate_fill(1, n, 0);
    // 2
    const hid_t ts = block_group(h.group_id, h.un_ts_group_id, "Unsteady Time Series", routine);
    const hid_t areas = make_group(ts, "2D Flow Areas", routine);
    hid_t sum_areas = 0;
    if (block.is_summary) {
        const hid_t sg = block_group(h.group_id, h.summary_group_id, "Summary Output", routine);
        sum_areas = make_group(sg, "2D Flow Areas", routine);
    }
    // 3
    for (int32_t k = 1; k <= n; ++k) {
        // k is the position in the block, while e.area is the number of the area in the model; the
        // identifiers are stored by k and the area data are looked up by e.area.
        const ob_q2d& e = block.q2d_a(k);
        const q2d_area& a = area_record(e.area);
        q2d_hdf& q = h.q2d_hdf_a(k);
        const std::string name = q2d_area_group_name(e.area, routine);
        q.group_id = make_group(areas, name, routine);
        if (e.is_write_area) hdf_open_q2d_real(hdf_c, block, b, k);
        if (q2d_has_bc(e)) hdf_open_q2d_bc(hdf_c, block, b, k);
        if (block.is_summary) {
            q.summary_group_id = make_group(sum_areas, name, routine);
            // This is the same identifier as the summary group and not a second handle, so it must
            // be closed once.
            q.vol_attr_obj_id = q.summary_group_id;
            // The summary datasets and the connection links belong to the first block alone; other
            // blocks with a summary get just the group.
            if (b == 1)
                open_summary(h, k, q.summary_group_id, static_cast<hsize_t>(std::max<int32_t>(e.num_cell, 0)),
                             static_cast<hsize_t>(std::max<int32_t>(e.num_face, 0)), routine);
        }
        if (b == 1) open_hyd_conn(h, q.group_id, a, routine);
    }
    // The two parent groups are needed only while the area groups are made. Closing them leaves
    // the identifiers of the groups below them valid.
    H5Gclose(areas);
    if (sum_areas > 0) H5Gclose(sum_areas);
}

// Needs the group of the area to exist. It creates the datasets and stores their identifiers by
// slot; the results themselves are written later.
void hdf_open_q2d_real(hdf_c_rec& /*hdf_c*/, ob& block, int32_t b, int32_t k) {
    constexpr std::string_view routine = "hdf_open_q2d_real";
    ob_hdf& h = mod_hdf::ob_hdf_a(b);
    const ob_q2d& e = block.q2d_a(k);
    q2d_hdf& q = h.q2d_hdf_a(k);
    const hid_t g = q.group_id;
    // Held until the function returns, so it covers each series created here.
    const chunk_override_on chunk_override;  // 1
    const hsize_t times = static_cast<hsize_t>(std::max<int32_t>(block.num_times, 0));
    const hsize_t cells = static_cast<hsize_t>(std::max<int32_t>(e.num_cell, 0));
    const hsize_t nodes = static_cast<hsize_t>(std::max<int32_t>(e.num_node, 0));
    const hsize_t faces = static_cast<hsize_t>(std::max<int32_t>(e.num_face, 0));
    // One option governs the net flow, the non-face flow and the face flow and stage; the water
    // surface, depth and face velocity are created without it.
    const bool extra = mod_un_custom::custom(custom_slot::hdf_extra);
    const std::string len_u = mod_data::si_ch_feet_full, vel_u = mod_data::si_ch_vel, flow_u = mod_data::si_ch_cfs;
    auto& ds = q.dset_a;
    // 2: cells
    q.dims_cell = {cells, times};
    ds[q2d_slot::ws] = series(g, "Water Surface", cells, block, routine);
    unit_attr(ds[q2d_slot::ws], "WSEL", len_u);
    hdf_attri_scalar_r(ds[q2d_slot::ws], "Maximum Value of Data Set", nan_f);
    hdf_attri_scalar_r(ds[q2d_slot::ws], "Minimum Value of Data Set", nan_f);
    ds[q2d_slot::depth] = series(g, "Depth", cells, block, routine);
    unit_attr(ds[q2d_slot::depth], "Depth", len_u);
    hdf_attri_scalar_r(ds[q2d_slot::depth], "Maximum Value of Data Set", nan_f);
    if (extra) {
        ds[q2d_slot::q_net] = series(g, "Q Net", cells, block, routine);
        unit_attr(ds[q2d_slot::q_net], "Flow", flow_u);
        text_attr(ds[q2d_slot::q_net], "Description",
                  "Net flow in, positive, or out, negative, of cell including face flow, precip, culvert, etc");
        // Nested in the extra output, so this series needs both options. It holds 4-byte integers.
        if (mod_un_custom::custom(custom_slot::q2d_init))
            ds[q2d_slot::rise_fall] = series(g, "Cell Rise Fall", cells, block, routine, H5T_NATIVE_INT32);
    }
    // 3: the area's time step, one value per output time
    h.num_times = block.num_times;
    {
        hid_t space = 0;
        hdf_props props;
        hdf_open_compression_1(times, space, props);
        // HDF5 does not accept a chunk size of 0, nor one larger than a dimension of fixed size. 0
        // times give a chunk of 1, 100 give 100 and 50000 give 16384.
        const hsize_t chunk[1] = {std::clamp<hsize_t>(times, 1, 16384)};
        hdf_check(H5Pset_chunk(props.create, 1, chunk), routine);
        // The property list comes with a deflate filter already. It is removed before level 1 is
        // set, so the data pass through a single compression step.
        hdf_check(H5Premove_filter(props.create, H5Z_FILTER_DEFLATE), routine);
        hdf_check(H5Pset_deflate(props.create, 1), routine);
        const hid_t d = H5Dcreate2(g, "Time Step", H5T_NATIVE_FLOAT, space, props.link, props.create, props.access);
        // The space and the property lists are closed before the result is checked, so a failed
        // creation does not leave them open.
        H5Sclose(space);
        hdf_close_props(props);
        hdf_check(d, routine);
        ds[q2d_slot::time_step] = d;
        text_attr(d, "Time Step", "Seconds");
    }
    // 5: face points
    q.dims_node = {nodes, times};
    if (mod_q2d::is_q2d_node_x_y) {
        ds[q2d_slot::node_x] = series(g, "Node X Vel", nodes, block, routine);
        ds[q2d_slot::node_y] = series(g, "Node Y Vel", nodes, block, routine);
        for (int s : {q2d_slot::node_x, q2d_slot::node_y}) {
            unit_attr(ds[s], "Velocity", vel_u);
            text_attr(ds[s], "Note:", node_note);
        }
    }
    // 6: faces
    q.dims_face = {faces, times};
    ds[q2d_slot::face_vel] = series(g, "Face Velocity", faces, block, routine);
    unit_attr(ds[q2d_slot::face_vel], "Face Normal Velocity", vel_u);
    if (mod_q2d::is_q2d_shear) {
        ds[q2d_slot::face_shear] = series(g, "Face Shear Stress", faces, block, routine);
        text_attr(ds[q2d_slot::face_shear], "Face Normal Shear Stress", shear_unit());
    }
    // 7: face operators
    q.num_face_op = 0;
    if (mod_q2d::is_q2d_face_op) {
        // The count is limited to the names available, since each name is read from the list
        // below.
        const int32_t nv =
            std::clamp<int32_t>(mod_q2d::num_face_op_var, 0, static_cast<int32_t>(std::max<long>(mod_q2d::face_op_name_a.size(), 0)));
        q.face_op_dset_a.allocate_fill(1, nv, 0);
        for (int32_t j = 1; j <= nv; ++j) {
            const std::string name = rtrim(mod_q2d::face_op_name_a(j));
            // The name comes from the settings and becomes a link name in the file, so it is
            // checked before the dataset is made.
            hdf_check_link_name("2D face output", name);
            q.face_op_dset_a(j) = series(g, name.c_str(), faces, block, routine);
        }
        // Set after the loop, so the count covers identifiers that have been created.
        q.num_face_op = nv;
    }
    // 8: the non-face flow of the select cells
    const q2d_area_state* st = hdf_2d_source::state_of(e.area);
    // Without a run state there are no select cells, and the non-face group is left out.
    const int32_t nsel = st != nullptr ? static_cast<int32_t>(std::max<long>(st->select_cell_a.size(), 0)) : 0;
    if (extra && nsel > 0) {
        const hsize_t sel = static_cast<hsize_t>(nsel);
        q.dims_sel = {sel, times};
        const hid_t sg = make_group(g, "Non-Face Cell FLow", routine);
        ds[q2d_slot::nonface] = series(sg, "Non-Face Cell FLow", sel, block, routine);
        unit_attr(ds[q2d_slot::nonface], "Flow", flow_u);
        text_attr(ds[q2d_slot::nonface], "Description",
                  "Net flow not through face such as precip, groundwater, culverts, and 1D weir flow");
        std::vector<int32_t> zero_based(sel);
        // Cell numbers run from 1 in the program and from 0 in the file: select cell 1 is stored
        // as 0. The lower bound is added because the list need not start at 1.
        for (int32_t j = 1; j <= nsel; ++j) zero_based[static_cast<std::size_t>(j - 1)] = st->select_cell_a(st->select_cell_a.lbound() + j - 1) - 1;
        hsize_t dims[1] = {sel};
        const hid_t sp = H5Screate_simple(1, dims, nullptr);
        hdf_check(sp, routine);
        const hid_t d = H5Dcreate2(sg, "Cells", H5T_NATIVE_INT32, sp, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        // A failed creation is carried on as -1, so the handles are released first and the error
        // is reported by the check further down.
        const herr_t w = d < 0 ? -1 : H5Dwrite(d, H5T_NATIVE_INT32, H5S_ALL, H5S_ALL, H5P_DEFAULT, zero_based.data());
        H5Sclose(sp);
        if (d >= 0) text_attr(d, "Description", "List of select cells for Non-Face Cell Flow");
        if (d >= 0) H5Dclose(d);
        hdf_check(w, routine);
        // The group can be closed here, because the series inside it keeps its own identifier for
        // the writing of results.
        H5Gclose(sg);
    }
    // 9
    if (extra) {
        ds[q2d_slot::face_q] = series(g, "Face Q", faces, block, routine);
        unit_attr(ds[q2d_slot::face_q], "Flow", flow_u);
        ds[q2d_slot::face_ws] = series(g, "Face WSEL", faces, block, routine);
        unit_attr(ds[q2d_slot::face_ws], "WSEL", len_u);
    }
}

// Creates two series for each boundary line, flow and stage, with one column for each cell of the
// line. The group of the area must exist already.
void hdf_open_q2d_bc(hdf_c_rec& /*hdf_c*/, ob& block, int32_t b, int32_t k) {
    constexpr std::string_view routine = "hdf_open_q2d_bc";
    ob_hdf& h = mod_hdf::ob_hdf_a(b);
    const ob_q2d& e = block.q2d_a(k);
    q2d_hdf& q = h.q2d_hdf_a(k);
    const hid_t g = make_group(q.group_id, "Boundary Conditions", routine);
    const hsize_t times = static_cast<hsize_t>(std::max<int32_t>(block.num_times, 0));
    // The line series carry their quantity and unit as the cross-section series do.
    const std::string len_u = fit(rtrim(mod_data::si_ch_feet_full), 32), flow_u = fit(rtrim(mod_data::si_ch_cfs), 32);
    // Writes name and unit twice, as separate attributes and as the pair "Variable", with both
    // texts padded to 32 characters.
    auto name_units = [](hid_t d, const char* name, const std::string& unit) {
        hdf_attri_scalar_name_units(d, fit(name, 32), unit);
        hdf_attri_array_ch1(d, "Variable", {name, unit}, 32, 2);
    };
    for (int kind = 0; kind < q2d_bc_kinds; ++kind) {
        // The limited count is used for the new list as well as for the loop, so each dataset has
        // its place to be stored.
        const int32_t m = q2d_bc_count(e, kind);
        Array1<q2d_bc_hdf>& lines = q2d_bc_hdf_lines(q, kind);
        lines.deallocate();
        lines.allocate(m);
        const Array1<ob_q2d_bc>& list = q2d_bc_lines(e, kind);
        for (int32_t j = 1; j <= m; ++j) {
            const ob_q2d_bc& entry = list(list.lbound() + j - 1);
            // The entry holds the numbers of the area and the slot, not the data; the line is
            // looked up in the area record and checked there.
            const q2d_line_view v = q2d_line(entry.area, kind, entry.nslot);
            const std::string name = rtrim(*v.name);
            hdf_check_link_name("2D boundary condition line", name);
            const hsize_t n = static_cast<hsize_t>(v.num);
            // Zero-based cell numbers, built once and attached to both series of the line. They
            // give the cell that each column stands for: cells 12 and 15 are stored as 11 and 14.
            std::vector<int32_t> cells(n);
            for (int32_t c = 1; c <= v.num; ++c)
                cells[static_cast<std::size_t>(c - 1)] = (*v.cell_a)(v.cell_a->lbound() + c - 1) - 1;
            q2d_bc_hdf& lh = lines(j);
            lh.dims = {n, times};
            // The suffix keeps the two series of a line apart: a line named "Outlet" gives "Outlet
            // - Flow" and "Outlet - Stage". Two lines of the same name in one area would clash,
            // whatever their kind.
            lh.dset_id = series(g, (name + " - Flow").c_str(), n, block, routine);
            hdf_attri_array_i(lh.dset_id, "Cells", cells.data(), v.num);
            name_units(lh.dset_id, "Flow", flow_u);
            lh.stage_dset_id = series(g, (name + " - Stage").c_str(), n, block, routine);
            hdf_attri_array_i(lh.stage_dset_id, "Cells", cells.data(), v.num);
            name_units(lh.stage_dset_id, "Stage", len_u);
        }
    }
    // Only the group is closed; the dataset identifiers stay open in the list of lines for the
    // writing of results.
    H5Gclose(g);
}

}  // namespace wep

namespace wep {
// The writers' source of the 2D area states goes back to "none" on a state reset.
WEP_KEEP_INITIAL(hdf_2d_source::area_state, hdf_2d_source::face_shear);
}  // namespace wep
