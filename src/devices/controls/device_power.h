// A product's power indicator: battery level as text and ring, charge
// state, the wireless mark and, on a mouse pad with a charging area, the
// kind of phone lying on it. Its layout holds "device_power_Layout",
// "device_power_value", "device_wuxian_logo", "device_Power_progress",
// "device_power_status" and "device_phone_type".
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/container.h"

namespace halvorn::devices {

// The longest power report the indicator reads.
inline constexpr size_t kPowerReportLength = 64;

class CMpDevicePowerUI : public dui::CHorizontalLayoutUI {
 public:
  std::string_view GetClass() const override { return "MpDevicePower"; }
  // After the base's activation it sends "selectchanged" for itself.
  bool Activate() override;

  // A receiver type is kept as its wired type.
  void SetKind(int kind, int subKind);
  int Kind() const { return kind_; }
  int SubKind() const { return subKind_; }
  // Shows "device_power_Layout" when mode is not 0.
  void ShowPower(int mode);
  // Shows the device's power report: up to 64 bytes, shorter ones read as
  // zero-filled.
  void Update(const uint8_t* report, size_t length);

 private:
  // The five parts Update writes; false while one is missing.
  bool FindParts();
  dui::CControlUI* FindPart(const char* name);

  int kind_ = 0;
  int subKind_ = 0;
  dui::CControlUI* powerLayout_ = nullptr;
  dui::CControlUI* value_ = nullptr;
  dui::CControlUI* wirelessLogo_ = nullptr;
  dui::CControlUI* progress_ = nullptr;
  dui::CControlUI* status_ = nullptr;
  dui::CControlUI* phoneType_ = nullptr;
};

}  // namespace halvorn::devices
