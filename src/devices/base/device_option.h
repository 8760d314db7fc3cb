// The device selector's entry for one product: its icon (plain or marked
// for synchronised lighting), its name, and the timers that drive the
// device's start-up read-back, preview, power refresh and wireless link
// watch. Its layout holds the option "device_select", the option
// "synchro_device_select" and the label "device_select_name".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ui/container.h"
#include "ui/notify_routes.h"

namespace dui {
class COptionUI;
class CLabelUI;
}  // namespace dui

namespace halvorn::devices {

class CQuenloUSBDevice;

// The entry's timers (of the main paint manager).
enum DeviceOptionTimer : uintptr_t {
  kPreviewTimer = 1000,
  kStartUpTimer = 1001,
  kRereadTimer = 1002,
  kReservedTimer1 = 1003,
  kReservedTimer2 = 1004,
  kPowerTimer = 1005,
  kLinkWatchTimer = 1007,
};

// Icon kinds.
enum DeviceIconKind : int {
  kIconKeyboard = 1,
  kIconMouse = 2,
  kIconMousePad = 3,
  kIconHeadset = 4,
  kIconHub = 5,
  kIconHeadset7 = 7,
};

class CDeviceOptionUI : public dui::CHorizontalLayoutUI, public dui::INotifyRouteOwner {
 public:
  CDeviceOptionUI();
  ~CDeviceOptionUI() override;
  std::string_view GetClass() const override { return "DeviceOption"; }

  // After the base's activation it sends "selectchanged" for itself.
  bool Activate() override;
  // Keeps the shown flag, then the base's.
  void SetVisible(bool visible = true) override;
  // Timer events go to the timer handler, then every event to the base.
  void DoEvent(dui::TEventUI& event) override;
  // Listens to its window for clicks on the synchronisation mark.
  void SetManager(dui::CPaintManagerUI* manager, dui::CControlUI* parent, bool init = true) override;
  // The built layout takes the pictures of the present kind.
  void DoInit() override { ApplyImages(); }
  // What the entry hears of its window: its own synchronisation mark.
  const dui::CNotifyRouter& NotifyRoutes() const override { return routes_; }

  // Images and tooltip of "device_select" by icon kind; the four paths are kept.
  void SetKind(int kind, int subKind);
  int Kind() const { return kind_; }
  int SubKind() const { return subKind_; }
  const std::string& NormalImage() const { return normalImage_; }
  const std::string& SelectedImage() const { return selectedImage_; }
  const std::string& SynchroNormalImage() const { return synchroNormalImage_; }
  const std::string& SynchroSelectedImage() const { return synchroSelectedImage_; }

  void ShowSynchro(bool visible);
  void SetSynchro(bool selected);
  bool IsSynchro() const;
  bool IsSelected() const;
  void Select(bool selected);

  void BindTab(const std::string& layoutName, int index);
  int GetBindTabIndex() const;  // -1 without the option
  std::string GetBindTabName() const;
  void SetBindTabIndex(int index);

  // A negative index keeps the old one.
  void SetPowerIndex(const std::string& layoutName, int index);
  int GetPowerIndex() const { return powerIndex_; }
  const std::string& GetPowerLayoutName() const { return powerLayoutName_; }
  // Moves the power index (the registry renumbers after removing an entry).
  void SetPowerIndexValue(int index) { powerIndex_ = index; }

  void SetGroup(const std::string& name);
  void SetNameText(const std::string& text);

  // Links entry and device both ways.
  void SetDevice(CQuenloUSBDevice* device);
  CQuenloUSBDevice* Device() const { return device_; }
  bool IsShown() const { return shown_; }
  int RetryCount() const { return retries_; }

  // Timer 1001 after 500 ms.
  void StartUp();
  // Timer 1007 after ms, when the device's channel is connected.
  void StartLinkWatch(uint32_t ms);
  // Starts (or restarts) one of the entry's timers; its device asks for
  // this from its worker threads through the main window.
  void StartTimer(uintptr_t id, uint32_t ms) { Restart(id, ms); }
  // The device's light thread changed the frame it streams: the preview
  // runs at once, or as soon as the path allows another frame.
  void StreamChangedFrame();

 private:
  static std::span<const dui::NotifyRoute<CDeviceOptionUI>> OwnRoutes();
  void OnTimer(uintptr_t id);
  // Paints the preview, streams its frame and starts the preview timer again.
  void RunPreview();
  void Restart(uintptr_t id, uint32_t ms);
  void SendLink(bool up);
  void ApplyImages();
  dui::COptionUI* FindOption(const char* name) const;
  dui::COptionUI* SelectOption() const;
  dui::COptionUI* SynchroOption() const;
  dui::CLabelUI* NameLabel() const;

  CQuenloUSBDevice* device_ = nullptr;
  int kind_ = 0;
  int subKind_ = 0;
  std::string synchroSelectedImage_;
  std::string synchroNormalImage_;
  std::string selectedImage_;
  std::string normalImage_;
  std::string tooltip_;
  std::string powerLayoutName_;
  int powerIndex_ = -1;
  bool shown_ = true;
  int retries_ = 0;
  int attachFailures_ = 0;  // start-up reads failed in a row
  std::optional<uint64_t> lastPreview_;  // tick clock

  // The entry's ear for its own mark: a user's click on it switches the
  // icon's pictures as SetSynchro does.
  struct SynchroWatch : dui::INotifyUI {
    void Notify(dui::TNotifyUI& msg) override;
    CDeviceOptionUI* owner = nullptr;
  };
  SynchroWatch watch_;
  dui::CNotifyRouter routes_;
};

}  // namespace halvorn::devices
