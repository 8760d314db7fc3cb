/*
 * Turns a simulated device's memory into the byte format described in the header and back, and
 * keeps it in a file across restarts. EncodeDeviceMemory appends each field little-endian through
 * PutLe and ends with a hash of all earlier bytes. DecodeDeviceMemory walks the same fields with
 * Reader, whose reads fail rather than run past the end, and refuses any mismatch in magic,
 * version, name, region count, region sizes or hash. LoadDeviceMemory falls back to the table's
 * fresh memory and moves an unusable file aside so that no save writes over it.
 */
#include "sim/sim_state_file.h"

#include <cstring>

#include "platform/debug_output.h"
#include "platform/stored_file.h"

namespace halvorn::sim {
namespace {

constexpr char kMagic[8] = {'H', 'L', 'V', 'N', 'S', 'I', 'M', 'S'};
constexpr uint16_t kVersion = 1;
// Far above any device's memory; a bigger file is not ours.
constexpr uintmax_t kMaxStateFileBytes = 1 << 20;

// Standard 32-bit FNV-1a: start from the offset basis, then for each byte XOR it in and multiply
// by the FNV prime, letting the product wrap modulo 2^32.
uint32_t Fnv1a(std::span<const uint8_t> bytes) {
  uint32_t hash = 2166136261u;
  for (uint8_t byte : bytes) hash = (hash ^ byte) * 16777619u;
  return hash;
}

void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Reads through the encoded bytes; every read past the end fails.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool Le(uint32_t& value, int bytes) {
    if (!Has(bytes)) return false;
    value = 0;
    for (int i = 0; i < bytes; ++i) value |= uint32_t{bytes_[at_ + i]} << (8 * i);
    at_ += bytes;
    return true;
  }
  bool Take(size_t length, std::span<const uint8_t>& out) {
    if (!Has(length)) return false;
    out = bytes_.subspan(at_, length);
    at_ += length;
    return true;
  }
  size_t At() const { return at_; }

 private:
  // Written as a subtraction so that a huge length cannot wrap at_ + length; at_ only grows by
  // lengths that passed this check, so it never exceeds the size and the subtraction cannot
  // underflow.
  bool Has(size_t length) const { return length <= bytes_.size() - at_; }
  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
};

}  // namespace

std::vector<uint8_t> EncodeDeviceMemory(std::string_view name, const DeviceMemory& memory) {
  std::vector<uint8_t> out(std::begin(kMagic), std::end(kMagic));
  PutLe(out, kVersion, 2);
  // The length field is one byte, so a longer name is cut to its first 255 bytes.
  const size_t nameLength = std::min<size_t>(name.size(), 0xFF);
  PutLe(out, static_cast<uint32_t>(nameLength), 1);
  out.insert(out.end(), name.begin(), name.begin() + nameLength);
  PutLe(out, DeviceMemory::kRegionCount, 1);
  for (const std::vector<uint8_t>* region : memory.Regions()) {
    PutLe(out, static_cast<uint32_t>(region->size()), 4);
    out.insert(out.end(), region->begin(), region->end());
  }
  // The hash covers every byte written so far, header included.
  PutLe(out, Fnv1a(out), 4);
  return out;
}

std::optional<DeviceMemory> DecodeDeviceMemory(std::span<const uint8_t> bytes,
                                               std::string_view name, const DeviceMemory& shape) {
  if (bytes.size() < 4) return std::nullopt;
  const auto body = bytes.first(bytes.size() - 4);
  Reader reader(bytes);
  std::span<const uint8_t> magic, storedName;
  uint32_t version = 0, nameLength = 0, regionCount = 0, hash = 0;
  // The checks short-circuit, so a failed read stops before its value is compared; the stored name
  // must equal the caller's byte for byte.
  if (!reader.Take(sizeof kMagic, magic) || memcmp(magic.data(), kMagic, sizeof kMagic) != 0 ||
      !reader.Le(version, 2) || version != kVersion || !reader.Le(nameLength, 1) ||
      !reader.Take(nameLength, storedName) ||
      std::string_view(reinterpret_cast<const char*>(storedName.data()), storedName.size()) !=
          name ||
      !reader.Le(regionCount, 1) || regionCount != DeviceMemory::kRegionCount) {
    return std::nullopt;
  }
  DeviceMemory memory;
  const auto expected = shape.Regions();
  const auto regions = memory.Regions();
  // Each stored length must equal the size of the same region in shape, so a file written for
  // other region sizes is refused rather than resized.
  for (size_t i = 0; i < DeviceMemory::kRegionCount; ++i) {
    uint32_t length = 0;
    std::span<const uint8_t> data;
    if (!reader.Le(length, 4) || length != expected[i]->size() || !reader.Take(length, data)) {
      return std::nullopt;
    }
    regions[i]->assign(data.begin(), data.end());
  }
  // The reader must stand exactly where the hash begins, so extra or missing bytes fail here; only
  // then is the hash read and compared with one computed over body.
  if (reader.At() != body.size() || !reader.Le(hash, 4) || hash != Fnv1a(body)) return std::nullopt;
  return memory;
}

bool SaveDeviceMemory(const std::filesystem::path& file, std::string_view name,
                      const DeviceMemory& memory, std::string* error) {
  const std::vector<uint8_t> bytes = EncodeDeviceMemory(name, memory);
  return WriteFileAtomically(
      file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

LoadedMemory LoadDeviceMemory(const std::filesystem::path& file, const DeviceTable& table) {
  DeviceMemory fresh = DeviceMemory::Fresh(table);
  // No file gives fresh memory that may be written; a file that reads and decodes gives its
  // contents; any other status or a failed decode falls through to the message below.
  const FileContents contents = ReadFileLimited(file, kMaxStateFileBytes);
  if (contents.status == FileContents::Status::kMissing) return {std::move(fresh), true};
  if (contents.status == FileContents::Status::kRead) {
    const auto* data = reinterpret_cast<const uint8_t*>(contents.bytes.data());
    if (auto stored = DecodeDeviceMemory({data, contents.bytes.size()}, table.name, fresh)) {
      return {std::move(*stored), true};
    }
  }
  DebugPrintf("simulated %s: state file %s is unusable, starting fresh", std::string(table.name).c_str(),
              file.c_str());
  return {std::move(fresh), MoveAside(file).has_value()};
}

}  // namespace halvorn::sim
