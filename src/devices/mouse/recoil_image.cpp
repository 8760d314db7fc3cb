/*
 * Turns the mouse's four recoil pattern files into the byte image the mouse stores.
 * ReadRecoilImage reads each gun's JSON file and collects its events. It then checks the total
 * from ImageSize against the mouse's capacity, and only then calls BuildRecoilImage, which writes
 * the header, the offset table and each record through PutWord.
 */
#include "devices/mouse/recoil_image.h"

#include <array>

#include "profiles/json_file.h"

namespace halvorn::devices {
namespace {

constexpr size_t kHeaderBytes = 16;
constexpr size_t kOffsetBytes = 2;
constexpr size_t kRecordHeaderBytes = 4;
constexpr size_t kEventBytes = 4;
// Far above four full guns; a bigger file is not one of ours.
constexpr std::uintmax_t kMaxGunFileBytes = 1 << 20;

// Writes value as a 16-bit little-endian word, low byte at `at` and high byte at `at + 1`.
void PutWord(std::vector<uint8_t>& bytes, size_t at, size_t value) {
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

// Example: guns of 3, 0, 0 and 1 events need 16 + 4 * 2 = 24 bytes of header and offsets, plus 4 *
// 4 record headers and 4 * 4 event bytes, so 56 in all.
size_t ImageSize(std::span<const std::vector<profiles::MacroEventRecord>, kRecoilGuns> guns) {
  size_t size = kHeaderBytes + kRecoilGuns * kOffsetBytes;
  for (const auto& events : guns) size += kRecordHeaderBytes + kEventBytes * events.size();
  return size;
}

}  // namespace

std::filesystem::path RecoilFilePath(const std::filesystem::path& deviceFolder, size_t gun) {
  return deviceFolder / ("ShootData_" + std::to_string(gun) + ".Shoot");
}

std::vector<uint8_t> BuildRecoilImage(std::span<const std::vector<profiles::MacroEventRecord>, kRecoilGuns> guns) {
  std::vector<uint8_t> image(ImageSize(guns), 0);
  PutWord(image, 0, kRecoilSignature);
  PutWord(image, 2, image.size());
  PutWord(image, 4, kRecoilGuns);
  // Records start right after the offset table; with the 3, 0, 0, 1 example they land at 24, 40,
  // 44 and 48, and the last one ends at 56.
  size_t at = kHeaderBytes + kRecoilGuns * kOffsetBytes;
  for (size_t gun = 0; gun < kRecoilGuns; ++gun) {
    PutWord(image, kHeaderBytes + kOffsetBytes * gun, at);
    PutWord(image, at, guns[gun].size());
    at += kRecordHeaderBytes;
    for (const profiles::MacroEventRecord& event : guns[gun]) {
      PutWord(image, at, event.delayMs);
      image[at + 2] = static_cast<uint8_t>(event.type | (event.down ? 0x80 : 0));
      image[at + 3] = event.button;
      at += kEventBytes;
    }
  }
  return image;
}

RecoilImage ReadRecoilImage(const std::filesystem::path& deviceFolder, uint32_t capacity) {
  std::array<std::vector<profiles::MacroEventRecord>, kRecoilGuns> guns;
  for (size_t gun = 0; gun < kRecoilGuns; ++gun) {
    const std::filesystem::path file = RecoilFilePath(deviceFolder, gun);
    const profiles::JsonDocument document = profiles::ReadJsonDocument(file, kMaxGunFileBytes);
    if (document.status == profiles::JsonDocument::Status::kMissing) continue;
    const bool usable = document.status == profiles::JsonDocument::Status::kOk && document.value.isObject() &&
                        document.value["Events"].isArray();
    if (!usable) return {{}, file.filename().string() + " is not a recoil pattern"};
    // Elements of "Events" that MacroEventFrom does not turn into an event are skipped, so they
    // take no room in the image.
    for (const Json::Value& element : document.value["Events"]) {
      if (const auto event = profiles::MacroEventFrom(element)) guns[gun].push_back(*event);
    }
  }
  // The size comes from the event counts alone, so an oversized set is refused before any image is
  // built.
  const size_t size = ImageSize(guns);
  if (size > capacity) {
    return {{}, "the patterns need " + std::to_string(size) + " bytes; the mouse keeps " + std::to_string(capacity)};
  }
  return {BuildRecoilImage(guns), {}};
}

}  // namespace halvorn::devices
