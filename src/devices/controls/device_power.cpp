/*
 * Reads a device's power report into the named parts of its layout. Update looks those parts up on
 * first use, keeps pointers to them, and does nothing until all five are found. It then sets the
 * battery text and ring from byte 0 and the charge image from byte 1. For cable keyboards and mice
 * it shows the wireless mark from byte 3, and on a mouse pad the phone type from byte 5.
 */
#include "devices/controls/device_power.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "transport/device_slot.h"
#include "ui/paint_manager.h"
#include "ui/progress.h"
#include "ui/ui_event.h"

namespace halvorn::devices {

namespace {

struct PhoneType {
  const char* textId;
  const char* image;
};
// By report byte 5; anything else: no phone.
constexpr std::array<PhoneType, 4> kPhoneTypes{{
    {"Phone_type_no_device", "file='power/Phone_type_no_device.png'"},
    {"Phone_type_iphone", "file='power/Phone_type_iphone.png'"},
    {"Phone_type_samsung", "file='power/Phone_type_samsung.png'"},
    {"Phone_type_other", "file='power/Phone_type_other.png'"},
}};

// By report byte 1 (charge state); other values leave the status as it is.
constexpr std::array<const char*, 3> kChargeImages{
    "file='power/powered.png'",
    "file='power/powering.png'",
    "file='power/power.png'",
};

constexpr int kMaxBattery = 100;

}  // namespace

bool CMpDevicePowerUI::Activate() {
  if (!CHorizontalLayoutUI::Activate()) return false;
  // The notification is only sent when the control has a manager.
  if (dui::CPaintManagerUI* manager = GetManager()) manager->SendNotify(this, dui::kNotifySelectChanged);
  return true;
}

void CMpDevicePowerUI::SetKind(int kind, int subKind) {
  // Update compares kind_ against wired kinds, so a receiver kind is stored through WiredType.
  kind_ = WiredType(static_cast<uint16_t>(kind));
  subKind_ = subKind;
}

void CMpDevicePowerUI::ShowPower(int mode) {
  if (!powerLayout_) powerLayout_ = FindPart("device_power_Layout");
  if (powerLayout_) powerLayout_->SetVisible(mode != 0);
}

dui::CControlUI* CMpDevicePowerUI::FindPart(const char* name) {
  return FindControl([name](dui::CControlUI* control) { return control->GetName() == name; });
}

bool CMpDevicePowerUI::FindParts() {
  // Once all five pointers are set, no lookups are repeated; if one is still missing, all five are
  // searched again.
  if (value_ && wirelessLogo_ && progress_ && status_ && phoneType_) return true;
  value_ = FindPart("device_power_value");
  wirelessLogo_ = FindPart("device_wuxian_logo");
  progress_ = FindPart("device_Power_progress");
  status_ = FindPart("device_power_status");
  phoneType_ = FindPart("device_phone_type");
  return value_ && wirelessLogo_ && progress_ && status_ && phoneType_;
}

void CMpDevicePowerUI::Update(const uint8_t* report, size_t length) {
  if (!FindParts()) return;
  std::array<uint8_t, kPowerReportLength> bytes{};
  // The buffer is zero-filled, so a null or short report reads as zeros. A report longer than 64
  // bytes is cut off.
  if (report) std::memcpy(bytes.data(), report, std::min(length, bytes.size()));

  // A device that says more than 100 % is full, not "-20 %" of ring.
  const int battery = std::min<int>(bytes[0], kMaxBattery);
  auto* progress = dynamic_cast<dui::CProgressUI*>(progress_);
  // The ring takes the complement of the battery level: a battery of 80 sets it to 20.
  if (progress) progress->SetValue(kMaxBattery - battery);
  char text[16];
  std::snprintf(text, sizeof text, "%d%s", battery, "%");
  value_->SetText(text);

  if (kind_ == kKeyboardByCable || kind_ == kMouseByCable) wirelessLogo_->SetVisible(bytes[3] != 0);
  // A charge byte of 1 picks powering.png. A value of 3 or more leaves the status image and the
  // ring's visibility as they were.
  if (bytes[1] < kChargeImages.size()) {
    status_->SetBkImage(kChargeImages[bytes[1]]);
    progress_->SetVisible(true);
  }
  if (kind_ == kMousePad) {
    // A phone byte out of range falls back to the no-device entry.
    const PhoneType& phone = bytes[5] < kPhoneTypes.size() ? kPhoneTypes[bytes[5]] : kPhoneTypes[0];
    phoneType_->SetTextId(phone.textId);
    phoneType_->SetBkImage(phone.image);
    // Only a pad has a place for a phone; the layout keeps it hidden until then.
    phoneType_->SetVisible(true);
  }
}

}  // namespace halvorn::devices
