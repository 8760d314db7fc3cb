#include "app/single_copy.h"

#include "app/incoming_messages.h"
#include "platform/debug_output.h"
#include "platform/user_folders.h"
#include "profiles/product.h"

namespace halvorn::app {
namespace {

// The lock and the socket inside the product's private runtime folder; short,
// so that the socket's path stays within what a Unix socket address holds.
constexpr const char* kInstanceName = "instance";

}  // namespace

SingleCopy::Claim SingleCopy::ClaimOrForward(const std::optional<std::filesystem::path>& dataFolder) {
  runtimeFolder_ = PrivateRuntimeFolder(profiles::kProductTitle);
  auto outcome = InstanceGuard::Outcome::kNoGuard;
  if (runtimeFolder_) outcome = guard_.Acquire(*runtimeFolder_, kInstanceName);
  if (outcome == InstanceGuard::Outcome::kAnotherRuns) {
    // The running copy restores its window and comes to the front.
    const InstanceMessage show{.name = profiles::kProductTitle, .wParam = 0, .lParam = 1, .payload = {}};
    if (!SendToRunningInstance(*runtimeFolder_, kInstanceName, show)) {
      DebugOutput("another copy runs but could not be told to show itself");
    }
    return Claim::kForwarded;
  }
  if (outcome == InstanceGuard::Outcome::kFirst) return Claim::kRun;

  DebugOutput("no single-instance guard in the runtime folder; guarding the data folder instead");
  runtimeFolder_.reset();
  if (!dataFolder) return Claim::kRun;  // nothing can be written, so nothing can be written twice
  switch (guard_.Acquire(*dataFolder, ".instance")) {
    case InstanceGuard::Outcome::kAnotherRuns:
      DebugOutput("another copy uses the data folder: not starting a second one");
      return Claim::kRefused;
    case InstanceGuard::Outcome::kNoGuard:
      DebugOutput("no single-instance guard could be had: running unguarded");
      return Claim::kRun;
    case InstanceGuard::Outcome::kFirst:
      return Claim::kRun;
  }
  return Claim::kRun;
}

bool SingleCopy::Listen(WindowHandle window) {
  if (!runtimeFolder_) return false;
  return server_.Start(*runtimeFolder_, kInstanceName, [window](InstanceMessage message) {
    // Only what the program takes, with parameters in range, reaches the window.
    if (!IsAcceptedIncoming(message)) return;
    MessageQueue::Main().Post(window, MessageQueue::RegisterMessage(message.name),
                              static_cast<WParam>(message.wParam), static_cast<LParam>(message.lParam));
  });
}

}  // namespace halvorn::app
