#include "devices/keyboard/keyboard_system_options.h"

#include "devices/keyboard/keyboard_settings_block.h"
#include "devices/keyboard/quenlo_keyboard_device.h"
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

// The control's value after the change, when it is one.
std::optional<int> ChangedValue(const SystemControl& control, const dui::TNotifyUI& msg) {
  const std::string& name = msg.sender->GetName();
  switch (control.reads) {
    case Reads::kChosenNumber: {
      const auto* option = dynamic_cast<const dui::COptionUI*>(msg.sender);
      const std::optional<NumberedName> numbered = SplitNumberedName(name);
      if (!numbered || numbered->prefix != control.name) return std::nullopt;
      // A group tells the option it deselected too: only the chosen one counts.
      if (msg.type != dui::kNotifySelectChanged || !option || !option->IsSelected()) return std::nullopt;
      if (numbered->number < 0 || numbered->number >= control.choices) return std::nullopt;
      return numbered->number;
    }
    case Reads::kCheck: {
      const auto* option = dynamic_cast<const dui::COptionUI*>(msg.sender);
      if (msg.type != dui::kNotifySelectChanged || !option || name != control.name) return std::nullopt;
      return option->IsSelected() ? 1 : 0;
    }
    case Reads::kSliderValue: {
      const auto* slider = dynamic_cast<const dui::CSliderUI*>(msg.sender);
      if (msg.type != dui::kNotifyValueChanged || !slider || name != control.name) return std::nullopt;
      return slider->GetValue();
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<KeyboardSystemStages> SystemOptionChange(const dui::TNotifyUI& msg, const KeyboardSystemStages& stages) {
  if (!msg.sender) return std::nullopt;
  for (const SystemControl& control : kSystemControls) {
    const std::optional<int> value = ChangedValue(control, msg);
    if (!value || *value < 0 || *value > 0xFFFF) continue;
    KeyboardSystemStages changed = stages;
    changed.*control.field = static_cast<uint16_t>(*value);
    return changed;
  }
  return std::nullopt;
}

}  // namespace halvorn::devices
