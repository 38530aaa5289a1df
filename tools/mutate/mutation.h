// Mutants of a plan's input files: one change in one of the files the engine reads.
//
//   PlanFiles                the four files of a plan as the plan builder writes them, and
//                            the time-series store file a run of the plan leaves (the file
//                            a later run exports into)
//   build_plan_files(root, plan)   builds the plan described by root/plan (a JSON description)
//   Mutation                 one change, as a JSON object that rebuilds it:
//       {"plan": "examples/small_river.json", "file": "geometry", "line": 12, "field": 3,
//        "op": "set", "value": "-1", "was": "14"}
//     file "geometry" / "unsteady" (fixed-column text): line (1-based), field (1-based
//       index of the line's whitespace-separated token; 0 for whole-line ops), op
//       "set" (value is the new text, right-aligned where the token ended), "blank",
//       "truncate" (value: the number of columns kept), "drop" (the line goes)
//     file "table" (binary): offset (bytes, multiple of 4), op "set", value (the new
//       4-byte word, hexadecimal)
//     file "hdf": path of the object, attr (absent for the object itself), op "set"
//       (index of the element, value text; "member": the member of a compound dataset),
//       "shape" (dims, [] for a scalar; "compound" true: a compound dataset, whose rows
//       change), "type" (to: "int", "float" or "string"), "drop"
//     file "store" (the time-series store file, present before the run): offset (bytes,
//       multiple of 4), op "set", value (the new 4-byte word, hexadecimal); or op
//       "truncate", value (the bytes kept), was (the file's size)
//     file "restart" (the restart file the mutant's run starts from, beside the table file,
//       its unsteady-flow file switched to start from it and to write none): block (the
//       block's name), op "drop" (the block left out), "rename" (value: the other block's
//       name), "set" (offset of a 4-byte word of the block, value, was, as in the table
//       file), "truncate" (value: the bytes kept, was: the file's size)
//     "kind" (absent: the file) names the part of the plan a mutation was drawn from:
//       "sediment" (the sediment records of the geometry file, or of the unsteady-flow file
//       in an unsteady sediment run, and the group /Sediment of the plan HDF5 file), "fv"
//       (the finite-volume property tables and settings), "store"
//     "was" holds what the change replaced; applying a mutation whose "was" no longer
//     matches the freshly built plan fails (the builder changed: the mutant is stale).
//   random_mutation(files, rng, which)   one mutation drawn from the plan's files (those named)
//   apply_mutation(files, m, dir)       writes the plan's files into dir, one of them mutated
#pragma once

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace wep::mutate {

struct PlanFiles {
    std::string plan;            // the description's path as given (relative to the root)
    std::string geometry_name, unsteady_name, table_name, hdf_name, run_arg;
    std::string geometry, unsteady;   // text files
    std::vector<uint8_t> table;       // binary table file
    std::vector<uint8_t> hdf;         // plan HDF5 file, as bytes
    std::string built_dir;            // where the plan was built (its HDF5 file is read there)
    std::size_t sediment_line = 0;    // first line of the geometry file's sediment records (1-based; 0: none)
    std::size_t sediment_line_un = 0; // first line of the unsteady-flow file's sediment records (the
                                      // unsteady sediment run's; 1-based; 0: none)
    bool sediment_hdf = false;        // the plan HDF5 file holds the group /Sediment
    bool fv_tables = false;           // the plan HDF5 file holds the finite-volume property tables
    std::string store_name;           // the store file the run exports into (beside the table file)
    std::vector<uint8_t> store;       // that file as a run of the unchanged plan left it (empty: none)
    std::vector<uint8_t> restart;     // the restart file a run of the unchanged plan wrote (its
                                      // description asks for one; empty: none)
};

// The kinds a mutation is drawn from (--files): the four input files, and the parts
// "sediment", "fv", "store" and "restart" (see Mutation).
const std::vector<std::string>& mutation_kinds();
// The kind of a mutation: its "kind", else its "file".
std::string kind_of(const nlohmann::json& m);

// The HDF5 objects of the kind "fv": the property tables of the finite-volume network and
// the plan parameters that set the finite-volume solution.
extern const char* const fv_tables_group;
extern const std::vector<std::string> fv_targets;   // path prefixes; "path@attr" an attribute

// Builds the plan described by root/plan into work_dir (created) and reads its files.
PlanFiles build_plan_files(const std::string& root, const std::string& plan, const std::string& work_dir);

using Mutation = nlohmann::json;

// Thrown when a mutation does not fit the plan's files (stale or malformed description).
struct StaleMutation : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// `files`, when not empty, names the kinds that may be mutated (mutation_kinds()); empty:
// every kind the plan has (sediment: a plan with sediment data; fv: a finite-volume plan;
// store: a plan whose store file is known; restart: a plan whose restart file is known).
Mutation random_mutation(const PlanFiles& f, std::mt19937_64& rng, const std::vector<std::string>& files = {});

// Writes the four files into dir (which must exist), the mutated one changed (file
// "none": the plan as built); a store mutant also gets the damaged store file.
void apply_mutation(const PlanFiles& f, const Mutation& m, const std::string& dir);

// One line naming what the mutation changes: "geometry line 4 field 2 set -1 (was 14)".
std::string describe(const Mutation& m);

// The per-file mutators (mutate_text.cpp, mutate_table.cpp, mutate_hdf.cpp).
// first_line (1-based): lines before it are not drawn.
Mutation random_text_mutation(const std::string& text, std::mt19937_64& rng, std::size_t first_line = 1);
std::string apply_text_mutation(const std::string& text, const Mutation& m);
Mutation random_table_mutation(const std::vector<uint8_t>& bytes, std::mt19937_64& rng);
void apply_table_mutation(std::vector<uint8_t>& bytes, const Mutation& m);
// The HDF5 mutators work on a file on disk (the copy in the mutant's directory).
// targets, when not empty: only the objects whose paths start with one of them are drawn
// ("path@attr": that attribute only).
Mutation random_hdf_mutation(const std::string& path, std::mt19937_64& rng, const std::vector<std::string>& targets = {});
bool hdf_has(const std::string& file, const std::string& object_path);
Mutation random_store_mutation(const std::vector<uint8_t>& bytes, std::mt19937_64& rng);
void apply_store_mutation(std::vector<uint8_t>& bytes, const Mutation& m);
// mutate_restart.cpp: the restart file's blocks; the unsteady-flow file made to start from
// the restart file at restart_path and to write none.
Mutation random_restart_mutation(const std::vector<uint8_t>& bytes, std::mt19937_64& rng);
void apply_restart_mutation(std::vector<uint8_t>& bytes, const Mutation& m);
std::string restart_start_unsteady(const std::string& unsteady, const std::string& restart_path);
void apply_hdf_mutation(const std::string& path, const Mutation& m);

// The bytes of a file ("" when it cannot be read).
std::string read_bytes(const std::string& path);

// A uniform pick in [0, n).
inline std::size_t pick(std::mt19937_64& rng, std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
}

// The little-endian 4-byte word of a binary file at a byte offset, and its "0x%08X" text
// (the value and "was" of a word mutation).
inline uint32_t word_at(const std::vector<uint8_t>& b, std::size_t off) {
    return uint32_t{b[off]} | uint32_t{b[off + 1]} << 8 | uint32_t{b[off + 2]} << 16 | uint32_t{b[off + 3]} << 24;
}
std::string word_hex(uint32_t w);
// A "set" mutation of one such word (its "offset", "value" and "was"), checked against the
// bytes first; `file` names the file in the error; is_aligned: the offset is a multiple of 4.
void apply_word_mutation(std::vector<uint8_t>& bytes, const Mutation& m, const std::string& file, bool is_aligned = true);
// A "truncate" mutation (its "value", the bytes kept, and "was", the file's size), checked
// against the bytes first.
void apply_cut_mutation(std::vector<uint8_t>& bytes, const Mutation& m, const std::string& file);

}  // namespace wep::mutate
