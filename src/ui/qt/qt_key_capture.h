// The key capture's Qt side: while a capture runs, an event filter on the
// application takes every key press and release before any window or edit
// sees it, and hands it on as a virtual-key code (unless the capture's keys
// come from the key source: then it only keeps them from the windows).
#pragma once

#include <QObject>
#include <cstdint>

#include "ui/key_capture.h"

class QKeyEvent;

namespace dui {

class QtKeyCapture : public QObject, public IKeyCaptureBackend {
 public:
  // Becomes the capture's backend; the application must exist.
  QtKeyCapture();
  ~QtKeyCapture() override;
  QtKeyCapture(const QtKeyCapture&) = delete;
  QtKeyCapture& operator=(const QtKeyCapture&) = delete;

  void Start() override;
  void Stop() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool installed_ = false;
  struct HeardClick {
    quint64 timestamp = 0;
    uint8_t button = 0;
    bool pressed = false;
    bool operator==(const HeardClick&) const = default;
  };
  HeardClick lastClick_;
};

// The virtual-key code of a key event, 0 when it has none. The physical key
// where the platform says which one it is (X11 and Wayland key codes are the
// kernel's plus 8), so that Shift+1 is the 1 key and the right-hand
// modifiers are told from the left; otherwise the Qt key, the keypad told
// apart by its modifier and the modifiers taken as the left-hand ones.
uint32_t QtVirtualKey(const QKeyEvent& event, bool platformKeyCodes);

}  // namespace dui
