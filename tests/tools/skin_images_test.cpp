// halvorn_render_images: the PNGs it writes from an SVG at 96 and 144 DPI
// or at a given width, the inputs it refuses, and every image under art/.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Binary mode writes the content byte for byte, without newline translation.
void WriteFile(const fs::path& file, const std::string& content) {
  std::ofstream(file, std::ios::binary) << content;
}

// A missing or unreadable file gives an empty string.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct ToolRun {
  int status = -1;  // the exit status, -1 when the tool did not exit normally
  std::string errors;
};

// The tool as the build calls it; its stderr is kept for the messages.
ToolRun RenderImages(const std::string& arguments, const fs::path& scratch) {
  const fs::path errors = scratch / "stderr.txt";
  // RENDER_IMAGES_PATH is a string literal pasted in front. Single quotes keep a path with spaces
  // as one shell word, and stderr goes to a file in scratch.
  const std::string command = RENDER_IMAGES_PATH " " + arguments + " 2>'" + errors.string() + "'";
  const int status = std::system(command.c_str());
  // std::system returns a wait status; WEXITSTATUS extracts the tool's own exit code. A run that
  // did not exit normally, for example one ended by a signal, counts as -1.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(errors)};
}

ToolRun RenderImages(const fs::path& svg, const fs::path& outDir, const fs::path& scratch) {
  // This form passes the input SVG and an output folder, each single-quoted.
  return RenderImages("'" + svg.string() + "' '" + outDir.string() + "'", scratch);
}

QImage LoadPng(const fs::path& file) { return QImage(QString::fromStdString(file.string())); }

int CountPixels(const QImage& image, bool (*wanted)(QRgb)) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    // Each pixel adds the bool result, as 0 or 1.
    for (int x = 0; x < image.width(); ++x) count += wanted(image.pixel(x, y));
  }
  return count;
}

class SkinImagesTest : public ::testing::Test {
 protected:
  fs::path Svg(const std::string& name, const std::string& content) {
    // Writes name.svg in the temporary directory, replacing any earlier file with that name.
    const fs::path file = dir_.Path() / (name + ".svg");
    WriteFile(file, content);
    return file;
  }
  fs::path OutDir() {
    // Every call returns the same out folder, and create_directories leaves an existing one alone,
    // so files from earlier loop cases stay there.
    const fs::path out = dir_.Path() / "out";
    fs::create_directories(out);
    return out;
  }

  halvorn::test::TempDir dir_;
};

// The left half accent red, the right half left blank.
std::string HalfFilled(int width, int height) {
  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << ' ' << height << "\"><rect width=\"" << width / 2.0 << "\" height=\""
      << height << "\" fill=\"#E5483A\"/></svg>";
  return svg.str();
}

TEST_F(SkinImagesTest, RendersAtItsOwnSizeAndAtOneAndAHalfTimes) {
  struct Case {
    int width, height;
    QSize at144;  // rounded to whole pixels, halves away from zero
  };
  // At 1.5 times, 20x10 gives exactly 30x15. 15x7 gives 22.5x10.5, rounded to 23x11, and 1x1 gives
  // 1.5x1.5, rounded to 2x2.
  const Case cases[] = {{20, 10, {30, 15}}, {15, 7, {23, 11}}, {1, 1, {2, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const std::string name = "half_" + std::to_string(c.width);
    const fs::path out = OutDir();
    // Each case uses its own name, so the PNGs of earlier cases left in out do not clash.
    const ToolRun run = RenderImages(Svg(name, HalfFilled(c.width, c.height)), out, dir_.Path());
    ASSERT_EQ(run.status, 0) << run.errors;

    const QImage at96 = LoadPng(out / (name + ".png"));
    const QImage at144 = LoadPng(out / (name + "@144.png"));
    ASSERT_FALSE(at96.isNull());
    ASSERT_FALSE(at144.isNull());
    EXPECT_EQ(at96.size(), QSize(c.width, c.height));
    EXPECT_EQ(at144.size(), c.at144);
    if (c.width < 4) continue;  // too small to hold a clear drawn and a clear blank spot
    for (const QImage* image : {&at96, &at144}) {
      const int middle = image->height() / 2;
      // The leftmost pixel lies in the drawn half, so it must be #E5483A fully opaque, in QRgb's
      // alpha-first order.
      EXPECT_EQ(image->pixel(0, middle), 0xFFE5483Au);
      // The rightmost pixel lies in the blank half, so it must be fully transparent.
      EXPECT_EQ(qAlpha(image->pixel(image->width() - 1, middle)), 0);
    }
  }
}

TEST_F(SkinImagesTest, RendersToOneFileAtAGivenWidth) {
  struct Case {
    int width, height;  // of the SVG
    int size;
    QSize expected;  // the height in proportion, at least one pixel
  };
  const Case cases[] = {
      {64, 64, 16, {16, 16}}, {20, 10, 256, {256, 128}}, {20, 10, 1, {1, 1}}, {7, 7, 300, {300, 300}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size));
    const fs::path out = OutDir();
    const fs::path png = out / "icon.png";
    const fs::path svg = Svg("square", HalfFilled(c.width, c.height));
    const std::string size = "--size=" + std::to_string(c.size);
    // With --size, the second path is the output PNG file itself, not a folder.
    const ToolRun run = RenderImages(size + " '" + svg.string() + "' '" + png.string() + "'", dir_.Path());
    ASSERT_EQ(run.status, 0) << run.errors;
    const QImage image = LoadPng(png);
    EXPECT_EQ(image.size(), c.expected);
    if (c.size >= 4) {
      EXPECT_EQ(image.pixel(0, image.height() / 2), 0xFFE5483Au);
      EXPECT_EQ(qAlpha(image.pixel(image.width() - 1, image.height() / 2)), 0);
    }
    // out is shared by all cases, so each run must overwrite icon.png and write no @144 file next
    // to it.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);  // that file alone
  }
}

TEST_F(SkinImagesTest, RefusesASizeThatIsNoWholeNumberOfPixels) {
  const std::string svg = "'" + Svg("fine", HalfFilled(8, 8)).string() + "'";
  const fs::path out = OutDir();
  // Each of these counts as a usage error: zero, empty, negative, a unit suffix, 4097, a number
  // past int range, and an unknown option.
  for (const char* size : {"--size=0", "--size=", "--size=-3", "--size=12px", "--size=4097", "--size=99999999999",
                           "--width=16"}) {
    SCOPED_TRACE(size);
    const ToolRun run = RenderImages(std::string(size) + " " + svg + " '" + (out / "icon.png").string() + "'",
                                     dir_.Path());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find("usage"), std::string::npos) << run.errors;
  }
  // A missing output folder is a run-time failure with status 1, not a usage error.
  const ToolRun noFolder =
      RenderImages("--size=16 " + svg + " '" + (dir_.Path() / "absent" / "icon.png").string() + "'", dir_.Path());
  EXPECT_EQ(noFolder.status, 1);
  EXPECT_NE(noFolder.errors.find("does not exist"), std::string::npos) << noFolder.errors;
  // None of the refused runs may leave a file in out.
  EXPECT_TRUE(fs::is_empty(out));
}

TEST_F(SkinImagesTest, EdgesAreAntialiased) {
  const fs::path out = OutDir();
  // A circle of radius 5 centred at 6 in a 12-pixel square covers the centre fully and leaves the
  // corner at (0,0) outside it.
  const fs::path svg = Svg("dot", R"(<svg xmlns="http://www.w3.org/2000/svg" width="12" height="12">
    <circle cx="6" cy="6" r="5" fill="#E8EAF0"/></svg>)");
  ASSERT_EQ(RenderImages(svg, out, dir_.Path()).status, 0);
  for (const char* file : {"dot.png", "dot@144.png"}) {
    const QImage image = LoadPng(out / file);
    // At least one partly transparent pixel shows that the circle's edge is blended, not stepped.
    EXPECT_GT(CountPixels(image, [](QRgb p) { return qAlpha(p) > 0 && qAlpha(p) < 255; }), 0) << file;
    EXPECT_EQ(image.pixel(image.width() / 2, image.height() / 2), 0xFFE8EAF0u) << file;
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << file;
  }
}

TEST_F(SkinImagesTest, RefusesWhatIsNoDrawableSvg) {
  struct Case {
    const char* name;
    const char* content;  // nullptr: the file does not exist
    const char* message;
  };
  const Case cases[] = {
      {"missing", nullptr, "no such file"},
      {"empty", "", "not a valid SVG"},
      {"truncated", R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><rect)", "not a valid SVG"},
      {"not_svg", "<html><body/></html>", "not a valid SVG"},
      {"no_size", R"(<svg xmlns="http://www.w3.org/2000/svg" width="0" height="0"/>)", "no width and height"},
      {"too_large", R"(<svg xmlns="http://www.w3.org/2000/svg" width="100000" height="16"/>)", "larger than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = OutDir();
    // The missing case points at missing.svg, which is never written.
    const fs::path svg = c.content ? Svg(c.name, c.content) : dir_.Path() / "missing.svg";
    const ToolRun run = RenderImages(svg, out, dir_.Path());
    EXPECT_EQ(run.status, 1);
    // The message must name the input path, so a failure in a batch can be traced to its file.
    EXPECT_NE(run.errors.find(svg.string()), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    EXPECT_TRUE(fs::is_empty(out));
  }
}

TEST_F(SkinImagesTest, RefusesAMissingOutputFolderAndAWrongCommandLine) {
  const fs::path svg = Svg("fine", HalfFilled(8, 8));
  // The tool must refuse the run and must not create the absent folder.
  const ToolRun noFolder = RenderImages(svg, dir_.Path() / "absent", dir_.Path());
  EXPECT_EQ(noFolder.status, 1);
  EXPECT_NE(noFolder.errors.find("does not exist"), std::string::npos) << noFolder.errors;
  EXPECT_FALSE(fs::exists(dir_.Path() / "absent"));

  // Running with no arguments at all gets status 2 with the usage text.
  const ToolRun noArguments = RenderImages("", dir_.Path());
  EXPECT_EQ(noArguments.status, 2);
  EXPECT_NE(noArguments.errors.find("usage"), std::string::npos) << noArguments.errors;
}

// Every image the skin is built from renders, and draws something.
TEST_F(SkinImagesTest, EveryArtImageRenders) {
  std::vector<fs::path> sources;
  // ART_DIR is searched recursively, and only .svg files are kept.
  for (const auto& entry : fs::recursive_directory_iterator(ART_DIR)) {
    if (entry.path().extension() == ".svg") sources.push_back(entry.path());
  }
  // An empty list fails here, so a wrong ART_DIR cannot let the loop pass with nothing checked.
  ASSERT_FALSE(sources.empty());
  for (const fs::path& svg : sources) {
    SCOPED_TRACE(svg.string());
    const fs::path out = OutDir();
    const ToolRun run = RenderImages(svg, out, dir_.Path());
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(run.errors.empty()) << run.errors;  // QtSvg complains of what it does not draw
    const QImage at96 = LoadPng(out / (svg.stem().string() + ".png"));
    const QImage at144 = LoadPng(out / (svg.stem().string() + "@144.png"));
    ASSERT_FALSE(at96.isNull());
    ASSERT_FALSE(at144.isNull());
    // The 144 DPI size is 1.5 times the 96 DPI size, rounded by lround with halves away from zero,
    // the same rule as the table in the first test.
    EXPECT_EQ(at144.width(), static_cast<int>(std::lround(at96.width() * 1.5)));
    EXPECT_EQ(at144.height(), static_cast<int>(std::lround(at96.height() * 1.5)));
    for (const QImage* image : {&at96, &at144}) {
      // Each image needs at least one fully opaque pixel, so an image that renders fully
      // transparent fails.
      EXPECT_GT(CountPixels(*image, [](QRgb p) { return qAlpha(p) == 255; }), 0);
    }
  }
}

}  // namespace
