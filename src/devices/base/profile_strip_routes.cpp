/*
 * Maps the profile strip's notifications on a device page to handlers. Every route goes through
 * WithStrip, which finds the strip on the device and does nothing without one. Handlers ask a
 * question where a profile is added, copied, deleted or reset, then call the strip's list
 * operation and report its ProfileResult through a table of text ids. When an operation changes
 * the profile in force, ApplySelectedProfile has the device use it and reports what did not reach
 * the device.
 */
#include "devices/base/profile_strip_routes.h"

#include <filesystem>
#include <optional>
#include <string>

#include "devices/base/device_notices.h"
#include "devices/controls/device_profile.h"
#include "ui/file_dialog.h"
#include "ui/paint_manager.h"
#include "windows/colour_option_file.h"

namespace halvorn::devices {
namespace {

using dui::RouteHit;
using dui::TNotifyUI;
using profiles::ProfileResult;

// The questions.
constexpr const char* kAskAdd = "message_text_27";
constexpr const char* kAskDelete = "message_text_29";
constexpr const char* kAskCopy = "message_text_26";
constexpr const char* kAskReset = "message_text_22";
// What is told when an operation on the list did nothing; results without
// a row say nothing (the last profile's delete button is off).
struct ResultText {
  ProfileResult result;
  const char* text;
};
constexpr ResultText kResultTexts[] = {
    {ProfileResult::kListFull, "message_text_30"},         {ProfileResult::kNameTaken, "message_text_5"},
    {ProfileResult::kNameBlank, "message_text_5_1"},       {ProfileResult::kNotAProfile, "profile_not_a_profile"},
    {ProfileResult::kOtherDevice, "profile_other_device"}, {ProfileResult::kUnreadable, "profile_not_read"},
    {ProfileResult::kNotWritten, "profile_not_written"},
};
// The profile switched to did not reach the device.
constexpr const char* kNotSent = "message_text_7";

// The file dialogs' type.
constexpr const char* kProfileFilter = "Profile Files(*.json)";
constexpr const char* kProfilePatterns = "*.json;";
constexpr const char* kProfileExtension = "json";

// Scans the table for a matching row. A result with no row, kDone included, shows nothing.
void TellResult(CQuenloUSBDevice& device, ProfileResult result) {
  for (const ResultText& row : kResultTexts) {
    if (row.result == result) Tell(device, row.text, true);
  }
}

// Fixes the profile file type, so callers pass only the open or save mode.
std::optional<std::filesystem::path> AskForFile(CQuenloUSBDevice& device, dui::FileDialogMode mode) {
  return devices::AskForFile(device, mode, kProfileFilter, kProfilePatterns, kProfileExtension);
}

// One adapter per handler, made at compile time, lets the route table hold plain function
// pointers. The notification and hit are not passed on.
template <void (*Handle)(CQuenloUSBDevice&, CDeviceProfileUI&)>
void WithStrip(CQuenloUSBDevice& device, TNotifyUI&, RouteHit) {
  if (CDeviceProfileUI* strip = device.ProfileStrip()) Handle(device, *strip);
}

void AddClicked(CQuenloUSBDevice& device, CDeviceProfileUI& strip) {
  if (Ask(device, kAskAdd)) TellResult(device, strip.AddProfile());
}

void CopyClicked(CQuenloUSBDevice& device, CDeviceProfileUI& strip) {
  if (Ask(device, kAskCopy)) TellResult(device, strip.CopyProfile());
}

void DeleteClicked(CQuenloUSBDevice& device, CDeviceProfileUI& strip) {
  // With fewer than two profiles or no selection, it returns before asking, so the last profile
  // cannot be deleted even from here.
  if (strip.GetSelectedIndex() < 0 || strip.GetProfileCount() < 2 || !Ask(device, kAskDelete)) return;
  const ProfileResult result = strip.DeleteProfile();
  TellResult(device, result);
  // The profile above it is the device's now.
  if (result == ProfileResult::kDone) ApplySelectedProfile(device);
}

void ImportClicked(CQuenloUSBDevice& device, CDeviceProfileUI& strip) {
  if (strip.GetSelectedIndex() < 0) return;
  // A full list is told before a file is looked for in vain.
  if (strip.GetProfileCount() >= static_cast<int>(profiles::kMaxProfiles)) {
    TellResult(device, ProfileResult::kListFull);
    return;
  }
  // A cancelled dialog gives no file, and nothing is told.
  if (const auto file = AskForFile(device, dui::FileDialogMode::kOpen)) TellResult(device, strip.ImportProfile(*file));
}

void ExportClicked(CQuenloUSBDevice& device, CDeviceProfileUI& strip) {
  if (strip.GetSelectedIndex() < 0) return;
  const auto file = AskForFile(device, dui::FileDialogMode::kSave);
  // A cancelled dialog and an empty path both end here without writing.
  if (file && !file->empty()) TellResult(device, strip.ExportProfile(*file));
}

void ResetClicked(CQuenloUSBDevice& device, CDeviceProfileUI& strip) {
  if (strip.GetSelectedIndex() < 0 || !Ask(device, kAskReset)) return;
  // The colour picker starts again from its shipped tiles too, but only
  // once the user said so.
  if (const auto folder = device.DataFolderPath()) {
    // The error_code overload keeps a missing colour file, or a removal that fails, from throwing.
    // The reset goes on either way.
    std::error_code error;
    // The colour option file sits in the parent of the device's data folder.
    std::filesystem::remove(folder->parent_path() / windows::kColourOptionFileName, error);
  }
  const ProfileResult result = strip.ResetProfile();
  TellResult(device, result);
  // Only a reset that succeeded is sent. A failed one leaves the device with what it had.
  if (result == ProfileResult::kDone) ApplySelectedProfile(device);
}

void RenameClicked(CQuenloUSBDevice& device, CDeviceProfileUI& strip) {
  // The edit's text is passed as typed. Blank and taken names come back as results and are told.
  const ProfileResult result = strip.RenameProfile(strip.GetNameEditText());
  TellResult(device, result);
  // The device holds the profile's document, name and all: it reads it again.
  if (result == ProfileResult::kDone) device.LoadProfile();
}

// Each click flips the menu between shown and hidden.
void MenuClicked(CQuenloUSBDevice&, CDeviceProfileUI& strip) { strip.ShowProfileMenu(!strip.IsProfileMenuVisible()); }

void ProfileChosen(CQuenloUSBDevice& device, CDeviceProfileUI& strip) {
  // The device is written only when the strip accepts the selection.
  if (strip.SelectProfile(strip.GetSelectedIndex(), false)) ApplySelectedProfile(device);
}

// The save button and Return in the name edit both lead to the same rename.
constexpr dui::NotifyRoute<CQuenloUSBDevice> kRoutes[] = {
    {{dui::kNotifyItemSelect, "device_profile_combo"}, &WithStrip<ProfileChosen>},
    {{dui::kNotifyClick, "profile_fun_spread_btn"}, &WithStrip<MenuClicked>},
    {{dui::kNotifyClick, "device_add_btn"}, &WithStrip<AddClicked>},
    {{dui::kNotifyClick, "device_sub_btn"}, &WithStrip<DeleteClicked>},
    {{dui::kNotifyClick, "device_copy_btn"}, &WithStrip<CopyClicked>},
    {{dui::kNotifyClick, "device_import_btn"}, &WithStrip<ImportClicked>},
    {{dui::kNotifyClick, "device_export_btn"}, &WithStrip<ExportClicked>},
    {{dui::kNotifyClick, "device_reset_btn"}, &WithStrip<ResetClicked>},
    {{dui::kNotifyClick, "device_profile_edit_save_btn"}, &WithStrip<RenameClicked>},
    {{dui::kNotifyReturn, "device_profile_name_edit"}, &WithStrip<RenameClicked>},
};

}  // namespace

std::span<const dui::NotifyRoute<CQuenloUSBDevice>> ProfileStripRoutes() { return kRoutes; }

void ApplySelectedProfile(CQuenloUSBDevice& device) {
  CDeviceProfileUI* strip = device.ProfileStrip();
  // Nothing is applied without a strip or a selected row.
  if (!strip || strip->GetSelectedIndex() < 0) return;
  const ProfileSwitchOutcome outcome = device.UseProfile(strip->GetSelectedIndex());
  TellKeySaveOutcome(device, outcome.keys);
  // The settings block, when the keys went (or that was told already).
  const bool keysWent = outcome.keys.macros == 0 && outcome.keys.keys == kResultSuccess;
  // For example, with macros 0, keys kResultSuccess and settings failed, kNotSent is shown. With a
  // macro excess, only TellKeySaveOutcome's message appears.
  if (outcome.settings != kResultSuccess && keysWent) Tell(device, kNotSent, true);
}

}  // namespace halvorn::devices
