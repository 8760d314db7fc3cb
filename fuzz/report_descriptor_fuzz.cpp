// Fuzzes the report-descriptor parser, then the field access on whatever it
// accepts. Input: two bytes of descriptor length (little-endian), the
// descriptor, and report bytes.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "transport/report_descriptor.h"

namespace {

using namespace halvorn::hid;

// Bounds the work per input: these loops are over capabilities and IDs, which
// a large descriptor can hold thousands of.
constexpr size_t kMaxCapsTried = 16;
constexpr size_t kMaxIdsTried = 4;

void Require(bool ok) {
  if (!ok) __builtin_trap();
}

// fullLength: the report is as long as the collection's longest report of the
// type, so every field of its ID fits.
void ExerciseReport(const TopLevelCollection& c, ReportType type, std::span<const uint8_t> report,
                    bool fullLength) {
  const size_t t = static_cast<size_t>(type);
  std::vector<uint16_t> buffer;

  std::vector<uint16_t> pages = {0};
  for (size_t i = 0; i < c.buttonCaps[t].size() && pages.size() <= kMaxCapsTried; ++i) {
    pages.push_back(c.buttonCaps[t][i].usagePage);
  }
  for (uint16_t page : pages) {
    const uint32_t most = MaxUsageListLength(c, type, page);
    buffer.assign(most, 0);
    size_t count = 0;
    const HidStatus s = GetUsages(c, type, page, report, buffer, &count);
    Require(s != kHidStatusBufferTooSmall && count <= most);
    if (fullLength) Require(s != kHidStatusInvalidReportLength);
    std::array<uint16_t, 1> one{};
    GetUsages(c, type, page, report, one, &count);
  }

  const auto& values = c.valueCaps[t];
  for (size_t i = 0; i < values.size() && i < kMaxCapsTried; ++i) {
    const ValueCapability& cap = values[i];
    const uint16_t middle = static_cast<uint16_t>(cap.usageMin + (cap.usageMax - cap.usageMin) / 2);
    for (uint16_t usage : {cap.usageMin, middle, cap.usageMax}) {
      uint32_t raw = 0;
      int32_t scaled = 0;
      const HidStatus s = GetUsageValue(c, type, cap.usagePage, usage, report, &raw);
      if (fullLength && (!c.usesReportIds() || report[0] == cap.reportId)) {
        Require(s == kHidStatusSuccess);
      }
      GetScaledUsageValue(c, type, cap.usagePage, usage, report, &scaled);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::span<const uint8_t> input(data + 2, size - 2);
  const size_t descriptorLength = std::min<size_t>(data[0] | (data[1] << 8), input.size());
  const std::span<const uint8_t> descriptor = input.first(descriptorLength);
  const std::span<const uint8_t> rest = input.subspan(descriptorLength);

  std::string error;
  const std::optional<ReportDescriptor> parsed = ParseReportDescriptor(descriptor, &error);
  if (!parsed) {
    Require(!error.empty());
    return 0;
  }
  Require(!parsed->collections.empty());

  std::vector<uint8_t> report;
  for (const TopLevelCollection& c : parsed->collections) {
    Require(std::is_sorted(c.reportIds.begin(), c.reportIds.end()));
    for (size_t t = 0; t < kReportTypeCount; ++t) {
      const ReportType type = static_cast<ReportType>(t);
      // The remaining bytes as they are: any length, any ID.
      ExerciseReport(c, type, rest, false);

      // A report of full length for each of the collection's IDs.
      const size_t length = c.reportByteLength[t];
      report.assign(length, 0);
      std::copy_n(rest.begin(), std::min(length, rest.size()), report.begin());
      if (!c.usesReportIds()) {
        ExerciseReport(c, type, report, true);
        continue;
      }
      if (report.empty()) continue;
      for (size_t i = 0; i < c.reportIds.size() && i < kMaxIdsTried; ++i) {
        report[0] = c.reportIds[i];
        ExerciseReport(c, type, report, true);
      }
    }
  }
  return 0;
}
