// Order of the reaches in the plan's files, chosen for the network matrix.
//
//   tributaries_first(d)   reach indices (0-based, into d.reaches) in network order:
//                          every reach after the reaches that flow into it, depth
//                          first from the outlets, at each junction the tributary
//                          that drains the most cross sections first
//
// Rows follow the reaches (each reach owns a run of consecutive rows), and a junction
// couples the last rows of its upstream reaches with the first rows of its downstream
// reach. Listed depth first, a junction's upstream reaches end just before the reach
// they join, apart from the smaller subtrees in between; taking the largest subtree
// first leaves only the smaller ones there, so the matrix keeps a narrow profile
// whatever the order of the description (a breadth-first description, outlet first,
// would put whole levels of the tree between a junction's rows).
#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "planbuilder/plan_model.h"

namespace wep::planbuilder {

std::vector<int> tributaries_first(const Description& d) {
    const std::size_t n = d.reaches.size();
    // Reaches ending at and starting from each junction, in description order.
    std::map<std::string, std::vector<int>> ending, starting;
    for (std::size_t r = 0; r < n; ++r) {
        const Reach& rc = d.reaches[r];
        if (rc.downstream.kind == EndKind::junction) ending[rc.downstream.target].push_back(static_cast<int>(r));
        if (rc.upstream.kind == EndKind::junction) starting[rc.upstream.target].push_back(static_cast<int>(r));
    }
    auto upstream_of = [&](int r) -> const std::vector<int>* {
        const Reach& rc = d.reaches[static_cast<std::size_t>(r)];
        if (rc.upstream.kind != EndKind::junction) return nullptr;
        const auto it = ending.find(rc.upstream.target);
        return it == ending.end() ? nullptr : &it->second;
    };
    // Cross sections drained by each reach (its own and those of every reach upstream;
    // a reach below a split counts what lies above the split in each branch).
    std::vector<long long> drained(n, -1);
    std::vector<char> on_path(n, 0);
    std::function<long long(int)> drain = [&](int r) -> long long {
        const auto k = static_cast<std::size_t>(r);
        if (drained[k] >= 0) return drained[k];
        if (on_path[k]) return 0;  // a loop against the flow direction: counted once
        on_path[k] = 1;
        long long s = static_cast<long long>(d.reaches[k].sections.size());
        if (const auto* up = upstream_of(r))
            for (int u : *up) s += drain(u);
        on_path[k] = 0;
        drained[k] = s;
        return s;
    };
    for (std::size_t r = 0; r < n; ++r) drain(static_cast<int>(r));

    std::vector<int> order;
    order.reserve(n);
    std::vector<char> placed(n, 0);
    std::function<void(int)> visit = [&](int r) {
        placed[static_cast<std::size_t>(r)] = 1;
        if (const auto* up = upstream_of(r)) {
            std::vector<int> tribs;
            for (int u : *up)
                if (!placed[static_cast<std::size_t>(u)]) tribs.push_back(u);
            std::stable_sort(tribs.begin(), tribs.end(), [&](int a, int b) {
                return drained[static_cast<std::size_t>(a)] > drained[static_cast<std::size_t>(b)];
            });
            for (int u : tribs)
                if (!placed[static_cast<std::size_t>(u)]) visit(u);
        }
        order.push_back(r);
    };
    // Outlets first (reaches whose downstream end joins no further reach), then whatever
    // a loop left out, each in description order.
    auto is_outlet = [&](std::size_t r) {
        const Reach& rc = d.reaches[r];
        if (rc.downstream.kind != EndKind::junction) return true;
        const auto it = starting.find(rc.downstream.target);
        return it == starting.end() || it->second.empty();
    };
    for (std::size_t r = 0; r < n; ++r)
        if (!placed[r] && is_outlet(r)) visit(static_cast<int>(r));
    for (std::size_t r = 0; r < n; ++r)
        if (!placed[r]) visit(static_cast<int>(r));
    return order;
}

}  // namespace wep::planbuilder
