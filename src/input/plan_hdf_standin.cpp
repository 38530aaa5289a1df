// Values the plan HDF5 reader fills whose owning records have no field for them yet,
// and the refusal of plan content that needs subsystems this engine does not build
// (2D flow areas and everything tied to them): such a plan stops at reading instead
// of running with the content ignored.
#include "input/plan_hdf_standin.h"
#include "core/state_reset.h"

#include <algorithm>

#include "core/text.h"
#include "input/hdf_read.h"
#include "services/mod_writ.h"
#include "state/mod_data.h"
#include "state/pump_storage.h"

namespace wep::plan_hdf_standin {

Array1<float> store_precip_area_a;
Array1<float> water_temp_time_a;
Array1<float> water_temp_a;
Array1<bool> hydro_is_plan_hdf_a;

void reset() {
    store_precip_area_a.deallocate();
    water_temp_time_a.deallocate();
    water_temp_a.deallocate();
    hydro_is_plan_hdf_a.deallocate();
}

void refuse(const std::vector<std::string>& items) {
    // At most this many items are named; the rest are counted.
    constexpr std::size_t shown_max = 12;
    std::vector<std::string> lines{"The plan cannot be run by this version of the engine:"};
    for (std::size_t i = 0; i < items.size() && i < shown_max; ++i) lines.push_back(blank_controls(items[i]));
    if (items.size() > shown_max) lines.push_back("... and " + std::to_string(items.size() - shown_max) + " more");
    mod_writ::error_stop(lines);
}

namespace {

constexpr const char* areas_text = "2D flow areas are not supported by this version of the engine: ";
constexpr const char* links_text = "links of 1D reaches to 2D flow areas are not supported by this version of the engine: ";
constexpr const char* lines_text =
    "boundary-condition lines of 2D flow areas are not supported by this version of the engine: ";
constexpr const char* structures_text =
    "structures linked to 2D flow areas are not supported by this version of the engine: ";

std::string quoted(std::string_view s) { return "'" + rtrim(s) + "'"; }

// Number of values an object holds (0 when it cannot be told).
hssize_t value_count(hid_t dset) {
    const HdfId sp(H5Dget_space(dset));
    const hssize_t n = sp < 0 ? 0 : H5Sget_simple_extent_npoints(sp);
    return n < 0 ? 0 : n;
}

// 2D flow areas of the geometry (storage areas marked as such).
std::vector<std::string> geometry_areas(std::vector<std::string>& out) {
    std::vector<std::string> named;
    for (long k = mod_data::store_a.lbound(); k <= mod_data::store_a.ubound(); ++k)
        if (mod_data::store_a(k).is_q2d) named.push_back(rtrim(mod_data::store_a(k).name));
    if (mod_data::is_q2d && named.empty()) out.push_back(std::string(areas_text) + "the geometry has 2D flow areas");
    for (const std::string& n : named) out.push_back(areas_text + ("2D flow area " + quoted(n)));
    return named;
}

// 2D flow areas of "/Geometry/2D Flow Areas" not named already, with their links to reaches.
void flow_areas(const HdfReader& rd, hid_t geo, const std::vector<std::string>& named, std::vector<std::string>& out) {
    if (!rd.exists(geo, "2D Flow Areas")) return;
    const HdfId areas = rd.group(geo, "2D Flow Areas");
    for (const std::string& m : rd.members(areas)) {
        if (m.empty()) continue;
        const H5O_type_t kind = hdf_object_type(areas, m);
        if (kind == H5O_TYPE_DATASET) {
            const HdfId d = rd.dataset(areas, m);
            if (value_count(d) > 0)
                out.push_back(areas_text + hdf_dataset_label(d) + " has " + std::to_string(value_count(d)) + " values");
            continue;
        }
        if (kind != H5O_TYPE_GROUP) continue;
        bool listed = false;
        for (const std::string& n : named) listed = listed || rtrim(n) == rtrim(m);
        if (!listed) out.push_back(areas_text + ("2D flow area " + quoted(m)));
        const HdfId area = rd.group(areas, m);
        if (!rd.exists(area, "Reach Connections")) continue;
        const HdfId links = rd.group(area, "Reach Connections");
        for (const std::string& l : rd.members(links))
            out.push_back(links_text + ("'" + hdf_path(links) + "/" + l + "'"));
    }
}

// Boundary-condition lines of 2D areas: the rows of "/Geometry/Boundary Condition Lines/
// Attributes".
void line_table(const HdfReader& rd, hid_t geo, std::vector<std::string>& out) {
    if (!rd.exists(geo, "Boundary Condition Lines")) return;
    const HdfId g = rd.group(geo, "Boundary Condition Lines");
    if (!rd.exists(g, "Attributes")) return;
    const HdfId t = rd.dataset(g, "Attributes");
    const hssize_t n = value_count(t);
    if (n <= 0) return;
    // the first rows name the lines; the message shows a few of them anyway
    const int32_t rows = static_cast<int32_t>(std::min<hssize_t>(n, 100));
    const auto names = hdf_read_compound_string(t, "Name", rows, hdf_get_compound_string_len(t, "Name"));
    const auto areas = hdf_read_compound_string(t, "SA-2D", rows, hdf_get_compound_string_len(t, "SA-2D"));
    for (int32_t r = 0; r < rows; ++r)
        out.push_back(lines_text + ("line " + quoted(names[static_cast<std::size_t>(r)]) + " of 2D flow area " +
                                    quoted(areas[static_cast<std::size_t>(r)])));
    if (n > rows) out.push_back(lines_text + hdf_dataset_label(t) + " has " + std::to_string(n) + " lines");
}

// Boundary datasets of the event that name a boundary-condition line of a 2D area.
void line_series(const HdfReader& rd, hid_t file, std::vector<std::string>& out) {
    if (!rd.exists(file, "Event Conditions")) return;
    const HdfId ev = rd.group(file, "Event Conditions");
    if (!rd.exists(ev, "Unsteady")) return;
    const HdfId un = rd.group(ev, "Unsteady");
    if (!rd.exists(un, "Boundary Conditions")) return;
    const HdfId bc = rd.group(un, "Boundary Conditions");
    for (const char* kind : {"Flow Hydrographs", "Stage Hydrographs", "Normal Depths", "Rating Curves"}) {
        if (!rd.exists(bc, kind)) continue;
        const HdfId g = rd.group(bc, kind);
        for (const std::string& m : rd.members(g)) {
            if (m.empty() || hdf_object_type(g, m) != H5O_TYPE_DATASET) continue;
            const HdfId d = rd.dataset(g, m);
            if (rd.has_attr(d, "BC Line"))
                out.push_back(lines_text + hdf_dataset_label(d) + " of line " + quoted(rd.attr_text(d, "BC Line")));
        }
    }
}

// Structures whose culverts, gates or outlets are linked to 2D cells.
void linked_structures(const HdfReader& rd, hid_t geo, std::vector<std::string>& out) {
    if (!rd.exists(geo, "Structures")) return;
    const HdfId s = rd.group(geo, "Structures");
    const std::pair<const char*, const char*> kinds[] = {{"Culvert Groups", "Barrels"},
                                                         {"Gate Groups", "Openings"},
                                                         {"Outlet Time Series", nullptr},
                                                         {"Outlet Rating Curves", nullptr}};
    for (const auto& [kind, elements] : kinds) {
        if (!rd.exists(s, kind)) continue;
        HdfId g = rd.group(s, kind);
        if (elements) {
            if (!rd.exists(g, elements)) continue;
            g = rd.group(g, elements);
        }
        for (const char* side : {"Upstream Cells", "Downstream Cells"}) {
            if (!rd.exists(g, side)) continue;
            const HdfId d = rd.dataset(g, side);
            if (value_count(d) > 0)
                out.push_back(structures_text + hdf_dataset_label(d) + " links " + std::to_string(value_count(d)) +
                              " 2D cells");
        }
    }
}

}  // namespace

void refuse_unbuilt_content(const HdfReader& rd, hid_t file) {
    std::vector<std::string> items;
    const std::vector<std::string> named = geometry_areas(items);
    if (rd.exists(file, "Geometry")) {
        const HdfId geo = rd.group(file, "Geometry");
        flow_areas(rd, geo, named, items);
        line_table(rd, geo, items);
        linked_structures(rd, geo, items);
    }
    line_series(rd, file, items);
    if (!items.empty()) refuse(items);
}

}  // namespace wep::plan_hdf_standin

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(plan_hdf_standin::store_precip_area_a, plan_hdf_standin::water_temp_time_a,
                 plan_hdf_standin::water_temp_a, plan_hdf_standin::hydro_is_plan_hdf_a);
}  // namespace wep
