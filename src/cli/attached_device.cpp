/*
 * Runs the steps that the halvornctl commands changing a device share: checking that the defaults
 * beside the program are there, opening and attaching the device, and turning command results into
 * lines on err and exit statuses. AttachDevice opens the channel first and only then sets the type
 * code and role, so the device object is set up from what the opened channel reported before
 * Attach runs. Each Report function returns 1 when it prints a failure and 0 otherwise;
 * ReportSettingsWrite and ReportKeySave are built on ReportFailure and ReportUnsavedProfile.
 */
#include "cli/attached_device.h"

#include "cli/device_selection.h"
#include "devices/base/macro_download.h"
#include "transport/device_commands.h"
#include "transport/supported_interfaces.h"

namespace halvorn::cli {

bool HasDefaultData(const devices::CQuenloUSBDevice& device, const profiles::LightNameLists& names, std::ostream& err) {
  // Both must hold: loaded effect names and the default profile file on disk; an empty effect list
  // fails even when the file exists.
  if (!names.effectValues.empty() && std::filesystem::exists(device.DefaultProfilePath())) return true;
  err << "halvornctl: the " << device.GetFolderName() << "'s default data is missing from "
      << device.DefaultProfilePath().parent_path().string() << "\n";
  return false;
}

int AttachDevice(devices::CQuenloUSBDevice& device, std::string_view kind, std::string_view label, std::ostream& err) {
  std::string error;
  uint8_t deviceType = 0;
  // On failure the message is the one OpenDeviceChannel left in error, and the device object is
  // not touched.
  if (!OpenDeviceChannel(kind, device.Channel(), &error, &deviceType)) {
    err << "halvornctl: " << error << "\n";
    return 1;
  }
  // The type code comes from the opened channel, so it is set before Attach reads the device.
  device.SetTypeCode(deviceType);
  device.SetRole(kCommandInterface);
  const int result = device.Attach();
  return result == kResultSuccess ? 0 : ReportFailure(label, result, err);
}

int ReportFailure(std::string_view label, int result, std::ostream& err) {
  // label is written straight before "failed", so it carries its own separator, as "halvornctl
  // effect: " does.
  err << label << "failed with result " << result << " (" << CommandResultName(result) << ")\n";
  return 1;
}

int ReportUnsavedProfile(std::string_view label, std::string_view kind, const std::filesystem::path& profile,
                         std::ostream& err) {
  err << label << "the " << kind << " took it, but the profile could not be saved to " << profile.string() << "\n";
  return 1;
}

int ReportSettingsWrite(std::string_view label, int result, bool profileSaved, std::string_view kind,
                        const std::filesystem::path& profile, std::ostream& err) {
  if (result != kResultSuccess) return ReportFailure(label, result, err);
  // A failed result is reported alone; whether the profile was saved matters only once the device
  // took the change.
  return profileSaved ? 0 : ReportUnsavedProfile(label, kind, profile, err);
}

std::string MacroDownloadProblem(int result, std::string_view kind) {
  const std::string memory = "the " + std::string(kind) + "'s macro memory";
  // kDownloadFailed is checked first, so it is reported as a failed send whatever its value.
  if (result == devices::kDownloadFailed) return "the macros the keys use could not be sent to " + memory;
  // A result of 3 gives "about 12 bytes too many"; zero and other values that are not positive
  // give "".
  if (result > 0) {
    // The download counts what is too much in 4-byte events, rounded up.
    return "the macros the keys use do not fit in " + memory + " (about " + std::to_string(result * 4) +
           " bytes too many)";
  }
  return "";
}

int ReportKeySave(std::string_view label, const devices::KeySaveOutcome& outcome, std::string_view kind,
                  const std::filesystem::path& profile, std::ostream& err) {
  int status = 0;
  if (const std::string problem = MacroDownloadProblem(outcome.macros, kind); !problem.empty()) {
    // The key keeps its default only when the macros did not fit, not when the send failed.
    err << label << problem << (outcome.macros > 0 ? ": the key keeps its default" : "") << "\n";
    status = 1;
  }
  // All three checks run, so each failure gets its own line, and the status is 1 when any of them
  // failed.
  if (outcome.keys != kResultSuccess) status = ReportFailure(label, outcome.keys, err);
  if (!outcome.profileSaved) {
    err << label << "the profile could not be saved to " << profile.string() << "\n";
    status = 1;
  }
  return status;
}

}  // namespace halvorn::cli
