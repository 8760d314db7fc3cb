// The screen sampler: which pixels it reads for screens of every size, the
// statistics it makes of them, and its thread sending them to the target or,
// where the screen cannot be read, saying so once and sending nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <future>

#include "audio/audio_recorder.h"
#include "platform/debug_output.h"
#include "support/wait_for_queue.h"

namespace halvorn::audio {
namespace {

using namespace std::chrono_literals;

TEST(ScreenSamplePlan, ReadsTheSamePixelsForEveryScreenSize) {
  // A 1920 x 1080 screen: flat index 1152 x 648 - 1 = 746495 down in steps
  // of 96 x 54 = 5184; the first is column 1535, row 1079 - 388 of the
  // picture, so screen pixel (1535 - 384, 691 - 216). Samples left of the
  // placed screen are black.
  const struct {
    int width, height;
    size_t points, black;
    ScreenRect region;
  } cases[] = {
      {1920, 1080, 144, 29, {0, 475, 1536, 387}},
      {20, 20, 144, 32, {0, 9, 16, 7}},
      {10, 10, 36, 8, {0, 4, 8, 4}},  // under 20 x 20: a step of 1, not 0
      {1, 1, 1, 0, {0, 0, 1, 1}},
      {0, 0, 0, 0, {}},
      {-5, 100, 0, 0, {}},
  };
  for (const auto& c : cases) {
    const ScreenSamplePlan plan = PlanScreenSample(c.width, c.height);
    const auto label = testing::Message() << c.width << " x " << c.height;
    EXPECT_EQ(plan.points.size(), c.points) << label;
    EXPECT_EQ(static_cast<size_t>(std::count_if(plan.points.begin(), plan.points.end(),
                                                [](const SamplePoint& point) { return point.black; })),
              c.black)
        << label;
    EXPECT_EQ(std::tie(plan.region.x, plan.region.y, plan.region.width, plan.region.height),
              std::tie(c.region.x, c.region.y, c.region.width, c.region.height))
        << label;
  }
  const ScreenSamplePlan plan = PlanScreenSample(1920, 1080);
  EXPECT_FALSE(plan.points.front().black);
  EXPECT_EQ(plan.points.front().x, 1151);
  EXPECT_EQ(plan.points.front().y + plan.region.y, 475);
}

// A 20 x 20 screen whose red is 16 x its column, green 10 x its row, blue 255.
std::vector<uint32_t> Gradient(const ScreenRect& region) {
  std::vector<uint32_t> pixels;
  for (int y = region.y; y < region.y + region.height; ++y) {
    for (int x = region.x; x < region.x + region.width; ++x) {
      pixels.push_back(static_cast<uint32_t>(x * 16) << 16 | static_cast<uint32_t>(y * 10) << 8 | 0xFF);
    }
  }
  return pixels;
}

TEST(ScreenStatistics, MeanAndSpreadOfEachColour) {
  // 112 screen pixels and 32 black: red sums to 7 x 16 x 120 = 13440, so
  // its mean is 13440 / 144 = 93; the spreads are sqrt(sum of squared
  // differences / 143), in integers.
  const ScreenSamplePlan plan = PlanScreenSample(20, 20);
  EXPECT_EQ(ComputeScreenStatistics(plan, Gradient(plan.region)), (ScreenStatistics{93, 93, 198, 82, 53, 106}));
  // One sample has no spread; none has nothing at all.
  EXPECT_EQ(ComputeScreenStatistics(PlanScreenSample(1, 1), std::vector<uint32_t>{0xFF8001}),
            (ScreenStatistics{255, 128, 1, 0, 0, 0}));
  EXPECT_EQ(ComputeScreenStatistics(PlanScreenSample(0, 0), {}), ScreenStatistics{});
  // Fewer pixels than the region holds read as black, not past the end.
  EXPECT_EQ(ComputeScreenStatistics(plan, {}), ScreenStatistics{});
}

class PictureSource : public IScreenSource {
 public:
  explicit PictureSource(bool readable) : readable_(readable) {}
  std::optional<ScreenSize> Size() override { return readable_ ? std::optional(ScreenSize{20, 20}) : std::nullopt; }
  std::optional<ScreenPixels> Grab(const ScreenRect& region) override {
    ++grabs;
    return ScreenPixels{region.width, region.height, Gradient(region)};
  }
  std::atomic<int> grabs{0};

 private:
  const bool readable_;
};

class ScreenSamplerTest : public testing::Test {
 protected:
  ScreenSamplerTest()
      : target_(MessageQueue::Main().CreateWindow([this](MessageId message, WParam, LParam lParam) -> LParam {
          if (message == kWmCopyData) received_.push_back(*reinterpret_cast<const CopyData*>(lParam));
          return 0;
        })) {
    recorder_.Control(kCaptureControlKey, static_cast<int>(CaptureOperation::kSetTarget), target_);
  }
  ~ScreenSamplerTest() override { MessageQueue::Main().DestroyWindow(target_); }

  void Control(CaptureOperation operation) { recorder_.Control(kCaptureControlKey, static_cast<int>(operation), 0); }

  const WindowHandle target_;
  std::vector<CopyData> received_;
  CAudioRecorImpl recorder_{MessageQueue::Main()};
};

TEST_F(ScreenSamplerTest, SendsTheStatisticsOfEachPassToTheTarget) {
  recorder_.SetScreenSource(std::make_shared<PictureSource>(true));
  Control(CaptureOperation::kStartScreenSampler);
  Control(CaptureOperation::kStartScreenSampler);  // running already: nothing more
  ASSERT_TRUE(test::WaitFor([&] { return received_.size() >= 3; }));
  Control(CaptureOperation::kStopScreenSampler);
  EXPECT_FALSE(recorder_.SamplerRunning());
  for (const CopyData& copy : received_) {
    EXPECT_EQ(copy.tag, static_cast<uintptr_t>(CaptureCopyKind::kScreenSample));
    EXPECT_EQ(copy.sender, target_);
    ASSERT_EQ(copy.payload.size(), 24u);
    ScreenStatistics statistics;
    std::memcpy(statistics.data(), copy.payload.data(), sizeof statistics);
    EXPECT_EQ(statistics, (ScreenStatistics{93, 93, 198, 82, 53, 106}));
  }
}

TEST_F(ScreenSamplerTest, AScreenThatCannotBeReadIsToldOnceAndSendsNothing) {
  DebugCapture debug;
  const auto source = std::make_shared<PictureSource>(false);
  recorder_.SetScreenSource(source);
  Control(CaptureOperation::kStartScreenSampler);
  ASSERT_TRUE(test::WaitFor([&] { return debug.Contains("the screen cannot be read"); }));
  // Passes keep coming, at long intervals: none sends, none says it again.
  test::WaitFor([] { return false; }, 50ms);
  Control(CaptureOperation::kStopScreenSampler);
  EXPECT_TRUE(received_.empty());
  const auto lines = debug.Lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.find("cannot be read") != std::string::npos; }),
            1);
  EXPECT_EQ(source->grabs, 0);
  // No source at all is the same.
  recorder_.SetScreenSource(nullptr);
  Control(CaptureOperation::kStartScreenSampler);
  test::WaitFor([] { return false; }, 50ms);
  Control(CaptureOperation::kStopScreenSampler);
  EXPECT_TRUE(received_.empty());
}

TEST_F(ScreenSamplerTest, StopReturnsWhileAPassWaitsForTheMainThread) {
  recorder_.SetScreenSource(std::make_shared<PictureSource>(true));
  Control(CaptureOperation::kStartScreenSampler);
  // The main queue is not run: the first pass waits for it.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (MessageQueue::Main().PendingSends() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_GT(MessageQueue::Main().PendingSends(), 0u);
  auto stopped = std::async(std::launch::async, [&] { Control(CaptureOperation::kStopScreenSampler); });
  EXPECT_EQ(stopped.wait_for(5s), std::future_status::ready);
  EXPECT_FALSE(recorder_.SamplerRunning());
}

}  // namespace
}  // namespace halvorn::audio
