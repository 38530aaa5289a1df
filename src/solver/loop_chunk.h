// The chunk of the parallel loops over cells and faces whose work differs from one
// element to the next (wet or dry, inside or outside a partial grid): chunks of this many
// consecutive elements are dealt round the team in turn, so that a wet region, which lies
// together in mesh order, is shared by every thread rather than falling to the first
// few. Each element is still computed by one thread alone, so results depend neither on
// the thread count nor on the chunk.
//
// element_chunk_for(n): the chunk of a loop over n elements: element_chunk, smaller for a
// loop that would give the team fewer than four chunks a thread (a small partial grid),
// not below min_element_chunk.
//
// The loops of a 2D step take their chunks as the threads come free instead
// (schedule(dynamic, taken_chunk_for(n))): a thread that shares its core with another
// process takes fewer, rather than holding the loop's end. taken_chunk_for(n) gives about
// eight chunks a thread, so that what is left when the others finish is small, between
// min_taken_chunk and element_chunk elements (a smaller chunk costs more in the taking
// than it saves on the short loops of a small partial grid). A loop taken this way writes
// nothing that a later loop of the same region reads before a barrier.
//
// TeamShares deals the chunks of a team's loops by shares instead: thread t of nt takes the
// chunks of its own share of a loop first, the elements [n t / nt, n (t + 1) / nt) of the
// loop's n, cut into chunks from the share's first element (the elements it took in the
// region's other loops and in the like loops of the step's other regions, which its cache
// still holds: loops over the same rows share them alike whatever their chunks, as do the
// solver's blocks, four a thread from a share's first row), then what is left of the other
// threads' shares one chunk at a time, so that a thread that starts late or shares its core
// with another process still takes fewer. Each share's claim word holds the loop's number
// (its high half) and the share's next chunk: the first thread at a share in a loop (its owner, or another while the
// owner starts late) begins it there, and the threads take from it only while it holds their
// loop's number (the thread that begins a share for a loop has run every share of the loop
// before it to its end, so no chunk of that loop is left to take). The record is declared
// before the region (shared by its team; reset() before another region uses it) and every
// thread meets the region's dealt loops in the same order, which numbers them alike. A team
// of more than max_threads threads takes its chunks as they come free. No loop ends with a
// barrier.
//
// TeamShares::barrier() is the barrier of the threads of a region that deals through the
// record: a thread that comes early spins on the record's generation word for a short
// while, then sleeps on that word until the last one wakes it. Most of a quiet team's
// barriers end within the spin, the waiting threads keeping their cores, so that the last
// one to come wakes nobody (a wake-up costs tens of microseconds on a virtual machine). A
// thread that sleeps gives its core up: when another process shares the core of a late
// thread, the system can move the late thread onto a core whose waiting thread sleeps,
// which a spinning thread would hold. So each thread's spin adapts: up to max_spin_ns,
// grown a little after a wait that ended within it and halved (down to min_spin_ns) after
// one that did not; a team that waits again and again for a thread slowed by another
// process soon stops spinning almost at once. A thread whose spin ran out yields its core
// (sched_yield) until the barrier ends or yield_ns have passed, and only then sleeps: a
// thread of the team that waits for that core (the team holding more threads than the
// processors another process leaves free) runs at once, and the waits that end within the
// yields cost no wake-up. What a thread wrote before the barrier is seen by
// every thread after it, as after the runtime's.
#pragma once

#include <immintrin.h>
#include <sched.h>
#include <linux/futex.h>
#include <omp.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>

namespace wep::gridops {

inline constexpr int element_chunk = 2048;
inline constexpr int min_element_chunk = 128;

inline int element_chunk_for(long n) {
    const long per = n / (4L * std::max(omp_get_max_threads(), 1));
    return static_cast<int>(std::clamp<long>(per, min_element_chunk, element_chunk));
}

inline constexpr int min_taken_chunk = 256;

inline int taken_chunk_for(long n) {
    const long per = n / (8L * std::max(omp_get_max_threads(), 1));
    return static_cast<int>(std::clamp<long>(per, min_taken_chunk, element_chunk));
}

class TeamShares {
public:
    static constexpr int max_threads = 64;

    // body(lo, hi) for the chunks [lo, hi] of `chunk` elements of first..last, by every
    // thread of the calling team (all of them on the calling thread outside a parallel region).
    template <class Body>
    void deal(long first, long last, long chunk, const Body& body) {
        const long n = last - first + 1;
        if (n <= 0) return;
        const int nt = omp_get_num_threads();
        if (nt == 1) {
            for (long lo = first; lo <= last; lo += chunk) body(lo, std::min(last, lo + chunk - 1));
            return;
        }
        if (nt > max_threads) {
            const long count = (n + chunk - 1) / chunk;
#pragma omp for schedule(dynamic, 1) nowait
            for (long c = 0; c < count; ++c) body(first + c * chunk, std::min(last, first + c * chunk + chunk - 1));
            return;
        }
        const int me = omp_get_thread_num();
        const uint64_t loop = ++claims_[me].loops;
        // share t: the elements from first + n t / nt, its chunks counted from there
        const auto share_first = [first, n, nt](int t) { return first + n * t / nt; };
        for (int k = 0; k < nt; ++k) {
            const int t = (me + k) % nt;
            std::atomic_ref<uint64_t> claim(claims_[t].word);
            const long lo0 = share_first(t), hi0 = share_first(t + 1) - 1;
            const auto end = static_cast<uint64_t>((hi0 - lo0 + chunk) / chunk);
            uint64_t v = claim.load(std::memory_order_relaxed);
            // the first thread at a share in this loop (its owner, or another while the owner
            // is late) begins it, once
            while ((v >> 32) < loop) {
                const uint64_t begun = loop << 32;
                if (claim.compare_exchange_weak(v, begun, std::memory_order_relaxed)) v = begun;
            }
            while ((v >> 32) == loop && (v & 0xffffffffu) < end) {
                if (claim.compare_exchange_weak(v, v + 1, std::memory_order_relaxed)) {
                    const long lo = lo0 + static_cast<long>(v & 0xffffffffu) * chunk;
                    body(lo, std::min(hi0, lo + chunk - 1));
                    ++v;
                }
            }
        }
    }

    // body(i) for every i of first..last, dealt as deal() deals them in chunks of
    // taken_chunk_for(n) (no barrier at its end)
    template <class Body>
    void deal_each(long first, long last, const Body& body) {
        deal(first, last, taken_chunk_for(last - first + 1), [&](long lo, long hi) {
            for (long i = lo; i <= hi; ++i) body(i);
        });
    }

    // before another region deals its loops through this record
    void reset() {
        for (Claim& c : claims_) c = Claim{};
    }

    // Every thread of the calling team waits here until all of them have come (nothing for a
    // team of one or outside a parallel region).
    void barrier() {
        const int nt = omp_get_num_threads();
        if (nt == 1) return;
        std::atomic_ref<uint32_t> generation(sync_.generation);
        std::atomic_ref<uint32_t> arrived(sync_.arrived);
        std::atomic_ref<uint32_t> sleepers(sync_.sleepers);
        // the generation cannot move on before this thread has come
        const uint32_t g = generation.load(std::memory_order_acquire);
        if (arrived.fetch_add(1, std::memory_order_acq_rel) + 1 == static_cast<uint32_t>(nt)) {
            // the last: the count set back before the generation lets any thread count again
            arrived.store(0, std::memory_order_relaxed);
            generation.store(g + 1, std::memory_order_seq_cst);
            if (sleepers.load(std::memory_order_seq_cst) != 0) futex(FUTEX_WAKE_PRIVATE, INT_MAX);
            return;
        }
        // spin for at most this thread's budget: grown a little after a wait that ended within
        // it, halved after one that did not (then asleep), so that a team waiting again and
        // again for a thread whose core another process takes soon sleeps at once
        uint32_t& budget = spin_budget_ns();
        const auto start = std::chrono::steady_clock::now();
        const std::chrono::nanoseconds limit(budget);
        for (uint32_t i = 1;; ++i) {
            if (generation.load(std::memory_order_acquire) != g) {
                budget = std::min(max_spin_ns, budget + max_spin_ns / 16);
                return;
            }
            _mm_pause();
            if ((i & 15u) == 0 && std::chrono::steady_clock::now() - start > limit) break;
        }
        budget = std::max(min_spin_ns, budget / 2);
        // then give the core up again and again for a while before sleeping: a team member
        // queued on this core behind this thread (the team has more threads than free
        // cores) runs at once, without the wake-up of a sleeper when the barrier ends
        const auto yield_start = std::chrono::steady_clock::now();
        const std::chrono::nanoseconds yield_limit(yield_ns);
        do {
            sched_yield();
            if (generation.load(std::memory_order_acquire) != g) return;
        } while (std::chrono::steady_clock::now() - yield_start <= yield_limit);
        // a sleeper counted before it reads the generation again, the last thread's count read
        // after it moved the generation on (both in the one order of seq_cst operations): the
        // last thread wakes it, or it sees the new generation and does not sleep
        sleepers.fetch_add(1, std::memory_order_seq_cst);
        while (generation.load(std::memory_order_seq_cst) == g) futex(FUTEX_WAIT_PRIVATE, g);
        sleepers.fetch_sub(1, std::memory_order_relaxed);
    }

    // the longest and the shortest spin of a wait, in nanoseconds: the waits of a quiet team
    // between the passes of a 2D solve (the imbalance of a pass over tens of thousands of
    // rows) often outlast 50 us, and each one that ends asleep costs a wake-up of tens of
    // microseconds on a virtual machine; a team kept waiting by a thread whose core another
    // process takes halves its spin after each such wait and soon sleeps at once
    static constexpr uint32_t max_spin_ns = 200000;
    static constexpr uint32_t min_spin_ns = 2000;
    // how long a thread whose spin ran out yields its core before it sleeps: a slowed team
    // (eight threads on eight processors of which another process takes one) spends most of
    // its waits there rather than in wake-ups
    static constexpr uint32_t yield_ns = 200000;

private:
    // the spin budget of the calling thread, kept from one wait (and one region) to the next
    static uint32_t& spin_budget_ns() {
        thread_local uint32_t budget = max_spin_ns;
        return budget;
    }

    void futex(int op, uint32_t value) {
        syscall(SYS_futex, &sync_.generation, op, value, nullptr, nullptr, 0);
    }

    struct alignas(64) Sync {
        uint32_t generation = 0;  // the barriers the team has passed
        uint32_t arrived = 0;     // the threads at the present one
        uint32_t sleepers = 0;    // the threads asleep (or about to be) on generation
    };
    Sync sync_;
    struct alignas(64) Claim {
        uint64_t word = 0;   // the loop's number and the share's next chunk
        uint64_t loops = 0;  // the loops the share's owner has begun
    };
    Claim claims_[max_threads];
};

// body(i) for every i of first..last in a team of its own, dealt by shares (deal_each), so
// that each thread takes first the elements of its own share, whose data the like loops of
// the step left in its cache.
template <class Body>
void each_by_shares(long first, long last, const Body& body) {
    TeamShares shares;
#pragma omp parallel
    shares.deal_each(first, last, body);
}

}  // namespace wep::gridops
