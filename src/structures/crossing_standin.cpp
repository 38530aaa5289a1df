// Stand-in for the bridge computation of a crossing.
#include "structures/crossing_standin.h"

namespace wep {

crossing_answer bridge_standin(const crossing_call& call) {
    crossing_answer a;
    a.eg = call.known->eg;
    return a;
}

}  // namespace wep
