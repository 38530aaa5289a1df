// The team size of a 2D area's steps (`teamsize::TeamSize`): the area's thread count, or
// fewer threads while fewer run faster.
//
// Why: a team of n threads on n processors of which another process takes one runs two of
// its threads on one processor, and every barrier of a step waits for the one of them that
// does not run: a 5 m floodplain of 80,000 cells on eight threads took 6.0-6.6 s with one of
// its eight processors busy against 3.6 s quiet, while seven threads took 3.7-3.9 s both
// ways. Every loop of a step gives the same values for any team size, so the size may change
// from one step to the next without changing a result.
//
// The rule, taken once a step (start() before the step, finish(t) after it, t the step's
// time or its time per unit of work: solveregion gives the time per solve):
//   - the steps run on the held size; the last `reference_steps` of them give the reference,
//     the shortest of their times (a step that builds a new hierarchy or meets a busy moment
//     takes longer: the shortest tells the size's speed);
//   - after `probe_every` steps on the held size (first_probe_after, doubled after each probe
//     that changed nothing up to max_probe_after, back to first_probe_after after one that
//     did), `probe_steps` steps run on a neighbouring size (one thread fewer and one more in
//     turn; only the sizes from 1 to the area's count; the first probe is one fewer);
//   - a probe's size is held from then on when its shortest time is below `fewer_ratio`
//     times the reference (one fewer: on a quiet machine fewer threads are slower, so it
//     takes a clear gain) or below `more_ratio` times it (one more); else the held size
//     stays. Either way the reference is gathered anew.
// A step shorter than `shortest_timed` is left out of the rule (it counts neither for the
// reference nor for a probe, whose steps run on until its timed ones are in): a step that does
// next to no work (a 2D area still dry, a step of a few microseconds) takes as long on any size
// as its wake-ups and barriers make it, and a rule fed such steps leaves the count for fewer
// threads before the area holds any water (a combined run's floodplain went from eight
// threads to five on its first dry steps and took hundreds of steps to come back).
// A count of one thread (or less) runs every step on it and never probes.
#pragma once

#include <algorithm>
#include <cstdint>

namespace wep::teamsize {

class TeamSize {
public:
    static constexpr int first_probe_after = 10;
    static constexpr int max_probe_after = 100;
    static constexpr int probe_steps = 2;
    static constexpr int reference_steps = 4;
    static constexpr double fewer_ratio = 0.85;
    static constexpr double more_ratio = 0.97;
    static constexpr double shortest_timed = 2e-4;  // s

    // the area's thread count n: all steps from now on start from it (nothing when it is
    // the count already given)
    void configure(int32_t n) {
        if (n == count_) return;
        count_ = n;
        held_ = size_ = std::max<int32_t>(n, 1);
        next_down_ = true;
        probe_after_ = first_probe_after;
        restart();
    }

    // the size of the coming step
    int32_t start() {
        if (count_ <= 1) return size_ = held_;
        if (probing_ == 0 && run_ >= probe_after_ && ref_n_ >= reference_steps) {
            // one fewer and one more in turn; only one of them when the other is out of range
            const bool down = held_ > 1 && (next_down_ || held_ >= count_);
            const bool up = held_ < count_ && (!next_down_ || held_ <= 1);
            if (down || up) {
                probe_ = down ? held_ - 1 : held_ + 1;
                next_down_ = !down;
                probing_ = probe_steps;
                probe_best_ = 0.0;
            }
        }
        return size_ = probing_ > 0 ? probe_ : held_;
    }

    // the time of the step start() sized
    void finish(double seconds) {
        if (count_ <= 1 || seconds < shortest_timed) return;
        if (probing_ > 0) {
            probe_best_ = probing_ == probe_steps ? seconds : std::min(probe_best_, seconds);
            if (--probing_ > 0) return;
            if (probe_best_ < (probe_ < held_ ? fewer_ratio : more_ratio) * reference()) {
                held_ = probe_;
                probe_after_ = first_probe_after;
            } else {
                probe_after_ = std::min(2 * probe_after_, max_probe_after);
            }
            restart();
            return;
        }
        ++run_;
        times_[static_cast<std::size_t>(next_)] = seconds;
        next_ = (next_ + 1) % reference_steps;
        ref_n_ = std::min(ref_n_ + 1, reference_steps);
    }

    int32_t size() const { return size_; }  // the size the last start() gave
    int32_t held() const { return held_; }  // the size the steps run on between probes

private:
    // the shortest time kept (at least one is: a probe waits for reference_steps)
    double reference() const { return *std::min_element(times_, times_ + ref_n_); }
    void restart() {
        run_ = 0;
        ref_n_ = 0;
        next_ = 0;
        probing_ = 0;
    }

    int32_t count_ = 0;     // the area's thread count
    int32_t held_ = 1;      // the size between probes
    int32_t size_ = 1;      // the size of the present step
    int32_t probe_ = 1;     // the size being tried
    int probing_ = 0;       // the probe's steps still to run
    int run_ = 0;           // the steps on the held size since the last probe
    int probe_after_ = first_probe_after;  // the steps on the held size before the next probe
    int ref_n_ = 0;         // the times kept (at most reference_steps)
    int next_ = 0;          // where the next one goes
    bool next_down_ = true; // the next probe is one fewer
    double probe_best_ = 0.0;  // the shortest time of the probe's steps so far
    double times_[reference_steps] = {};
};

}  // namespace wep::teamsize
