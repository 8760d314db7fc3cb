// Our own HID report-descriptor parser and the report field access built on it.
//
// The parser turns a device's report descriptor into its top-level
// collections; each top-level collection is one interface of the program.
// The field access functions read button usages and values out of a raw
// report with the same status codes callers test for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace halvorn::hid {

enum class ReportType : uint8_t { Input = 0, Output = 1, Feature = 2 };
inline constexpr size_t kReportTypeCount = 3;

// Status codes of the report field functions.
enum HidStatus : uint32_t {
  kHidStatusSuccess = 0x00110000,
  kHidStatusNull = 0x80110001,
  kHidStatusInvalidReportType = 0xC0110002,
  kHidStatusInvalidReportLength = 0xC0110003,
  kHidStatusUsageNotFound = 0xC0110004,
  kHidStatusValueOutOfRange = 0xC0110005,
  kHidStatusBadLogPhyValues = 0xC0110006,
  kHidStatusBufferTooSmall = 0xC0110007,
  kHidStatusIncompatibleReportId = 0xC011000A,
};

// A group of one-bit controls or an array of selectors.
//
// Variable items (one bit per usage) with a usage range give one capability
// for the range; a list of single usages gives one capability per usage.
// Array items give one capability per usage range or single usage; all the
// capabilities of one array item share its fields, and a field holding the
// value firstIndex + k selects usageMin + k.
struct ButtonCapability {
  uint16_t usagePage = 0;
  uint8_t reportId = 0;
  bool isRange = false;
  uint16_t usageMin = 0;
  uint16_t usageMax = 0;
  bool isArray = false;
  int32_t firstIndex = 0;     // array items only
  uint32_t bitOffset = 0;     // of the first field, counted from the first data byte
  uint16_t reportSize = 0;    // bits per field
  uint16_t reportCount = 0;   // fields
  int32_t logicalMin = 0;
  int32_t logicalMax = 0;
};

// A value control. A usage range gives one capability whose fields hold
// usageMin, usageMin + 1, ... in order (never more usages than fields); a list
// of single usages gives one capability per usage with one field each, except
// the last, which takes the fields that remain (a value array).
struct ValueCapability {
  uint16_t usagePage = 0;
  uint8_t reportId = 0;
  bool isRange = false;
  uint16_t usageMin = 0;
  uint16_t usageMax = 0;
  uint32_t bitOffset = 0;
  uint16_t reportSize = 0;
  uint16_t reportCount = 0;
  bool hasNull = false;       // the Null State flag of the main item
  int32_t logicalMin = 0;
  int32_t logicalMax = 0;
  int32_t physicalMin = 0;
  int32_t physicalMax = 0;
};

struct TopLevelCollection {
  uint16_t usagePage = 0;
  uint16_t usage = 0;
  // The report IDs that this collection's fields use, ascending; empty when
  // the descriptor declares no report IDs.
  std::vector<uint8_t> reportIds;
  // Longest report of each type in bytes, the report ID byte included when
  // the descriptor uses report IDs; 0 when the collection has no such report.
  std::array<uint16_t, kReportTypeCount> reportByteLength{};
  std::array<std::vector<ButtonCapability>, kReportTypeCount> buttonCaps;
  std::array<std::vector<ValueCapability>, kReportTypeCount> valueCaps;

  bool usesReportIds() const { return !reportIds.empty(); }
};

struct ReportDescriptor {
  std::vector<TopLevelCollection> collections;  // in descriptor order
};

// Limits past which a descriptor is rejected as absurd. They also bound what
// one device can make us allocate: the report fields (report count x size)
// through the report length, and the items an opened interface builds (one
// per capability or value usage, each button item with a usage list as long
// as MaxUsagesInRange) through the counts per top-level collection.
inline constexpr size_t kMaxCollectionDepth = 16;
inline constexpr uint32_t kMaxReportSizeBits = 256;
inline constexpr uint32_t kMaxReportCount = 12288;
inline constexpr uint32_t kMaxReportBytes = 16384;
inline constexpr size_t kMaxTopLevelCollections = 64;
inline constexpr size_t kMaxCapabilities = 1024;      // per top-level collection, all report types
inline constexpr uint32_t kMaxValueUsages = 4096;     // per top-level collection and report type
inline constexpr uint64_t kMaxUsageListEntries = 65536;  // per top-level collection and report type

// Parses a report descriptor. On any fault (truncated item, unbalanced or too
// deeply nested collections, absurd sizes or counts, more than the limits
// above) returns nothing and, when error is given, a one-line reason.
std::optional<ReportDescriptor> ParseReportDescriptor(std::span<const uint8_t> bytes,
                                                      std::string* error = nullptr);

// Field access on one raw report of the collection. When the collection uses
// report IDs the report's first byte is its ID and the fields follow it;
// otherwise the fields start at the first byte. Reports shorter than the
// fields they must hold give kHidStatusInvalidReportLength; nothing is ever
// read past the end of the report.

// The usages of the given page that are "on" in the report, in report order,
// from every button capability of the report's ID (page 0: every page).
// Usage 0 (an empty array slot, "no usage") is never returned.
// Writes at most usages.size() entries; *count receives how many are on.
// kHidStatusBufferTooSmall when they do not all fit.
HidStatus GetUsages(const TopLevelCollection& collection, ReportType type, uint16_t usagePage,
                    std::span<const uint8_t> report, std::span<uint16_t> usages, size_t* count);

// The same, keeping only the usages from usageMin to usageMax.
HidStatus GetUsagesInRange(const TopLevelCollection& collection, ReportType type, uint16_t usagePage,
                           uint16_t usageMin, uint16_t usageMax, std::span<const uint8_t> report,
                           std::span<uint16_t> usages, size_t* count);

// The raw (unsigned, not sign-extended) value of one usage; for a value array
// the first field.
HidStatus GetUsageValue(const TopLevelCollection& collection, ReportType type, uint16_t usagePage,
                        uint16_t usage, std::span<const uint8_t> report, uint32_t* value);

// The value scaled from the logical to the physical range (the logical range
// when no physical range is declared).
HidStatus GetScaledUsageValue(const TopLevelCollection& collection, ReportType type,
                              uint16_t usagePage, uint16_t usage, std::span<const uint8_t> report,
                              int32_t* value);

// How many usages of the page (0: every page) GetUsages can return at most for
// one report of the type.
uint32_t MaxUsageListLength(const TopLevelCollection& collection, ReportType type,
                            uint16_t usagePage);

// How many usages GetUsagesInRange can return at most for one report of the
// type with the given ID: the fields of that ID whose usages reach into the
// range.
uint32_t MaxUsagesInRange(const TopLevelCollection& collection, ReportType type, uint16_t usagePage,
                          uint8_t reportId, uint16_t usageMin, uint16_t usageMax);

}  // namespace halvorn::hid
