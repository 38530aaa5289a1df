// planbuilder [--overwrite] DESCRIPTION.json OUTDIR
//
// Writes the input files of the plan described in DESCRIPTION.json into OUTDIR and
// prints the command line that runs the engine on them; warnings about the plan (a reach
// end above the start of the reach below its junction) go to standard error and do not
// stop the build. Exit status 0 on success, 1 on a bad description, a failed write
// (nothing is left half-written) or an OUTDIR whose plan HDF5 file holds the results of
// an earlier run (refused unless --overwrite is given), 2 on a wrong command line.
#include <iostream>
#include <string>
#include <vector>

#include "planbuilder/drop_warnings.h"
#include "planbuilder/plan_writer.h"

int main(int argc, char** argv) {
    return wep::planbuilder::planbuilder_main(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
