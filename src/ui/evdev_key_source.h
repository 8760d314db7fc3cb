// Keys read from the program's keyboards' own input devices (their evdev
// event nodes), so that a recording hears them whichever window has the
// focus. A desktop session lets its user read these nodes only where a udev
// rule grants it; elsewhere the source hears nothing and the toolkit's keys
// serve.
//
// The nodes are found anew at every start: the entries eventN of
// <sysfsRoot>/class/input whose input device (device/id/{vendor,product}) is
// one of the supported keyboards, as <nodeFolder>/eventN. While a recording
// runs, a worker thread reads their input_event records and posts each key's
// press and release to the main thread, where the key capture gets it.
// Auto-repeats, other event types, keys without a virtual-key code and the
// bytes of a short record are dropped. Nothing is grabbed: the desktop still
// gets every key.
#pragma once

#include <string>
#include <vector>

#include "platform/message_queue.h"
#include "platform/worker_thread.h"
#include "ui/key_capture.h"

namespace dui {

// The supported keyboards' event nodes that this process may open for
// reading, in node order.
std::vector<std::string> ReadableKeyboardNodes(const std::string& sysfsRoot, const std::string& nodeFolder);

class EvdevKeySource : public IKeySource {
 public:
  // Becomes the key capture's key source. Keys go through queue, whose
  // owner thread must be the key capture's.
  EvdevKeySource(std::string sysfsRoot, std::string nodeFolder,
                 halvorn::MessageQueue& queue = halvorn::MessageQueue::Main());
  ~EvdevKeySource() override;
  EvdevKeySource(const EvdevKeySource&) = delete;
  EvdevKeySource& operator=(const EvdevKeySource&) = delete;

  // Opens the readable nodes and reads them until Stop; false when none opened.
  bool Start() override;
  void Stop() override;

 private:
  const std::string sysfsRoot_;
  const std::string nodeFolder_;
  halvorn::MessageQueue& queue_;
  const halvorn::WindowHandle keyWindow_;  // a handler on the queue, no window on screen
  halvorn::WorkerThread reader_;
};

}  // namespace dui
