// wep_mutate: mutation campaigns over the engine's input files (see README.md).
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "mutate/engine_run.h"
#include "mutate/mutation.h"

namespace fs = std::filesystem;
using namespace wep::mutate;

namespace {

// Set by SIGINT/SIGTERM: no new mutant starts; the runs under way are ended and the
// summary covers the mutants run so far.
volatile sig_atomic_t stop_requested = 0;
// The handler only sets a flag, because a signal handler may not allocate, lock or write to
// streams; run() reads the flag once per polling round and does the actual stopping.
extern "C" void request_stop(int) { stop_requested = 1; }

// The command line after parsing; the initial values are the defaults that usage() leaves the
// caller to override. count matters only when mutants are drawn, since a replay takes its number
// from the file.
struct Options {
    std::string engine, root = ".", out = "mutate-out", replay;
    std::vector<std::string> plans;
    std::vector<std::string> files;   // the kinds mutated (empty: all the plan has)
    long count = 100;
    unsigned long long seed = 1;
    int jobs = 2;
    bool keep_files = false;
    // Both iterators must come from the same vector, which holds because failing_classes() returns
    // a reference and not a copy.
    std::set<std::string> fail_on{failing_classes().begin(), failing_classes().end()};
    RunLimits lim;
};

// Exits with status 2, so a wrong call can be told from status 1, which summary() gives for
// mutants in a failing class.
[[noreturn]] void usage(const std::string& why) {
    std::cerr << "wep_mutate: " << why << "\n"
              << "usage: wep_mutate --engine PATH --plan DESC.json [--plan ...] [--root DIR] [--count N]\n"
              << "                  [--seed S] [--jobs J] [--timeout SEC] [--mem-limit MB] [--vol-threshold PCT]\n"
              << "                  [--fail-on CLASS,...] [--files FILE,...] [--out DIR] [--keep-files]\n"
              << "                  [--replay MUTANTS.jsonl]\n";
    std::exit(2);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the argument after the option and moves i onto it, so the loop goes on behind the
        // value. The option's own text was copied into a first, so messages still name the option
        // after i has moved.
        auto val = [&]() -> std::string {
            if (i + 1 >= argc) usage("missing value after " + a);
            return argv[++i];
        };
        // stol, stoull, stoi and stod report text that is no number, or one out of range, by
        // exceptions derived from std::logic_error, so one handler covers all numeric options.
        try {
            if (a == "--engine") o.engine = val();
            else if (a == "--plan") o.plans.push_back(val());
            else if (a == "--root") o.root = val();
            else if (a == "--out") o.out = val();
            else if (a == "--count") o.count = std::stol(val());
            else if (a == "--seed") o.seed = std::stoull(val());
            else if (a == "--jobs") o.jobs = std::max(1, std::stoi(val()));
            else if (a == "--timeout") o.lim.timeout_s = std::stod(val());
            else if (a == "--mem-limit") o.lim.mem_limit_mb = std::stol(val());
            else if (a == "--vol-threshold") o.lim.vol_threshold_pct = std::stod(val());
            else if (a == "--keep-files") o.keep_files = true;
            else if (a == "--replay") o.replay = val();
            else if (a == "--files") {
                std::istringstream in(val());
                for (std::string c; std::getline(in, c, ',');) {
                    const auto& k = mutation_kinds();
                    if (std::find(k.begin(), k.end(), c) == k.end()) usage("unknown file " + c);
                    o.files.push_back(c);
                }
            }
            else if (a == "--fail-on") {
                // The given list replaces the default classes instead of adding to them. An empty
                // list leaves no failing class, and summary() then returns 0 whatever the mutants
                // did.
                o.fail_on.clear();
                std::istringstream in(val());
                for (std::string c; std::getline(in, c, ',');) o.fail_on.insert(c);
            } else usage("unknown argument " + a);
        } catch (const std::logic_error&) {
            usage("bad value for " + a);
        }
    }
    if (o.engine.empty()) usage("no --engine");
    // A replay needs no --plan, since each replayed mutation names its plan itself.
    if (o.replay.empty() && o.plans.empty()) usage("no --plan");
    // The engine is started in a run directory, where a path relative to the caller's directory
    // would no longer lead to it.
    o.engine = fs::absolute(o.engine).string();
    return o;
}

// One mutant on its way through run(): its number, what is changed, and the outcome, which stays
// at its defaults until the run is classified.
struct Record {
    long n = 0;
    Mutation m;
    Outcome o;
};

// The key "mutation" is the one main() looks for when replaying, so a line of all.jsonl or
// bad.jsonl can be replayed as it stands; renaming it would break that.
nlohmann::json record_json(const Record& r) {
    return {{"n", r.n},       {"class", r.o.cls},         {"exit", r.o.exit_code},
            {"signal", r.o.signal}, {"seconds", r.o.seconds}, {"stderr", r.o.first_stderr},
            {"message", r.o.first_message}, {"vol_error_pct", r.o.vol_error_pct}, {"nan_where", r.o.nan_where},
            {"mutation", r.m}};
}

// The first line a reader of the findings needs: the report, else the engine's message.
std::string first_line(const Outcome& o) {
    // The order goes from the most specific text to the least. A volume error of 2.5 with no text
    // from the engine reads "volume error 2.500000 %", as to_string prints six decimals.
    if (!o.first_stderr.empty()) return o.first_stderr;
    if (!o.first_message.empty()) return o.first_message;
    if (o.cls == "volume") return "volume error " + std::to_string(o.vol_error_pct) + " %";
    if (o.cls == "nan") return "non-finite values in " + o.nan_where;
    return o.solution;
}

// Holds the state of one campaign. The calls build on each other: baselines() fills in the store
// and restart bytes and the reference non-finite counts, draw() picks mutations from plan files
// completed that way, run() executes them, and summary() reports what finish() has counted.
class Campaign {
public:
    // The directory has to exist before the files in it can be opened. Opening empties the three
    // files if an earlier campaign wrote to the same directory.
    explicit Campaign(Options o) : opt_(std::move(o)) {
        fs::create_directories(opt_.out);
        all_.open(fs::path(opt_.out) / "all.jsonl");
        bad_.open(fs::path(opt_.out) / "bad.jsonl");
        fixtures_.open(fs::path(opt_.out) / "fixtures.jsonl");
    }

    // Builds a plan's files at first use and keeps them for the whole campaign. Callers hold the
    // returned reference while other plans are added, which works because std::map does not move
    // its elements; a vector would not allow it.
    PlanFiles& plan(const std::string& p) {
        auto it = plans_.find(p);
        if (it == plans_.end()) {
            // The number of plans built so far names the directory: the first plan gets plans/0,
            // the second plans/1.
            const std::string dir = (fs::path(opt_.out) / "plans" / std::to_string(plans_.size())).string();
            fs::remove_all(dir);
            it = plans_.emplace(p, build_plan_files(opt_.root, p, dir)).first;
        }
        return it->second;
    }

    // Runs the plans unchanged (those given, and those the replayed mutants name); their
    // classes are reported apart from the mutants', and their non-finite results are what
    // a mutant's run of the same plan is judged against (class nan).
    void baselines(const std::vector<std::pair<long, Mutation>>& replayed = {}) {
        std::vector<std::string> plans = opt_.plans;
        for (const auto& [n, m] : replayed) {
            const std::string p = m.value("plan", "");
            if (!p.empty() && std::find(plans.begin(), plans.end(), p) == plans.end()) plans.push_back(p);
        }
        for (const std::string& p : plans) {
            PlanFiles& f = plan(p);
            // Every plan's baseline uses this one directory, emptied each time, so the store and
            // restart files must be read below before the next plan's turn.
            const std::string dir = fresh_dir("baseline");
            apply_mutation(f, Mutation{{"file", "none"}}, dir);
            // No seed is passed, so every non-finite value counts and a plan with NaN by design
            // comes back as nan. It is then judged by its volume error alone: -1.5 % against a
            // threshold of 1 % gives volume, -0.5 % gives ok. A non-finite volume accounting stays
            // nan.
            Outcome o = run_and_classify(opt_.engine, dir, (fs::path(dir) / f.table_name).string(), f.run_arg,
                                         (fs::path(dir) / f.hdf_name).string(), opt_.lim);
            // the seed is judged against itself: the NaN its results hold are what the plan gives
            if (o.cls == "nan" && o.nan_where != "volume accounting")
                o.cls = std::fabs(o.vol_error_pct) > opt_.lim.vol_threshold_pct ? "volume" : "ok";
            std::cout << "baseline " << p << ": " << o.cls << " (" << std::fixed << std::setprecision(2) << o.seconds
                      << " s, volume error " << o.vol_error_pct << " %)\n";
            for (const auto& [path, c] : o.non_finite.datasets)
                std::cout << "  non-finite in the unchanged run: /Results/" << path << " (" << c.nan << " NaN, " << c.inf
                          << " infinite of " << c.total << ")\n";
            baseline_.emplace_back(p, o.cls);
            seed_nan_[p] = o.non_finite;
            // the store file the run left: what a store mutant's run exports into, damaged
            const std::string store = read_bytes((fs::path(dir) / f.store_name).string());
            // f refers to the entry in plans_, so the bytes stored here are seen by the later
            // random_mutation and apply_mutation calls for this plan.
            f.store.assign(store.begin(), store.end());
            if (!f.store.empty()) std::cout << "  store file " << f.store_name << ": " << f.store.size() << " bytes\n";
            // the restart file the run wrote (its description asks for one): what a restart
            // mutant's run starts from, damaged
            for (const auto& e : fs::directory_iterator(dir))
                if (e.path().extension() == ".rst") {
                    // The first .rst file met is taken; directory iteration has no defined order,
                    // so with several of them the choice is open.
                    const std::string rst = read_bytes(e.path().string());
                    f.restart.assign(rst.begin(), rst.end());
                    std::cout << "  restart file " << e.path().filename().string() << ": " << f.restart.size() << " bytes\n";
                    break;
                }
        }
    }

    // Mutant n: plan n mod (number of plans), drawn from a generator seeded by (seed, n).
    Mutation draw(long n) {
        // With three plans, mutant 7 belongs to the plan at index 1, so the plans share the count
        // evenly.
        PlanFiles& f = plan(opt_.plans[static_cast<std::size_t>(n) % opt_.plans.size()]);
        // seed_seq works on 32-bit values, so the 64-bit seed goes in as two halves: 4294967297
        // becomes 1 and 1. Seeding per mutant keeps the draw independent of --jobs and of how many
        // numbers earlier mutants used up.
        std::seed_seq seq{static_cast<unsigned>(opt_.seed), static_cast<unsigned>(opt_.seed >> 32), static_cast<unsigned>(n)};
        std::mt19937_64 rng(seq);
        for (int attempt = 0;; ++attempt) {
            try {
                Mutation m = random_mutation(f, rng, opt_.files);
                // A mutation already seen is drawn again from the same generator, so the result
                // also depends on the mutants drawn before. Attempts 0 to 20 insist on a new one;
                // attempt 21 accepts a repeat, which ends the loop when a small plan has few
                // distinct mutations left.
                if (seen_.insert(m.dump()).second || attempt > 20) return m;
            } catch (const StaleMutation&) {
                // A stale draw is retried within the same limit; at attempt 21 the exception
                // leaves draw() and main() ends the campaign with status 2.
                if (attempt > 20) throw;
            }
        }
    }

    // Runs up to opt_.jobs engine processes at once from a single thread by polling, so the
    // counters and output files need no locks. done counts every mutant that is settled, whether
    // classified, not applied or skipped, and the loop ends when it reaches the number of mutants.
    void run(const std::vector<std::pair<long, Mutation>>& mutants) {
        struct Slot {
            bool busy = false;
            Record rec;
            EngineRun run;
            std::string hdf;
        };
        // parse() raises jobs to at least 1; with no slots nothing would ever be started and the
        // loop would not end.
        std::vector<Slot> slots(static_cast<std::size_t>(opt_.jobs));
        std::size_t next = 0, done = 0;
        while (done < mutants.size()) {
            // Of 100 mutants with 40 handed out and 4 of those still running, 60 are skipped here
            // and the 4 as their slots are polled, 64 in all. Moving next to the end keeps this
            // block from running twice and the loop below from starting more.
            if (stop_requested && next < mutants.size()) {
                skipped_ += static_cast<long>(mutants.size() - next);
                done += mutants.size() - next;
                next = mutants.size();
                for (Slot& sl : slots)
                    if (sl.busy) sl.run.kill();
            }
            for (std::size_t s = 0; s < slots.size(); ++s) {
                Slot& sl = slots[s];
                if (sl.busy) {
                    if (!sl.run.poll()) continue;
                    // A run that ends after the stop request is not classified, since its kill
                    // would be counted as a finding of the mutant.
                    if (stop_requested) {
                        sl.busy = false;
                        ++skipped_;
                        ++done;
                        continue;
                    }
                    const auto seed = seed_nan_.find(sl.rec.m.value("plan", ""));
                    sl.rec.o = classify(sl.run, sl.hdf, opt_.lim, seed == seed_nan_.end() ? nullptr : &seed->second);
                    // finish() may copy files out of the run directory, so it has to come before
                    // the slot is refilled, which empties that directory.
                    finish(sl.rec, sl.run.dir());
                    sl.busy = false;
                    ++done;
                }
                // A loop and not a single test, because a mutant that cannot be applied leaves the
                // slot free and the next one should be tried at once.
                while (!sl.busy && next < mutants.size()) {
                    sl.rec = Record{mutants[next].first, mutants[next].second, {}};
                    ++next;
                    // The directory is named after the slot, so runs under way at the same time
                    // never share one.
                    const std::string dir = fresh_dir("slot" + std::to_string(s));
                    try {
                        PlanFiles& f = plan(sl.rec.m.value("plan", ""));
                        apply_mutation(f, sl.rec.m, dir);
                        sl.hdf = (fs::path(dir) / f.hdf_name).string();
                        sl.run.start(opt_.engine, dir, (fs::path(dir) / f.table_name).string(), f.run_arg, opt_.lim);
                        // Set last: if building the plan, applying the mutation or starting the
                        // engine throws, the slot stays free.
                        sl.busy = true;
                    } catch (const std::exception& e) {
                        // One mutant that cannot be applied does not end the campaign. It is
                        // counted as not applied and enters neither the class table nor the exit
                        // status.
                        std::cerr << "mutant " << sl.rec.n << " not applied: " << e.what() << "\n";
                        ++stale_;
                        ++done;
                    }
                }
            }
            // Without the pause the loop would use a whole processor while the engines run; the
            // price is that an end is noticed about 2 ms late.
            usleep(2000);
        }
    }

    // Writes the summary; the exit status: 1 when a mutant is in a failing class.
    int summary() {
        // The text is built once, so that standard output and summary.txt get the same report.
        std::ostringstream t;
        const std::vector<std::string>& files = mutation_kinds();
        t << "mutants: " << records_ << " (seed " << opt_.seed << ", timeout " << opt_.lim.timeout_s << " s, volume threshold "
          << opt_.lim.vol_threshold_pct << " %)";
        if (stale_) t << ", " << stale_ << " not applied";
        if (skipped_) t << ", stopped early: " << skipped_ << " not run";
        t << "\n";
        for (const auto& [p, c] : baseline_) t << "baseline " << p << ": " << c << "\n";
        t << std::left << std::setw(13) << "class";
        for (const auto& f : files) t << std::right << std::setw(10) << f;
        t << std::setw(10) << "total" << "\n";
        int failing = 0;
        for (const std::string& c : all_classes()) {
            long total = 0;
            for (const auto& f : files) total += counts_[c][f];
            // Classes without a mutant get no row.
            if (total == 0) continue;
            if (opt_.fail_on.count(c)) failing += static_cast<int>(total);
            t << std::left << std::setw(13) << c;
            for (const auto& f : files) t << std::right << std::setw(10) << counts_[c][f];
            t << std::setw(10) << total << "\n";
        }
        if (!by_plan_.empty()) {
            t << "by plan:\n";
            for (const auto& [p, cs] : by_plan_) {
                t << "  " << p << ":";
                for (const auto& [c, k] : cs) t << " " << c << " " << k;
                t << "\n";
            }
        }
        std::cout << t.str() << findings_.str();
        std::ofstream(fs::path(opt_.out) / "summary.txt") << t.str() << findings_.str();
        std::cout << (failing ? "FAILED: " : "passed: ") << failing << " mutant(s) in a failing class ("
                  << "see " << (fs::path(opt_.out) / "bad.jsonl").string() << ")\n";
        return failing ? 1 : 0;
    }

    const Options& opt() const { return opt_; }

private:
    // Returns an empty directory; leftovers of the slot's previous run would otherwise be taken
    // for results of the next one. The path is absolute because the engine runs inside that
    // directory.
    std::string fresh_dir(const std::string& name) {
        const fs::path d = fs::path(opt_.out) / "work" / name;
        fs::remove_all(d);
        fs::create_directories(d);
        return fs::absolute(d).string();
    }

    // Books one classified run. Every run goes into the counts and all.jsonl, the classes kept by
    // is_bad() also into bad.jsonl and the findings, and those of them in fail_on into
    // fixtures.jsonl too.
    void finish(const Record& r, const std::string& dir) {
        const std::string file = kind_of(r.m);
        ++records_;
        ++counts_[r.o.cls][file];
        ++by_plan_[r.m.value("plan", "?")][r.o.cls];
        const std::string line = record_json(r).dump();
        // Flushed line by line, so the results so far are on disk if the campaign is killed.
        all_ << line << "\n" << std::flush;
        if (!is_bad(r.o.cls)) return;
        bad_ << line << "\n" << std::flush;
        if (opt_.fail_on.count(r.o.cls)) {
            // the fixture line: the mutation with a name and what it did when found
            Mutation fx = r.m;
            // Class crash, seed 1 and mutant 42 give "crash_", the file kind and "_1_42". Number
            // and seed keep the names apart within a campaign and between seeds.
            fx["name"] = r.o.cls + "_" + file + "_" + std::to_string(opt_.seed) + "_" + std::to_string(r.n);
            fx["found"] = r.o.cls + ": " + first_line(r.o);
            fixtures_ << fx.dump() << "\n" << std::flush;
        }
        findings_ << "- " << r.m.value("plan", "?") << ": " << describe(r.m) << ": " << r.o.cls << ": " << first_line(r.o)
                  << "\n";
        if (opt_.keep_files) {
            const fs::path keep = fs::path(opt_.out) / "mutants" / std::to_string(r.n);
            fs::create_directories(keep);
            // Copies are needed because the slot's directory is emptied for its next mutant; only
            // files directly in it are taken, not subdirectories.
            for (const auto& e : fs::directory_iterator(dir))
                if (e.is_regular_file()) fs::copy_file(e.path(), keep / e.path().filename(), fs::copy_options::overwrite_existing);
            std::ofstream(keep / "mutation.json") << r.m.dump(1) << "\n";
        }
    }

    Options opt_;
    std::map<std::string, PlanFiles> plans_;
    std::set<std::string> seen_;
    std::vector<std::pair<std::string, std::string>> baseline_;
    std::map<std::string, NonFinite> seed_nan_;   // per plan: what its unchanged run left
    // counts_ is keyed by class, then file kind; by_plan_ by plan, then class.
    std::map<std::string, std::map<std::string, long>> counts_, by_plan_;
    std::ostringstream findings_;
    std::ofstream all_, bad_, fixtures_;
    long records_ = 0, stale_ = 0, skipped_ = 0;
};

}  // namespace

// Exit status: 0 when no mutant is in a failing class, 1 when one is, 2 for a wrong call or an
// exception that ends the campaign.
int main(int argc, char** argv) {
    // With SIGPIPE ignored, a reader that closes the output early causes a failed write instead of
    // ending the campaign midway.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGINT, request_stop);
    signal(SIGTERM, request_stop);
    try {
        Campaign c(parse(argc, argv));
        std::vector<std::pair<long, Mutation>> mutants;
        if (!c.opt().replay.empty()) {
            // Replay: one mutation a line (or a record of a campaign, its "mutation").
            std::ifstream in(c.opt().replay);
            if (!in) usage("cannot read " + c.opt().replay);
            long n = 0;
            for (std::string line; std::getline(in, line);) {
                // Blank lines and # lines are passed over without using up a number, so n counts
                // mutations and not lines of the file.
                if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') continue;
                nlohmann::json j = nlohmann::json::parse(line);
                mutants.emplace_back(n++, j.contains("mutation") ? j["mutation"] : j);
            }
            c.baselines(mutants);
        } else {
            c.baselines();
            // Drawing has to wait for the baselines, which supply the store and restart bytes that
            // some mutations damage.
            for (long n = 0; n < c.opt().count; ++n) mutants.emplace_back(n, c.draw(n));
        }
        c.run(mutants);
        return c.summary();
    } catch (const std::exception& e) {
        std::cerr << "wep_mutate: " << e.what() << "\n";
        return 2;
    }
}
