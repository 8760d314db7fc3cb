#include "sim/report_descriptors.h"

namespace halvorn::sim {
namespace {

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> bytes;
  for (const auto& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

// An application collection of the given usage with report ID 4 input and
// output reports of 63 data bytes (64 with the ID).
std::vector<uint8_t> SixtyFourByteReports(std::initializer_list<uint8_t> usagePageAndUsage) {
  return Concat({std::vector<uint8_t>(usagePageAndUsage),
                 {
                     0xA1, 0x01,        // collection (application)
                     0x85, 0x04,        //   report ID 4
                     0x15, 0x00,        //   logical minimum 0
                     0x26, 0xFF, 0x00,  //   logical maximum 255
                     0x75, 0x08,        //   report size 8
                     0x95, 0x3F,        //   report count 63
                     0x09, 0x01,        //   usage 1
                     0x81, 0x02,        //   input (data, variable)
                     0x09, 0x01,        //   usage 1
                     0x91, 0x02,        //   output (data, variable)
                     0xC0,              // end collection
                 }});
}

}  // namespace

std::vector<uint8_t> CommandCollection() {
  return SixtyFourByteReports({
      0x06, 0x1C, 0xFF,  // usage page 0xFF1C
      0x09, 0x92,        // usage 0x92
  });
}

std::vector<uint8_t> NotificationCollection() {
  return {
      0x05, 0x0C,        // usage page (consumer)
      0x09, 0x01,        // usage (consumer control)
      0xA1, 0x01,        // collection (application)
      0x85, 0x03,        //   report ID 3
      // The whole 16-bit range: state events reach 0x11FF.
      0x15, 0x00,                    //   logical minimum 0
      0x27, 0xFF, 0xFF, 0x00, 0x00,  //   logical maximum 0xFFFF
      0x19, 0x00,                    //   usage minimum 0
      0x2A, 0xFF, 0xFF,              //   usage maximum 0xFFFF
      0x75, 0x10,        //   report size 16
      0x95, 0x01,        //   report count 1
      0x81, 0x00,        //   input (data, array)
      0xC0,              // end collection
  };
}

std::vector<uint8_t> KeyboardCollection() {
  return {
      0x05, 0x01,        // usage page (generic desktop)
      0x09, 0x06,        // usage (keyboard)
      0xA1, 0x01,        // collection (application)
      0x85, 0x01,        //   report ID 1
      0x05, 0x07,        //   usage page (keyboard)
      0x19, 0xE0,        //   usage minimum (left control)
      0x29, 0xE7,        //   usage maximum (right GUI)
      0x15, 0x00,        //   logical minimum 0
      0x25, 0x01,        //   logical maximum 1
      0x75, 0x01,        //   report size 1
      0x95, 0x08,        //   report count 8
      0x81, 0x02,        //   input (data, variable): modifiers
      0x75, 0x08,        //   report size 8
      0x95, 0x01,        //   report count 1
      0x81, 0x01,        //   input (constant): reserved byte
      0x19, 0x00,        //   usage minimum 0
      0x29, 0xFF,        //   usage maximum 255
      0x26, 0xFF, 0x00,  //   logical maximum 255
      0x95, 0x06,        //   report count 6
      0x81, 0x00,        //   input (data, array): keys down
      0xC0,              // end collection
  };
}

std::vector<uint8_t> SystemControlCollection() {
  return {
      0x05, 0x01,  // usage page (generic desktop)
      0x09, 0x80,  // usage (system control)
      0xA1, 0x01,  // collection (application)
      0x85, 0x02,  //   report ID 2
      0x19, 0x81,  //   usage minimum (power down)
      0x29, 0x83,  //   usage maximum (wake up)
      0x15, 0x00,  //   logical minimum 0
      0x25, 0x01,  //   logical maximum 1
      0x75, 0x01,  //   report size 1
      0x95, 0x03,  //   report count 3
      0x81, 0x02,  //   input (data, variable)
      0x95, 0x05,  //   report count 5
      0x81, 0x01,  //   input (constant): padding
      0xC0,        // end collection
  };
}

std::vector<uint8_t> MouseCollection() {
  return {
      0x05, 0x01,        // usage page (generic desktop)
      0x09, 0x02,        // usage (mouse)
      0xA1, 0x01,        // collection (application)
      0x09, 0x01,        //   usage (pointer)
      0xA1, 0x00,        //   collection (physical)
      0x05, 0x09,        //     usage page (buttons)
      0x19, 0x01,        //     usage minimum 1
      0x29, 0x03,        //     usage maximum 3
      0x15, 0x00,        //     logical minimum 0
      0x25, 0x01,        //     logical maximum 1
      0x75, 0x01,        //     report size 1
      0x95, 0x03,        //     report count 3
      0x81, 0x02,        //     input (data, variable)
      0x75, 0x05,        //     report size 5
      0x95, 0x01,        //     report count 1
      0x81, 0x01,        //     input (constant)
      0x05, 0x01,        //     usage page (generic desktop)
      0x09, 0x30,        //     usage (X)
      0x09, 0x31,        //     usage (Y)
      0x09, 0x38,        //     usage (wheel)
      0x16, 0x01, 0x80,  //     logical minimum -32767
      0x26, 0xFF, 0x7F,  //     logical maximum 32767
      0x75, 0x10,        //     report size 16
      0x95, 0x03,        //     report count 3
      0x81, 0x06,        //     input (data, variable, relative)
      0xC0,              //   end collection
      0xC0,              // end collection
  };
}

std::vector<uint8_t> PeripheralInterface() {
  return Concat({KeyboardCollection(), SystemControlCollection(), NotificationCollection(),
                 CommandCollection()});
}

std::vector<uint8_t> HeadsetInterface() {
  return SixtyFourByteReports({
      0x05, 0x0C,  // usage page (consumer)
      0x09, 0x01,  // usage (consumer control)
  });
}

}  // namespace halvorn::sim
