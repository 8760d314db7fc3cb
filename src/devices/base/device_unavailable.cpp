/*
 * Turns the failed result of a device's start-up read into the text id that explains it, by a
 * linear scan of a fixed table.
 */
#include "devices/base/device_unavailable.h"

#include "transport/command_channel.h"

namespace halvorn::devices {
namespace {

struct Reason {
  int result;
  const char* textId;
};

// Both status results share the "refused" text.
constexpr Reason kReasons[] = {
    {kResultNoReply, "device_reason_no_reply"},
    {kResultWriteFailed, "device_reason_write_failed"},
    {kResultOutOfReach, "device_reason_out_of_reach"},
    {kResultStatusFailed, "device_reason_refused"},
    {kResultStatusRejected, "device_reason_refused"},
    {kResultTooManyKeys, "device_reason_too_many_keys"},
};

}  // namespace

const char* UnavailableReasonTextId(int result) {
  for (const Reason& reason : kReasons) {
    if (reason.result == result) return reason.textId;
  }
  // Any result the table lacks gets the general reason.
  return "device_reason_other";
}

}  // namespace halvorn::devices
