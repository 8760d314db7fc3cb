#include <errno.h>
#include <unistd.h>

#include "transport/hid_backend.h"

namespace halvorn::hid {

FdHidConnection::~FdHidConnection() {
  if (fd_ >= 0) close(fd_);
}

ssize_t FdHidConnection::ReadReport(uint8_t* buffer, size_t length) {
  for (;;) {
    ssize_t n = read(fd_, buffer, length);
    if (n > 0) return n;
    if (n == 0) return -1;  // end of file: the other side is gone
    if (errno == EINTR) continue;
    return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
  }
}

ssize_t FdHidConnection::WriteReport(const uint8_t* buffer, size_t length) {
  if (length == 0) return -1;
  for (;;) {
    ssize_t n = write(fd_, buffer, length);
    if (n == static_cast<ssize_t>(length)) return n;
    if (n >= 0) return -1;  // a report is never sent in parts
    if (errno == EINTR) continue;
    return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
  }
}

}  // namespace halvorn::hid
