/*
 * Shows message boxes, file dialogs and the colour picker over a device page's window, with no
 * owner window when the device has no paint manager. It also turns the outcome of sending keys and
 * macros into notices. Texts go by id through the resource manager, and WithNumber puts a number
 * into such a text.
 */
#include "devices/base/device_notices.h"

#include "ui/paint_manager.h"
#include "ui/resource_manager.h"
#include "windows/color_select_wnd.h"
#include "windows/msg_wnd.h"

namespace halvorn::devices {
namespace {

constexpr const char* kNotSent = "message_text_7";
constexpr const char* kMacrosTooLarge = "message_text_16";
constexpr const char* kProfileNotSaved = "keyset_not_saved";

int ShowOver(CQuenloUSBDevice& device, const std::string& text, bool isTextId, int buttons) {
  const dui::CPaintManagerUI* manager = device.GetManager();
  return windows::ShowMessage(manager ? manager->GetPaintWindow() : 0, "", text,
                              manager ? manager->GetDPI().GetDPI() : 96, isTextId, buttons);
}

}  // namespace

std::string TextOf(const char* id) { return dui::CResourceManager::GetInstance().GetText(id).value_or(id); }

std::string WithNumber(const std::string& text, int number) {
  // Only the first "%d" is replaced; a text without one gets the number in brackets after it, so
  // "Too large" with 3 becomes "Too large (3)".
  const size_t at = text.find("%d");
  if (at == std::string::npos) return text + " (" + std::to_string(number) + ")";
  return text.substr(0, at) + std::to_string(number) + text.substr(at + 2);
}

void Tell(CQuenloUSBDevice& device, const std::string& text, bool isTextId) {
  ShowOver(device, text, isTextId, windows::kMessageOk);
}

bool Ask(CQuenloUSBDevice& device, const char* textId) {
  return ShowOver(device, textId, true, windows::kMessageOkCancel) == 1;
}

std::optional<std::filesystem::path> AskForFile(CQuenloUSBDevice& device, dui::FileDialogMode mode,
                                                std::string_view filterName, std::string_view patterns,
                                                std::string_view extension) {
  dui::FileDialogRequest request;
  request.mode = mode;
  const dui::CPaintManagerUI* manager = device.GetManager();
  request.owner = manager ? manager->GetPaintWindow() : 0;
  request.filterName = filterName;
  request.patterns = dui::SplitFilePatterns(patterns);
  request.defaultExtension = extension;
  return dui::ShowFileDialog(request);
}

void TellKeySaveOutcome(CQuenloUSBDevice& device, const KeySaveOutcome& outcome) {
  // A macro count of -1 means the macros were not sent, and a positive count tells how much too
  // large they are; either of these is told instead of a key-table failure. So at most one of
  // these three notices appears, and the unsaved-profile notice can follow it.
  if (outcome.macros == -1) {
    Tell(device, kNotSent, true);
  } else if (outcome.macros > 0) {
    Tell(device, WithNumber(TextOf(kMacrosTooLarge), outcome.macros), false);
  } else if (outcome.keys != kResultSuccess) {
    Tell(device, kNotSent, true);
  }
  if (!outcome.profileSaved) Tell(device, kProfileNotSaved, true);
}

std::optional<uint32_t> AskForColour(CQuenloUSBDevice& device, uint32_t colour) {
  const auto folder = device.DataFolderPath();
  // The picker gets the parent of the data folder, when there is one, and the folder that holds
  // the default profile.
  const windows::ColourPickerFolders folders{folder ? std::optional(folder->parent_path()) : std::nullopt,
                                             device.DefaultProfilePath().parent_path()};
  const dui::CPaintManagerUI* manager = device.GetManager();
  return windows::PickColour(manager ? manager->GetPaintWindow() : 0, colour, manager ? manager->GetDPI().GetDPI() : 96,
                             folders);
}

}  // namespace halvorn::devices
