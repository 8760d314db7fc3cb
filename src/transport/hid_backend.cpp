/*
 * Holds the process-wide HID backend behind a mutex. The first request creates the hidraw backend,
 * rooted at HALVORN_SYSROOT when that is set and not empty, else at "/". Setting a backend
 * replaces it for later callers, while earlier holders keep their own shared_ptr.
 */
#include "transport/hid_backend.h"

#include <cstdlib>
#include <mutex>

#include "transport/hidraw_backend.h"

namespace halvorn::hid {
namespace {
std::mutex g_backendMutex;
std::shared_ptr<HidBackend> g_backend;
}  // namespace

std::shared_ptr<HidBackend> ActiveHidBackend() {
  std::lock_guard lock(g_backendMutex);
  if (!g_backend) {
    const char* root = getenv("HALVORN_SYSROOT");
    g_backend = std::make_shared<HidrawBackend>(root && *root ? root : "/");
  }
  return g_backend;
}

void SetActiveHidBackend(std::shared_ptr<HidBackend> backend) {
  std::lock_guard lock(g_backendMutex);
  g_backend = std::move(backend);
}

}  // namespace halvorn::hid
