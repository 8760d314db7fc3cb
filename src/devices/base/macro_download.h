// Macros on the device: which macros the current key list uses, their image
// in the device's macro memory, and the key table whose macro references
// point into that image. The profile files keep "macro.config" indices; only
// the device sees image positions.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "devices/base/key_assignment.h"
#include "profiles/key_lists.h"
#include "profiles/macro_store.h"
#include "profiles/profile_records.h"
#include "transport/command_channel.h"
#include "transport/device_commands.h"
#include "transport/macro_image.h"

namespace halvorn::devices {

// True for a key position the device's key layout marks as absent.
using AbsentPosition = std::function<bool(uint16_t position)>;

// The macros the keys refer to, each once, in the order their first key
// appears: the order of the macro image. References to an index at or past
// macroCount, and keys at absent positions, are passed over.
std::vector<int> CollectUsedMacros(const std::vector<profiles::KeyListEntry>& keys, size_t macroCount,
                                   const AbsentPosition& absent = {});
// The same with the macro count of the folder's "macro.config".
std::vector<int> CollectUsedMacros(const std::vector<profiles::KeyListEntry>& keys,
                                   const std::filesystem::path& deviceFolder, const AbsentPosition& absent = {});
// Over both key layers, the standard layer's keys first: one order for the
// image and for both tables, so that no key of either layer points at a
// place the image does not hold (collected per layer, a macro only the
// function layer uses would get a place past the image's end).
std::vector<int> CollectUsedMacros(const std::vector<profiles::KeyListEntry>& baseKeys,
                                   const std::vector<profiles::KeyListEntry>& functionKeys,
                                   const std::filesystem::path& deviceFolder, const AbsentPosition& absent = {});

MacroEvent DeviceEvent(const profiles::MacroEventRecord& event);

// The events of each listed macro, in list order. A macro whose file is
// missing or unusable, or an index the list does not have, contributes no
// events but keeps its place.
std::vector<MacroEvents> UsedMacroEvents(const std::filesystem::path& deviceFolder,
                                         const std::vector<profiles::MacroEntry>& list,
                                         const std::vector<int>& macros);

inline constexpr int kDownloadFailed = -1;

// Sends the image of the listed macros. With the channel open it first reads
// the device information block into `information` (the size of the macro
// memory); closed, the block given is used and nothing is sent. Results:
// 0 sent, or nothing to send (no "macro.config", an empty list);
// kDownloadFailed: the image could not be made, or the device did not take it
// (the information block could not be read, a command failed);
// n > 0: the image is too large, n = excess bytes / 4 + 1; nothing is sent.
int DownloadMacros(CommandChannel& channel, const std::filesystem::path& deviceFolder,
                   const std::vector<int>& macros, DeviceInformation& information);

// What the device gets for one key: its assignment, a macro reference below
// macroCount renumbered to the macro's place in `order` (appended when it is
// not there), any other macro reference replaced by the key's default.
KeyAssignment DeviceAssignment(const profiles::KeyListEntry& key, size_t macroCount, std::vector<int>& order);

// The key table the device gets: 3 bytes per position (type, code 1, code 2)
// from the key list; positions the list does not have are zero, entries past
// tableLength are left out. A macro reference below macroCount gets the
// macro's place in `order` (appended when it is not there); any other macro
// reference is replaced by the key's default assignment.
std::vector<uint8_t> DeviceKeyTable(const std::vector<profiles::KeyListEntry>& keys, size_t tableLength,
                                    size_t macroCount, std::vector<int>& order);

using profiles::KeyLayer;

// Sends the layer's table (channel.TableLength() bytes) inside one transfer,
// macro references remapped to `order` with the macro count of the folder's
// "macro.config". A transport result: kResultSuccess, or the first failure.
int WriteKeyTable(CommandChannel& channel, KeyLayer layer, const std::vector<profiles::KeyListEntry>& keys,
                  const std::filesystem::path& deviceFolder, std::vector<int>& order);

}  // namespace halvorn::devices
