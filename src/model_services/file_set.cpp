// The run's file set, named from the command line.
#include "model_services/file_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "core/io_error.h"
#include "core/text.h"
#include "services/mod_global.h"
#include "services/mod_writ.h"
#include "services/unit_table.h"
#include "state/mod_data.h"
#include "state/mod_sed.h"
#include "state/scratch.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/xs_tables.h"
#include "core/state_reset.h"

namespace wep {

std::string file_open_reason(const std::string& path, int flags) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    return "";
}

namespace {

std::string name(std::string s) { return cut(s, file_name_len); }

// The first line of the report of a file of the set that cannot be opened: what the file
// is, its name and its unit (the line the failure ending repeats).
std::string unopenable_line(int unit, const std::string& path, const char* what) {
    const std::string shown = is_blank(path) ? std::string("(no name given on the command line)") : path;
    return std::string("Error!  Could not open the ") + what + " " + shown + " (unit " + std::to_string(unit) + ")";
}

// What the folder of a file that does not exist says about it: that the folder does not
// exist, or the files in it of the file's kind, whose extension is the file's but for its
// last two characters (the table files .c01, .c02 ... of the plans beside a misspelt
// one), at most five.
std::vector<std::string> missing_file_hint(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (is_blank(path) || fs::exists(path, ec)) return {};
    const fs::path p(path);
    const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    if (!fs::is_directory(dir, ec)) return {"The folder " + dir.string() + " does not exist."};
    const std::string ext = p.extension().string();
    const std::string kind = ext.size() > 2 ? ext.substr(0, ext.size() - 2) : ext;
    std::vector<std::string> names;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string e = it->path().extension().string();
        if (it->is_regular_file(ec) && e.size() == ext.size() && !kind.empty() && e.compare(0, kind.size(), kind) == 0)
            names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    if (names.empty()) return {"The folder " + dir.string() + " holds no file named " + p.filename().string() + "."};
    std::string list;
    for (std::size_t k = 0; k < names.size() && k < 5; ++k) list += (k == 0 ? "" : ", ") + names[k];
    if (names.size() > 5) list += ", ...";
    return {"The folder " + dir.string() + " holds no file named " + p.filename().string() + "; it holds " + list + "."};
}

// Opens one file of the set; a failure stops the run with lines naming the file, the unit
// and the reason.
UnitFile& open_or_stop(int unit, const std::string& path, UnitForm form, OpenStatus status, const char* what,
                       int record_length = 0) {
    try {
        return units::open(unit, path, form, status, record_length);
    } catch (const IoError& e) {
        std::vector<std::string> lines = {unopenable_line(unit, path, what), std::string(" ") + e.what()};
        if (status == OpenStatus::old)
            for (const std::string& l : missing_file_hint(path)) lines.push_back(l);
        mod_writ::error_stop(lines);
    }
}

// The outputs an earlier run leaves that the set would empty at its start: the run writes
// them under a staging name until it has started (file_set_commit_outputs), so that a start
// that fails leaves the earlier files as they were (file_set_discard_outputs).
struct staged_output {
    int unit;
    std::string staged, final;  // the name written until the start, the file's own name
};
std::vector<staged_output> staged;
WEP_KEEP_INITIAL(staged);

UnitFile& open_staged(int unit, const std::string& final, UnitForm form, const char* what, int record_length) {
    const std::string part = final + ".part";
    UnitFile& f = open_or_stop(unit, part, form, OpenStatus::replace, what, record_length);
    staged.push_back({unit, part, final});
    return f;
}

// Why a file of the set cannot be read ("" when it can).
std::string unreadable_reason(const std::string& path) { return file_open_reason(path, O_RDONLY); }

// Why a file that the set replaces cannot be written ("" when it can). An existing file
// is opened for writing without being shortened; a new one needs a directory it can be
// made in. Nothing is created or changed.
std::string unwritable_reason(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) return std::strerror(errno);
        ::close(fd);
        return "";
    }
    if (errno != ENOENT) return std::strerror(errno);
    const std::size_t sep = path.find_last_of('/');
    const std::string dir = sep == std::string::npos ? std::string(".") : path.substr(0, sep + 1);
    if (::access(dir.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
    return "";
}

// The report of a file of the set that cannot be opened: the unit, the file, and the
// file with the system's reason.
[[noreturn]] void stop_unopenable(int unit, const std::string& path, const char* what, const std::string& reason,
                                  bool is_input) {
    std::vector<std::string> lines = {unopenable_line(unit, path, what), path + ": " + reason};
    if (is_input)
        for (const std::string& l : missing_file_hint(path)) lines.push_back(l);
    mod_writ::error_stop(lines);
}

// Before any file of the set is opened for writing (the text output and initial-conditions
// files are replaced, the HDF5 result file is marked as failed): every input file can be
// read, the initial-conditions file can be replaced and the HDF5 result file can take this
// run's results. A start that fails here leaves the files of an earlier run as they were.
// A text output file that cannot be opened is left to its own report at its open, which
// comes first and changes nothing.
void check_before_writing(const RunFileNames& n, const file_set_calls& calls) {
    if (is_blank(n.text_output) || !unwritable_reason(n.text_output).empty()) return;
    struct Input {
        int unit;
        const std::string* path;
        const char* what;
        bool is_replaced;
    };
    const Input files[] = {{22, &n.table, "cross section table file", false},
                           {39, &n.unsteady, "unsteady flow file", false},
                           {8, &n.initial_cond, "initial conditions file", true},
                           {51, &n.geometry, "geometry file", false}};
    for (const Input& f : files) {
        const std::string& path = *f.path;
        if (is_blank(path)) return;  // no name: the open of this file reports it, and it comes first
        const std::string why = f.is_replaced ? unwritable_reason(path) : unreadable_reason(path);
        if (!why.empty()) stop_unopenable(f.unit, path, f.what, why, !f.is_replaced);
    }
    if (calls.check_result_file) calls.check_result_file();
}

}  // namespace

RunFileNames run_file_names(std::string_view arg1, std::string_view arg2) {
    RunFileNames n;
    n.table = rtrim(cut(arg1, file_name_len));
    const std::string e3 = fit(arg2, 3);
    n.ext = rtrim(e3);
    n.is_single_char = n.ext.size() == 1;

    const std::string& p = n.table;
    const std::size_t dot = p.rfind('.');
    n.prj = dot == std::string::npos ? std::string() : p.substr(0, dot + 1);
    const std::size_t sep = p.find_last_of("\\/");
    n.dir = sep == std::string::npos ? std::string() : p.substr(0, sep + 1);
    n.nnc = dot == std::string::npos ? std::string() : rtrim(fit(p.substr(std::min(p.size(), dot + 2)), 2));
    n.nnb = rtrim(e3.substr(1, 2));

    const std::string& s = n.prj;
    n.text_output = name(s + "bco" + n.nnb);
    n.unsteady = name(s + n.ext);
    n.initial_cond = name(s + "IC.O" + n.nnb);
    n.geometry = name(s + "x" + n.nnc);
    n.log = name(s + "log");
    n.sed_xs = name(s + "SedXS" + n.nnb);
    n.sed_head_xs = name(s + "SedHeadXS" + n.nnb);
    n.sed_ly = name(s + "SedLY" + n.nnb);
    n.sed_ly_text = name(s + "SedLY_TEXT" + n.nnb);
    n.sed_qw = name(s + "sed" + n.nnb);
    n.sed_qw_text = name(s + "sed" + n.nnb + ".TXT");

    n.qvx_filename = name(s + "qvx");
    n.name_prj = name(s + "prj");
    n.fname_bin_op = name(s + "O" + n.nnb);
    n.hdf_filename = cut(s + "p" + n.nnb + ".tmp.hdf", hdf_file_name_len);
    n.blf_filename = cut(s + "p" + n.nnb + ".blf", hdf_file_name_len);
    n.hdf_in_filename = n.is_single_char ? cut(s + "hdf", hdf_file_name_len) : n.hdf_filename;
    n.qw_write_filename = name(s + "hyd" + n.nnb);
    n.sed_qw_write_filename = name(s + "sed" + n.nnb);
    n.base_name = name(s + "p" + n.nnb);
    return n;
}


void console_unit_numbers(int32_t& a, int32_t& b) {
    a = 0;
    b = 0;
}

void openfiles(std::string_view /*name*/, bool /*is_switch*/, const file_set_calls& calls) {
    job_c& job = mod_tepo::job_c;

    // 1-2: console slots; the opening message.
    console_unit_numbers(cio.unit_con_in(), cio.unit_con_out());
    mod_writ::line_a(1) = "FONT= BOLD";
    mod_writ::mwr_l_all(1);
    mod_writ::line_a(1) = "";
    mod_writ::line_a(2) = "Performing Unsteady Flow Simulation  " + rtrim(mod_global::program_version_name);
    mod_writ::line_a(3) = "";
    mod_writ::mwr_l_all(3);
    mod_writ::line_a(1) = "FONT= NORMAL";
    mod_writ::mwr_l_all(1);

    // 3-5: the names.
    const RunFileNames n = run_file_names(run_command_line().size() > 0 ? run_command_line()[0] : std::string(),
                                          run_command_line().size() > 1 ? run_command_line()[1] : std::string());
    file_set::names = n;
    mod_data::pathname_dir = n.dir;
    mod_qvx::qvx_filename = n.qvx_filename;
    mod_data::pathname_prj = n.prj;
    file_set::is_hdf5_file_overwrite = n.is_single_char;
    if (n.is_single_char) mod_data::is_vs = true;

    // Nothing of an earlier run is replaced before the run is known to be able to start
    // (the "No Default" plan reports its error in the text output file).
    if (!same_text(n.table, "No Default")) check_before_writing(n, calls);

    // 6: the text output file.
    cio.unit_out() = 16;
    job.unit_out = 16;
    try {
        units::open(16, n.text_output, UnitForm::text, OpenStatus::replace);
    } catch (const IoError&) {
        const int code = errno;
        char status[16];
        std::snprintf(status, sizeof status, "%5d", code);
        // After the system's line: the file it could not open, and the table file the run
        // was started on when that cannot be read either (a wrong folder).
        std::vector<std::string> lines = {"Error!  The VARO Output File, " + rtrim(n.prj) + ", could not be opened; Status =" +
                                          std::string(status) + "."};
        lines.push_back("The text output file " + n.text_output + " cannot be written: " + std::strerror(code));
        const std::string table_why = is_blank(n.table) ? std::string() : unreadable_reason(n.table);
        if (!table_why.empty()) {
            lines.push_back("The cross section table file " + n.table + " cannot be read: " + table_why);
            for (const std::string& l : missing_file_hint(n.table)) lines.push_back(l);
        }
        mod_writ::error_stop(lines);
    }

    // 7: its heading.
    mod_data::name_prj = n.name_prj;
    UnitFile& out = units::get(16);
    out.write_line("");
    out.write_line(std::string(46, ' ') + "JOV-WEP - Talquist");
    out.write_line("");
    out.write_line("");
    out.write_line("Project File:  " + rtrim(mod_data::name_prj));
    out.write_line("");

    // 8-9
    cio.unit_aux() = 15;
    cio.unit_table() = 22;
    if (same_text(n.table, "No Default")) {
        out.write_line("");
        out.write_line("Error!  A unique cross section table file must be defined on the command line.");
        out.flush();
        mod_writ::error_stop(0);
    }

    // 10-14: the input files and the initial-conditions file.
    open_or_stop(22, n.table, UnitForm::stream, OpenStatus::old, "cross section table file");
    cio.base_name = n.base_name;
    open_or_stop(39, n.unsteady, UnitForm::text, OpenStatus::old, "unsteady flow file");
    job.unit_un = 39;
    mod_data::fname_bin_op = n.fname_bin_op;
    open_staged(8, n.initial_cond, UnitForm::direct, "initial conditions file", 64);
    open_or_stop(51, n.geometry, UnitForm::text, OpenStatus::old, "geometry file");
    job.unit_geo = 51;

    // 15: run switches.
    const bool is_unsteady_sed = mod_sed::is_unsteady_sed;
    job.is_unsteady = true;
    job.num_q2d = 0;
    job.is_q2d = false;
    job.is_s2d = false;
    job.is_sed = is_unsteady_sed;
    job.is_sed_transport = is_unsteady_sed;

    // 16-17: sediment files of an unsteady sediment run; the exchange-file name.
    if (is_unsteady_sed) {
        file_set::is_qw_sed_write = true;
        cio.unit_qw() = 70;
        // The sediment model takes over the exchange file on unit 70 (written unless the
        // sediment input turns the binary output off) and the geometry files on units 98
        // and 99 (the header file with its two first records 0, the next profile in record 2).
        mod_sed::is_qw_sed_write = true;
        mod_sed::if70 = 70;
        mod_sed::sed_qw_write_filename = n.sed_qw_write_filename;
        mod_sed::if98 = 98;
        mod_sed::nr_sed_head_xs_next_profile = 2;
        // No input asks for the text copy of the sediment exchange file.
        if (mod_sed::is_qw_sed_text)
            open_staged(71, n.sed_qw_text, UnitForm::text, "sediment exchange text file", 0);
        file_set::if98 = 98;
        open_or_stop(98, n.sed_xs, UnitForm::stream, OpenStatus::keep, "sediment cross section file").rewind();
        UnitFile& head = open_staged(99, n.sed_head_xs, UnitForm::direct, "sediment header file", 4);
        const std::vector<uint8_t> zero(4, 0);
        head.write_record(1, zero);
        head.write_record(2, zero);
        file_set::nr_sed_head_xs_next_profile = 2;
        open_or_stop(92, n.sed_ly, UnitForm::stream, OpenStatus::keep, "sediment layer file").rewind();
        open_or_stop(94, n.sed_ly_text, UnitForm::text, OpenStatus::keep, "sediment layer text file").rewind();
    }
    mod_misc::qw_write_filename = n.qw_write_filename;
    if (is_unsteady_sed)
        open_staged(70, n.sed_qw, UnitForm::direct, "sediment exchange file", 4);

    // 18-19: model sizes and the log file.
    md_job_c(job);
    bool is_log = false;
    if (!calls.read_sizes)
        mod_writ::error_stop({"Subroutine OPENFILES", "The model-size reader is not installed."});
    calls.read_sizes(job, is_log);
    if (is_log) {
        open_or_stop(9, n.log, UnitForm::text, OpenStatus::replace, "log file").write_line("OPENED LOG FILE");
        job.unit_log = 9;
    } else {
        job.unit_log = 6;
    }

    // 20: the HDF5 result file.
    if (job.is_unsteady && calls.open_result_file) calls.open_result_file(mod_global::program_version_name);
}

void file_set_commit_outputs() {
    for (const staged_output& o : staged) {
        if (!units::is_open(o.unit) || units::get(o.unit).path() != o.staged) continue;
        try {
            units::rename_file(o.unit, o.final);
        } catch (const IoError& e) {
            staged.clear();
            mod_writ::error_stop({"Error!  The output file " + o.staged + " could not take its name " + o.final,
                                  std::string(" ") + e.what()});
        }
    }
    staged.clear();
}

void file_set_discard_outputs() {
    for (const staged_output& o : staged) {
        if (units::is_open(o.unit) && units::get(o.unit).path() == o.staged) units::close(o.unit);
        std::error_code ec;
        std::filesystem::remove(o.staged, ec);
    }
    staged.clear();
}

}  // namespace wep

