// Choosing, applying and naming mutations; the per-file work is in mutate_*.cpp.
#include "mutate/mutation.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "planbuilder/fields.h"
#include "planbuilder/plan_writer.h"
#include "planbuilder/sediment.h"

namespace wep::mutate {

namespace fs = std::filesystem;

namespace {
void spill(const fs::path& p, const void* data, std::size_t n) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

std::string slurp(const fs::path& p) {
    if (!fs::exists(p)) throw std::runtime_error("cannot read " + p.string());
    return read_bytes(p.string());
}
}  // namespace

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::vector<std::string>& mutation_kinds() {
    static const std::vector<std::string> k{"geometry", "unsteady", "table", "hdf", "sediment", "fv", "store", "restart"};
    return k;
}

std::string kind_of(const nlohmann::json& m) { return m.value("kind", m.value("file", "?")); }

const char* const fv_tables_group = "/Geometry/Cross Sections/Hyd Property Tables";
const std::vector<std::string> fv_targets{fv_tables_group, "/Plan Data/Plan Parameters@1D Cores",
                                          "/Plan Data/Plan Parameters@1D Methodology"};

namespace {
std::size_t line_count(const std::string& text) {
    std::size_t n = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    if (!text.empty() && text.back() != '\n') ++n;
    return n;
}
}  // namespace

PlanFiles build_plan_files(const std::string& root, const std::string& plan, const std::string& work_dir) {
    namespace pb = ::wep::planbuilder;
    const pb::Description d = pb::load_description((fs::path(root) / plan).string());
    fs::create_directories(work_dir);
    const pb::PlanFileNames n = pb::build_plan(d, work_dir);
    PlanFiles f;
    f.plan = plan;
    f.geometry_name = n.geometry;
    f.unsteady_name = n.unsteady;
    f.table_name = n.table;
    f.hdf_name = n.hdf;
    f.run_arg = n.run_arg;
    const fs::path dir(work_dir);
    f.geometry = slurp(dir / n.geometry);
    f.unsteady = slurp(dir / n.unsteady);
    f.table = bytes_of(slurp(dir / n.table));
    f.hdf = bytes_of(slurp(dir / n.hdf));
    f.built_dir = work_dir;
    if (d.sediment) {
        // the sediment records follow the node records: the lines past those of the same
        // plan without sediment data
        pb::Description bare = d;
        bare.sediment.reset();
        const std::size_t n_bare = line_count(pb::geometry_file_text(pb::build_model(bare)));
        if (line_count(f.geometry) > n_bare) f.sediment_line = n_bare + 1;
        // an unsteady sediment run reads its sediment records after the unsteady-flow data:
        // the last lines of the unsteady-flow file
        pb::Lines sed;
        pb::sediment_run_records(pb::build_model(d), sed, true);
        const std::size_t n_sed = sed.lines().size(), n_un = line_count(f.unsteady);
        if (n_sed > 0 && n_un > n_sed) f.sediment_line_un = n_un - n_sed + 1;
    }
    const std::string hdf_path = (dir / n.hdf).string();
    f.sediment_hdf = hdf_has(hdf_path, "/Sediment");
    f.fv_tables = hdf_has(hdf_path, fv_tables_group);
    f.store_name = d.sim.store_file.empty() ? d.stem + ".qvx" : fs::path(d.sim.store_file).filename().string();
    return f;
}

Mutation random_mutation(const PlanFiles& f, std::mt19937_64& rng, const std::vector<std::string>& files) {
    // Weights: the text files carry most of the plan; the table file and the plan HDF5
    // file get a quarter each; the sediment data and the finite-volume tables as much as
    // the plan HDF5 file, the store file a little less. A kind the plan lacks is left out;
    // `files` (when not empty) keeps only the kinds it names.
    const bool sediment = f.sediment_line > 0 || f.sediment_line_un > 0 || f.sediment_hdf;
    std::vector<std::pair<std::string, std::size_t>> w{{"geometry", 30}, {"unsteady", 20}, {"table", 25}, {"hdf", 25}};
    if (sediment) w.emplace_back("sediment", 25);
    if (f.fv_tables) w.emplace_back("fv", 25);
    if (!f.store.empty()) w.emplace_back("store", 15);
    if (!f.restart.empty()) w.emplace_back("restart", 25);
    if (!files.empty())
        std::erase_if(w, [&](const auto& e) { return std::find(files.begin(), files.end(), e.first) == files.end(); });
    if (w.empty()) throw StaleMutation("no file to mutate");
    std::size_t total = 0;
    for (const auto& e : w) total += e.second;
    std::size_t r = pick(rng, total);
    std::string kind;
    for (const auto& e : w) {
        if (r < e.second) {
            kind = e.first;
            break;
        }
        r -= e.second;
    }
    const std::string hdf_path = (fs::path(f.built_dir) / f.hdf_name).string();
    Mutation m;
    std::string file = kind;
    if (kind == "geometry") m = random_text_mutation(f.geometry, rng);
    else if (kind == "unsteady") m = random_text_mutation(f.unsteady, rng);
    else if (kind == "table") m = random_table_mutation(f.table, rng);
    else if (kind == "hdf") m = random_hdf_mutation(hdf_path, rng);
    else if (kind == "store") m = random_store_mutation(f.store, rng);
    else if (kind == "restart") m = random_restart_mutation(f.restart, rng);
    else if (kind == "fv") {
        file = "hdf";
        m = random_hdf_mutation(hdf_path, rng, fv_targets);
    } else {   // sediment: its records in the run files and its HDF5 group, equally
        std::vector<std::string> parts;
        if (f.sediment_line > 0) parts.emplace_back("geometry");
        if (f.sediment_line_un > 0) parts.emplace_back("unsteady");
        if (f.sediment_hdf) parts.emplace_back("hdf");
        file = parts[pick(rng, parts.size())];
        if (file == "geometry") m = random_text_mutation(f.geometry, rng, f.sediment_line);
        else if (file == "unsteady") m = random_text_mutation(f.unsteady, rng, f.sediment_line_un);
        else m = random_hdf_mutation(hdf_path, rng, {"/Sediment"});
    }
    m["file"] = file;
    if (kind != file) m["kind"] = kind;
    m["plan"] = f.plan;
    return m;
}

void apply_mutation(const PlanFiles& f, const Mutation& m, const std::string& dir) {
    const std::string file = m.value("file", "");
    const fs::path d(dir);
    std::string geometry = f.geometry, unsteady = f.unsteady;
    std::vector<uint8_t> table = f.table;
    if (file == "geometry") geometry = apply_text_mutation(f.geometry, m);
    else if (file == "unsteady") unsteady = apply_text_mutation(f.unsteady, m);
    else if (file == "table") apply_table_mutation(table, m);
    else if (file == "store") {
        if (f.store.empty()) throw StaleMutation("no store file of the plan is known (a run of the unchanged plan makes it)");
        std::vector<uint8_t> store = f.store;
        apply_store_mutation(store, m);
        spill(d / f.store_name, store.data(), store.size());
    } else if (file == "restart") {
        if (f.restart.empty()) throw StaleMutation("no restart file of the plan is known (a run of the unchanged plan writes it)");
        std::vector<uint8_t> restart = f.restart;
        apply_restart_mutation(restart, m);
        const fs::path given = fs::absolute(d / "given.rst");
        spill(given, restart.data(), restart.size());
        unsteady = restart_start_unsteady(f.unsteady, given.string());
    } else if (file != "hdf" && file != "none") throw StaleMutation("unknown file \"" + file + "\"");
    spill(d / f.geometry_name, geometry.data(), geometry.size());
    spill(d / f.unsteady_name, unsteady.data(), unsteady.size());
    spill(d / f.table_name, table.data(), table.size());
    spill(d / f.hdf_name, f.hdf.data(), f.hdf.size());
    if (file == "hdf") apply_hdf_mutation((d / f.hdf_name).string(), m);
}

std::string describe(const Mutation& m) {
    std::ostringstream o;
    const std::string file = m.value("file", "?");
    o << file;
    auto text = [](const nlohmann::json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); };
    if (m.contains("kind")) o << " (" << m.value("kind", "") << ")";
    if (file == "restart") {
        if (m.contains("block"))
            o << " block " << m.value("block", "?");
        else
            o << " " << m.value("section", "sections");
        if (m.contains("offset")) o << " offset " << m.value("offset", 0);
    } else if (file == "table" || (file == "store" && m.contains("offset"))) {
        o << " offset " << m.value("offset", 0);
    } else if (file == "hdf") {
        o << " " << m.value("path", "?");
        if (m.contains("attr")) o << " @" << m.value("attr", "");
        if (m.contains("index")) o << " [" << m.value("index", 0) << "]";
    } else {
        o << " line " << m.value("line", 0);
        if (m.value("field", 0) > 0) o << " field " << m.value("field", 0);
    }
    o << " " << m.value("op", "?");
    if (m.contains("value")) o << " " << text(m["value"]);
    if (m.contains("dims")) o << " " << m["dims"].dump();
    if (m.contains("to")) o << " " << text(m["to"]);
    if (m.contains("was")) o << " (was " << text(m["was"]) << ")";
    return o.str();
}

}  // namespace wep::mutate
