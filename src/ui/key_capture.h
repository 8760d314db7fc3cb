// Keys taken for the program itself, wherever the focus is: while a capture
// runs, every key press and release goes to its owner and nowhere else (the
// key assignment panel learns the key the user wants that way, so that a
// key the desktop or the focused edit would act on is not acted on). The Qt
// backend feeds it from an application-wide event filter that it installs
// only while a capture runs; tests feed it directly. Main thread only.
//
// A recording (a capture that hears the mouse buttons too) may take its keys
// from a key source instead: the keyboard's own input device, heard whichever
// window has the focus. While the source hears them, the backend still keeps
// the keys from the windows but leaves delivering them to the source.
#pragma once

#include <cstdint>
#include <functional>

namespace dui {

// A key by its virtual-key code (Windows numbering, the left and right
// modifiers told apart: 0xA0-0xA5, 0x5B, 0x5C), pressed or released; or,
// for an owner that asked for them, a mouse button (virtualKey 0).
struct CapturedKey {
  uint32_t virtualKey = 0;
  bool pressed = true;
  uint8_t mouseButton = 0;  // kCapturedLeft ... ; 0 for a key
};
// Mouse buttons, numbered as macros store them.
inline constexpr uint8_t kCapturedLeft = 1, kCapturedRight = 2, kCapturedMiddle = 4, kCapturedBack = 8,
                         kCapturedForward = 16;

class IKeyCaptureBackend {
 public:
  virtual ~IKeyCaptureBackend() = default;
  // Start and stop taking the keys of the whole program.
  virtual void Start() = 0;
  virtual void Stop() = 0;
};

// Keys from outside the toolkit, for recordings. Started when a recording
// begins, stopped when it ends; it hands each key to Deliver on the main
// thread.
class IKeySource {
 public:
  virtual ~IKeySource() = default;
  // False when it hears no key (nothing it may read): the backend's keys
  // serve the recording then.
  virtual bool Start() = 0;
  virtual void Stop() = 0;
};

class CKeyCapture {
 public:
  // Whether the owner took the key; a key it does not take goes on as if
  // there were no capture (the owner may have ended it, e.g. because it is
  // no longer shown).
  using Sink = std::function<bool(const CapturedKey&)>;

  // Starts the owner's capture, ending any other. With mouse buttons the
  // owner hears them too; a button it does not take goes on to the window
  // (so that the owner's own buttons can still be clicked). Such a capture
  // is a recording, and takes its keys from the key source where one hears
  // them.
  static void Begin(const void* owner, Sink sink, bool withMouseButtons = false);
  // Ends the owner's capture; another owner's goes on.
  static void End(const void* owner);
  static bool IsActive();
  static bool IsActive(const void* owner);
  static bool WantsMouseButtons();
  // A key of the program; true when the capture took it.
  static bool Deliver(const CapturedKey& key);

  // Null: nothing feeds captures but Deliver.
  static void SetBackend(IKeyCaptureBackend* backend);
  // Null: recordings take their keys from the backend.
  static void SetKeySource(IKeySource* source);
  // The running capture's keys come from the key source: the backend
  // delivers none of them (but still keeps them from the windows).
  static bool KeysFromSource();
};

}  // namespace dui
