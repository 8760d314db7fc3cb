#include "cli/dpi_commands.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

#include "cli/attached_mouse.h"
#include "cli/setting_text.h"
#include "devices/lighting/led_record.h"

namespace halvorn::cli {
namespace {

using devices::CQuenloMouseDevice;
using devices::kMouseDpiStages;
using profiles::DpiStage;

// The most a typed DPI may be before it is no number for us at all; the
// mouse's scale refuses far less.
constexpr unsigned kMaxTypedDpi = 1000000;

// Stage N (from 1) as the index into the stages.
std::optional<size_t> ParseStage(const std::string& argument, std::string* problem) {
  const auto n = ParseDecimal(argument, kMouseDpiStages);
  if (!n || *n == 0) {
    *problem = "N must be a stage from 1 to " + std::to_string(kMouseDpiStages);
    return std::nullopt;
  }
  return *n - 1;
}

// The mouse's stages with stage i there: a shorter list grows with zeroed
// stages, as the page's does.
std::vector<DpiStage> StagesWith(const CQuenloMouseDevice& mouse, size_t i) {
  std::vector<DpiStage> stages = mouse.Stages();
  if (stages.size() < i + 1) stages.resize(i + 1);
  return stages;
}

bool IsOn(const std::vector<DpiStage>& stages, size_t i) { return i < stages.size() && stages[i].active != 0; }

std::string StageName(size_t i) { return "stage " + std::to_string(i + 1); }

int StoreStages(const Invocation& invocation, CQuenloMouseDevice& mouse, std::vector<DpiStage> stages, size_t active,
                std::ostream& err) {
  return ReportMouseWrite(invocation.Label(), mouse.CommitStages(std::move(stages), static_cast<int>(active)), mouse,
                          err);
}

// A dpi-* command on stage N, its first argument: `readRest` reads the
// others before the mouse is touched (what is wrong with them, or ""), `act`
// works on the attached mouse and stage N's index.
int RunOnStage(const Invocation& invocation, std::ostream& err, const std::function<const char*()>& readRest,
               const std::function<int(CQuenloMouseDevice&, size_t)>& act) {
  return RunOnMouse(
      invocation,
      [&](CQuenloMouseDevice&, MouseAction* action) {
        std::string problem;
        const std::optional<size_t> stage = ParseStage(invocation.arguments[0], &problem);
        if (!stage) return problem;
        problem = readRest();
        if (problem.empty()) *action = [&, i = *stage](CQuenloMouseDevice& mouse) { return act(mouse, i); };
        return problem;
      },
      err);
}

}  // namespace

std::vector<std::string> StageNumbers() {
  std::vector<std::string> numbers;
  for (size_t n = 1; n <= kMouseDpiStages; ++n) numbers.push_back(std::to_string(n));
  return numbers;
}

Json::Value StageRows(const CQuenloMouseDevice& mouse) {
  const std::vector<DpiStage>& stages = mouse.Stages();
  const DpiScale scale = mouse.Scale();
  Json::Value rows(Json::arrayValue);
  for (size_t i = 0; i < kMouseDpiStages; ++i) {
    const DpiStage stage = i < stages.size() ? stages[i] : DpiStage{};
    Json::Value row(Json::objectValue);
    row["stage"] = static_cast<Json::UInt>(i + 1);
    row["enabled"] = stage.active != 0;
    row["active"] = static_cast<int>(i) == mouse.ActiveStage();
    row["index"] = stage.dpiX;
    row["dpi"] = scale.DpiOf(stage.dpiX);
    row["colour"] = ColourText(devices::LedRecord(stage.red, stage.green, stage.blue, 0));
    rows.append(row);
  }
  return rows;
}

void PrintStageRows(const Json::Value& rows, std::string_view indent, std::ostream& out) {
  char line[64];
  for (const Json::Value& row : rows) {
    snprintf(line, sizeof line, "%c %u  %-3s  %6u DPI  index %3u  ", row["active"].asBool() ? '*' : ' ',
             row["stage"].asUInt(), row["enabled"].asBool() ? "on" : "off", row["dpi"].asUInt(), row["index"].asUInt());
    out << indent << line << row["colour"].asString() << "\n";
  }
}

int RunDpi(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  return PrintFromMouse(
      invocation, StageRows, [](const Json::Value& rows, std::ostream& text) { PrintStageRows(rows, "", text); }, out,
      err);
}

int RunDpiStage(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  std::optional<unsigned> dpi;
  return RunOnStage(
      invocation, err,
      [&] {
        dpi = ParseDecimal(invocation.arguments[1], kMaxTypedDpi);
        return dpi ? "" : "VALUE must be a DPI, a decimal number";
      },
      [&](CQuenloMouseDevice& mouse, size_t i) {
        // The range is the mouse's own: known once it is read. A DPI past
        // the highest is refused rather than taken as the highest; one below
        // the lowest is the lowest, one between steps the lower.
        const DpiScale scale = mouse.Scale();
        if (*dpi > scale.HighestDpi()) {
          err << invocation.Label() << "VALUE " << *dpi << " is past the mouse's highest DPI: it takes "
              << scale.DpiOf(0) << " to " << scale.HighestDpi() << "\n";
          return 2;
        }
        const int index = scale.IndexOf(*dpi);
        std::vector<DpiStage> stages = StagesWith(mouse, i);
        stages[i].dpiX = static_cast<uint16_t>(index);
        if (const int status = StoreStages(invocation, mouse, std::move(stages), mouse.ActiveStage(), err)) {
          return status;
        }
        out << StageName(i) << ": " << scale.DpiOf(index) << " DPI (index " << index << ")\n";
        return 0;
      });
}

int RunDpiActive(const Invocation& invocation, std::ostream&, std::ostream& err) {
  return RunOnStage(
      invocation, err, [] { return ""; },
      [&](CQuenloMouseDevice& mouse, size_t i) {
        if (!IsOn(mouse.Stages(), i)) {
          err << invocation.Label() << StageName(i) << " is switched off, and the mouse cannot use it (dpi-enable "
              << i + 1 << " on)\n";
          return 2;
        }
        return StoreStages(invocation, mouse, mouse.Stages(), i, err);
      });
}

int RunDpiEnable(const Invocation& invocation, std::ostream&, std::ostream& err) {
  const std::string& state = invocation.arguments[1];
  const bool on = state == "on";
  return RunOnStage(
      invocation, err, [&] { return on || state == "off" ? "" : "the second argument must be on or off"; },
      [&](CQuenloMouseDevice& mouse, size_t i) {
        std::vector<DpiStage> stages = StagesWith(mouse, i);
        // As on the page: the active stage and the last stage on stay on.
        if (!on && static_cast<int>(i) == mouse.ActiveStage()) {
          err << invocation.Label() << StageName(i) << " is the active stage (dpi-active another first)\n";
          return 2;
        }
        const auto onCount = std::count_if(stages.begin(), stages.begin() + std::min(stages.size(), kMouseDpiStages),
                                           [](const DpiStage& stage) { return stage.active != 0; });
        if (!on && IsOn(stages, i) && onCount == 1) {
          err << invocation.Label() << StageName(i) << " is the only stage switched on\n";
          return 2;
        }
        stages[i].active = on ? 1 : 0;
        return StoreStages(invocation, mouse, std::move(stages), mouse.ActiveStage(), err);
      });
}

}  // namespace halvorn::cli
