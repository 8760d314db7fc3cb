// The macro editor of a device page: the device's macros, the events of the
// chosen one as rows (what happened, press or release, and the pause after
// it), recording from the keyboard and the mouse, and the tools that insert
// mouse actions and move, delete and time rows. It shows a MacroEditing
// model and keeps the macro files through MacroStore; what each button does
// is the page's routes' (macro_control_routes).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "profiles/macro_editing.h"
#include "profiles/macro_store.h"
#include "ui/container.h"
#include "ui/key_capture.h"

namespace dui {
class CEditUI;
class CListUI;
class CMenuWnd;
}  // namespace dui

namespace halvorn::devices {

class CMacroControlUI : public dui::CHorizontalLayoutUI {
 public:
  ~CMacroControlUI() override;
  std::string_view GetClass() const override { return "MacroControl"; }

  // The device's folder, where "macro.config" and the macro files are.
  void SetFolder(std::filesystem::path folder) { folder_ = std::move(folder); }
  // The questions and notices of the macro operations (the page's message boxes).
  void SetPrompts(profiles::MacroPrompts prompts) { prompts_ = std::move(prompts); }
  profiles::MacroStore Store() const { return {folder_, prompts_}; }
  // Told when a recording starts (true) and ends (false), whichever way it ends.
  void SetRecordingListener(std::function<void(bool)> listener) { recordingListener_ = std::move(listener); }
  // Told when a recording stopped because the macro is full.
  void SetFullListener(std::function<void()> listener) { fullListener_ = std::move(listener); }

  // The list from "macro.config", choosing macro `select` (-1: none; past
  // the end: the last) and showing it.
  void LoadMacroList(int select);
  std::vector<std::string> GetMacroNames() const;
  // -1 when none is chosen.
  int GetSelectedMacroIndex() const;
  // Shows macro index: its rows from its file and its name; -1 shows none.
  void ShowMacro(int index);

  profiles::MacroEditing& Editing() { return editing_; }
  // The rows again from the model, the model's chosen row chosen.
  void ShowRows();
  // The action list's chosen row becomes the model's.
  void TakeSelectedRow();
  // Each row's delay field into the model: 0-65535, the field rewritten
  // with what is kept.
  void TakeDelays();
  // Saves the chosen macro's rows; false when there is none or it failed.
  bool SaveSelectedMacro();

  // "macro_check_time": recordings use the constant delay.
  bool UsesConstantTime() const;
  // The constant delay field, 10-65535, rewritten with what is used;
  // raised: it was below 10.
  uint16_t ConstantDelay(bool* raised = nullptr);
  // The distance field of a movement, 0-255.
  uint8_t MoveDistance(profiles::MacroMove move) const;
  // Each distance field rewritten with what it gives.
  void TakeDistances();

  // Recording: keys and mouse buttons of the whole program go into the
  // model (keys are taken, mouse buttons go on to the window) until it
  // stops. Stopping by the stop button forgets that button's click.
  void StartRecording(profiles::MacroTimeMode time, profiles::MacroRecordPlace place);
  void StopRecording(bool byStopButton);
  bool IsRecording() const { return editing_.IsRecording(); }

  // The action menu of the row `row` (chosen first) at the pointer.
  void ShowActionMenu(dui::CControlUI& row);

  void DoEvent(dui::TEventUI& event) override;

 private:
  dui::CControlUI* Find(std::string_view name) const;
  template <typename T>
  T* FindAs(std::string_view name) const;
  bool TakeInput(const dui::CapturedKey& key);
  // The row just recorded, and the one before it whose pause it set.
  void ShowRecordedRow();
  void SetRecordingLook(bool recording);
  void EnableMacroTools(bool enabled);

  std::filesystem::path folder_;
  profiles::MacroPrompts prompts_;
  std::vector<profiles::MacroEntry> macros_;
  profiles::MacroEditing editing_;
  uint16_t constantDelayMs_ = profiles::kDefaultConstantDelayMs;
  std::function<void(bool)> recordingListener_;
  std::function<void()> fullListener_;
  std::unique_ptr<dui::CMenuWnd> menu_;
};

}  // namespace halvorn::devices
