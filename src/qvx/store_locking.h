// Multi-user access to a store file: byte-range locks on three lock words at the start of
// the file's lock record, re-reading of the permanent section after taking the lock and
// write-back and flush before releasing it.
//
//   zmultu       takes (on) or releases (off) the file for this process; flush on re-reads
//                the permanent section after taking, writes back and flushes before releasing
//   lockqvx      byte-range lock of a mode at a byte offset (through lockFile64)
//   oldlockqvx   the compatibility lock: 4 bytes at P - (P div 512) * 385 + 1
//   compatibility_lock_position   that position for a lock base P
//
// Lock base P (file-table word 30): lock word 1 is bytes P..P+3 (held while writing),
// lock word 2 bytes P+4..P+7 (held in multi-user mode during each locked period), lock
// word 3 bytes P+8..P+11 (part of the 12 bytes an exclusive user holds).
// File-table words: 26 (access mode KMULT), 28 (lock state KLOCK), 29 (lock word 2 held),
// 30 (lock base), 6 (unit), 7 (handle), 27 (memory-resident).
// Waiting (0.1 s between tests for an exclusive holder, 5 s before a flush is repeated)
// goes through the program clock.
#pragma once

#include <cstdint>
#include <span>

namespace wep::qvx {

void zmultu(std::span<int32_t> ifltab, bool lock, bool flush);
void lockqvx(int32_t handle, int32_t mode, int64_t offset, int64_t length, int32_t& status);
int64_t compatibility_lock_position(int64_t lock_base);
void oldlockqvx(int32_t handle, int32_t mode, int64_t lock_base, int64_t length, int32_t& status);

}  // namespace wep::qvx
