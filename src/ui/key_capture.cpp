#include "ui/key_capture.h"

#include <utility>

namespace dui {
namespace {

struct CaptureState {
  const void* owner = nullptr;
  CKeyCapture::Sink sink;
  bool mouseButtons = false;
  IKeyCaptureBackend* backend = nullptr;
  IKeySource* keySource = nullptr;
  bool keysFromSource = false;  // the source was started and hears keys
};

CaptureState& State() {
  static CaptureState state;
  return state;
}

// Runs the key source exactly while a recording runs.
void FollowRecording(CaptureState& state) {
  const bool recording = state.keySource && state.owner && state.mouseButtons;
  if (recording && !state.keysFromSource) {
    state.keysFromSource = state.keySource->Start();
  } else if (!recording && state.keysFromSource) {
    state.keysFromSource = false;
    state.keySource->Stop();
  }
}

}  // namespace

void CKeyCapture::Begin(const void* owner, Sink sink, bool withMouseButtons) {
  CaptureState& state = State();
  const bool wasActive = state.owner != nullptr;
  state.owner = owner;
  state.sink = std::move(sink);
  state.mouseButtons = withMouseButtons;
  if (!wasActive && state.backend) state.backend->Start();
  FollowRecording(state);
}

void CKeyCapture::End(const void* owner) {
  CaptureState& state = State();
  if (!owner || state.owner != owner) return;
  state.owner = nullptr;
  state.sink = nullptr;
  state.mouseButtons = false;
  FollowRecording(state);
  if (state.backend) state.backend->Stop();
}

bool CKeyCapture::IsActive() { return State().owner != nullptr; }
bool CKeyCapture::IsActive(const void* owner) { return owner && State().owner == owner; }
bool CKeyCapture::WantsMouseButtons() { return State().owner != nullptr && State().mouseButtons; }

bool CKeyCapture::Deliver(const CapturedKey& key) {
  CaptureState& state = State();
  if (!state.owner || !state.sink || (key.mouseButton != 0 && !state.mouseButtons)) return false;
  // The sink may end the capture (or start another) while it runs.
  const Sink sink = state.sink;
  return sink(key);
}

void CKeyCapture::SetBackend(IKeyCaptureBackend* backend) {
  CaptureState& state = State();
  if (state.backend && state.owner) state.backend->Stop();
  state.backend = backend;
  if (state.backend && state.owner) state.backend->Start();
}

void CKeyCapture::SetKeySource(IKeySource* source) {
  CaptureState& state = State();
  if (state.keysFromSource) {
    state.keysFromSource = false;
    state.keySource->Stop();
  }
  state.keySource = source;
  FollowRecording(state);
}

bool CKeyCapture::KeysFromSource() { return State().keysFromSource; }

}  // namespace dui
