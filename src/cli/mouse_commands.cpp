/*
 * Implements the mouse's lighting commands, get and report-rate. Arguments are parsed and checked
 * before RunOnMouse gets an action. Light edits are checked against the mouse's light names and
 * the limits in kMouseLight. Each action works on the attached mouse and ends by writing settings
 * to it, reporting the outcome through a shared report function. Report rates are given in Hz but
 * stored as indexes into kReportRateHz.
 */
#include "cli/mouse_commands.h"

#include <json/json.h>

#include <array>
#include <optional>

#include "cli/attached_mouse.h"
#include "cli/dpi_commands.h"
#include "cli/setting_text.h"
#include "cli/settings_output.h"

namespace halvorn::cli {
namespace {

using devices::CQuenloMouseDevice;
using profiles::LightInfoRecord;

// The mouse's music effect, which the program feeds.
constexpr UnfedEffect kUnfedEffects[] = {{11, "the music the computer plays"}};
// Brightness and speed bounds for the light parsers, together with the effects listed in
// kUnfedEffects.
constexpr LightLimits kMouseLight{devices::kMaxMouseBrightness, devices::kMaxMouseSpeed, kUnfedEffects};

// The report rate of each of the mouse's options, in Hz.
constexpr std::array<unsigned, devices::kReportRateOptions> kReportRateHz = {125, 250, 500, 1000, 2000};

// The Hz value's index is the option: "500" gives 2. "300" parses but matches no entry, so
// nullopt. Values above 2000 fail the ParseDecimal bound.
std::optional<int> ReportRateOption(const std::string& text) {
  const std::optional<unsigned> hz = ParseDecimal(text, kReportRateHz.back());
  for (size_t i = 0; hz && i < kReportRateHz.size(); ++i) {
    if (kReportRateHz[i] == *hz) return static_cast<int>(i);
  }
  return std::nullopt;
}

Json::Value Settings(const CQuenloMouseDevice& mouse) {
  Json::Value settings = LightSettings(mouse.OnboardProfile(), mouse.GetLightRecord(), mouse.LightNames());
  const unsigned rate = mouse.SystemStages().reportStage;
  // A stored stage outside the table shows as null rather than reading past the array.
  settings["report_rate"] = rate < kReportRateHz.size() ? Json::Value(kReportRateHz[rate]) : Json::Value();
  // ActiveStage counts from 0; get shows stages counting from 1.
  settings["active_stage"] = mouse.ActiveStage() + 1;
  settings["stages"] = StageRows(mouse);
  return settings;
}

void PrintMouseSettings(const Json::Value& settings, std::ostream& out) {
  // The text form adds these two keys to the light settings, then the stage rows indented beneath.
  PrintSettingsText(settings, {"report_rate", "active_stage"}, out);
  out << "stages:\n";
  PrintStageRows(settings["stages"], "  ", out);
}

}  // namespace

int RunMouseLight(const Invocation& invocation, LightArgumentParser parse, std::ostream&, std::ostream& err) {
  return RunOnMouse(
      invocation,
      [&](CQuenloMouseDevice& mouse, MouseAction* action) {
        LightEdit edit;
        if (std::string problem = parse(invocation.arguments[0], mouse.LightNames(), kMouseLight, &edit);
            !problem.empty()) {
          return problem;
        }
        *action = [&, edit](CQuenloMouseDevice& attached) {
          // Read, edit, write back: only the fields the parsed edit touches change.
          LightInfoRecord light = attached.GetLightRecord();
          edit(light);
          attached.SetLightRecord(light);
          // The save result is kept, not acted on; the settings download still runs, and
          // ReportSettingsWrite weighs both.
          const bool saved = attached.SaveProfile();
          attached.LoadLightSettings();
          const int result = attached.SettingsDownload(0);
          return ReportSettingsWrite(invocation.Label(), result, saved, kMouseKind, attached.Profile().GetProfilePath(),
                                     err);
        };
        return std::string();
      },
      err);
}

int RunMouseGet(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  return PrintFromMouse(invocation, Settings, PrintMouseSettings, out, err);
}

std::vector<std::string> ReportRates() {
  std::vector<std::string> rates;
  // Kept in kReportRateHz order, so a rate's place in the list is its option index.
  for (unsigned hz : kReportRateHz) rates.push_back(std::to_string(hz));
  return rates;
}

int RunReportRate(const Invocation& invocation, std::ostream&, std::ostream& err) {
  return RunOnMouse(
      invocation,
      [&](CQuenloMouseDevice&, MouseAction* action) {
        // A bad rate is refused before any action is set, so nothing reaches the mouse.
        const std::optional<int> option = ReportRateOption(invocation.arguments[0]);
        if (!option) {
          std::string rates;
          for (const std::string& rate : ReportRates()) rates += (rates.empty() ? "" : ", ") + rate;
          return "HZ must be one of " + rates;
        }
        *action = [&, option = *option](CQuenloMouseDevice& mouse) {
          return ReportMouseWrite(invocation.Label(), mouse.SetReportRate(option), mouse, err);
        };
        return std::string();
      },
      err);
}

}  // namespace halvorn::cli
