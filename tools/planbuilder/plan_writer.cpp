// Writing a whole plan: every file is built in memory (the description fully checked
// first), written into a fresh temporary directory inside the output directory, and
// only then moved into place; on any failure the temporary directory is removed. The
// command line of the builder, which keeps the results of an earlier run unless told to
// replace them.
#include "planbuilder/plan_writer.h"

#include <hdf5.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <stdexcept>

#include "planbuilder/crossing_families.h"
#include "planbuilder/drop_warnings.h"

namespace wep::planbuilder {

namespace fs = std::filesystem;

namespace {
// Binary mode keeps each newline a single byte on Windows too, so the file holds exactly the
// characters of s. The stream is tested after opening and again after the write, and either
// failure throws, which takes build_plan to its cleanup.
void save_text(const fs::path& p, const std::string& s) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + p.string());
    out << s;
    if (!out) throw std::runtime_error("cannot write " + p.string());
}
void save_bytes(const fs::path& p, const std::vector<uint8_t>& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + p.string());
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    if (!out) throw std::runtime_error("cannot write " + p.string());
}
}  // namespace

// Returns bare file names, not paths; the caller joins them to outdir. Any exception reaches the
// caller unchanged once the temporary directory has been dealt with.
PlanFileNames build_plan(const Description& d, const std::string& outdir) {
    // Built before any directory is created, so a description that fails the numbering leaves the
    // disk untouched. Not const, because crossing_families works on it before the writers below
    // read it.
    PlanModel m = build_model(d);
    const PlanFileNames names = file_names(d);

    const fs::path dir(outdir);
    fs::create_directories(dir);
    std::random_device rd;
    // Lies inside the output directory so that the renames below stay on one file system; a rename
    // cannot cross to another. The random suffix keeps the directories of separate builds apart.
    const fs::path tmp = dir / (".planbuilder-" + std::to_string(rd()));
    fs::create_directory(tmp);
    try {
        // Culvert crossings and bridges get the families of the engine's own crossing
        // hydraulics, computed on a first copy of the plan in a scratch directory.
        if (has_crossings(m)) crossing_families(m, (tmp / "crossings").string());
        // The three contents are complete in memory before the first is saved, and they must
        // follow crossing_families, whose rating families belong to the model they read.
        const std::string geo = geometry_file_text(m);
        const std::string uns = unsteady_file_text(m);
        const std::vector<uint8_t> tab = table_file_bytes(m);
        save_text(tmp / names.geometry, geo);
        save_text(tmp / names.unsteady, uns);
        save_bytes(tmp / names.table, tab);
        write_plan_hdf(m, (tmp / names.hdf).string());
        // rename replaces a file of the same name, so this is the step at which an earlier plan
        // HDF5 file, with its results, disappears.
        for (const auto* n : {&names.geometry, &names.unsteady, &names.table, &names.hdf}) fs::rename(tmp / *n, dir / *n);
        // The breach erosion model's card files, each closed by its end marker.
        for (const BreachModelFile& f : d.breach_models) {
            // The lines come without line ends: "A" and "B" give "A\nB\nEND_PARAMETERS\n", and an
            // empty list gives the marker alone.
            std::string text;
            for (const std::string& l : f.lines) text += l + "\n";
            save_text(dir / f.file, text + "END_PARAMETERS\n");
        }
        fs::remove_all(tmp);
    } catch (...) {
        // With an error code, a failed removal does not throw from this handler and so cannot take
        // the place of the exception being passed on.
        std::error_code ec;
        fs::remove_all(tmp, ec);
        throw;
    }
    return names;
}

// Returns "/Results" when the file has a link of that name at its root, otherwise an empty string:
// also for a missing file, one that is not HDF5, or one that cannot be opened.
std::string earlier_results_in(const std::string& hdf_path) {
    std::error_code ec;
    if (!fs::is_regular_file(hdf_path, ec)) return "";
    // HDF5 prints its error stack to stderr by default. The current handler is saved, switched off
    // while probing, and put back before returning, so later HDF5 calls report as before.
    H5E_auto2_t func = nullptr;
    void* data = nullptr;
    H5Eget_auto2(H5E_DEFAULT, &func, &data);
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    std::string what;
    if (H5Fis_hdf5(hdf_path.c_str()) > 0) {
        const hid_t f = H5Fopen(hdf_path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
        if (f >= 0) {
            if (H5Lexists(f, "Results", H5P_DEFAULT) > 0) what = "/Results";
            H5Fclose(f);
        }
    }
    H5Eset_auto2(H5E_DEFAULT, func, data);
    return what;
}

// An empty string means nothing to report. A missing file is only a warning because it may still
// be put in place before the run.
std::string restart_source_warning(const Description& d, const std::string& outdir) {
    const std::string& from = d.sim.restart.start_from;
    if (from.empty()) return {};
    // the engine opens the file from the folder of the run
    const fs::path p = fs::path(from).is_absolute() ? fs::path(from) : fs::path(outdir) / from;
    std::error_code ec;
    if (fs::is_regular_file(p, ec)) return {};
    return "warning: simulation.restart.start_from: no restart file \"" + from + "\" (looked for at " + p.string() +
           "): the engine refuses to start the run until it is there";
}

// Exit codes: 0 when the plan is written, even with warnings; 1 for a refusal or an error; 2 for
// wrong usage.
int planbuilder_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    bool overwrite = false;
    std::vector<std::string> files;
    for (const std::string& a : args) {
        if (a == "--overwrite")
            overwrite = true;
        else
            files.push_back(a);
    }
    // The leading dash test catches mistyped options: "--overwrit plan.json" would otherwise count
    // as two file names. Each name is tested for emptiness before its first character is read.
    if (files.size() != 2 || (!files[0].empty() && files[0][0] == '-') || (!files[1].empty() && files[1][0] == '-')) {
        err << "usage: planbuilder [--overwrite] DESCRIPTION.json OUTDIR\n"
               "  --overwrite  replace the plan files in OUTDIR also when its plan HDF5 file holds the\n"
               "               results of an earlier run (without it such a folder is refused)\n";
        return 2;
    }
    try {
        const Description d = load_description(files[0]);
        const fs::path dir(files[1]);
        const PlanFileNames names = file_names(d);
        const std::string hdf = (dir / names.hdf).string();
        // Must be asked before build_plan, which replaces this file; the answer also decides the
        // message after the build.
        const std::string earlier = earlier_results_in(hdf);
        if (!earlier.empty() && !overwrite) {
            err << "planbuilder: " << hdf << " holds the results of an earlier run (" << earlier
                << "); nothing was written.\n"
                << "Write the plan into another folder, or give --overwrite to replace its files and those results.\n";
            return 1;
        }
        const PlanFileNames f = build_plan(d, files[1]);
        if (!earlier.empty()) out << "replaced the plan HDF5 file " << hdf << " and the results of an earlier run in it\n";
        out << "wrote " << (dir / f.geometry).string() << "\n"
            << "wrote " << (dir / f.unsteady).string() << "\n"
            << "wrote " << (dir / f.table).string() << "\n"
            << "wrote " << (dir / f.hdf).string() << "\n"
            << "run:  WepUnsteady " << (dir / f.table).string() << " " << f.run_arg << "\n";
        // build_plan returns only names, so the model is numbered again for the warnings.
        const PlanModel m = build_model(d);
        for (const std::string& w : junction_drop_warnings(m)) err << "planbuilder: " << w << "\n";
        for (const std::string& w : plan_value_warnings(m)) err << "planbuilder: " << w << "\n";
        if (const std::string w = restart_source_warning(d, files[1]); !w.empty()) err << "planbuilder: " << w << "\n";
        return 0;
    } catch (const DescriptionError& e) {
        err << "planbuilder: bad description: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        err << "planbuilder: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace wep::planbuilder
