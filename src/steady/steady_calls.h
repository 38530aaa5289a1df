// The calls of the steady profile that go up to the layers above it: the 1D network solver
// and its result records, and the 2D areas of a run. Bridges, culverts, inline and lateral
// structures lie below the profile and are called directly.
//
// The caller that starts the profile passes its calls down: the run passes those of the
// network and of its 2D areas (run/run_wiring.h); a profile computed on its own takes the
// defaults of this record.
//
//   channel_area(q, z, ics)  channel flow area of section ics at water surface z and flow q,
//                            from the network's property tables (default: the section's
//                            own properties at z)
//   conveyance(q, z, ics)    total conveyance of section ics at water surface z and flow q,
//                            from the network's property tables (default: the section's
//                            own properties at z)
//   invert_at_nodes()        node inverts of the unsteady state, once the initial
//                            conditions are in (default: none)
//   copy_best()              the current generation of the result records, and the values
//                            of the Modified Puls reaches, become the best (default: none)
//   store_out()              a profile's storage-area water surfaces, volumes, connection
//                            flows and totals into their result records (default: none)
//   store_qvx_zero()         the storage areas' flow totals cleared at the start of a
//                            profile (default: none)
//   q2d_icond()              one ramp-up trial of the 2D areas in the initial conditions
//                            (default: none, a run without 2D areas)
//
// Units: ft, cfs, ft2.
#pragma once

#include <cstdint>

namespace wep {

class steady_calls {
public:
    steady_calls() = default;
    steady_calls(const steady_calls&) = default;
    steady_calls& operator=(const steady_calls&) = default;
    virtual ~steady_calls() = default;

    virtual float channel_area(float q, float z, int32_t ics) const;
    virtual float conveyance(float q, float z, int32_t ics) const;
    virtual void invert_at_nodes() const {}
    virtual void copy_best() const {}
    virtual void store_out() const {}
    virtual void store_qvx_zero() const {}
    virtual void q2d_icond() const {}
};

}  // namespace wep
