/*
 * Writes and reads the macro image laid out in the header. BuildMacroImage sizes the whole image
 * first, then fills the header, the offset table and each record in one pass, so every Put16 lands
 * inside the buffer. ParseMacroImage checks the header, the table and each record's extent against
 * the span length before reading any event. MacroEventsToRemove is plain arithmetic on an image
 * length and needs neither of the other two.
 */
#include "transport/macro_image.h"

namespace halvorn {
namespace {

constexpr size_t kRecordHeaderLength = 4;
constexpr size_t kEventLength = 4;

void Put16(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

uint16_t Get16(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

}  // namespace

std::optional<std::vector<uint8_t>> BuildMacroImage(const std::vector<MacroEvents>& macros) {
  size_t total = kMacroImageHeaderLength;
  for (const MacroEvents& events : macros) {
    // Each macro costs a 2-byte table offset, a 4-byte record header and 4 bytes per event; for
    // example, macros of 3 and 1 events give 16 + 18 + 10 = 44 bytes.
    total += 2 + kRecordHeaderLength + kEventLength * events.size();
  }
  if (total > 0xFFFF || macros.size() > 0xFFFF) return std::nullopt;

  std::vector<uint8_t> image(total, 0);
  Put16(image, 0, kMacroImageMagic);
  Put16(image, 2, total);
  Put16(image, 4, macros.size());
  // Records follow the offset table directly, and each one starts where the previous record's last
  // event ended.
  size_t record = kMacroImageHeaderLength + 2 * macros.size();
  for (size_t m = 0; m < macros.size(); ++m) {
    Put16(image, kMacroImageHeaderLength + 2 * m, record);
    Put16(image, record, macros[m].size());
    size_t at = record + kRecordHeaderLength;
    for (const MacroEvent& event : macros[m]) {
      Put16(image, at, event.delayMs);
      // On parsing, type keeps the whole byte, bit 7 included.
      image[at + 2] = static_cast<uint8_t>(event.type | (event.down ? 0x80 : 0));
      image[at + 3] = event.code;
      at += kEventLength;
    }
    record = at;
  }
  return image;
}

uint32_t MacroEventsToRemove(size_t imageLength, uint8_t memoryUnits) {
  const size_t capacity = size_t{memoryUnits} * 128;
  if (imageLength <= capacity) return 0;
  // Whole events are counted, plus one: with 2 units (256 bytes), a 262-byte image gives 6 / 4 + 1
  // = 2 events.
  return static_cast<uint32_t>((imageLength - capacity) / kEventLength + 1);
}

std::optional<std::vector<MacroEvents>> ParseMacroImage(std::span<const uint8_t> image) {
  if (image.size() < kMacroImageHeaderLength || Get16(image, 0) != kMacroImageMagic) {
    return std::nullopt;
  }
  const size_t total = Get16(image, 2);
  const size_t count = Get16(image, 4);
  const size_t tableEnd = kMacroImageHeaderLength + 2 * count;
  // The stored total must equal the span length exactly, so trailing or missing bytes both fail.
  if (total != image.size() || tableEnd > total) return std::nullopt;

  std::vector<MacroEvents> macros(count);
  for (size_t m = 0; m < count; ++m) {
    const size_t record = Get16(image, kMacroImageHeaderLength + 2 * m);
    // Only bounds are checked, so records need not follow the table's order.
    if (record < tableEnd || record + kRecordHeaderLength > total) return std::nullopt;
    const size_t events = Get16(image, record);
    if (record + kRecordHeaderLength + kEventLength * events > total) return std::nullopt;
    for (size_t e = 0; e < events; ++e) {
      const size_t at = record + kRecordHeaderLength + kEventLength * e;
      macros[m].push_back(
          MacroEvent{Get16(image, at), image[at + 2], (image[at + 2] & 0x80) != 0, image[at + 3]});
    }
  }
  return macros;
}

}  // namespace halvorn
