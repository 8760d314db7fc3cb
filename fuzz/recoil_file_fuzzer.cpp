// Fuzzes a recoil pattern file as the mouse's download reads it: written as
// gun 0's file, the image is made or refused whole. A made image fits the
// mouse's memory, says its own size, and its records lie back to back after
// the header, each with the count of events it holds. Input: the file's bytes.
#include <cstddef>
#include <cstdint>
#include <fstream>

#include "devices/mouse/recoil_image.h"
#include "fuzz_folder.h"
#include "transport/device_commands.h"

namespace {

using namespace halvorn;
using halvorn::fuzz::Require;

size_t WordAt(const std::vector<uint8_t>& bytes, size_t at) { return bytes.at(at) | bytes.at(at + 1) << 8; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path& folder = fuzz::ScratchFolder();
  {
    std::ofstream file(devices::RecoilFilePath(folder, 0), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const devices::RecoilImage image = devices::ReadRecoilImage(folder, kRecoilMemoryBytes);
  Require(image.bytes.empty() != image.problem.empty());
  if (image.bytes.empty()) return 0;
  const std::vector<uint8_t>& bytes = image.bytes;
  Require(bytes.size() <= kRecoilMemoryBytes);
  Require(WordAt(bytes, 0) == devices::kRecoilSignature);
  Require(WordAt(bytes, 2) == bytes.size());
  Require(WordAt(bytes, 4) == devices::kRecoilGuns);
  size_t expected = 16 + 2 * devices::kRecoilGuns;
  for (size_t gun = 0; gun < devices::kRecoilGuns; ++gun) {
    Require(WordAt(bytes, 16 + 2 * gun) == expected);
    expected += 4 + 4 * WordAt(bytes, expected);
  }
  Require(expected == bytes.size());
  return 0;
}
