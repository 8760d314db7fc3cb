/*
 * Builds the keyboard's device object, with its folder name, its row of the product table, its key
 * and LED counts and its name lists, and attaches it through AttachDevice. AttachKeyboard and
 * KeyboardDataFolder work on the object LoadKeyboard returns, so it comes first.
 */
#include "cli/attached_keyboard.h"

#include <string>

#include "devices/keyboard/keyboard_key_layout.h"

namespace halvorn::cli {
namespace {

using devices::CQuenloKeyboardDevice;

// The keyboard's row of the product table.
constexpr int kKeyboardModelIndex = 1;

}  // namespace

std::unique_ptr<CQuenloKeyboardDevice> LoadKeyboard(std::ostream& err) {
  auto keyboard = std::make_unique<CQuenloKeyboardDevice>();
  keyboard->SetFolderName(std::string(kKeyboardKind));
  keyboard->SetModelIndex(kKeyboardModelIndex);
  // The key count and the LED count are both the number of key positions.
  keyboard->SetKeyCount(static_cast<int>(devices::kKeyboardKeyPositions));
  keyboard->SetLedCount(static_cast<int>(devices::kKeyboardKeyPositions));
  keyboard->LoadNameLists();
  // The object is dropped when the defaults are missing: the caller gets null and HasDefaultData's
  // message on err.
  return HasDefaultData(*keyboard, keyboard->LightNames(), err) ? std::move(keyboard) : nullptr;
}

std::optional<std::filesystem::path> KeyboardDataFolder(const CQuenloKeyboardDevice& keyboard, std::string_view label,
                                                        std::ostream& err) {
  std::optional<std::filesystem::path> folder = keyboard.DataFolderPath();
  // The folder, or its absence, is returned as DataFolderPath gives it; only the message is added.
  if (!folder) err << label << "there is no usable data folder for the keyboard\n";
  return folder;
}

int AttachKeyboard(CQuenloKeyboardDevice& keyboard, std::string_view label, std::ostream& err) {
  return AttachDevice(keyboard, kKeyboardKind, label, err);
}

}  // namespace halvorn::cli
