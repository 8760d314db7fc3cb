// Arbitrary reply sequences for the chunked reads and the single-report
// commands: whatever a device answers, no command may write past its caller's
// buffer or hang.
//
// Input: one byte of settings (transport mode, table length), then replies,
// each a control byte (bit 0: the reply echoes the request's code, length and
// address, as an answer does), a length byte and that many bytes. Every
// request gets up to two of them and then a plain answer, so that no exchange
// waits for its time-out; what the exchange leaves unread stays queued for the
// next one, as a late reply from a real device would.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "sim/report_descriptors.h"
#include "sim/simulated_hid_bus.h"
#include "transport/device_commands.h"

namespace {

class ReplayDevice : public halvorn::sim::SimulatedDevice {
 public:
  ReplayDevice(const uint8_t* data, size_t size) : cursor_(data), end_(data + size) {}
  uint16_t VendorId() const override { return 0x320F; }
  uint16_t ProductId() const override { return 0x5000; }
  std::vector<halvorn::sim::SimInterface> Interfaces() const override {
    return {{1, halvorn::sim::PeripheralInterface()}};
  }
  void OnOutputReport(halvorn::sim::ReportSink& sink, uint8_t interfaceNumber,
                      std::span<const uint8_t> request) override {
    for (int i = 0; i < 2 && end_ - cursor_ >= 2; ++i) sink.Send(interfaceNumber, NextReply(request));
    std::vector<uint8_t> answer(request.begin(), request.end());
    answer[halvorn::kFieldStatus] = 0;
    sink.Send(interfaceNumber, answer);
  }

 private:
  std::vector<uint8_t> NextReply(std::span<const uint8_t> request) {
    const uint8_t control = *cursor_++;
    const size_t wanted = *cursor_++;
    const size_t length = std::min<size_t>({wanted, static_cast<size_t>(end_ - cursor_), 80});
    std::vector<uint8_t> reply(cursor_, cursor_ + length);
    cursor_ += length;
    if (control & 1) {
      reply.resize(std::max<size_t>(reply.size(), halvorn::kFieldStatus));
      std::copy(request.begin() + halvorn::kFieldCode, request.begin() + halvorn::kFieldStatus,
                reply.begin() + halvorn::kFieldCode);
    }
    if (reply.empty()) reply.push_back(0);
    reply[0] = halvorn::kCommandReportId;  // anything else is not this collection's
    return reply;
  }

  const uint8_t* cursor_;
  const uint8_t* end_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t settings = data[0];
  auto bus = std::make_shared<halvorn::sim::SimulatedHidBus>();
  bus->Plug(std::make_shared<ReplayDevice>(data + 1, size - 1));

  halvorn::CommandChannel channel(bus);
  const bool receiver = settings & 1;
  auto& interface = receiver ? channel.ReceiverInterface() : channel.CableInterface();
  if (!interface.Open("sim/dev1.1#vid_320f&pid_5000&mi_01&col04", true, true, true, false)) return 0;
  channel.SetTransportMode(receiver ? halvorn::kTransportReceiver : halvorn::kTransportCable);
  channel.SetTableLength(static_cast<uint16_t>((settings >> 1) * 4));
  channel.SetOpen(true);

  // Every output buffer is exactly as long as the command may fill, so that
  // AddressSanitizer sees any write past it.
  halvorn::DeviceInformation info;
  halvorn::ReadDeviceInformation(channel, info);
  std::vector<uint8_t> memory(100);
  halvorn::ReadSettingsMemory(channel, memory.data(), memory.size(), 0x40);
  std::vector<uint8_t> keys(channel.TableLength()), keyBytes(channel.TableLength() / 3);
  halvorn::ReadKeyTable(channel, keys.data());
  halvorn::ReadKeyByteTable(channel, keyBytes.data());
  std::vector<uint8_t> page(70);
  halvorn::ReadColourPage(channel, page.data(), page.size(), 1);
  std::vector<uint8_t> status(6);
  halvorn::ReadStatusBytes(channel, status.data(), status.size(), 0);
  halvorn::QueryReceiverLink(channel);
  halvorn::WriteSettingsMemory(channel, memory.data(), memory.size(), 0);
  return 0;
}
