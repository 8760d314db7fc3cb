// The udev rules made from the supported-interface table: read back by a
// small reader of udev's rule syntax and run against the device chains the
// kernel shows for each node, so that every row of the table is seen to
// reach its node and nothing else is opened; `udevadm verify` checks the
// file as well where the machine's udev has it.
#include "transport/udev_rules.h"

#include <fnmatch.h>
#include <stdio.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "transport/supported_interfaces.h"

namespace halvorn {
namespace {

// One KEY{attribute}OP"value" of a rule.
struct RuleKey {
  std::string name;
  std::string attribute;
  std::string op;
  std::string value;
};
using Rule = std::vector<RuleKey>;

struct KeySyntax {
  bool match;       // may be compared with == and !=
  bool assign;      // may be given with =, += and -=
  bool onlyEquals;  // assigned with = alone
  bool needsAttribute;
};

// The keys these rules may use, with the operators udev allows for each.
const std::map<std::string, KeySyntax> kKeys = {
    {"ACTION", {true, false, false, false}}, {"SUBSYSTEM", {true, false, false, false}},
    {"KERNEL", {true, false, false, false}}, {"ATTRS", {true, false, false, true}},
    {"TAG", {false, true, false, false}},    {"GOTO", {false, true, true, false}},
    {"LABEL", {false, true, true, false}},
};

bool IsKeyNameChar(char c) { return (c >= 'A' && c <= 'Z') || c == '_'; }

// Reads one line's keys as udev does: KEY, an optional {attribute}, the
// operator, the value in double quotes; keys separated by a comma.
std::optional<Rule> ParseLine(const std::string& line, std::string* error) {
  Rule rule;
  size_t at = 0;
  const auto fail = [&](const std::string& why) {
    *error = why + " at column " + std::to_string(at + 1) + " of: " + line;
    return std::nullopt;
  };
  while (true) {
    RuleKey key;
    const size_t start = at;
    while (at < line.size() && IsKeyNameChar(line[at])) ++at;
    key.name = line.substr(start, at - start);
    const auto syntax = kKeys.find(key.name);
    if (syntax == kKeys.end()) return fail("unknown key \"" + key.name + "\"");
    if (at < line.size() && line[at] == '{') {
      const size_t close = line.find('}', at);
      if (close == std::string::npos || close == at + 1) return fail("unclosed or empty attribute");
      key.attribute = line.substr(at + 1, close - at - 1);
      at = close + 1;
    }
    if (syntax->second.needsAttribute != !key.attribute.empty()) return fail("attribute where none belongs, or none");
    for (const char* op : {"==", "!=", "+=", "-=", ":=", "="}) {
      if (line.compare(at, strlen(op), op) == 0) {
        key.op = op;
        break;
      }
    }
    const bool isMatch = key.op == "==" || key.op == "!=";
    if (key.op.empty() || key.op == ":=") return fail("no operator this key takes");
    if (isMatch ? !syntax->second.match : (!syntax->second.assign || (syntax->second.onlyEquals && key.op != "="))) {
      return fail("operator " + key.op + " not allowed for " + key.name);
    }
    at += key.op.size();
    if (at >= line.size() || line[at] != '"') return fail("value not in double quotes");
    const size_t close = line.find('"', at + 1);
    if (close == std::string::npos) return fail("unclosed quote");
    key.value = line.substr(at + 1, close - at - 1);
    if (key.value.find('\\') != std::string::npos) return fail("escape in value");
    at = close + 1;
    rule.push_back(key);
    if (at == line.size()) return rule;
    // udev's own style: a comma and one blank between keys.
    if (line.compare(at, 2, ", ") != 0 || at + 2 == line.size()) return fail("keys not separated by \", \"");
    at += 2;
  }
}

// The whole file: comments and blank lines skipped, each other line a rule.
// A rule must do something, LABEL stands alone, and every GOTO has its
// LABEL further down (udev only jumps forward).
std::optional<std::vector<Rule>> ParseRules(const std::string& text, std::string* error) {
  std::vector<Rule> rules;
  std::istringstream lines(text);
  std::string line;
  std::set<std::string> pendingGotos;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line.back() == '\\') {
      *error = "continued lines are not expected: " + line;
      return std::nullopt;
    }
    std::optional<Rule> rule = ParseLine(line, error);
    if (!rule) return std::nullopt;
    bool acts = false;
    for (const RuleKey& key : *rule) {
      if (key.name == "LABEL") {
        if (rule->size() != 1) {
          *error = "LABEL with other keys: " + line;
          return std::nullopt;
        }
        pendingGotos.erase(key.value);
      }
      if (key.name == "GOTO") pendingGotos.insert(key.value);
      acts = acts || (key.op != "==" && key.op != "!=");
    }
    if (!acts) {
      *error = "rule that only matches: " + line;
      return std::nullopt;
    }
    rules.push_back(*rule);
  }
  if (!pendingGotos.empty()) {
    *error = "GOTO without a LABEL after it: " + *pendingGotos.begin();
    return std::nullopt;
  }
  return rules;
}

// A device as udev sees it: its subsystem, kernel name and sysfs attributes.
struct Device {
  std::string subsystem;
  std::string kernel;
  std::map<std::string, std::string> attributes;
};

bool Matches(const RuleKey& key, const std::string& value) {
  const bool equal = fnmatch(key.value.c_str(), value.c_str(), 0) == 0;
  return key.op == "==" ? equal : !equal;
}

// The tags the rules give a node: chain[0] is the node, then its parents,
// nearest first. All ATTRS keys of a rule must match on one device of the
// chain, the node itself included, as udev requires.
std::set<std::string> Tags(const std::vector<Rule>& rules, const std::vector<Device>& chain,
                           const std::string& action) {
  std::set<std::string> tags;
  std::string skipTo;
  for (const Rule& rule : rules) {
    if (!skipTo.empty()) {
      if (rule[0].name == "LABEL" && rule[0].value == skipTo) skipTo.clear();
      continue;
    }
    bool matched = true;
    std::vector<const RuleKey*> attributes;
    for (const RuleKey& key : rule) {
      if (key.name == "ACTION") matched = matched && Matches(key, action);
      if (key.name == "SUBSYSTEM") matched = matched && Matches(key, chain[0].subsystem);
      if (key.name == "KERNEL") matched = matched && Matches(key, chain[0].kernel);
      if (key.name == "ATTRS") attributes.push_back(&key);
    }
    if (matched && !attributes.empty()) {
      matched = std::any_of(chain.begin(), chain.end(), [&](const Device& device) {
        return std::all_of(attributes.begin(), attributes.end(), [&](const RuleKey* key) {
          const auto value = device.attributes.find(key->attribute);
          return value != device.attributes.end() && Matches(*key, value->second);
        });
      });
    }
    if (!matched) continue;
    for (const RuleKey& key : rule) {
      if (key.name == "GOTO") skipTo = key.value;
      if (key.name == "TAG" && key.op == "+=") tags.insert(key.value);
      if (key.name == "TAG" && key.op == "-=") tags.erase(key.value);
      if (key.name == "TAG" && key.op == "=") tags = {key.value};
    }
  }
  return tags;
}

std::string Hex(const char* format, unsigned value) {
  char text[8];
  snprintf(text, sizeof text, format, value);
  return text;
}

// The USB interface and device above a HID device, with the attributes the
// kernel gives them (upper-case hex in the modalias, lower-case in idVendor).
std::vector<Device> UsbParents(uint16_t vendor, uint16_t product, uint16_t interfaceNumber) {
  const std::string vid = Hex("%04X", vendor), pid = Hex("%04X", product);
  return {
      {"hid", "0003:" + vid + ":" + pid + ".0007", {{"modalias", "hid:b0003g0001v0000" + vid + "p0000" + pid}}},
      {"usb",
       "1-4:1." + std::to_string(interfaceNumber),
       {{"modalias", "usb:v" + vid + "p" + pid + "d0105dc00dsc00dp00ic03isc00ip00in" + Hex("%02X", interfaceNumber)},
        {"bInterfaceNumber", Hex("%02x", interfaceNumber)}}},
      {"usb", "1-4", {{"idVendor", Hex("%04x", vendor)}, {"idProduct", Hex("%04x", product)}, {"bcdDevice", "0105"}}},
  };
}

std::vector<Device> HidrawNode(uint16_t vendor, uint16_t product, uint16_t interfaceNumber) {
  std::vector<Device> chain = {{"hidraw", "hidraw3", {{"dev", "243:3"}}}};
  for (Device& parent : UsbParents(vendor, product, interfaceNumber)) chain.push_back(parent);
  return chain;
}

std::vector<Device> InputDevice(uint16_t vendor, uint16_t product, uint16_t interfaceNumber) {
  std::vector<Device> chain = {{"input", "input23", {{"name", "keyboard"}, {"phys", "usb-0000:00:14.0-4/input0"}}}};
  for (Device& parent : UsbParents(vendor, product, interfaceNumber)) chain.push_back(parent);
  return chain;
}

std::vector<Device> EventNode(uint16_t vendor, uint16_t product, uint16_t interfaceNumber) {
  std::vector<Device> chain = {{"input", "event7", {{"dev", "13:71"}}}};
  for (Device& parent : InputDevice(vendor, product, interfaceNumber)) chain.push_back(parent);
  return chain;
}

std::vector<Rule> ParsedRules() {
  std::string error;
  const auto rules = ParseRules(UdevRules(), &error);
  EXPECT_TRUE(rules) << error;
  return rules.value_or(std::vector<Rule>{});
}

bool IsKeyboard(uint8_t type) { return type == kKeyboardByCable || type == kKeyboardByReceiver; }

TEST(UdevRules, EveryRowOfTheTableReachesItsHidrawNode) {
  const std::vector<Rule> rules = ParsedRules();
  ASSERT_FALSE(rules.empty());
  for (size_t row = 0; row < kSupportedInterfaceTable.size(); ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    const SupportedInterface& entry = kSupportedInterfaceTable[row];
    const auto node = HidrawNode(entry.vendorId, entry.productId, entry.interfaceNumber);
    EXPECT_EQ(Tags(rules, node, "add"), std::set<std::string>{"uaccess"});
    EXPECT_EQ(Tags(rules, node, "change"), std::set<std::string>{"uaccess"});
    EXPECT_TRUE(Tags(rules, node, "remove").empty());
  }
}

TEST(UdevRules, TheKeyboardsEventNodesAreGivenForMacroRecordingAndNoOtherDevices) {
  const std::vector<Rule> rules = ParsedRules();
  for (const SupportedInterface& entry : kSupportedInterfaceTable) {
    SCOPED_TRACE(DeviceTypeName(entry.deviceType));
    // The boot keyboard's interface 0 as well as the table's own.
    for (uint16_t interfaceNumber : {uint16_t{0}, entry.interfaceNumber}) {
      const auto tags = Tags(rules, EventNode(entry.vendorId, entry.productId, interfaceNumber), "add");
      EXPECT_EQ(tags.count("uaccess"), IsKeyboard(entry.deviceType) ? 1u : 0u) << "interface " << interfaceNumber;
    }
  }
}

TEST(UdevRules, OtherInterfacesAndDevicesGetNothing) {
  const std::vector<Rule> rules = ParsedRules();
  struct Case {
    const char* what;
    std::vector<Device> node;
  };
  const Case cases[] = {
      {"the keyboard's boot interface", HidrawNode(0x320F, 0x5000, 0)},
      {"the mouse's interface 2", HidrawNode(0x320F, 0x222E, 2)},
      {"the headset's interface 0", HidrawNode(0x0C76, 0x1630, 0)},
      {"another vendor's device with a supported product id", HidrawNode(0x0C76, 0x5000, 1)},
      {"a supported vendor's unknown product", HidrawNode(0x320F, 0x5001, 1)},
      {"a mouse's event node", EventNode(0x320F, 0x222E, 0)},
      {"another vendor's keyboard", EventNode(0x046D, 0x5000, 0)},
      {"the keyboard's input device, which has no node", InputDevice(0x320F, 0x5000, 0)},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Tags(rules, c.node, "add").empty()) << c.what;
  }
}

TEST(UdevRules, TheReaderRefusesBrokenRulesAndKeysTheseMustNotUse) {
  const std::string good = "SUBSYSTEM==\"hidraw\", TAG+=\"uaccess\"\n";
  std::string error;
  ASSERT_TRUE(ParseRules(good, &error)) << error;
  const char* broken[] = {
      "SUBSYSTEM==\"hidraw\", TAG+=\"uaccess\n",                        // unclosed quote
      "SUBSYSTEM==hidraw, TAG+=\"uaccess\"\n",                          // unquoted value
      "SUBSYSTEM=\"hidraw\", TAG+=\"uaccess\"\n",                       // assignment to a match key
      "SUBSYSTEM=~\"hidraw\", TAG+=\"uaccess\"\n",                      // no such operator
      "ATTRS==\"320f\", TAG+=\"uaccess\"\n",                            // ATTRS without an attribute
      "ATTRS{idVendor==\"320f\", TAG+=\"uaccess\"\n",                   // unclosed attribute
      "SUBSYSTEM==\"hidraw\",TAG+=\"uaccess\"\n",                       // no blank after the comma: not udev's style
      "SUBSYSTEM==\"hidraw\", TAG+=\"uaccess\", \n",                    // trailing comma
      "SUBSYSTEM==\"hidraw\" TAG+=\"uaccess\"\n",                       // no comma
      "SUBSYSTEM==\"hidraw\", MODE=\"0666\"\n",                         // a key these rules must not use
      "SUBSYSTEM==\"hidraw\"\n",                                        // matches, does nothing
      "SUBSYSTEM==\"hidraw\", TAG==\"seat\", TAG+=\"uaccess\"\n",       // a tag compared: not for these rules
      "GOTO==\"end\"\nLABEL=\"end\"\n",                                 // GOTO compared
      "GOTO+=\"end\"\nLABEL=\"end\"\n",                                 // GOTO added to
      "ACTION==\"remove\", GOTO=\"end\"\n",                             // no LABEL
      "LABEL=\"end\"\nACTION==\"remove\", GOTO=\"end\"\n",              // LABEL before its GOTO
      "ACTION==\"remove\", GOTO=\"end\"\nLABEL=\"end\", TAG+=\"x\"\n",  // LABEL with other keys
  };
  for (const char* text : broken) {
    EXPECT_FALSE(ParseRules(text, &error)) << text;
  }
}

// udev's own check, where the machine's udev has it (systemd 253 and later).
TEST(UdevRules, UdevadmVerifyAcceptsThem) {
  if (system("udevadm verify --help >/dev/null 2>&1") != 0) GTEST_SKIP() << "no udevadm verify on this machine";
  test::TempDir dir;
  const auto file = dir.Path() / "70-halvorn.rules";
  std::ofstream(file) << UdevRules();
  const std::string command = "udevadm verify --resolve-names=never '" + file.string() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_TRUE(pipe);
  std::string output;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << output;
}

}  // namespace
}  // namespace halvorn
