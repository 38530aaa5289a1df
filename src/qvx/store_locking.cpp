// Multi-user access and locking of store files (see store_locking.h).
#include "qvx/store_locking.h"

#include "qvx/store_buffers.h"
#include "qvx/store_file_layer.h"
#include "qvx/store_layout.h"
#include "qvx/store_params.h"

namespace wep::qvx {

namespace {

// Serialises access to a store file through byte-range locks and ties cache and buffer handling to
// them. zmultu is the entry point: it calls take_lock or release_lock, which read the access mode
// in kmult and keep the lock state in klock. Three 4-byte words at lock_base are used: the first
// guards writing, the second shows that another user is present or waiting, and the third is
// tested for an exclusive holder. Taking a lock can refresh the file parameters, and releasing it
// writes buffers out before other processes get in.
void unable_to_lock(FileTable& t, int32_t lock_status, int32_t unlock_status) {
    zmessage(" ***** QVX ERROR *****");
    zmessage(" UNABLE TO LOCK FILE FOR MULTIPLE USER ACCESS; UNIT: " + fmt_i(t(ft::unit), 5));
    zmessage(" Lock error code: " + fmt_i(lock_status, 6) + "  Unlock error: " + fmt_i(unlock_status, 6));
    zabort(t.all(), 210, "ZMULTU", "Can not lock file");
}

void trace(FileTable& t, const char* what, bool lock, bool flush) {
    if (!at_level(10)) return;
    zmessage(std::string("----QVX--- DEBUG:  ") + what + " ZMULTU;  Unit:" + fmt_i(t(ft::unit), 5) + "  KMULT:" +
             fmt_i(t(ft::kmult), 3) + "  KLOCK:" + fmt_i(t(ft::klock), 3) + "  Lock:" + fmt_i(lock ? 1 : 0, 2) +
             "  Flush:" + fmt_i(flush ? 1 : 0, 2));
}

// Takes the file; false after a reported failure.
bool take_lock(FileTable& t, bool flush) {
    const int32_t h = t(ft::handle);
    const int64_t p = t(ft::lock_base);
    // Modes below 2 take no lock at all. klock still goes to 2, so a nested call does not drop the
    // cache or read the parameters again.
    if (t(ft::kmult) < 2) {
        if (t(ft::klock) != 2) {
            record_cache_drop();  // no lock: another process may write at any time
            t(ft::klock) = 2;
            if (flush) {
                if (at_level(10)) zmessage("---QVX:  ZMULTU:  Read Perm");
                zrdprm(t.all(), false);
            }
        }
        return true;
    }
    // Already held: the lock is not counted, so a single release ends it however many times it was
    // taken.
    if (t(ft::klock) == 2) return true;
    int32_t status = 0;
    // Mode 4 takes all 12 bytes, the three words together, so it fails if another process holds
    // one of them.
    if (t(ft::kmult) == 4) {
        lockqvx(h, 2, p, 12, status);
        if (status != 0) {
            zmessage(" ----- QVX ERROR ----*");
            zmessage(" Unable to lock file for Exclusive access.   Unit: " + fmt_i(t(ft::unit), 5));
            zabort(t.all(), 210, "ZMULTU", "Can not EXCLUSIVELY lock file");
            return false;
        }
    } else {
        lockqvx(h, 2, p, 4, status);
        if (status != 0) {
            // Another process writes: wait while an exclusive user holds the file, then
            // queue for lock word 1 in multi-user mode.
            int32_t tests = 0;
            int32_t held = 0;
            lockqvx(h, 3, p + 8, 4, held);
            // Tests the third word at most 200 times, with a pause between tests, before giving
            // up.
            while (held != 0 && tests < 200) {
                waits(0.1);
                ++tests;
                lockqvx(h, 3, p + 8, 4, held);
            }
            if (held != 0) {
                unable_to_lock(t, status, held);
                return false;
            }
            // Contention proves that another user is present, so mode 3 drops to 2. From then on
            // this process also takes the second word with each lock.
            if (t(ft::kmult) == 3) {
                t(ft::kmult) = 2;
                if (at_level(1)) zmessage(" -----QVX--- File set to multi-user access, unit:" + fmt_i(t(ft::unit), 5));
            }
            int32_t s2 = 0;
            // Taken while still waiting for the first word: a mode 3 holder tests this word on
            // release and learns that it is no longer alone. Failure to get it does not stop the
            // wait.
            lockqvx(h, 2, p + 4, 4, s2);
            if (s2 == 0) t(ft::lock2_held) = 1;
            bool got = false;
            for (int attempt = 1; attempt <= 30 && !got; ++attempt) {
                // The message appears on attempts 1, 4, 7 and so on up to 28.
                if (attempt % 3 == 1 && at_level(2)) zmessage(" -----QVX--- Waiting for file access...");
                lockqvx(h, 1, p, 4, status);
                got = status == 0;
            }
            if (!got) {
                unable_to_lock(t, status, 0);
                return false;
            }
        } else if (t(ft::kmult) == 2) {
            int32_t s2 = 0;
            lockqvx(h, 2, p + 4, 4, s2);
            if (s2 == 0) t(ft::lock2_held) = 1;
        }
    }
    // The compatibility position is locked as well, and its status does not decide whether the
    // file counts as locked.
    oldlockqvx(h, 1, p, 4, status);
    t(ft::klock) = 2;
    // Held from here to the release: no other process writes the file meanwhile.
    record_cache_hold(h);
    if (at_level(10)) zmessage("---QVX:  File Locked");
    // Another process may have extended the file before the lock was obtained, so the parameters
    // and the high-water mark are renewed under it.
    if (flush) {
        zrdprm(t.all(), false);
        t(ft::high_water) = t(pm::eof);
    }
    return true;
}

void flush_to_disk(FileTable& t) {
    int32_t status = 0;
    flushf(t(ft::handle), status);
    // Only status -1 gets a pause and a second try.
    if (status == -1) {
        waits(5.0);
        flushf(t(ft::handle), status);
        if (status != 0 && at_level(1)) {
            zmessage(" ---QVX - Error:  Unable to flush QVX file to disk.");
            zmessage("  Unit:" + fmt_i(t(ft::unit), 5) + "  Code:" + fmt_i(status, 6));
        }
    }
    if (at_level(11)) zmessage("---QVX:  File Buffers Flushed");
}

void release_lock(FileTable& t, bool flush) {
    const int32_t h = t(ft::handle);
    const int64_t p = t(ft::lock_base);
    // Without the lock other processes may write, so cached records cannot be kept. Mode 4 keeps
    // its lock, and with it the cache.
    if (t(ft::kmult) != 4) record_cache_drop();
    if (t(ft::kmult) < 2) {
        if (flush) {
            if (at_level(10)) zmessage("---QVX:  ZMULTU:  Dump Buffs");
            zbdump(t.all(), 1);
        }
        t(ft::klock) = 1;
        return;
    }
    if (t(ft::kmult) == 4) return;
    // Buffers must go out while the lock is still held, or the next process could read old data.
    if (flush) zbdump(t.all(), 1);
    int32_t status = 0;
    // Our own hold on the second word goes first, so the test below looks for another process.
    if (t(ft::lock2_held) == 1) {
        lockqvx(h, 0, p + 4, 4, status);
        t(ft::lock2_held) = 0;
    }
    if (t(ft::kmult) == 3) {
        int32_t held = 0;
        // A held second word means that another process is using or waiting for the file, so this
        // one leaves mode 3.
        lockqvx(h, 3, p + 4, 4, held);
        if (held != 0) t(ft::kmult) = 2;
    }
    if (t(ft::kmult) == 6) {
        if (flush) {
            zbdump(t.all(), 1);
            flush_to_disk(t);
        }
        lockqvx(h, 0, p, 12, status);
        t(ft::klock) = 1;
        return;
    }
    if (t(ft::klock) == 2 && (t(ft::kmult) == 2 || t(ft::kmult) == 3)) {
        if (flush) flush_to_disk(t);
        int32_t s1 = 0;
        int32_t s2 = 0;
        // Both positions taken by take_lock are released, and klock returns to 1 even if an unlock
        // reports an error.
        oldlockqvx(h, 0, p, 4, s1);
        lockqvx(h, 0, p, 4, s2);
        t(ft::klock) = 1;
        if (at_level(10)) zmessage("---QVX:  File Unlocked");
        if ((s1 != 0 || s2 != 0) && at_level(3)) {
            zmessage(" ---QVX - Caution:  Unable to unlock QVX file for multiple user access.");
            zmessage("  Unit:" + fmt_i(t(ft::unit), 5) + "  Code:" + fmt_i(s1 != 0 ? s1 : s2, 6));
        }
    }
}

}  // namespace

void lockqvx(int32_t handle, int32_t mode, int64_t offset, int64_t length, int32_t& status) {
    status = lockFile64(handle, mode, offset, length);
}

// Each full 512 in the base moves the result by 127 instead of 512. A base of 1024 gives 1024 - 2
// * 385 + 1 = 255.
int64_t compatibility_lock_position(int64_t lock_base) { return lock_base - (lock_base / 512) * 385 + 1; }

void oldlockqvx(int32_t handle, int32_t mode, int64_t lock_base, int64_t length, int32_t& status) {
    status = lockFile64(handle, mode, compatibility_lock_position(lock_base), length);
}

// A table with ft::memory set to 1 is skipped entirely, with its lock state unchanged. The outcome
// of take_lock is not returned; failures are reported through zabort.
void zmultu(std::span<int32_t> ifltab, bool lock, bool flush) {
    FileTable t(ifltab);
    if (t(ft::memory) == 1) return;
    trace(t, "Enter", lock, flush);
    if (lock) take_lock(t, flush);
    else release_lock(t, flush);
    trace(t, "Exit ", lock, flush);
}

}  // namespace wep::qvx
