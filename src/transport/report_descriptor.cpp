/*
 * Parses a HID report descriptor into top-level collections of button and value capabilities, then
 * reads usages and values out of reports with them. Parser::Run splits the bytes into items and
 * hands each to Main, Global or Local; Local gathers usages until a main item, where DataItem
 * advances the bit length of its report and AddCapabilities turns the gathered usages into
 * capabilities. Finish derives each collection's report byte lengths and report IDs and checks the
 * usage-list limit. The field-access functions strip the ID byte through OpenReport and read
 * little-endian bit fields at the offsets the capabilities hold.
 */
#include "transport/report_descriptor.h"

#include <algorithm>
#include <bitset>
#include <limits>

namespace halvorn::hid {
namespace {

// Limits how many Push items may be open at once in stack_.
constexpr size_t kMaxPushDepth = 8;
constexpr uint8_t kLongItemPrefix = 0xFE;
// Report IDs are one byte; index 0 in bits_ and idsUsed_ stands for fields without an ID.
constexpr size_t kMaxReportIds = 256;

enum ItemType : uint8_t { kMain = 0, kGlobal = 1, kLocal = 2 };

enum MainTag : uint8_t {
  kInput = 0x8,
  kOutput = 0x9,
  kCollection = 0xA,
  kFeature = 0xB,
  kEndCollection = 0xC,
};

enum GlobalTag : uint8_t {
  kUsagePage = 0x0,
  kLogicalMinimum = 0x1,
  kLogicalMaximum = 0x2,
  kPhysicalMinimum = 0x3,
  kPhysicalMaximum = 0x4,
  kUnitExponent = 0x5,
  kUnit = 0x6,
  kReportSize = 0x7,
  kReportId = 0x8,
  kReportCount = 0x9,
  kPush = 0xA,
  kPop = 0xB,
};

enum LocalTag : uint8_t { kUsage = 0x0, kUsageMinimum = 0x1, kUsageMaximum = 0x2 };

constexpr uint32_t kFlagConstant = 1u << 0;
constexpr uint32_t kFlagVariable = 1u << 1;
constexpr uint32_t kFlagNullState = 1u << 6;

// Items carry 0, 1, 2 or 4 data bytes; a zero-byte item reads as 0.
int64_t SignExtend(uint32_t data, uint8_t size) {
  switch (size) {
    case 1: return static_cast<int8_t>(data);
    case 2: return static_cast<int16_t>(data);
    case 4: return static_cast<int32_t>(data);
    default: return 0;
  }
}

int32_t ClampToInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// A minimum/maximum pair as written. Devices commonly write 0..255 as the
// one-byte items 0x00 and 0xFF, so the maximum only counts as signed when the
// minimum is negative.
struct Bounds {
  // The maximum is kept raw with its byte size so Max can decide its sign only once the minimum is
  // known.
  int64_t min = 0;
  uint32_t maxData = 0;
  uint8_t maxSize = 0;

  int32_t Min() const { return ClampToInt32(min); }
  int32_t Max() const {
    // Example: one-byte items 0x81 and 0x7F give -127..127, while 0x00 and 0xFF give 0..255.
    return ClampToInt32(min < 0 ? SignExtend(maxData, maxSize) : static_cast<int64_t>(maxData));
  }
};

struct GlobalState {
  uint16_t usagePage = 0;
  Bounds logical;
  Bounds physical;
  int64_t unitExponent = 0;
  uint32_t unit = 0;
  uint32_t reportSize = 0;
  // Zero until a Report ID item sets it; Global rejects 0 and anything from 256 up.
  uint32_t reportId = 0;
  uint32_t reportCount = 0;
};

// One Usage item, or a Usage Minimum/Maximum pair. pageGiven: a four-byte
// usage that names its own page.
struct UsageEntry {
  uint16_t page = 0;
  // When false, TakeUsages overwrites page with the Usage Page current at the main item.
  bool pageGiven = false;
  bool isRange = false;
  uint16_t min = 0;
  uint16_t max = 0;
};

// A Usage Minimum or Maximum waiting for its partner.
struct PendingBound {
  bool set = false;
  uint32_t data = 0;
  uint8_t size = 0;
};

struct LocalState {
  std::vector<UsageEntry> usages;
  PendingBound usageMin;
  PendingBound usageMax;
};

// The upper 16 bits name the page only for a four-byte item; for shorter ones they are zero and
// TakeUsages replaces the page.
UsageEntry SingleUsage(uint32_t data, uint8_t size) {
  UsageEntry e;
  e.pageGiven = size == 4;
  e.page = static_cast<uint16_t>(data >> 16);
  e.min = e.max = static_cast<uint16_t>(data);
  return e;
}

class Parser {
 public:
  std::optional<ReportDescriptor> Run(std::span<const uint8_t> bytes, std::string* error);

 private:
  bool Fail(std::string reason) {
    // Always false, so callers can write return Fail(...); offset_ is the start of the failing
    // item.
    error_ = std::move(reason) + " (at byte " + std::to_string(offset_) + ")";
    return false;
  }

  bool Main(uint8_t tag, uint32_t data);
  bool Global(uint8_t tag, uint32_t data, uint8_t size);
  void Local(uint8_t tag, uint32_t data, uint8_t size);
  bool DataItem(ReportType type, uint32_t flags);
  bool AddCapabilities(ReportType type, uint32_t flags, uint8_t id, uint32_t bitOffset);
  // False (and the reason given) when the collection would pass a limit.
  bool MakeRoom(size_t capabilities, ReportType type, uint32_t valueUsages);
  bool UsageListsWithinLimit(size_t collection);
  // The usages local to the current main item, pages resolved, in order.
  std::vector<UsageEntry> TakeUsages();
  bool Finish(ReportDescriptor& out);

  // The start of the current item while items are read, then the descriptor length so that errors
  // from Finish point past the last item.
  size_t offset_ = 0;
  std::string error_;
  ReportDescriptor result_;
  GlobalState global_;
  std::vector<GlobalState> stack_;
  LocalState local_;
  // Open collections; zero means outside any, where data items fail.
  size_t depth_ = 0;
  // Together with sawDataWithoutId_, makes a descriptor give either every field a report ID or
  // none: each flag makes the other case fail later.
  bool sawReportId_ = false;
  bool sawDataWithoutId_ = false;
  // Bits used so far by each (report type, report ID).
  std::array<std::array<uint32_t, kMaxReportIds>, kReportTypeCount> bits_{};
  // For each top-level collection, the report IDs of each type it holds fields of.
  std::vector<std::array<std::bitset<kMaxReportIds>, kReportTypeCount>> idsUsed_;
  // Of the current top-level collection.
  size_t capabilities_ = 0;
  // Value usages per report type of the current top-level collection; reset with capabilities_ at
  // each outermost Collection.
  std::array<uint32_t, kReportTypeCount> valueUsages_{};
};

std::optional<ReportDescriptor> Parser::Run(std::span<const uint8_t> bytes, std::string* error) {
  bool ok = true;
  size_t i = 0;
  // Parsing stops at the first item that fails.
  while (ok && i < bytes.size()) {
    offset_ = i;
    const uint8_t prefix = bytes[i];
    const size_t left = bytes.size() - i;
    if (prefix == kLongItemPrefix) {
      // No long item tags are defined for us to read; skip the item whole.
      if (left < 3 || left - 3 < bytes[i + 1]) {
        ok = Fail("truncated long item");
        break;
      }
      i += 3 + bytes[i + 1];
      continue;
    }
    // Size code 3 means four bytes; for example, prefix 0x27 has size 4, type 1 (global) and tag 2
    // (Logical Maximum).
    const uint8_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
    // left is at least 1 here, so left - 1 cannot wrap.
    if (left - 1 < size) {
      ok = Fail("truncated item");
      break;
    }
    uint32_t data = 0;
    // Data bytes are little-endian.
    for (uint8_t k = 0; k < size; ++k) data |= static_cast<uint32_t>(bytes[i + 1 + k]) << (8 * k);
    i += 1 + size;

    const uint8_t type = (prefix >> 2) & 3;
    const uint8_t tag = prefix >> 4;
    switch (type) {
      case kMain: ok = Main(tag, data); break;
      case kGlobal: ok = Global(tag, data, size); break;
      case kLocal: Local(tag, data, size); break;
      default: break;  // reserved item type: nothing we can use
    }
  }
  offset_ = bytes.size();
  ReportDescriptor out;
  // Finish runs only when every item was read without failure.
  if (ok) ok = Finish(out);
  if (!ok) {
    if (error) *error = error_;
    return std::nullopt;
  }
  return out;
}

bool Parser::Main(uint8_t tag, uint32_t data) {
  bool ok = true;
  switch (tag) {
    case kInput: ok = DataItem(ReportType::Input, data); break;
    case kOutput: ok = DataItem(ReportType::Output, data); break;
    case kFeature: ok = DataItem(ReportType::Feature, data); break;
    case kCollection: {
      if (depth_ >= kMaxCollectionDepth) {
        ok = Fail("collections nested deeper than " + std::to_string(kMaxCollectionDepth));
        break;
      }
      // Only outermost collections become TopLevelCollections; nested ones only change depth_.
      if (depth_ == 0) {
        if (result_.collections.size() >= kMaxTopLevelCollections) {
          ok = Fail("more than " + std::to_string(kMaxTopLevelCollections) + " top-level collections");
          break;
        }
        capabilities_ = 0;
        valueUsages_ = {};
        TopLevelCollection collection;
        std::vector<UsageEntry> usages = TakeUsages();
        // The collection takes its page and usage from the first pending usage; with none it gets
        // usage 0 on the current page.
        collection.usagePage = usages.empty() ? global_.usagePage : usages.front().page;
        collection.usage = usages.empty() ? 0 : usages.front().min;
        result_.collections.push_back(std::move(collection));
        idsUsed_.emplace_back();
      }
      ++depth_;
      break;
    }
    case kEndCollection:
      if (depth_ == 0) {
        ok = Fail("End Collection without Collection");
        break;
      }
      --depth_;
      break;
    default: break;  // reserved main tag
  }
  // Every main item, collections and reserved tags included, clears the local items, so usages
  // apply only to the next main item.
  local_ = LocalState{};
  return ok;
}

bool Parser::Global(uint8_t tag, uint32_t data, uint8_t size) {
  switch (tag) {
    case kUsagePage: global_.usagePage = static_cast<uint16_t>(data); break;
    // The minimum is sign-extended at once; the maximum waits in Bounds for the minimum's sign.
    case kLogicalMinimum: global_.logical.min = SignExtend(data, size); break;
    case kLogicalMaximum:
      global_.logical.maxData = data;
      global_.logical.maxSize = size;
      break;
    case kPhysicalMinimum: global_.physical.min = SignExtend(data, size); break;
    case kPhysicalMaximum:
      global_.physical.maxData = data;
      global_.physical.maxSize = size;
      break;
    case kUnitExponent: global_.unitExponent = SignExtend(data, size); break;
    case kUnit: global_.unit = data; break;
    case kReportSize:
      if (data > kMaxReportSizeBits) return Fail("report size " + std::to_string(data) + " too large");
      global_.reportSize = data;
      break;
    case kReportCount:
      if (data > kMaxReportCount) return Fail("report count " + std::to_string(data) + " too large");
      global_.reportCount = data;
      break;
    case kReportId:
      if (data == 0 || data >= kMaxReportIds) {
        return Fail("invalid report ID " + std::to_string(data));
      }
      // This direction of the all-or-none rule; DataItem checks the other.
      if (sawDataWithoutId_) return Fail("report ID after fields without one");
      sawReportId_ = true;
      global_.reportId = data;
      break;
    case kPush:
      if (stack_.size() >= kMaxPushDepth) return Fail("Push nested too deep");
      stack_.push_back(global_);
      break;
    case kPop:
      if (stack_.empty()) return Fail("Pop without Push");
      // Pop restores the whole global state, report ID included.
      global_ = stack_.back();
      stack_.pop_back();
      break;
    default: break;
  }
  return true;
}

void Parser::Local(uint8_t tag, uint32_t data, uint8_t size) {
  // A minimum and maximum make a range once both are present, whichever comes
  // first; a lone one left over counts as a single usage.
  auto bound = [&](PendingBound& mine, PendingBound& other, bool isMin) {
    // A second minimum (or maximum) before its partner turns the first into a single usage: Usage
    // Minimum 1, Usage Minimum 5, Usage Maximum 8 give usage 1 and the range 5..8.
    if (mine.set) local_.usages.push_back(SingleUsage(mine.data, mine.size));
    mine = {true, data, size};
    if (!other.set) return;
    const PendingBound& lo = isMin ? mine : other;
    const PendingBound& hi = isMin ? other : mine;
    UsageEntry e;
    e.isRange = true;
    // The page comes from whichever bound is four bytes, the minimum first.
    e.pageGiven = lo.size == 4 || hi.size == 4;
    e.page = static_cast<uint16_t>((lo.size == 4 ? lo.data : hi.data) >> 16);
    e.min = static_cast<uint16_t>(lo.data);
    e.max = static_cast<uint16_t>(hi.data);
    // Reversed bounds are swapped, so min <= max holds for every range.
    if (e.min > e.max) std::swap(e.min, e.max);
    local_.usages.push_back(e);
    mine = other = PendingBound{};
  };
  switch (tag) {
    case kUsage: local_.usages.push_back(SingleUsage(data, size)); break;
    case kUsageMinimum: bound(local_.usageMin, local_.usageMax, true); break;
    case kUsageMaximum: bound(local_.usageMax, local_.usageMin, false); break;
    default: break;  // designators, strings, delimiters: not used here
  }
}

std::vector<UsageEntry> Parser::TakeUsages() {
  // Lone bounds become single usages, appended after the others.
  for (PendingBound* lone : {&local_.usageMin, &local_.usageMax}) {
    if (lone->set) local_.usages.push_back(SingleUsage(lone->data, lone->size));
    *lone = PendingBound{};
  }
  // Cleared after the move so local_ is surely empty for the next main item.
  std::vector<UsageEntry> usages = std::move(local_.usages);
  local_.usages.clear();
  // A one- or two-byte usage takes the page current at the main item.
  for (UsageEntry& e : usages) {
    // The page is the one current at the main item, not at the Usage item, so a Usage Page written
    // between the two still applies.
    if (!e.pageGiven) e.page = global_.usagePage;
  }
  return usages;
}

bool Parser::DataItem(ReportType type, uint32_t flags) {
  if (depth_ == 0) return Fail("main item outside any collection");
  // Fits one byte since Global rejects IDs of 256 and up.
  const uint8_t id = static_cast<uint8_t>(global_.reportId);
  const uint64_t width = uint64_t{global_.reportSize} * global_.reportCount;
  // A field of zero width uses no bits and records no report ID.
  if (width == 0) return true;  // holds no field
  if (id == 0) {
    if (sawReportId_) return Fail("field without report ID in a descriptor that uses them");
    sawDataWithoutId_ = true;
  }

  const size_t t = static_cast<size_t>(type);
  // Fields of one type and ID follow each other in descriptor order: after 3 bits, a Report Size
  // 8, Report Count 2 item starts at bit 3 and brings the total to 19 bits.
  const uint32_t bitOffset = bits_[t][id];
  const uint64_t bits = bitOffset + width;
  // 19 bits take 3 bytes, plus the ID byte when the ID is nonzero, giving 4.
  if ((bits + 7) / 8 + (id != 0 ? 1 : 0) > kMaxReportBytes) {
    return Fail("report longer than " + std::to_string(kMaxReportBytes) + " bytes");
  }
  bits_[t][id] = static_cast<uint32_t>(bits);
  idsUsed_.back()[t].set(id);

  // Constant items such as padding take bits but no capabilities; Main then drops their usages.
  return (flags & kFlagConstant) || AddCapabilities(type, flags, id, bitOffset);
}

bool Parser::MakeRoom(size_t capabilities, ReportType type, uint32_t valueUsages) {
  // Both limits are checked before either counter moves, so a failure leaves them unchanged.
  if (capabilities_ + capabilities > kMaxCapabilities) {
    return Fail("more than " + std::to_string(kMaxCapabilities) + " capabilities in one collection");
  }
  uint32_t& values = valueUsages_[static_cast<size_t>(type)];
  if (uint64_t{values} + valueUsages > kMaxValueUsages) {
    return Fail("more than " + std::to_string(kMaxValueUsages) + " value usages in one report type");
  }
  capabilities_ += capabilities;
  values += valueUsages;
  return true;
}

bool Parser::AddCapabilities(ReportType type, uint32_t flags, uint8_t id, uint32_t bitOffset) {
  const std::vector<UsageEntry> usages = TakeUsages();
  // Fields without usages keep their bits but yield no capability.
  if (usages.empty()) return true;
  TopLevelCollection& collection = result_.collections.back();
  const size_t t = static_cast<size_t>(type);
  const uint16_t reportSize = static_cast<uint16_t>(global_.reportSize);
  const uint16_t reportCount = static_cast<uint16_t>(global_.reportCount);
  const int32_t logicalMin = global_.logical.Min();
  const int32_t logicalMax = global_.logical.Max();

  if (!(flags & kFlagVariable)) {
    // Every usage of an array item shares its fields; the field value picks
    // the usage by its place in the list, counted from the logical minimum.
    int64_t firstIndex = logicalMin;
    for (const UsageEntry& e : usages) {
      if (firstIndex > std::numeric_limits<int32_t>::max()) break;  // unreachable by any field
      // Each array capability counts as one capability and as no value usages.
      if (!MakeRoom(1, type, 0)) return false;
      ButtonCapability cap;
      cap.usagePage = e.page;
      cap.reportId = id;
      cap.isRange = e.isRange;
      cap.usageMin = e.min;
      cap.usageMax = e.max;
      cap.isArray = true;
      cap.firstIndex = static_cast<int32_t>(firstIndex);
      // All capabilities of one array item share ID, bitOffset and field layout; ForEachButtonItem
      // regroups them by ID and bitOffset.
      cap.bitOffset = bitOffset;
      cap.reportSize = reportSize;
      cap.reportCount = reportCount;
      cap.logicalMin = logicalMin;
      cap.logicalMax = logicalMax;
      collection.buttonCaps[t].push_back(cap);
      firstIndex += int64_t{e.max} - e.min + 1;
    }
    return true;
  }

  // Variable item: each usage takes the next field; the last usage also takes
  // whatever fields remain, and usages beyond the fields are dropped.
  uint32_t remaining = reportCount;
  uint32_t offset = bitOffset;
  for (size_t k = 0; k < usages.size() && remaining > 0; ++k) {
    const UsageEntry& e = usages[k];
    // A full 16-bit range spans 65536, which needs the 32-bit type.
    const uint32_t span = uint32_t{e.max} - e.min + 1;
    // Example: Report Count 5 with usages 1..3 and then 7 gives a capability of 3 fields for 1..3
    // and one of the remaining 2 fields for 7.
    const uint32_t taken = k + 1 == usages.size() ? remaining : std::min(span, remaining);
    // The range is cut to the fields it gets: usages 1..10 as the last entry over 4 fields end at
    // 4.
    const uint16_t usageMax = static_cast<uint16_t>(e.min + std::min(span, taken) - 1);
    auto fillCommon = [&](auto& cap) {
      cap.usagePage = e.page;
      cap.reportId = id;
      cap.isRange = e.isRange;
      cap.usageMin = e.min;
      cap.usageMax = usageMax;
      cap.bitOffset = offset;
      cap.reportSize = reportSize;
      cap.reportCount = static_cast<uint16_t>(taken);
      cap.logicalMin = logicalMin;
      cap.logicalMax = logicalMax;
    };
    // One-bit variable fields become buttons; other sizes become values and count every usage they
    // keep.
    if (!MakeRoom(1, type, reportSize == 1 ? 0 : uint32_t{usageMax} - e.min + 1)) return false;
    if (reportSize == 1) {
      ButtonCapability cap;
      fillCommon(cap);
      collection.buttonCaps[t].push_back(cap);
    } else {
      ValueCapability cap;
      fillCommon(cap);
      cap.hasNull = (flags & kFlagNullState) != 0;
      cap.physicalMin = global_.physical.Min();
      cap.physicalMax = global_.physical.Max();
      collection.valueCaps[t].push_back(cap);
    }
    // The next usage's fields start after the ones just taken.
    offset += taken * reportSize;
    remaining -= taken;
  }
  return true;
}

// Adds, for each button capability, the fields of all items sharing its ID that reach its page and
// range, so an item reached by several capabilities counts once per capability.
bool Parser::UsageListsWithinLimit(size_t c) {
  const TopLevelCollection& collection = result_.collections[c];
  for (size_t t = 0; t < kReportTypeCount; ++t) {
    const ReportType type = static_cast<ReportType>(t);
    uint64_t entries = 0;
    for (const ButtonCapability& cap : collection.buttonCaps[t]) {
      entries += MaxUsagesInRange(collection, type, cap.usagePage, cap.reportId, cap.usageMin, cap.usageMax);
      if (entries > kMaxUsageListEntries) {
        return Fail("usage lists of collection " + std::to_string(c + 1) + " longer than " +
                    std::to_string(kMaxUsageListEntries) + " entries");
      }
    }
  }
  return true;
}

bool Parser::Finish(ReportDescriptor& out) {
  if (depth_ != 0) return Fail("collection not closed");
  if (result_.collections.empty()) return Fail("no top-level collection");
  for (size_t c = 0; c < result_.collections.size(); ++c) {
    TopLevelCollection& collection = result_.collections[c];
    std::bitset<kMaxReportIds> ids;
    for (size_t t = 0; t < kReportTypeCount; ++t) {
      uint32_t longest = 0;
      for (size_t id = 0; id < kMaxReportIds; ++id) {
        if (!idsUsed_[c][t].test(id)) continue;
        ids.set(id);
        // The longest report of this type among the IDs this collection uses, with one byte for
        // the ID when the descriptor uses IDs at all.
        longest = std::max(longest, (bits_[t][id] + 7) / 8 + (sawReportId_ ? 1 : 0));
      }
      collection.reportByteLength[t] = static_cast<uint16_t>(longest);
    }
    // The IDs of every report type in the collection, in ascending order.
    if (sawReportId_) {
      for (size_t id = 1; id < kMaxReportIds; ++id) {
        if (ids.test(id)) collection.reportIds.push_back(static_cast<uint8_t>(id));
      }
    }
    if (!UsageListsWithinLimit(c)) return false;
  }
  out = std::move(result_);
  return true;
}

// ---- Field access ----

// The report's fields and the ID they belong to.
struct ReportView {
  // The field bytes, without the ID byte.
  std::span<const uint8_t> data;
  uint8_t id = 0;
};

HidStatus OpenReport(const TopLevelCollection& collection, ReportType type,
                     std::span<const uint8_t> report, ReportView* view) {
  if (static_cast<size_t>(type) >= kReportTypeCount) return kHidStatusInvalidReportType;
  if (!collection.usesReportIds()) {
    *view = {report, 0};
    return kHidStatusSuccess;
  }
  if (report.empty()) return kHidStatusInvalidReportLength;
  *view = {report.subspan(1), report[0]};
  return kHidStatusSuccess;
}

bool FieldsFit(std::span<const uint8_t> data, uint64_t bitOffset, uint64_t bits) {
  // Summed in 64 bits so a large offset cannot wrap.
  return bitOffset + bits <= uint64_t{data.size()} * 8;
}

// The low 32 bits of a little-endian field. The caller has checked that the
// field lies inside data.
uint32_t ReadField(std::span<const uint8_t> data, uint64_t bitOffset, uint32_t bits) {
  // Fields wider than 32 bits yield only their low 32 bits.
  const uint32_t n = std::min<uint32_t>(bits, 32);
  if (n == 0) return 0;
  const size_t first = static_cast<size_t>(bitOffset / 8);
  const uint32_t shift = static_cast<uint32_t>(bitOffset % 8);
  // Example: bitOffset 13, 10 bits gives first byte 1, shift 5 and (5 + 10 + 7) / 8 = 2 bytes; at
  // most 5 bytes are read, which fits the 64-bit accumulator.
  const size_t bytes = (shift + n + 7) / 8;
  uint64_t acc = 0;
  for (size_t k = 0; k < bytes; ++k) acc |= uint64_t{data[first + k]} << (8 * k);
  acc >>= shift;
  // A 32-bit field is kept whole, since 1u << 32 is undefined.
  return n == 32 ? static_cast<uint32_t>(acc) : static_cast<uint32_t>(acc & ((1u << n) - 1));
}

// A field as a number: sign-extended from its width when the logical range is
// signed, unsigned otherwise.
int64_t FieldNumber(uint32_t raw, uint32_t bits, int32_t logicalMin) {
  if (logicalMin >= 0 || bits == 0) return raw;
  if (bits >= 32) return static_cast<int32_t>(raw);
  const uint32_t sign = 1u << (bits - 1);
  // Example: 4-bit raw 0xE gives (0xE ^ 8) - 8 = -2.
  return static_cast<int64_t>(raw ^ sign) - static_cast<int64_t>(sign);
}

// A wanted page of 0 matches any page.
bool PageMatches(uint16_t wanted, uint16_t page) { return wanted == 0 || wanted == page; }

bool Overlaps(const ButtonCapability& cap, uint16_t usageMin, uint16_t usageMax) {
  return cap.usageMin <= usageMax && usageMin <= cap.usageMax;
}

// Calls visit once per main item's button capabilities: a variable
// capability alone, or all the capabilities of one array item, which are
// adjacent and share its fields.
template <typename Visit>
void ForEachButtonItem(std::span<const ButtonCapability> caps, Visit visit) {
  for (size_t i = 0; i < caps.size();) {
    size_t end = i + 1;
    // Array capabilities of one item are adjacent and share ID and bitOffset; a variable one forms
    // a group of its own.
    if (caps[i].isArray) {
      while (end < caps.size() && caps[end].isArray && caps[end].reportId == caps[i].reportId &&
             caps[end].bitOffset == caps[i].bitOffset) {
        ++end;
      }
    }
    visit(caps.subspan(i, end - i));
    i = end;
  }
}

struct ValueField {
  const ValueCapability* cap = nullptr;
  uint64_t bitOffset = 0;
  uint32_t raw = 0;
};

HidStatus FindValue(const TopLevelCollection& collection, ReportType type, uint16_t usagePage,
                    uint16_t usage, std::span<const uint8_t> report, ValueField* field) {
  ReportView view;
  if (HidStatus s = OpenReport(collection, type, report, &view); s != kHidStatusSuccess) return s;
  bool elsewhere = false;
  for (const ValueCapability& cap : collection.valueCaps[static_cast<size_t>(type)]) {
    // The first capability of the right page whose range covers the usage and whose ID matches
    // wins.
    if (cap.usagePage != usagePage || usage < cap.usageMin || usage > cap.usageMax) continue;
    if (cap.reportId != view.id) {
      elsewhere = true;
      continue;
    }
    // A range puts each usage in its own field: 0x30..0x32 over 3 fields reads usage 0x31 from the
    // second; a single usage always reads the first field.
    const uint32_t index = cap.isRange ? uint32_t{usage} - cap.usageMin : 0;
    // The range was cut to fewer fields, so this usage has none here.
    if (index >= cap.reportCount) continue;
    const uint64_t offset = cap.bitOffset + uint64_t{index} * cap.reportSize;
    if (!FieldsFit(view.data, offset, cap.reportSize)) return kHidStatusInvalidReportLength;
    *field = {&cap, offset, ReadField(view.data, offset, cap.reportSize)};
    return kHidStatusSuccess;
  }
  // A matching usage found only under other IDs reports the wrong ID instead of a missing usage.
  return elsewhere ? kHidStatusIncompatibleReportId : kHidStatusUsageNotFound;
}

}  // namespace

std::optional<ReportDescriptor> ParseReportDescriptor(std::span<const uint8_t> bytes,
                                                      std::string* error) {
  return Parser().Run(bytes, error);
}

HidStatus GetUsagesInRange(const TopLevelCollection& collection, ReportType type, uint16_t usagePage,
                           uint16_t usageMin, uint16_t usageMax, std::span<const uint8_t> report,
                           std::span<uint16_t> usages, size_t* count) {
  // Zeroed first, so any failure leaves 0.
  if (count) *count = 0;
  ReportView view;
  if (HidStatus s = OpenReport(collection, type, report, &view); s != kHidStatusSuccess) return s;
  const std::vector<ButtonCapability>& caps = collection.buttonCaps[static_cast<size_t>(type)];
  auto wanted = [&](const ButtonCapability& cap) {
    return cap.reportId == view.id && PageMatches(usagePage, cap.usagePage);
  };

  bool pageFound = false;
  bool idFound = false;
  // Checks every matching capability's fields against the report before anything is written, and
  // decides between a missing page and a wrong ID.
  for (const ButtonCapability& cap : caps) {
    if (!PageMatches(usagePage, cap.usagePage)) continue;
    pageFound = true;
    if (cap.reportId != view.id) continue;
    idFound = true;
    if (!FieldsFit(view.data, cap.bitOffset, uint64_t{cap.reportSize} * cap.reportCount)) {
      return kHidStatusInvalidReportLength;
    }
  }
  if (!pageFound) return kHidStatusUsageNotFound;
  if (!idFound) return kHidStatusIncompatibleReportId;

  // Usage 0 means "no usage" on every page (an empty key slot): never report it.
  size_t on = 0;
  // Counts past the end of the buffer, so count tells the size needed.
  auto emit = [&](uint32_t usage) {
    if (usage == 0 || usage < usageMin || usage > usageMax) return;
    if (on < usages.size()) usages[on] = static_cast<uint16_t>(usage);
    ++on;
  };

  // Caps of one report ID are stored in ascending bit order, and the caps of
  // one array item ascend in firstIndex.
  HidStatus status = kHidStatusSuccess;
  ForEachButtonItem(caps, [&](std::span<const ButtonCapability> group) {
    const ButtonCapability& cap = group.front();
    if (status != kHidStatusSuccess) return;
    if (!cap.isArray) {
      if (!wanted(cap)) return;
      const uint32_t last = uint32_t{cap.usageMax} - cap.usageMin;
      for (uint32_t f = 0; f < cap.reportCount; ++f) {
        if (!ReadField(view.data, uint64_t{cap.bitOffset} + f, 1)) continue;
        // Field f of a range maps to usageMin + f, held at usageMax; a single usage stands for
        // every set field.
        emit(cap.isRange ? cap.usageMin + std::min(f, last) : cap.usageMin);
      }
      return;
    }
    if (std::none_of(group.begin(), group.end(), wanted)) return;
    if (!FieldsFit(view.data, cap.bitOffset, uint64_t{cap.reportSize} * cap.reportCount)) {
      status = kHidStatusInvalidReportLength;  // only when the caps of one item disagree
      return;
    }
    for (uint32_t f = 0; f < cap.reportCount; ++f) {
      const uint64_t offset = cap.bitOffset + uint64_t{f} * cap.reportSize;
      // An array field holds an index, negative only under a signed logical range.
      const int64_t v =
          FieldNumber(ReadField(view.data, offset, cap.reportSize), cap.reportSize, cap.logicalMin);
      // The only cap whose indices can hold v is the last one starting at or below it.
      auto it = std::upper_bound(group.begin(), group.end(), v,
                                 [](int64_t x, const ButtonCapability& c) { return x < c.firstIndex; });
      // A value below every firstIndex names no usage.
      if (it == group.begin()) continue;
      const ButtonCapability& hit = *std::prev(it);
      // Values past the hit capability's range, or on another page or ID, are skipped.
      if (!wanted(hit) || v - hit.firstIndex > int64_t{hit.usageMax} - hit.usageMin) continue;
      emit(static_cast<uint32_t>(hit.usageMin + (v - hit.firstIndex)));
    }
  });
  if (status != kHidStatusSuccess) return status;
  if (count) *count = on;
  // On BufferTooSmall the count still gives the full number of usages.
  return on > usages.size() ? kHidStatusBufferTooSmall : kHidStatusSuccess;
}

HidStatus GetUsages(const TopLevelCollection& collection, ReportType type, uint16_t usagePage,
                    std::span<const uint8_t> report, std::span<uint16_t> usages, size_t* count) {
  // The full range, so only usage 0 is left out.
  return GetUsagesInRange(collection, type, usagePage, 0, 0xFFFF, report, usages, count);
}

HidStatus GetUsageValue(const TopLevelCollection& collection, ReportType type, uint16_t usagePage,
                        uint16_t usage, std::span<const uint8_t> report, uint32_t* value) {
  ValueField field;
  HidStatus s = FindValue(collection, type, usagePage, usage, report, &field);
  // The raw field bits, neither sign-extended nor scaled.
  if (s == kHidStatusSuccess && value) *value = field.raw;
  return s;
}

HidStatus GetScaledUsageValue(const TopLevelCollection& collection, ReportType type,
                              uint16_t usagePage, uint16_t usage, std::span<const uint8_t> report,
                              int32_t* value) {
  ValueField field;
  if (HidStatus s = FindValue(collection, type, usagePage, usage, report, &field);
      s != kHidStatusSuccess) {
    return s;
  }
  const ValueCapability& cap = *field.cap;
  const int64_t logMin = cap.logicalMin;
  const int64_t logMax = cap.logicalMax;
  // An empty or reversed logical range cannot be scaled.
  if (logMin >= logMax) return kHidStatusBadLogPhyValues;
  int64_t phyMin = cap.physicalMin;
  int64_t phyMax = cap.physicalMax;
  // Physical bounds of 0 and 0 mean none were given, so the logical ones stand in.
  if (phyMin == 0 && phyMax == 0) {
    phyMin = logMin;
    phyMax = logMax;
  } else if (phyMin >= phyMax) {
    return kHidStatusBadLogPhyValues;
  }
  const int64_t v = FieldNumber(field.raw, cap.reportSize, cap.logicalMin);
  // Out of range means the null state when the item declares one.
  if (v < logMin || v > logMax) return cap.hasNull ? kHidStatusNull : kHidStatusValueOutOfRange;
  // Both spans are below 2^32, so the product fits in 64 unsigned bits.
  const uint64_t scaled = static_cast<uint64_t>(v - logMin) * static_cast<uint64_t>(phyMax - phyMin) /
                          static_cast<uint64_t>(logMax - logMin);
  if (value) *value = static_cast<int32_t>(phyMin + static_cast<int64_t>(scaled));
  return kHidStatusSuccess;
}

uint32_t MaxUsageListLength(const TopLevelCollection& collection, ReportType type,
                            uint16_t usagePage) {
  if (static_cast<size_t>(type) >= kReportTypeCount) return 0;
  uint32_t total = 0;
  // An array item yields at most one usage per field, however many caps share them.
  ForEachButtonItem(collection.buttonCaps[static_cast<size_t>(type)], [&](std::span<const ButtonCapability> group) {
    if (std::any_of(group.begin(), group.end(),
                    [&](const ButtonCapability& cap) { return PageMatches(usagePage, cap.usagePage); })) {
      // Every field of a matching item counts, whatever its report ID.
      total += group.front().reportCount;
    }
  });
  return total;
}

uint32_t MaxUsagesInRange(const TopLevelCollection& collection, ReportType type, uint16_t usagePage,
                          uint8_t reportId, uint16_t usageMin, uint16_t usageMax) {
  if (static_cast<size_t>(type) >= kReportTypeCount) return 0;
  uint32_t total = 0;
  ForEachButtonItem(collection.buttonCaps[static_cast<size_t>(type)], [&](std::span<const ButtonCapability> group) {
    // Unlike MaxUsageListLength, only items of this report ID that reach the range count.
    if (group.front().reportId != reportId) return;
    if (std::any_of(group.begin(), group.end(), [&](const ButtonCapability& cap) {
          return PageMatches(usagePage, cap.usagePage) && Overlaps(cap, usageMin, usageMax);
        })) {
      total += group.front().reportCount;
    }
  });
  return total;
}

}  // namespace halvorn::hid
