// planbuilder DESCRIPTION.json OUTDIR
//
// Writes the input files of the plan described in DESCRIPTION.json into OUTDIR and
// prints the command line that runs the engine on them; warnings about the plan (a reach
// end above the start of the reach below its junction) go to standard error and do not
// stop the build. Exit status 0 on success,
// 1 on a bad description or a failed write (nothing is left half-written), 2 on a
// wrong command line.
#include <filesystem>
#include <iostream>

#include "planbuilder/drop_warnings.h"
#include "planbuilder/plan_writer.h"

int main(int argc, char** argv) {
    using namespace wep::planbuilder;
    if (argc != 3) {
        std::cerr << "usage: planbuilder DESCRIPTION.json OUTDIR\n";
        return 2;
    }
    try {
        const Description d = load_description(argv[1]);
        const PlanFileNames f = build_plan(d, argv[2]);
        const std::filesystem::path dir(argv[2]);
        std::cout << "wrote " << (dir / f.geometry).string() << "\n"
                  << "wrote " << (dir / f.unsteady).string() << "\n"
                  << "wrote " << (dir / f.table).string() << "\n"
                  << "wrote " << (dir / f.hdf).string() << "\n"
                  << "run:  WepUnsteady " << (dir / f.table).string() << " " << f.run_arg << "\n";
        for (const std::string& w : junction_drop_warnings(build_model(d))) std::cerr << "planbuilder: " << w << "\n";
        return 0;
    } catch (const DescriptionError& e) {
        std::cerr << "planbuilder: bad description: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "planbuilder: " << e.what() << "\n";
        return 1;
    }
}
