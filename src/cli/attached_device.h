// What every halvornctl command that changes a keyboard or a mouse does the
// same way: the device object attached on the first attached device of its
// kind, by cable or through its receiver, and the failures reported on err.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

#include "devices/base/quenlo_usb_device.h"
#include "profiles/light_names.h"

namespace halvorn::cli {

// Whether the defaults beside the program are there: the effect names and
// the device's default profile, without which its settings cannot be
// translated. A message on err when they are not.
bool HasDefaultData(const devices::CQuenloUSBDevice& device, const profiles::LightNameLists& names, std::ostream& err);

// Opens the first attached device of the kind ("keyboard", "mouse") and
// attaches the device object to it. The exit status: 0, or 1 with a message
// on err (label starts it: "halvornctl effect: ").
int AttachDevice(devices::CQuenloUSBDevice& device, std::string_view kind, std::string_view label, std::ostream& err);

// A failed command result on err; the exit status, 1.
int ReportFailure(std::string_view label, int result, std::ostream& err);

// The device took a change the profile file could not keep: said on err
// with the file's path; the exit status, 1.
int ReportUnsavedProfile(std::string_view label, std::string_view kind, const std::filesystem::path& profile,
                         std::ostream& err);

// What writing a changed setting did: a failed result, else a profile file
// that did not take the change, reported on err; the exit status, 0 or 1.
int ReportSettingsWrite(std::string_view label, int result, bool profileSaved, std::string_view kind,
                        const std::filesystem::path& profile, std::ostream& err);

// What a macro download's result (devices::DownloadMacros) says went wrong
// on a device of the kind: "" when the macros went out, or there were none
// to send.
std::string MacroDownloadProblem(int result, std::string_view kind);

// What storing the key assignments reported, each failure a line on err;
// the exit status, 0 or 1.
int ReportKeySave(std::string_view label, const devices::KeySaveOutcome& outcome, std::string_view kind,
                  const std::filesystem::path& profile, std::ostream& err);

}  // namespace halvorn::cli
