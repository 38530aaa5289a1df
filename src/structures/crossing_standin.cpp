// Stand-ins for the bridge and culvert computations of a crossing.
#include "structures/crossing_standin.h"

namespace wep {

crossing_answer culvert_standin(const crossing_call& call) {
    crossing_answer a;
    a.eg = call.known->eg;
    return a;
}

crossing_answer bridge_standin(const crossing_call& call) {
    crossing_answer a;
    a.eg = call.known->eg;
    return a;
}

}  // namespace wep
