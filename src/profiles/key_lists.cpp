/*
 * Reads and writes a device document's two key layers as KeyListEntry vectors. Each entry holds a
 * position, the three assignment bytes and the three default bytes, unpacked from the integers
 * stored under "Assignment" and "DefaultAssignment". Readers and writers alike stop at
 * kMaxKeyPositions elements. The function-layer reader fills in missing halves element by element
 * from the standard layer. When the document has no function layer at all, it falls back to the
 * standard layer with every key reset to its default. The writers assign only their own keys of
 * each element.
 */
#include "profiles/key_lists.h"

#include <algorithm>

#include "profiles/document_fields.h"

namespace halvorn::profiles {
namespace {

constexpr const char* kAssignment = "Assignment";
constexpr const char* kDefaultAssignment = "DefaultAssignment";

// Splits each integer into type (bits 16-23), code 1 (bits 8-15) and code 2 (bits 0-7). For
// example 0x200004 gives type 0x20, code 1 0, code 2 0x04. The uint8_t casts drop any bits above
// 23. The array index, cut to 16 bits, is the position of both halves.
KeyListEntry Entry(Json::ArrayIndex index, uint32_t assignment, uint32_t fallback) {
  const auto position = static_cast<uint16_t>(index);
  return {position, static_cast<uint8_t>(assignment >> 16), static_cast<uint8_t>(assignment >> 8),
          static_cast<uint8_t>(assignment), position, static_cast<uint8_t>(fallback >> 16),
          static_cast<uint8_t>(fallback >> 8), static_cast<uint8_t>(fallback)};
}

// Written as a plain integer, as the parser reads it back.
Json::Value Code(uint8_t type, uint8_t code1, uint8_t code2) { return Json::Value(type << 16 | code1 << 8 | code2); }

// A file whose array is longer than kMaxKeyPositions yields no more entries than there are
// positions. Shorter arrays are read at their own length.
Json::ArrayIndex CountOf(const Json::Value& list) {
  return std::min<Json::ArrayIndex>(list.size(), kMaxKeyPositions);
}

}  // namespace

std::vector<KeyListEntry> ReadKeyList(const Json::Value& document) {
  const Json::Value& list = MemberOf(document, kKeyListKey);
  std::vector<KeyListEntry> entries;
  // A "KeyList" member that is present but not an array also gives an empty vector rather than an
  // error.
  if (!list.isArray()) return entries;
  const Json::ArrayIndex count = CountOf(list);
  entries.reserve(count);
  for (Json::ArrayIndex i = 0; i < count; ++i) {
    entries.push_back(Entry(i, FieldOf<uint32_t>(MemberOf(list[i], kAssignment)),
                            FieldOf<uint32_t>(MemberOf(list[i], kDefaultAssignment))));
  }
  return entries;
}

void WriteKeyList(Json::Value& document, const std::vector<KeyListEntry>& entries) {
  // Elements are written by index into the array, and jsoncpp's non-const operator[] grows the
  // array when the index is past its end. A shorter or absent list is therefore extended to the
  // entries' length.
  Json::Value& list = AsArray(AsObject(document)[kKeyListKey]);
  const size_t count = std::min(entries.size(), kMaxKeyPositions);
  for (size_t i = 0; i < count; ++i) {
    const KeyListEntry& entry = entries[i];
    AsObject(list[static_cast<Json::ArrayIndex>(i)])[kAssignment] = Code(entry.type, entry.code1, entry.code2);
  }
}

std::optional<std::vector<KeyListEntry>> StoredFunctionKeyList(const Json::Value& document) {
  const Json::Value& list = MemberOf(document, kFunctionKeyListKey);
  if (!list.isArray()) return std::nullopt;
  const Json::Value& standard = MemberOf(document, kKeyListKey);
  std::vector<KeyListEntry> entries;
  const Json::ArrayIndex count = CountOf(list);
  entries.reserve(count);
  for (Json::ArrayIndex i = 0; i < count; ++i) {
    // The two halves fall back separately. The default comes from this element if present, else
    // from the standard layer's element at the same index. The assignment comes from this element,
    // else from that default. Example: an element holding only "DefaultAssignment": 0x200004 reads
    // as 0x200004 for both.
    const uint32_t fallback = PresentFieldOf<uint32_t>(MemberOf(list[i], kDefaultAssignment))
                                  .value_or(FieldOf<uint32_t>(MemberOf(ElementOf(standard, i), kDefaultAssignment)));
    const uint32_t assignment = PresentFieldOf<uint32_t>(MemberOf(list[i], kAssignment)).value_or(fallback);
    entries.push_back(Entry(i, assignment, fallback));
  }
  return entries;
}

std::vector<KeyListEntry> ReadFunctionKeyList(const Json::Value& document) {
  // Only a document with no function-layer array reaches the loop below. Each assignment is
  // overwritten with its own default, so the layer starts with nothing remapped. The defaults keep
  // what the standard layer holds.
  if (std::optional<std::vector<KeyListEntry>> stored = StoredFunctionKeyList(document)) return std::move(*stored);
  std::vector<KeyListEntry> entries = ReadKeyList(document);
  for (KeyListEntry& entry : entries) {
    entry.type = entry.defaultType;
    entry.code1 = entry.defaultCode1;
    entry.code2 = entry.defaultCode2;
  }
  return entries;
}

void WriteFunctionKeyList(Json::Value& document, const std::vector<KeyListEntry>& entries) {
  Json::Value& list = AsArray(AsObject(document)[kFunctionKeyListKey]);
  const size_t count = std::min(entries.size(), kMaxKeyPositions);
  for (size_t i = 0; i < count; ++i) {
    const KeyListEntry& entry = entries[i];
    Json::Value& element = AsObject(list[static_cast<Json::ArrayIndex>(i)]);
    element[kAssignment] = Code(entry.type, entry.code1, entry.code2);
    // Unlike WriteKeyList, this also writes the default. A later StoredFunctionKeyList then finds
    // both halves in the element and no longer borrows the standard layer's default.
    element[kDefaultAssignment] = Code(entry.defaultType, entry.defaultCode1, entry.defaultCode2);
  }
}

}  // namespace halvorn::profiles
