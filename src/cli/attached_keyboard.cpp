#include "cli/attached_keyboard.h"

#include <filesystem>
#include <string>

#include "cli/device_selection.h"
#include "devices/keyboard/keyboard_key_layout.h"
#include "devices/keyboard/macro_download.h"
#include "transport/device_commands.h"
#include "transport/supported_interfaces.h"

namespace halvorn::cli {
namespace {

using devices::CQuenloKeyboardDevice;

// The keyboard's row of the product table and its folder in the data folder.
constexpr int kKeyboardModelIndex = 1;
constexpr const char* kKeyboardFolder = "keyboard";

}  // namespace

std::unique_ptr<CQuenloKeyboardDevice> LoadKeyboard(std::ostream& err) {
  auto keyboard = std::make_unique<CQuenloKeyboardDevice>();
  keyboard->SetFolderName(kKeyboardFolder);
  keyboard->SetModelIndex(kKeyboardModelIndex);
  keyboard->SetKeyCount(static_cast<int>(devices::kKeyboardKeyPositions));
  keyboard->SetLedCount(static_cast<int>(devices::kKeyboardKeyPositions));
  keyboard->LoadNameLists();
  if (keyboard->LightNames().effectValues.empty() || !std::filesystem::exists(keyboard->DefaultProfilePath())) {
    err << "halvornctl: the keyboard's default data is missing from "
        << keyboard->DefaultProfilePath().parent_path().string() << "\n";
    return nullptr;
  }
  return keyboard;
}

std::optional<std::filesystem::path> KeyboardDataFolder(const CQuenloKeyboardDevice& keyboard, std::string_view label,
                                                        std::ostream& err) {
  std::optional<std::filesystem::path> folder = keyboard.DataFolderPath();
  if (!folder) err << label << "there is no usable data folder for the keyboard\n";
  return folder;
}

int AttachKeyboard(CQuenloKeyboardDevice& keyboard, std::string_view label, std::ostream& err) {
  std::string error;
  if (!OpenDeviceChannel("keyboard", keyboard.Channel(), &error)) {
    err << "halvornctl: " << error << "\n";
    return 1;
  }
  keyboard.SetTypeCode(keyboard.Channel().ReceiverMode() ? kKeyboardByReceiver : kKeyboardByCable);
  keyboard.SetRole(kCommandInterface);
  const int result = keyboard.Attach();
  return result == kResultSuccess ? 0 : ReportFailure(label, result, err);
}

int ReportFailure(std::string_view label, int result, std::ostream& err) {
  err << label << "failed with result " << result << " (" << CommandResultName(result) << ")\n";
  return 1;
}

int ReportUnsavedProfile(std::string_view label, CQuenloKeyboardDevice& keyboard, std::ostream& err) {
  err << label << "the keyboard took it, but the profile could not be saved to "
      << keyboard.Profile().GetProfilePath().string() << "\n";
  return 1;
}

std::string MacroDownloadProblem(int result) {
  if (result == devices::kDownloadFailed) {
    return "the macros the keys use could not be sent to the keyboard's macro memory";
  }
  if (result > 0) {
    // The download counts what is too much in 4-byte events, rounded up.
    return "the macros the keys use do not fit in the keyboard's macro memory (about " + std::to_string(result * 4) +
           " bytes too many)";
  }
  return "";
}

int ReportKeySave(std::string_view label, const devices::KeySaveOutcome& outcome, CQuenloKeyboardDevice& keyboard,
                  std::ostream& err) {
  int status = 0;
  if (const std::string problem = MacroDownloadProblem(outcome.macros); !problem.empty()) {
    err << label << problem << (outcome.macros > 0 ? ": the key keeps its default" : "") << "\n";
    status = 1;
  }
  if (outcome.keys != kResultSuccess) status = ReportFailure(label, outcome.keys, err);
  if (!outcome.profileSaved) {
    err << label << "the profile could not be saved to " << keyboard.Profile().GetProfilePath().string() << "\n";
    status = 1;
  }
  return status;
}

}  // namespace halvorn::cli
