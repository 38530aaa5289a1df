// Test-side builder of a 1D finite-volume grid: reaches of cross sections joined at
// junctions or ending at external boundaries, numbered and oriented as the network run
// numbers them (junction cells first, then storage-area cells, reach cells by reach,
// reach-end cells last from the highest number down, visiting the reaches from the last:
// downstream end first, then upstream end). Fills the topology record directly.
#pragma once

#include <vector>

#include "solver/fv1d_grid_geometry.h"

namespace wep::test {

struct fv1d_reach {
    std::vector<double> cell_length;  // channel length of each reach cell (cross sections - 1 of them)
    double width_chan = 20.0, width_left = 10.0, width_right = 10.0;  // widths of every cross section
    int us_junction = 0;  // junction at the upstream end, 0: external boundary
    int ds_junction = 0;  // junction at the downstream end, 0: external boundary
    double overbank_ratio = 1.0;  // overbank cell lengths = ratio x channel length
};

struct fv1d_network {
    std::vector<fv1d_reach> reaches;
    int njunctions = 0;
    int nstorage = 0;
    std::vector<double> branch_length;  // per junction: the branch length of all its branches
    // filled by build(): first and last cross section and first reach cell of each reach
    std::vector<int> first_xs, last_xs, first_cell;
};

inline void build(gridgeometry1d::GridGeometry1D& g, fv1d_network& net) {
    int nxs = 0, nreachcells = 0, nends = 0;
    for (const fv1d_reach& r : net.reaches) {
        const int n = static_cast<int>(r.cell_length.size()) + 1;
        nxs += n;
        nreachcells += n - 1;
        nends += (r.us_junction == 0) + (r.ds_junction == 0);
    }
    const int ncells = net.njunctions + net.nstorage + nreachcells + nends;
    gridgeometry1d::allocategridgeometry(g, ncells, nxs, 0, net.njunctions);
    for (int i = 1; i <= ncells; ++i) {
        g.celltype(i) = -4;
        g.cellface_ds(i) = g.cellface_us(i) = 0;
        g.celllength_chan(i) = g.celllength_left(i) = g.celllength_right(i) = 0.0;
        g.cellarea(i) = 0.0;
    }
    for (int k = 1; k <= net.njunctions; ++k) g.celltype(k) = k;
    for (int k = 1; k <= net.nstorage; ++k) g.celltype(net.njunctions + k) = -1;
    // end cells, from the highest number down
    const int nr = static_cast<int>(net.reaches.size());
    std::vector<int> us_cell(nr), ds_cell(nr);
    int next_end = ncells;
    for (int r = nr - 1; r >= 0; --r) {
        if (net.reaches[r].ds_junction == 0) {
            ds_cell[r] = next_end;
            g.celltype(next_end--) = -2;
        } else {
            ds_cell[r] = net.reaches[r].ds_junction;
        }
        if (net.reaches[r].us_junction == 0) {
            us_cell[r] = next_end;
            g.celltype(next_end--) = -3;
        } else {
            us_cell[r] = net.reaches[r].us_junction;
        }
    }
    net.first_xs.assign(nr, 0);
    net.last_xs.assign(nr, 0);
    net.first_cell.assign(nr, 0);
    int f = 0, cell = net.njunctions + net.nstorage;
    for (int r = 0; r < nr; ++r) {
        const fv1d_reach& rc = net.reaches[r];
        const int n = static_cast<int>(rc.cell_length.size()) + 1;
        net.first_xs[r] = f + 1;
        net.first_cell[r] = cell + 1;
        for (int k = 1; k <= n; ++k) {
            ++f;
            g.facelength_chan(f) = rc.width_chan;
            g.facelength_left(f) = rc.width_left;
            g.facelength_right(f) = rc.width_right;
            const int from = k == 1 ? us_cell[r] : cell;
            g.facecell_us(f) = from;
            if (k == 1 && g.celltype(from) < 0) {
                g.cellface_ds(from) = f;
                g.cellface_us(from) = 0;
            } else if (k > 1) {
                g.cellface_ds(cell) = f;
            }
            if (k < n) {
                ++cell;
                g.cellface_us(cell) = f;
                g.facecell_ds(f) = cell;
                const double len = rc.cell_length[k - 1];
                g.celllength_chan(cell) = len;
                g.celllength_left(cell) = g.celllength_right(cell) = len * rc.overbank_ratio;
                g.cellarea(cell) = len * (rc.width_chan + rc.overbank_ratio * (rc.width_left + rc.width_right));
            } else {
                const int to = ds_cell[r];
                g.facecell_ds(f) = to;
                if (g.celltype(to) < 0) {
                    g.cellface_us(to) = f;
                    g.cellface_ds(to) = 0;
                }
            }
        }
        net.last_xs[r] = f;
    }
    // junction branches: inflowing reaches (their last cross section, -1), then outflowing (+1)
    for (int k = 1; k <= net.njunctions; ++k) {
        std::vector<std::pair<int, int>> br;
        for (int r = 0; r < nr; ++r)
            if (net.reaches[r].ds_junction == k) br.push_back({net.last_xs[r], -1});
        for (int r = 0; r < nr; ++r)
            if (net.reaches[r].us_junction == k) br.push_back({net.first_xs[r], 1});
        gridjunctiondata1d::GridJunctionData1D& j = g.junctions(k);
        gridjunctiondata1d::allocatejunctiondata(j, static_cast<int>(br.size()));
        const double bl = k <= static_cast<int>(net.branch_length.size()) ? net.branch_length[k - 1] : 0.0;
        for (int b = 1; b <= j.nbranches; ++b) {
            j.branchface(b) = br[b - 1].first;
            j.branchorien(b) = br[b - 1].second;
            j.branchnormal_x(b) = 0.0;
            j.branchnormal_y(b) = br[b - 1].second > 0 ? -1.0 : 1.0;
            j.branchlength_chan(b) = j.branchlength_left(b) = j.branchlength_right(b) = bl;
        }
    }
    for (int i = 1; i <= ncells; ++i) struccelldata::allocatecellsdata(g.cellsides(i), 0);
}

}  // namespace wep::test
