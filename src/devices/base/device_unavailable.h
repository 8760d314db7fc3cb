// Why a device the program found cannot be used: the text that tells the
// user, by the result of the device's start-up read.
#pragma once

namespace halvorn::devices {

// The page's notice shown instead of the page, and its label for the reason.
inline constexpr const char* kUnavailableNotice = "device_unavailable_notice";
inline constexpr const char* kUnavailableReason = "device_unavailable_reason";

// The text id of the reason for a failed result of the command set.
const char* UnavailableReasonTextId(int result);

}  // namespace halvorn::devices
