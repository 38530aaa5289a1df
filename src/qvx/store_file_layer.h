// The file layer of the time-series store: a thin layer over the POSIX file interface.
//
//   openf        opens a file by name (flags: low two bits 1 write only, 2 read and write,
//                else read only; bit value 8 creates a missing file, mode 0666 before the
//                process mask); status 1 when the open fails
//   closf        closes a handle; status -1 on failure
//   flushf       flushes a file's data to the disk (fsync); status 0 or the system error
//   readf        reads bytes at a 64-bit byte offset (pread); status 0 or the system error number
//   writf        writes bytes at a 64-bit byte offset (pwrite); status -1 on failure
//   filesizen    size in bytes of a named file; -1 and the error number when it cannot be examined
//   lockFile64   byte-range lock of a mode on a range; the file position does not move
//   waits        sleeps through the program clock (tests do not wait)
//   write_hook   called with the byte offset before every physical write (tests watch the
//                order of writes or stop a writer there)
//   flush_hook   called with the handle before every flush to the disk (tests count them)
//
// Lock modes: 0 release, 1 take and wait, 2 take without waiting, 3 test whether another
// process holds the range (status non-zero when it does). The locks are POSIX record
// locks: they belong to the process, and closing any descriptor of a file drops all the
// process's locks on it, so the store keeps exactly one descriptor per open file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace wep::qvx {

void openf(std::string_view name, int32_t flags, int32_t& handle, int32_t& status);
void closf(int32_t handle, int32_t& status);
void flushf(int32_t handle, int32_t& status);
void readf(int32_t handle, void* buffer, int32_t nbytes, int64_t offset, int32_t& status, int32_t& nread);
void writf(int32_t handle, const void* buffer, int32_t nbytes, int64_t offset, int32_t& status, int32_t& nwritten);
void filesizen(std::string_view name, int64_t& size, int32_t& error);
int32_t lockFile64(int32_t handle, int32_t mode, int64_t offset, int64_t length);
void waits(double seconds);

// The system's text of an error number (132 characters at most).
std::string system_error_text(int32_t errnum);

extern std::function<void(int64_t offset)> write_hook;  // byte offset of the write
extern std::function<void(int32_t handle)> flush_hook;   // handle of the file flushed

}  // namespace wep::qvx
