#include "devices/keyboard/keyboard_system_options.h"

#include <array>
#include <optional>

#include "devices/keyboard/keyboard_settings_block.h"
#include "devices/keyboard/quenlo_keyboard_device.h"
#include "profiles/profile_records.h"
#include "ui/option.h"
#include "ui/slider.h"

namespace halvorn::devices {
namespace {

using profiles::KeyboardSystemStages;

// How a control carries its value.
enum class Reads {
  kChosenNumber,  // an option of a group: the number after its name's prefix
  kCheck,         // a check option: 1 while it is checked
  kSliderValue,   // a slider: its value
};

struct SystemControl {
  const char* name;  // the whole name, or for kChosenNumber the prefix before the number
  Reads reads;
  uint16_t KeyboardSystemStages::*field;
  int choices = 0;  // kChosenNumber: numbers 0 to choices - 1
};

constexpr SystemControl kSystemControls[] = {
    {"polling_rate_option_", Reads::kChosenNumber, &KeyboardSystemStages::pollingRate, kPollingRateOptions},
    {"repeat_delay_check_", Reads::kChosenNumber, &KeyboardSystemStages::repeatDelay, kRepeatDelayChoices},
    {"winlockflag_option", Reads::kCheck, &KeyboardSystemStages::winFlag},
    {"wflag_option", Reads::kCheck, &KeyboardSystemStages::wFlag},
    {"6flag_option", Reads::kCheck, &KeyboardSystemStages::key6Flag},
    {"repeat_rate_slider", Reads::kSliderValue, &KeyboardSystemStages::repeat},
};

// The notification a control tells its change with, and its name.
constexpr dui::RouteKey RouteOf(const SystemControl& control) {
  switch (control.reads) {
    case Reads::kChosenNumber:
      return {dui::kNotifySelectChanged, control.name, dui::NameForm::kNumbered};
    case Reads::kCheck:
      return {dui::kNotifySelectChanged, control.name};
    case Reads::kSliderValue:
      return {dui::kNotifyValueChanged, control.name};
  }
  return {};
}

// The control's value after the change, when it is one.
std::optional<int> ChangedValue(const SystemControl& control, const dui::TNotifyUI& msg, int number) {
  switch (control.reads) {
    case Reads::kChosenNumber: {
      // A group tells the option it deselected too: only the chosen one counts.
      const auto* option = dynamic_cast<const dui::COptionUI*>(msg.sender);
      if (!option || !option->IsSelected() || number < 0 || number >= control.choices) return std::nullopt;
      return number;
    }
    case Reads::kCheck: {
      const auto* option = dynamic_cast<const dui::COptionUI*>(msg.sender);
      if (!option) return std::nullopt;
      return option->IsSelected() ? 1 : 0;
    }
    case Reads::kSliderValue: {
      const auto* slider = dynamic_cast<const dui::CSliderUI*>(msg.sender);
      if (!slider) return std::nullopt;
      return slider->GetValue();
    }
  }
  return std::nullopt;
}

// The route's argument is the control's row.
void ApplyChange(CQuenloKeyboardDevice& keyboard, dui::TNotifyUI& msg, dui::RouteHit hit) {
  const SystemControl& control = kSystemControls[hit.argument];
  const std::optional<int> value = ChangedValue(control, msg, hit.number);
  if (!value || *value < 0 || *value > 0xFFFF) return;
  KeyboardSystemStages changed = keyboard.GetSystemStages();
  changed.*control.field = static_cast<uint16_t>(*value);
  keyboard.ApplySystemStages(changed);
}

constexpr auto kSystemRoutes = [] {
  std::array<dui::NotifyRoute<CQuenloKeyboardDevice>, std::size(kSystemControls)> routes{};
  for (size_t i = 0; i < routes.size(); ++i) {
    routes[i] = {RouteOf(kSystemControls[i]), &ApplyChange, static_cast<int>(i)};
  }
  return routes;
}();

}  // namespace

std::span<const dui::NotifyRoute<CQuenloKeyboardDevice>> SystemPanelRoutes() { return kSystemRoutes; }

}  // namespace halvorn::devices
