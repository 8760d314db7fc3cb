/*
 * Turns a key list into what the device receives. CollectUsedMacros picks the macro indices the
 * keys reference, in first-use order. UsedMacroEvents loads each macro's events, and
 * DownloadMacros sizes the image, builds it and writes it. DeviceKeyTable and WriteKeyTable then
 * renumber each macro reference to its place in an order vector. The same vector must therefore
 * serve the image and both layers' tables. The macro count is reloaded from the folder's macro
 * list on each call.
 */
#include "devices/base/macro_download.h"

#include <algorithm>
#include <mutex>
#include <new>

#include "platform/debug_output.h"

namespace halvorn::devices {
namespace {

using profiles::KeyListEntry;

// Each macro costs two bytes in the image's offset table and a four-byte record header, on top of
// four bytes per event.
constexpr size_t kRecordBytes = 2 + 4;  // offset table slot and record header
constexpr size_t kEventBytes = 4;

// Computes the image size before anything is built, so an oversized image is turned away early.
// For example, two macros of 3 and 0 events need the header plus (6 + 12) plus (6 + 0) bytes.
size_t ImageLength(const std::vector<MacroEvents>& macros) {
  size_t total = kMacroImageHeaderLength;
  for (const MacroEvents& events : macros) total += kRecordBytes + kEventBytes * events.size();
  return total;
}

}  // namespace

// A linear find keeps the first-appearance order, which is the image order. A key whose index is
// at or past macroCount is skipped here and later falls back to its default in DeviceAssignment.
std::vector<int> CollectUsedMacros(const std::vector<KeyListEntry>& keys, size_t macroCount,
                                   const AbsentPosition& absent) {
  std::vector<int> used;
  for (const KeyListEntry& key : keys) {
    if (!profiles::IsMacroAssignment(key.type) || key.code1 >= macroCount) continue;
    // An empty AbsentPosition is allowed and excludes nothing.
    if (absent && absent(key.position)) continue;
    if (std::find(used.begin(), used.end(), key.code1) == used.end()) used.push_back(key.code1);
  }
  return used;
}

std::vector<int> CollectUsedMacros(const std::vector<KeyListEntry>& keys, const std::filesystem::path& deviceFolder,
                                   const AbsentPosition& absent) {
  return CollectUsedMacros(keys, profiles::LoadMacroList(deviceFolder).size(), absent);
}

std::vector<int> CollectUsedMacros(const std::vector<KeyListEntry>& baseKeys,
                                   const std::vector<KeyListEntry>& functionKeys,
                                   const std::filesystem::path& deviceFolder, const AbsentPosition& absent) {
  // Loaded once, so both layers are judged against the same count.
  const size_t macroCount = profiles::LoadMacroList(deviceFolder).size();
  std::vector<int> used = CollectUsedMacros(baseKeys, macroCount, absent);
  // Function-layer macros the base layer lacks go after all of the base ones. For example, base
  // uses 4 and 1 and function uses 1 and 7, giving the order 4, 1, 7.
  for (const int macro : CollectUsedMacros(functionKeys, macroCount, absent)) {
    if (std::find(used.begin(), used.end(), macro) == used.end()) used.push_back(macro);
  }
  return used;
}

MacroEvent DeviceEvent(const profiles::MacroEventRecord& event) {
  return MacroEvent{event.delayMs, event.type, event.down, event.button};
}

std::vector<MacroEvents> UsedMacroEvents(const std::filesystem::path& deviceFolder,
                                         const std::vector<profiles::MacroEntry>& list,
                                         const std::vector<int>& macros) {
  std::vector<MacroEvents> image;
  image.reserve(macros.size());
  for (const int macro : macros) {
    // The slot is added before the index is checked, so every entry of macros keeps its position
    // even when it yields no events. Image positions must line up with order positions.
    MacroEvents& events = image.emplace_back();
    if (macro < 0 || static_cast<size_t>(macro) >= list.size()) {
      DebugPrintf("macro %d is not in the macro list; sent without events", macro);
      continue;
    }
    const std::string& identity = list[static_cast<size_t>(macro)].identity;
    if (identity.empty()) continue;  // the list has said why
    for (const profiles::MacroEventRecord& event :
         profiles::LoadMacroEvents(profiles::MacroFilePath(deviceFolder, identity))) {
      events.push_back(DeviceEvent(event));
    }
  }
  return image;
}

int DownloadMacros(CommandChannel& channel, const std::filesystem::path& deviceFolder,
                   const std::vector<int>& macros, DeviceInformation& information) {
  // These early returns come before the channel is touched, so an empty selection never reads the
  // information block.
  if (macros.empty()) return 0;
  const std::vector<profiles::MacroEntry> list = profiles::LoadMacroList(deviceFolder);
  if (list.empty()) return 0;

  // Reading here means the size check below uses the device's current memory size.
  if (channel.IsOpen()) {
    const int read = ReadDeviceInformation(channel, information);
    if (read != kResultSuccess) {
      DebugPrintf("macros not sent: the information block could not be read (%s)", CommandResultName(read));
      return kDownloadFailed;
    }
  }

  // An allocation failure while loading events or building the image leaves image empty, and it is
  // reported as kDownloadFailed instead of escaping.
  std::optional<std::vector<uint8_t>> image;
  try {
    const std::vector<MacroEvents> events = UsedMacroEvents(deviceFolder, list, macros);
    // A nonzero excess returns before BuildMacroImage, so an oversized image is never built, even
    // with the channel closed.
    if (const uint32_t excess = MacroEventsToRemove(ImageLength(events), information.MacroMemoryUnits())) {
      return static_cast<int>(excess);
    }
    image = BuildMacroImage(events);
  } catch (const std::bad_alloc&) {
    image.reset();
  }
  if (!image) return kDownloadFailed;
  // Reached only with a built image that fits. A closed channel sends nothing but still reports
  // success.
  if (!channel.IsOpen()) return 0;

  const int sent = RunInTransfer(channel, [&] {
    return WriteMacroImage(channel, image->data(), static_cast<uint32_t>(image->size()));
  });
  if (sent != kResultSuccess) {
    DebugPrintf("macros not sent: %s", CommandResultName(sent));
    return kDownloadFailed;
  }
  return 0;
}

// For example, with order {5, 2} a key whose code1 is 2 is sent with code1 1. A non-macro
// assignment passes through unchanged.
KeyAssignment DeviceAssignment(const KeyListEntry& key, size_t macroCount, std::vector<int>& order) {
  if (!profiles::IsMacroAssignment(key.type)) return {key.type, key.code1, key.code2};
  if (key.code1 >= macroCount) return {key.defaultType, key.defaultCode1, key.defaultCode2};
  auto found = std::find(order.begin(), order.end(), key.code1);
  // order is changed in place: a macro not yet in it gets the next place. Which layer is written
  // first therefore matters when one vector serves both.
  if (found == order.end()) found = order.insert(order.end(), key.code1);
  return {key.type, static_cast<uint8_t>(found - order.begin()), key.code2};
}

std::vector<uint8_t> DeviceKeyTable(const std::vector<KeyListEntry>& keys, size_t tableLength, size_t macroCount,
                                    std::vector<int>& order) {
  std::vector<uint8_t> table(tableLength, 0);
  for (const KeyListEntry& key : keys) {
    // Each position owns three bytes, so position 5 fills bytes 15 to 17. A position whose triple
    // would pass tableLength is dropped.
    const size_t at = size_t{key.position} * 3;
    if (at + 3 > tableLength) continue;
    const KeyAssignment sent = DeviceAssignment(key, macroCount, order);
    table[at] = sent.type;
    table[at + 1] = sent.code1;
    table[at + 2] = sent.code2;
  }
  return table;
}

int WriteKeyTable(CommandChannel& channel, KeyLayer layer, const std::vector<KeyListEntry>& keys,
                  const std::filesystem::path& deviceFolder, std::vector<int>& order) {
  const std::vector<uint8_t> table =
      DeviceKeyTable(keys, channel.TableLength(), profiles::LoadMacroList(deviceFolder).size(), order);
  return RunInTransfer(channel, [&] {
    // The two layers use different transport writes. The qualified name calls the transport's
    // standard-layer write, not this function.
    return layer == KeyLayer::kFunction ? WriteFunctionLayerKeyTable(channel, table.data(), 0)
                                        : halvorn::WriteKeyTable(channel, table.data(), 0);
  });
}

}  // namespace halvorn::devices
