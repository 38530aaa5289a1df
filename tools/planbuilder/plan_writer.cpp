// Writing a whole plan: every file is built in memory (the description fully checked
// first), written into a fresh temporary directory inside the output directory, and
// only then moved into place; on any failure the temporary directory is removed.
#include "planbuilder/plan_writer.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include "planbuilder/crossing_families.h"

namespace wep::planbuilder {

namespace fs = std::filesystem;

namespace {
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

PlanFileNames build_plan(const Description& d, const std::string& outdir) {
    PlanModel m = build_model(d);
    const PlanFileNames names = file_names(d);

    const fs::path dir(outdir);
    fs::create_directories(dir);
    std::random_device rd;
    const fs::path tmp = dir / (".planbuilder-" + std::to_string(rd()));
    fs::create_directory(tmp);
    try {
        // Culvert crossings and bridges get the families of the engine's own crossing
        // hydraulics, computed on a first copy of the plan in a scratch directory.
        if (has_crossings(m)) crossing_families(m, (tmp / "crossings").string());
        const std::string geo = geometry_file_text(m);
        const std::string uns = unsteady_file_text(m);
        const std::vector<uint8_t> tab = table_file_bytes(m);
        save_text(tmp / names.geometry, geo);
        save_text(tmp / names.unsteady, uns);
        save_bytes(tmp / names.table, tab);
        write_plan_hdf(m, (tmp / names.hdf).string());
        for (const auto* n : {&names.geometry, &names.unsteady, &names.table, &names.hdf}) fs::rename(tmp / *n, dir / *n);
        // The breach erosion model's card files, each closed by its end marker.
        for (const BreachModelFile& f : d.breach_models) {
            std::string text;
            for (const std::string& l : f.lines) text += l + "\n";
            save_text(dir / f.file, text + "END_PARAMETERS\n");
        }
        fs::remove_all(tmp);
    } catch (...) {
        std::error_code ec;
        fs::remove_all(tmp, ec);
        throw;
    }
    return names;
}

}  // namespace wep::planbuilder
