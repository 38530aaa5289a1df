// The HDF5 result file: opening, top groups and "Solution" marker, block layout,
// header, snapshot copy and close.
#include "output/hdf_file.h"

#include <hdf5.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "core/output_sink.h"
#include "core/run_stop.h"
#include "core/text.h"
#include "input/plan_hdf_reader.h"
#include "input/read_un_values.h"
#include "model_services/file_set.h"
#include "output/hdf_access.h"
#include "output/hdf_geometry_info.h"
#include "output/hdf_layout_hooks.h"
#include "output/hdf_output.h"
#include "output/hdf_steady_results.h"
#include "services/host_protocol.h"
#include "services/mod_writ.h"
#include "services/store_wrappers.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/mod_time.h"
#include "state/scratch.h"

namespace wep {

namespace {

namespace ho = mod_hdf_output;

std::string result_name() { return rtrim(file_set::names.hdf_filename); }

// The lines of a text longer than a line of the buffer, in pieces of the line's width.
// A piece ends at its last blank when it has one in its second half.
std::vector<std::string> wrapped(const std::string& text) {
    std::vector<std::string> lines;
    const std::string t = blank_controls(text);
    const std::size_t w = mod_wrt_hdf::line_len;
    for (std::size_t at = 0; at < t.size();) {
        std::size_t n = std::min(w, t.size() - at);
        if (at + n < t.size()) {
            const std::size_t blank = t.rfind(' ', at + n);
            if (blank != std::string::npos && blank > at + w / 2) n = blank - at + 1;
        }
        lines.push_back(rtrim(t.substr(at, n)));
        at += n;
    }
    return lines;
}

// The reports of the opening: `lead` (what is wrong and what to do, when known) first, in
// lines of the buffer's width, then the report's own lines through the message buffer, the
// red failure ending, stop.
[[noreturn]] void report(const std::string& lead, const std::vector<std::string>& lines) {
    for (const std::string& l : wrapped(lead)) host_line(l);
    for (std::size_t k = 0; k < lines.size(); ++k) mod_wrt_hdf::line(static_cast<int>(k + 1)) = lines[k];
    mod_wrt_hdf::mwr_l_all(static_cast<int32_t>(lines.size()));
    wepappfinished(false, std::string(64, ' '));
    throw RunStop(1, rtrim(lead.empty() ? lines[0] : lead));
}

[[noreturn]] void open_failed(const std::string& lead = "") {
    report(lead, {"HDF_ERROR trying to open HDF output file: ", cut(result_name(), 100), "",
                  "*** The file must be closed if it is being used by another application *** ", "",
                  "Check the properties/attributes/permissions of the file", "Or try closing and reopening WEP"});
}
// The report of a failed HDF5 operation in `routine`.
[[noreturn]] void access_failed(const std::string& routine, const std::string& lead) {
    report(lead, {"HDF_ERROR trying to use HDF output file", "Subroutine " + routine});
}
[[noreturn]] void use_failed() {
    report("", {"HDF_ERROR trying to use HDF output file: ", cut(result_name(), 100), "",
                "*** The output must not already exist *** ", "", "Delete the unsteady output folder",
                "Or try re-running WEP"});
}

// The first line of a report on a plan HDF5 file that cannot be opened: the file, the
// reason and, for a file that is not there, what to do.
std::string unopenable_lead(const char* which, const std::string& path, const std::string& why) {
    std::string lead = std::string("The ") + which + " " + path + " cannot be opened: " + why + ".";
    if (why == std::strerror(ENOENT))
        lead += " Write the plan's input files again, or copy all of them, into the folder of the run.";
    return lead;
}

// Why a file cannot be opened for reading and writing ("" when it can), in the system's
// words; the file is neither created nor changed.
std::string not_writable_reason(const std::string& path) { return file_open_reason(path, O_RDWR); }

// Why an HDF5 file cannot be opened for reading and writing ("" when it can).
std::string hdf_unopenable_reason(const std::string& path) {
    const std::string why = not_writable_reason(path);
    if (!why.empty()) return why;
    if (H5Fis_hdf5(path.c_str()) <= 0) return "not an HDF5 file";
    return "";
}

// What of an earlier run's results the file holds ("" when none): the "Solution" marker
// of "Results"/"Unsteady"/"Summary" (routine of the report and a description of it), or
// the output blocks of "Results"/"Unsteady"/"Output".
struct EarlierResults {
    std::string routine;
    std::string what;
};
EarlierResults earlier_results(hid_t f) {
    const auto has = [](hid_t loc, const char* path) {
        // link by link: a missing group on the way is no failure
        std::string at;
        for (std::string_view rest = path; !rest.empty();) {
            const std::size_t slash = rest.find('/');
            at += (at.empty() ? "" : "/") + std::string(rest.substr(0, slash));
            if (H5Lexists(loc, at.c_str(), H5P_DEFAULT) <= 0) return false;
            rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        }
        return true;
    };
    if (has(f, "Results/Unsteady/Summary") && H5Aexists_by_name(f, "Results/Unsteady/Summary", "Solution", H5P_DEFAULT) > 0) {
        std::string text;
        const hid_t g = H5Gopen2(f, "Results/Unsteady/Summary", H5P_DEFAULT);
        if (g >= 0) {
            if (!hdf_attr_read_text(g, "Solution", text)) text.clear();
            H5Gclose(g);
        }
        return {"HDF_ATTRI_SCALAR_CH", "\"Solution\" of /Results/Unsteady/Summary" +
                                           (rtrim(text).empty() ? std::string() : " is \"" + rtrim(text) + "\"")};
    }
    if (has(f, "Results/Unsteady/Output/Output Blocks"))
        return {"HDF_OPEN_OB", "/Results/Unsteady/Output/Output Blocks"};
    return {};
}

// Opens the library with bounded free lists: the library keeps the blocks it releases
// for reuse, up to 21 MB in all by its own bounds. A list keeps what one result row
// releases (a row writes without a malloc), the lists together at most 3.5 MB.
bool open_library() {
    if (H5open() < 0) return false;
    // bytes: global and per-list limits of the regular, array and block lists
    return H5set_free_list_limits(512 << 10, 64 << 10, 1 << 20, 256 << 10, 2 << 20, 1 << 20) >= 0;
}

}  // namespace

void hdf_check_before_open() {
    if (!ho::is_use_hdf5) return;
    hdf_quiet_errors();
    if (file_set::is_hdf5_file_overwrite) {
        // The result file is made anew; the plan comes from the project's own file.
        const std::string plan = rtrim(file_set::names.hdf_in_filename);
        const std::string why = hdf_unopenable_reason(plan);
        if (!why.empty()) access_failed("READ_UN_HDF", unopenable_lead("project HDF5 file", plan, why));
        return;
    }
    // The plan file is the result file: it must open, and hold no results yet.
    const std::string name = result_name();
    const std::string why = hdf_unopenable_reason(name);
    if (!why.empty()) open_failed(unopenable_lead("plan HDF5 file", name, why));
    if (!open_library()) open_failed();
    const hid_t f = H5Fopen(name.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0) open_failed(unopenable_lead("plan HDF5 file", name, "the HDF5 library cannot open it"));
    const EarlierResults earlier = earlier_results(f);
    H5Fclose(f);
    // A run writes its results into the plan file, so a second run on it is refused.
    if (!earlier.what.empty())
        access_failed(earlier.routine, "The plan HDF5 file " + name + " already holds the results of an earlier run (" +
                                           earlier.what + "). Run the engine on a fresh copy of the plan's input files.");
}

namespace {

// Group `name` of loc: opened when present, else created (or always created).
hid_t open_or_create(hid_t loc, const char* name, bool always_create) {
    if (!always_create) {
        const int e = hdf_link_exists(loc, name);
        if (e < 0) use_failed();
        if (e > 0) {
            const hid_t g = H5Gopen2(loc, name, H5P_DEFAULT);
            if (g < 0) use_failed();
            return g;
        }
    }
    const hid_t g = H5Gcreate2(loc, name, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    mod_hdf::hdf_error = g < 0 ? -1 : 0;
    if (g < 0) use_failed();
    return g;
}

void open_plan_input_for_steady_vs(const job_c& job) {
    if (mod_data::is_vs && job.is_steady && !job.is_post_processor) {
        const hid_t f = H5Fopen(rtrim(file_set::names.hdf_in_filename).c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
        if (f < 0) open_failed();
        mod_hdf::hdf_file_id_debug = f;
    }
}

}  // namespace

void hdf_call_open_file(std::string_view version) {
    if (!ho::is_use_hdf5) return;
    hdf_quiet_errors();
    mod_hdf::hdf_error = 0;
    mod_hdf::hdf_file_id = 0;
    const job_c& job = mod_data::job_c_sav;
    const std::string name = result_name();
    // 2: open or create
    if (job.is_unsteady && !file_set::is_hdf5_file_overwrite) {
        if (!open_library()) open_failed();
        const hid_t f = H5Fopen(name.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
        if (f < 0) open_failed();
        mod_hdf::hdf_file_id = f;
    } else if (file_set::is_hdf5_file_overwrite) {
        if (!open_library()) open_failed();
        mod_hdf::hdf_file_id = H5Fcreate(name.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
        mod_hdf::hdf_file_id_debug = mod_hdf::hdf_file_id;
        open_plan_input_for_steady_vs(job);
    } else if (job.is_steady) {
        if (!open_library()) open_failed();
        const hid_t f = H5Fopen(name.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
        if (f < 0) open_failed();
        mod_hdf::hdf_file_id = f;
        mod_hdf::hdf_file_id_debug = f;
        open_plan_input_for_steady_vs(job);
    }
    // 3: "Results"
    const hid_t file = mod_hdf::hdf_file_id;
    mod_hdf::hdf_output_id = open_or_create(file, "Results", false);
    // 4: the run type's groups and the failure marker
    if (job.is_unsteady) {
        mod_hdf::hdf_unsteady_output_id = open_or_create(mod_hdf::hdf_output_id, "Unsteady", false);
        mod_hdf::hdf_unsteady_id = open_or_create(mod_hdf::hdf_unsteady_output_id, "Output", false);
        mod_hdf::hdf_summary_output_id = open_or_create(mod_hdf::hdf_unsteady_output_id, "Summary", false);
        hdf_attri_scalar_text(mod_hdf::hdf_summary_output_id, "Solution", "Unsteady failed to run");
    } else if (job.is_quasi_steady_sed) {
        mod_hdf::hdf_sediment_id = open_or_create(mod_hdf::hdf_output_id, "Sediment", true);
        mod_hdf::hdf_summary_output_id = open_or_create(mod_hdf::hdf_sediment_id, "Summary", true);
        hdf_attri_scalar_text(mod_hdf::hdf_summary_output_id, "Solution", "Sediment failed to run");
    } else if (job.is_steady) {
        const hid_t steady = open_or_create(mod_hdf::hdf_output_id, "Steady", true);
        mod_hdf::hdf_steady_id = open_or_create(steady, "Output", true);
        mod_hdf::hdf_summary_output_id = open_or_create(steady, "Summary", true);
        H5Gclose(steady);
        hdf_attri_scalar_text(mod_hdf::hdf_summary_output_id, "Solution", "Steady failed to run");
    }
    // 5
    mod_hdf::does_hdf_file_exist = true;
    if (!job.is_unsteady) hdf_open_ob(ho::hdf_c, version);
}

void hdf_open_ob(hdf_c_rec& hdf_c, std::string_view version, const hdf_block_writers& writers) {
    constexpr std::string_view routine = "hdf_open_ob";
    const job_c& job = mod_data::job_c_sav;
    // 1
    mod_hdf::mod_hdf_ob_hdf_init(hdf_c.num_ob);
    // 2: "Output Blocks" by run type
    hid_t parent = mod_hdf::hdf_steady_id;
    if (job.is_unsteady)
        parent = mod_hdf::hdf_unsteady_id;
    else if (job.is_quasi_steady_sed)
        parent = mod_hdf::hdf_sediment_id;
    const hid_t blocks = hdf_create_group(parent, "Output Blocks", routine);
    mod_hdf::ob_header_hdf.output_blocks_id = blocks;
    if (job.is_unsteady) writers.open_comp_block();
    // 3: one group per block, its result groups, its time datasets
    for (int32_t b = 1; b <= hdf_c.num_ob; ++b) {
        const ob& o = ho::ob_a(b);
        ob_hdf& h = mod_hdf::ob_hdf_a(b);
        const std::string gname = rtrim(o.name);
        h.group_id = hdf_create_group(blocks, gname.empty() ? " " : gname.c_str(), routine);
        hdf_attri_array_ch1(h.group_id, "Output Block Name", {fit(o.name, mod_hdf_output::ob_name_len)}, 32, 1);
        h.num_times = o.num_times;
        if (o.is_steady) hdf_open_sn(hdf_c, ho::ob_a(b), b);
        if (o.is_sed && job.sed_results && job.sed_results->open) job.sed_results->open(b);
        if (o.is_unsteady) writers.open_un(b);
        if (o.is_q2d) writers.open_q2d(b);
        hdf_open_time(hdf_c, ho::ob_a(b), b);
    }
    // 4
    hdf_header(hdf_c, version);
}

void hdf_header(const hdf_c_rec& /*hdf_c*/, std::string_view version) {
    const job_c& job = mod_data::job_c_sav;
    hid_t g = mod_hdf::hdf_steady_id;
    if (job.is_unsteady)
        g = mod_hdf::hdf_unsteady_output_id;
    else if (job.is_quasi_steady_sed)
        g = mod_hdf::hdf_sediment_id;
    mod_hdf::ob_header_hdf.header_id = g;
    hdf_attri_scalar_text(g, "Program Name", program_name_text);
    hdf_attri_scalar_text(g, "Program Version", version);
    hdf_attri_scalar_text(g, "Project File Name", mod_data::name_prj);
    std::string d(9, ' '), t(8, ' ');
    jov_when_full(d, t);
    mod_time::ch_run_time_start = fit(d + " " + t, 18);
    // The kind of run: the text of the first of these switches that is on.
    const std::pair<bool, const char*> kinds[] = {
        {job.is_preprocessor, "Geometry Preprocessor"},
        {job.is_post_processor, "Steady Flow Post Processor"},
        {job.is_unsteady_sed, "Unsteady Sediment Transport Analysis"},
        {job.is_quasi_steady_sed, "Quasi-Steady Sediment Transport Analysis"},
        {job.is_sed_transport, "Sediment Potential"},
        {job.is_steady, "Steady Flow Analysis"},
        {job.is_unsteady, "Unsteady Flow Analysis"},
    };
    const char* type = nullptr;
    for (const auto& [on, text] : kinds)
        if (on) {
            type = text;
            break;
        }
    if (type != nullptr) {
        hdf_attri_scalar_text(g, "Type of Run", type);
        if (job.is_unsteady) {
            hdf_attri_scalar_text(g, "Project Title", mod_data::proj_title);
            hdf_attri_scalar_text(g, "Plan Title", mod_data::plan_title);
            hdf_attri_scalar_text(g, "Short ID", mod_data::short_id);
            hdf_attri_scalar_text(g, "Simulation Time Window",
                                  cut(rtrim(mod_time::date_start) + " to " + rtrim(mod_time::date_end), 32));
        }
    }
    hdf_hd_node(ho::hdf_c);
}

void hdf_copy_file(std::string& file_name, float& fraction) {
    if (!ho::is_use_hdf5) return;
    constexpr std::string_view routine = "hdf_copy_file";
    const std::string n = result_name();
    const std::string s = n + ".snapshot.hdf";
    const std::string w = s + ".tmp";
    file_name = s;
    // 2: everything written so far reaches the file
    hdf_check(H5Fflush(mod_hdf::hdf_file_id, H5F_SCOPE_GLOBAL), routine);
    // 3: the work file; when it cannot be made the snapshot is skipped
    const hid_t wf = H5Fcreate(w.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    if (wf >= 0) {
        struct Closer {
            hid_t f;
            ~Closer() {
                if (f >= 0) hdf_close_written(f);
            }
        } closer{wf};
        // 4: the four top objects that the result file has, in order
        for (const char* obj : {"Results", "Event Conditions", "Geometry", "Plan Data"}) {
            const int e = hdf_link_exists(mod_hdf::hdf_file_id, obj);
            if (e < 0) hdf_fail(routine);
            if (e == 0) continue;
            hdf_check(H5Ocopy(mod_hdf::hdf_file_id, obj, wf, obj, H5P_DEFAULT, H5P_DEFAULT), routine);
        }
        // 5: progress, clamped and handed back
        fraction = std::clamp(std::isnan(fraction) ? 0.0f : fraction, 0.0f, 1.0f);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%4d", static_cast<int>(std::lround(fraction * 100.0f)));
        const hid_t root = H5Gopen2(wf, "/", H5P_DEFAULT);
        hdf_check(root, routine);
        hdf_attri_scalar_text(root, "Snapshot percent completed", buf);
        H5Gclose(root);
        const herr_t c = hdf_close_written(wf);
        closer.f = -1;
        hdf_check(c, routine);
        // 6: into place, replacing an older snapshot
        std::error_code ec;
        std::filesystem::rename(w, s, ec);
    }
    // 7
    std::error_code ec;
    std::filesystem::remove(n + ".SNAPSHOT", ec);
}

void hdf_call_close() {
    if (!ho::is_use_hdf5 || !mod_hdf::does_hdf_file_exist) return;
    // Everything this run opened goes with the file: objects left open would keep it open.
    const hid_t f = mod_hdf::hdf_file_id;
    mod_hdf::does_hdf_file_exist = false;
    bool ok = true;
    if (f > 0) {
        const ssize_t n = H5Fget_obj_count(f, H5F_OBJ_ALL | H5F_OBJ_LOCAL);
        if (n > 0) {
            std::vector<hid_t> ids(static_cast<std::size_t>(n));
            const ssize_t m = H5Fget_obj_ids(f, H5F_OBJ_ALL | H5F_OBJ_LOCAL, ids.size(), ids.data());
            for (ssize_t k = 0; k < m; ++k) {
                const hid_t id = ids[static_cast<std::size_t>(k)];
                if (id == f) continue;
                switch (H5Iget_type(id)) {
                    case H5I_GROUP: H5Gclose(id); break;
                    case H5I_DATASET: H5Dclose(id); break;
                    case H5I_DATATYPE: H5Tclose(id); break;
                    case H5I_ATTR: H5Aclose(id); break;
                    default: break;
                }
            }
        }
        ok = hdf_close_written(f) >= 0;
    }
    mod_hdf::hdf_file_id = 0;
    mod_hdf::hdf_output_id = mod_hdf::hdf_unsteady_output_id = mod_hdf::hdf_unsteady_id = 0;
    mod_hdf::hdf_summary_output_id = mod_hdf::hdf_steady_id = mod_hdf::hdf_sediment_id = 0;
    mod_hdf::bc_id = mod_hdf::hdf_htab_id = mod_hdf::q2d_id = 0;
    if (!ok) {
        // What the library could not write (a full disk) is lost: the run ends on its
        // failure path, naming the file. Inside the failure ending the lines are sent and
        // the ending goes on closing the run's other files.
        mod_hdf::is_close_failed = true;
        const std::string name = result_name();
        if (wepapp_is_finishing()) {
            mod_wrt_hdf::line(1) = "HDF_ERROR trying to close HDF output file:";
            mod_wrt_hdf::line(2) = name;
            mod_wrt_hdf::mwr_l_all(2);
            return;
        }
        mod_writ::error_stop({"HDF_ERROR trying to close HDF output file:", name});
    }
}

void hdf_use_result_file() { ho::is_use_hdf5 = true; }

}  // namespace wep
