// The keyboard's own input devices as the key source of recordings: which
// nodes are read, what their records become, and that a recording's end
// ends the reading at once.
#include "ui/evdev_key_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "support/temp_dir.h"

namespace dui {
namespace {

namespace fs = std::filesystem;
using halvorn::MessageQueue;

// A tree laid out like sysfs's input class and /dev/input:
//   sys/devices/virtual/input/inputN/id/{vendor,product}
//   sys/devices/virtual/input/inputN/eventN/device -> ../../inputN
//   sys/class/input/eventN -> ../../devices/virtual/input/inputN/eventN
//   dev/input/eventN: a regular file, a FIFO or nothing
class InputTree {
 public:
  enum class Node { kFile, kFifo, kNone };

  // Adds input device N with its entry (eventN, or another name the class
  // holds); returns the node's path.
  std::string Add(int number, const std::string& vendor, const std::string& product, Node node = Node::kFile,
                  const std::string& entry = "event") {
    const std::string name = entry + std::to_string(number);
    const fs::path input = dir_.Path() / "sys/devices/virtual/input" / ("input" + std::to_string(number));
    fs::create_directories(input / "id");
    fs::create_directories(input / name);
    std::ofstream(input / "id/vendor") << vendor << "\n";
    std::ofstream(input / "id/product") << product << "\n";
    fs::create_directory_symlink("../../input" + std::to_string(number), input / name / "device");
    fs::create_directories(dir_.Path() / "sys/class/input");
    fs::create_directory_symlink(fs::relative(input / name, dir_.Path() / "sys/class/input"),
                                 dir_.Path() / "sys/class/input" / name);
    fs::create_directories(Dev());
    const std::string path = (fs::path(Dev()) / name).string();
    if (node == Node::kFile) std::ofstream(path).flush();
    if (node == Node::kFifo) {
      EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    }
    return path;
  }

  std::string Sys() const { return (dir_.Path() / "sys").string(); }
  std::string Dev() const { return (dir_.Path() / "dev/input").string(); }

 private:
  halvorn::test::TempDir dir_;
};

input_event Record(uint16_t type, uint16_t code, int32_t value) {
  input_event record{};
  record.type = type;
  record.code = code;
  record.value = value;
  return record;
}

std::string Bytes(std::initializer_list<input_event> records) {
  std::string bytes;
  for (const input_event& record : records) bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
  return bytes;
}

// Whether some reader holds the FIFO open: a writer that does not wait
// finds none (ENXIO) otherwise.
bool FifoHasReader(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// A recording's keys as the main thread gets them.
class Recording {
 public:
  explicit Recording(bool withMouseButtons = true) {
    CKeyCapture::Begin(
        this, [this](const CapturedKey& key) { return keys.push_back(key), true; }, withMouseButtons);
  }
  ~Recording() { CKeyCapture::End(this); }

  // Handles the queue's posts until count keys came (or long after they
  // should have).
  void WaitFor(MessageQueue& queue, size_t count) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (keys.size() < count && std::chrono::steady_clock::now() < giveUp) {
      if (!queue.ProcessPending()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  std::vector<CapturedKey> keys;
};

void ExpectKeys(const std::vector<CapturedKey>& keys, const std::vector<std::pair<uint32_t, bool>>& expected) {
  ASSERT_EQ(keys.size(), expected.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].virtualKey, expected[i].first) << i;
    EXPECT_EQ(keys[i].pressed, expected[i].second) << i;
    EXPECT_EQ(keys[i].mouseButton, 0) << i;
  }
}

TEST(EvdevKeySource, ReadsOnlyTheSupportedKeyboardsNodesItMayOpen) {
  InputTree tree;
  struct Case {
    int number;
    const char* vendor;
    const char* product;
    InputTree::Node node;
    const char* entry;
    bool read;
  };
  const Case cases[] = {
      {0, "320f", "5000", InputTree::Node::kFile, "event", true},   // keyboard by cable
      {1, "320f", "50ec", InputTree::Node::kFifo, "event", true},   // keyboard by receiver
      {2, "320f", "222e", InputTree::Node::kFile, "event", false},  // a supported mouse
      {3, "046d", "c31c", InputTree::Node::kFile, "event", false},  // someone else's keyboard
      {4, "320f", "5000", InputTree::Node::kNone, "event", false},  // no node to open
      {5, "320g", "5000", InputTree::Node::kFile, "event", false},  // ids that do not read
      {6, "", "5000", InputTree::Node::kFile, "event", false},
      {7, "320f", "5000", InputTree::Node::kFile, "mouse", false},  // the same device's other interfaces
      {12, "320f", "5000", InputTree::Node::kFile, "event", true},  // after event1, not before event2
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    const std::string node = tree.Add(c.number, c.vendor, c.product, c.node, c.entry);
    if (c.read) expected.push_back(node);
  }
  if (geteuid() != 0) {
    // Without the udev rule's grant, the node is root's alone.
    chmod(tree.Add(20, "320f", "5000").c_str(), 0600 & ~S_IRUSR);
  }
  EXPECT_EQ(ReadableKeyboardNodes(tree.Sys(), tree.Dev()), expected);
  EXPECT_TRUE(ReadableKeyboardNodes(tree.Sys() + "/missing", tree.Dev()).empty());
}

TEST(EvdevKeySource, PressesAndReleasesBecomeKeysInOrderAndEverythingElseIsDropped) {
  InputTree tree;
  const std::string node = tree.Add(0, "320f", "5000");
  // What a keyboard sends around its keys, a key the program has no code
  // for, a value no key has, and the first bytes of a record.
  const std::string sent = Bytes({
                               Record(EV_MSC, MSC_SCAN, 0x70004),
                               Record(EV_KEY, KEY_A, 1),
                               Record(EV_SYN, SYN_REPORT, 0),
                               Record(EV_KEY, KEY_A, 2),
                               Record(EV_KEY, KEY_A, 2),
                               Record(EV_LED, LED_CAPSL, 1),
                               Record(EV_REL, REL_X, 1),
                               Record(EV_KEY, KEY_A, 0),
                               Record(EV_KEY, KEY_RIGHTCTRL, 1),
                               Record(EV_KEY, BTN_LEFT, 1),
                               Record(EV_KEY, KEY_MAX, 1),
                               Record(EV_KEY, KEY_B, 7),
                               Record(EV_KEY, KEY_B, -1),
                               Record(EV_KEY, KEY_RIGHTCTRL, 0),
                           }) +
                           Bytes({Record(EV_KEY, KEY_C, 1)}).substr(0, 10);
  std::ofstream(node, std::ios::binary) << sent;

  MessageQueue queue;
  EvdevKeySource source(tree.Sys(), tree.Dev(), queue);
  Recording recording;
  ASSERT_TRUE(CKeyCapture::KeysFromSource());
  recording.WaitFor(queue, 4);
  // Whatever else might still come would come with these.
  while (queue.ProcessPending()) {
  }
  ExpectKeys(recording.keys, {{'A', true}, {'A', false}, {0xA3, true}, {0xA3, false}});
}

TEST(EvdevKeySource, KeysComeWhileTheRecordingRunsAndItsEndClosesTheNodeAtOnce) {
  InputTree tree;
  const std::string node = tree.Add(0, "320f", "5000", InputTree::Node::kFifo);
  MessageQueue queue;
  EvdevKeySource source(tree.Sys(), tree.Dev(), queue);
  auto recording = std::make_unique<Recording>();
  ASSERT_TRUE(CKeyCapture::KeysFromSource());
  const int writer = open(node.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const auto send = [&](std::initializer_list<input_event> records) {
    const std::string bytes = Bytes(records);
    ASSERT_EQ(write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  };
  send({Record(EV_KEY, KEY_LEFTSHIFT, 1), Record(EV_SYN, SYN_REPORT, 0)});
  recording->WaitFor(queue, 1);
  send({Record(EV_KEY, KEY_1, 1), Record(EV_KEY, KEY_1, 0)});
  send({Record(EV_KEY, KEY_LEFTSHIFT, 0)});
  recording->WaitFor(queue, 4);
  ExpectKeys(recording->keys, {{0xA0, true}, {'1', true}, {'1', false}, {0xA0, false}});

  // The reader waits on a node that stays open with nothing to read; the
  // end stops it and closes the node before it returns.
  recording.reset();
  EXPECT_FALSE(CKeyCapture::KeysFromSource());
  EXPECT_FALSE(FifoHasReader(node));
  close(writer);
}

TEST(EvdevKeySource, OnlyARecordingWithANodeToReadTakesItsKeysFromTheSource) {
  InputTree tree;
  const std::string node = tree.Add(0, "320f", "5000", InputTree::Node::kFifo);
  MessageQueue queue;
  std::optional<EvdevKeySource> source(std::in_place, tree.Sys(), tree.Dev(), queue);
  {
    // A key assignment hears the program's own keys only.
    Recording keyAssignment(false);
    EXPECT_FALSE(CKeyCapture::KeysFromSource());
    EXPECT_FALSE(FifoHasReader(node));
    // A recording that takes over reads the node; when it ends, nothing does.
    {
      Recording recording;
      EXPECT_TRUE(CKeyCapture::KeysFromSource());
      EXPECT_TRUE(FifoHasReader(node));
    }
    EXPECT_FALSE(FifoHasReader(node));
  }
  // A source that goes away stops reading at once; the toolkit's keys serve
  // the rest of the recording, as they do where there is nothing to read.
  Recording recording;
  EXPECT_TRUE(FifoHasReader(node));
  source.reset();
  EXPECT_FALSE(FifoHasReader(node));
  EXPECT_FALSE(CKeyCapture::KeysFromSource());
  source.emplace(tree.Sys(), tree.Dev() + "/missing", queue);
  EXPECT_TRUE(CKeyCapture::IsActive());
  EXPECT_FALSE(CKeyCapture::KeysFromSource());
}

}  // namespace
}  // namespace dui
