// Fuzzes a macro file as the program reads it: whether it imports it, its
// events checked and clamped, kept as the editor's rows, then packed into the
// device's macro image, which must read back as the same events. Input: the
// file's bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "devices/base/macro_download.h"
#include "fuzz_folder.h"
#include "profiles/json_file.h"
#include "profiles/macro_editing.h"
#include "profiles/macro_store.h"
#include "transport/macro_image.h"

namespace {

using namespace halvorn;

using halvorn::fuzz::Require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const profiles::JsonDocument document = profiles::ParseJsonDocument(bytes);
  if (document.status != profiles::JsonDocument::Status::kOk) return 0;

  const std::vector<profiles::MacroEventRecord> events = profiles::MacroEventsFrom(document.value);
  Require(events.size() <= profiles::kMaxMacroEvents);
  // A file the program imports is played whole: every event reads.
  if (profiles::IsMacroDocument(document.value)) Require(events.size() == document.value["Events"].size());
  // The editor's rows keep each event as it is.
  for (const profiles::MacroEventRecord& event : events) {
    Require(profiles::MacroEventOf(profiles::MacroRowOf(event)) == event);
  }
  MacroEvents packed;
  for (const profiles::MacroEventRecord& event : events) {
    Require(event.type <= 0x7F);
    packed.push_back(devices::DeviceEvent(event));
  }

  // The same macro twice: records after the first start where they should.
  const auto image = BuildMacroImage({packed, packed});
  Require(image.has_value());
  Require(image->size() == kMacroImageHeaderLength + 2 * (6 + 4 * packed.size()));
  const auto parsed = ParseMacroImage(*image);
  Require(parsed.has_value() && parsed->size() == 2);
  for (const MacroEvents& macro : *parsed) {
    Require(macro.size() == events.size());
    for (size_t i = 0; i < events.size(); ++i) {
      Require(macro[i].delayMs == events[i].delayMs);
      Require(macro[i].down == events[i].down);
      Require((macro[i].type & 0x7F) == events[i].type);
      Require(macro[i].code == events[i].button);
    }
  }

  // A delay text reads the same however often it is normalised.
  const Json::Value& root = document.value;
  if (root.isObject() && root["Events"].isArray()) {
    for (Json::ArrayIndex i = 0; i < root["Events"].size() && i < 8; ++i) {
      const Json::Value& event = root["Events"][i];
      if (!event.isObject() || !event["Delay"].isString()) continue;
      const uint16_t delay = profiles::ParseDelayText(event["Delay"].asString());
      Require(profiles::ParseDelayText(std::to_string(delay)) == delay);
    }
  }
  return 0;
}
