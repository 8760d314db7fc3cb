/*
 * Keeps every halvornctl command and global option in two constant tables and answers what the
 * rest of the program asks of them. A command is found by its exact name, a global option by its
 * bare name or by name=value, and a command's own options by a literal word or by a placeholder
 * form such as --group=N. The tables hold their device kinds and JSON keys as space-separated
 * words, which Words splits when asked; ServedKinds, ServedKindsText and JsonKeysFor all go
 * through it. Commands and GlobalOptions hand out the tables in their written order, and every
 * lookup here searches in that same order.
 */
#include "cli/command_table.h"

#include <algorithm>

#include "cli/completion_script.h"
#include "cli/custom_colour_commands.h"
#include "cli/device_command_lines.h"
#include "cli/device_selection.h"
#include "cli/dpi_commands.h"
#include "cli/help_text.h"
#include "cli/keyboard_commands.h"
#include "cli/keymap_command.h"
#include "cli/light_commands.h"
#include "cli/list_command.h"
#include "cli/macro_commands.h"
#include "cli/mouse_button_commands.h"
#include "cli/mouse_commands.h"
#include "cli/music_style_command.h"
#include "cli/profile_commands.h"
#include "cli/spectrum_command.h"
#include "cli/udev_rules_command.h"
#include "devices/keyboard/keyboard_settings_block.h"
#include "devices/mouse/mouse_settings_block.h"
#include "sim/simulation.h"

namespace halvorn::cli {
namespace {

// Completion values from 0 to Last inclusive, in decimal and ascending: NumbersUpTo<3> gives "0",
// "1", "2", "3", four strings. Last is a template argument, so each range is fixed when the table
// is compiled. Brightness and speed take theirs from the device maxima; polling-rate and profile
// take a count minus one, because their values start at 0.
template <unsigned Last>
std::vector<std::string> NumbersUpTo() {
  std::vector<std::string> numbers;
  for (unsigned n = 0; n <= Last; ++n) numbers.push_back(std::to_string(n));
  return numbers;
}

// The values help completes: the name of each entry of kCommands, read through Commands() at each
// call, so any command in the table is offered, help and completion among them.
std::vector<std::string> CommandNames() {
  std::vector<std::string> names;
  for (const CommandSpec& command : Commands()) names.emplace_back(command.name);
  return names;
}

// Owned copies of a list of views, in the same order, because every values function returns
// strings.
std::vector<std::string> Strings(const std::vector<std::string_view>& views) { return {views.begin(), views.end()}; }
// The kinds --device completes, taken from DeviceKinds() at each call.
std::vector<std::string> KindNames() { return Strings(DeviceKinds()); }
// The names --simulate completes, as sim::SimulatedDeviceNames() gives them at each call.
std::vector<std::string> SimulatedNames() { return Strings(sim::SimulatedDeviceNames()); }

// The kinds the lighting commands and get serve, the keyboard first: without
// --device they go to the keyboard, as they did before the mouse had them.
constexpr DeviceUse kLightingKinds = "keyboard mouse";
// brightness and speed list values from the keyboard's maxima alone while they serve both kinds;
// this assertion stops the build when the mouse's maxima differ, so the mouse is never offered
// values outside its own range.
static_assert(devices::kMaxKeyboardBrightness == devices::kMaxMouseBrightness &&
                  devices::kMaxKeyboardSpeed == devices::kMaxMouseSpeed,
              "brightness and speed list one range of values for both");

// One entry per command. name is what FindCommand matches; arguments and options are the forms
// help shows, each option word either a literal such as --all or a placeholder such as --group=N,
// as AcceptsOption and TypedOption tell them apart; summary and details are the help text.
// jsonKeys holds the JSON keys as space-separated words, a word "kind:key" belonging to that kind
// alone (JsonKeysFor). devices holds the served kinds as space-separated words, and an entry
// without it serves none (ServedKinds). values, where given, lists what completion offers, and run
// carries the command out.
const CommandSpec kCommands[] = {
    {.name = "list",
     .options = "--all",
     .summary = "the supported HID interfaces found (--all: every one)",
     .details = "The supported HID interfaces found: vendor, product, interface and collection\n"
                "numbers, usage page and usage, device type and role, path. With --all, every\n"
                "HID interface; the unsupported ones have no type or role (null in JSON).",
     .jsonKeys = "vid pid mi col usage_page usage type role path",
     .jsonArray = true,
     .run = RunList},
    {.name = "info",
     .summary = "the device information block and what it says",
     .details = "The 34-byte device information block as hex, then the key positions, the\n"
                "macro memory in bytes and the link state it gives.",
     .jsonKeys = "bytes key_positions macro_memory link_state",
     .devices = kAnyKind,
     .run = RunInfo},
    {.name = "status",
     .summary = "battery, charging state, wireless flag, phone type",
     .details = "The battery level in percent, the charging state, the wireless flag and the\n"
                "phone type. Through a receiver whose device is out of reach it fails.",
     .jsonKeys = "battery charging_state wireless phone_type",
     .devices = kAnyKind,
     .run = RunStatus},
    {.name = "read-keys",
     .summary = "the key table, one key position a line",
     .details = "The key table: 3 bytes for each key position the device information block\n"
                "gives. A device that gives more key positions than a key table holds is\n"
                "refused (exit 1).",
     .jsonKeys = "position bytes",
     .jsonArray = true,
     .devices = kAnyKind,
     .run = RunReadKeys},
    {.name = "read-memory",
     .arguments = "ADDR LEN",
     .summary = "settings memory as hex",
     .details = "LEN bytes of settings memory from ADDR, 16 a line after their address. ADDR\n"
                "and LEN are decimal or 0x… hex; ADDR runs from 0 to 0xffff, LEN from 1 to\n"
                "the end of the address space.",
     .jsonKeys = "address bytes",
     .devices = kAnyKind,
     .run = RunReadMemory},
    {.name = "write-memory",
     .arguments = "ADDR HEX",
     .summary = "writes bytes to settings memory",
     .details = "Writes the bytes of HEX, pairs of hex digits (spaces or colons between them\n"
                "and 0x in front allowed), to settings memory at ADDR (decimal or 0x… hex).",
     .devices = kAnyKind,
     .run = RunWriteMemory},
    {.name = "effect",
     .arguments = "N",
     .summary = "built-in effect N, numbered as in the lighting menu",
     .details = "Sets built-in effect N, numbered as in the device's lighting menu, in the\n"
                "on-board profile the device uses and in the current profile of the data\n"
                "folder. The keyboard's 29 follows the music, as the running program plays it.\n"
                "Not yet the keyboard's 30 (the screen's colours) nor the mouse's 11 (music).",
     .devices = kLightingKinds,
     .run = RunEffect},
    {.name = "brightness",
     .arguments = "N",
     .summary = "brightness",
     .details = "Sets the brightness of the lighting in the on-board profile the device uses\n"
                "and in the current profile of the data folder.",
     .devices = kLightingKinds,
     .values = NumbersUpTo<devices::kMaxKeyboardBrightness>,
     .run = RunBrightness},
    {.name = "speed",
     .arguments = "N",
     .summary = "effect speed",
     .details = "Sets the speed of the lighting effect in the on-board profile the device\n"
                "uses and in the current profile of the data folder.",
     .devices = kLightingKinds,
     .values = NumbersUpTo<devices::kMaxKeyboardSpeed>,
     .run = RunSpeed},
    {.name = "colour",
     .arguments = "RRGGBB",
     .summary = "fixed colour in hex (multicolour off)",
     .details = "Sets the fixed colour, six hex digits ('#' in front allowed), and turns\n"
                "multicolour off, in the on-board profile the device uses and in the current\n"
                "profile of the data folder.",
     .devices = kLightingKinds,
     .run = RunColour},
    {.name = "polling-rate",
     .arguments = "N",
     .summary = "polling-rate option",
     .details = "Sets the polling-rate option in the on-board profile the keyboard uses and in\n"
                "the current profile of the data folder.",
     .devices = "keyboard",
     .values = NumbersUpTo<devices::kPollingRateOptions - 1>,
     .run = RunPollingRate},
    {.name = "profile",
     .arguments = "N",
     .summary = "switch to on-board profile N",
     .details = "Switches the keyboard to on-board profile N and reads its settings into the\n"
                "current profile of the data folder. A keyboard whose current-profile byte\n"
                "names no on-board profile is taken to be on profile 0; this command, and\n"
                "every one that changes a setting, writes the byte right.",
     .devices = "keyboard",
     .values = NumbersUpTo<devices::kKeyboardOnboardProfiles - 1>,
     .run = RunProfile},
    {.name = "get",
     .summary = "the settings of the on-board profile in use",
     .details = "The settings of the on-board profile the device uses, one \"name: value\" a\n"
                "line; the effect's name follows its number. The mouse's add its report rate in\n"
                "Hz, its active stage and its DPI stages as dpi lists them.",
     .jsonKeys = "onboard_profile effect effect_name brightness speed direction multicolour colour "
                 "keyboard:polling_rate keyboard:win_lock keyboard:w_flag keyboard:6_key keyboard:custom_group "
                 "mouse:report_rate mouse:active_stage mouse:stages",
     .devices = kLightingKinds,
     .run = RunGet},
    {.name = "keymap",
     .arguments = "ACTION [POSITION] [FUNCTION]",
     .options = "--layer=fn",
     .summary = "what the keys do, or give a key a function",
     .details = "keymap get: what each key does, one key position a line: the position, the\n"
                "name of the key there, the kind of its function, its three code bytes, and\n"
                "the function in the words set takes.\n"
                "keymap set POSITION FUNCTION: gives the key at POSITION the function in the\n"
                "current profile of the data folder, then sends the key tables and the\n"
                "macros they use to the keyboard.\n"
                "--layer=fn: the function layer (the keys while Fn is held), not the\n"
                "standard one.\n"
                "POSITION: a key position from 0 to 169, or the name of the key that is there\n"
                "(esc, a, f1, kp-enter, left-ctrl, ...); a number is always a position, so\n"
                "the number row's keys 1 to 0 are positions 22 to 31.\n"
                "FUNCTION, in any letter case (a wrong word lists the right ones):\n"
                "  key:a  key:ctrl+shift+a  key:left-ctrl  key:f5  key:0x68 (a HID usage)\n"
                "  mouse:left|middle|right|forward|back\n"
                "  media:volume-up|mute|play|...  system:power|sleep|wake-up\n"
                "  shortcut:copy|paste|...  macro:NAME[:mode=0-3|:repeat=1-255]\n"
                "  fire:interval=10-255,count=1-255\n"
                "  swing:count=1-127,delay=0-15,speed=0-15[,reverse]\n"
                "  wheel:up|down,count=1-127,delay=0-15,speed=0-15\n"
                "  disabled  default\n"
                "NAME is a macro's name in the macro editor. dpi: and gun: are the mouse's.",
     .jsonKeys = "position key kind function type code1 code2 default",
     .jsonArray = true,
     .devices = "keyboard",
     .values = KeymapActions,
     .run = RunKeymap},
    {.name = "custom-colours",
     .options = "--group=N",
     .summary = "each key's own colour, which effect 20 shows",
     .details = "Each key's own colour in the custom colour group the keyboard uses, one key\n"
                "position a line: the position, the name of the key there and its colour as\n"
                "RRGGBB. It is read from the keyboard's colour page of that group, and the\n"
                "current profile of the data folder takes it. The keyboard shows these colours\n"
                "while its effect is 20 (halvornctl effect 20).\n"
                "--group=N: group N (0 to 3); another group than the keyboard's is listed as\n"
                "the current profile keeps it, the colours the keyboard gets when that group\n"
                "is chosen.",
     .jsonKeys = "position key colour",
     .jsonArray = true,
     .devices = "keyboard",
     .run = RunCustomColours},
    {.name = "custom-colour",
     .arguments = "[KEY] RRGGBB",
     .options = "--all",
     .summary = "give a key, or every key (--all), its own colour",
     .details = "custom-colour KEY RRGGBB: gives the key its own colour, six hex digits ('#' in\n"
                "front allowed), in the custom colour group the keyboard uses; --all RRGGBB\n"
                "gives every key that colour. The other keys keep the colours the keyboard\n"
                "has. Kept in the current profile of the data folder and written to the\n"
                "keyboard's colour page of the group.\n"
                "The effect stays as it is: the keyboard shows these colours while its effect\n"
                "is 20; halvornctl effect 20 selects it.\n"
                "KEY: a key position from 0 to 169, or the name of the key that is there (esc,\n"
                "a, f1, kp-enter, left-ctrl, ...), as keymap takes it.",
     .devices = "keyboard",
     .run = RunCustomColour},
    {.name = "profiles",
     .summary = "the keyboard's profiles in the data folder, * on the current one",
     .details = "The keyboard's profiles in the data folder, in the program's order, one a line:\n"
                "the index, * on the current one, the name. The program's profile strip shows\n"
                "the same list. A data folder without one starts it with Profile1.",
     .jsonKeys = "index name current",
     .jsonArray = true,
     .devices = "keyboard",
     .run = RunProfiles},
    {.name = "profile-new",
     .arguments = "NAME",
     .summary = "a new profile NAME, from the default settings",
     .details = "Adds the profile NAME to the keyboard's profiles, made from the default\n"
                "settings; the current one stays. The keyboard need not be attached; the\n"
                "profile-* commands, all but profile-use, work on the data folder alone.\n"
                "NAME, in every profile-* command, matches a profile's name in any letter case.\n"
                "A profile name is never blank nor another's; 50 profiles are the most.",
     .devices = "keyboard",
     .run = RunProfileNew},
    {.name = "profile-copy",
     .arguments = "NAME NEW",
     .summary = "a copy of profile NAME, named NEW",
     .details = "Adds the profile NEW with the settings, keys and lighting of profile NAME.",
     .devices = "keyboard",
     .run = RunProfileCopy},
    {.name = "profile-rename",
     .arguments = "NAME NEW",
     .summary = "renames profile NAME to NEW",
     .details = "Renames profile NAME to NEW; NEW may differ from NAME in letter case only.",
     .devices = "keyboard",
     .run = RunProfileRename},
    {.name = "profile-delete",
     .arguments = "NAME",
     .summary = "deletes profile NAME and its file",
     .details = "Deletes profile NAME and its file. The only profile is kept. When the current\n"
                "profile goes, the one before it is current (the keyboard keeps its settings\n"
                "until profile-use).",
     .devices = "keyboard",
     .run = RunProfileDelete},
    {.name = "profile-reset",
     .arguments = "NAME",
     .summary = "profile NAME back to the default settings",
     .details = "Makes profile NAME again from the default settings, keeping its name. The\n"
                "keyboard keeps what it has until profile-use.",
     .devices = "keyboard",
     .run = RunProfileReset},
    {.name = "profile-export",
     .arguments = "NAME FILE",
     .summary = "writes profile NAME to FILE",
     .details = "Writes the file of profile NAME to FILE, as the program's export does.",
     .devices = "keyboard",
     .run = RunProfileExport},
    {.name = "profile-import",
     .arguments = "FILE",
     .summary = "adds the profile in FILE",
     .details = "Adds the profile that FILE holds (an exported profile), named after the file\n"
                "(\"Game.Json\" becomes Game, or Game(1) when that is taken), and prints the\n"
                "name it got.",
     .devices = "keyboard",
     .run = RunProfileImport},
    {.name = "profile-use",
     .arguments = "NAME",
     .summary = "makes profile NAME current and sends it to the keyboard",
     .details = "Makes profile NAME the current one and sends it to the keyboard as the program\n"
                "does when it is chosen: its settings to the on-board profile the keyboard\n"
                "uses, its macros and both key tables.",
     .devices = "keyboard",
     .run = RunProfileUse},
    {.name = "macros",
     .summary = "the keyboard's macros in the data folder",
     .details = "The keyboard's macros in the data folder, in the order of the macro editor's\n"
                "list, one a line: the index, the number of events, the name. A macro whose\n"
                "file is missing or damaged has 0 events. The macro-* commands, all but\n"
                "macro-download, work on the data folder alone; the keyboard need not be\n"
                "attached. NAME, in every macro-* command, matches a macro's name in any\n"
                "letter case.",
     .jsonKeys = "index name events",
     .jsonArray = true,
     .devices = "keyboard",
     .run = RunMacros},
    {.name = "macro-show",
     .arguments = "NAME",
     .summary = "the events of macro NAME, one a line",
     .details = "The events of macro NAME, one a line: the position, the pause after it in ms\n"
                "and the event in words: a key (down a, up left-ctrl), a mouse button (down\n"
                "mouse:left), a movement (move left 5), or the raw numbers of any other event\n"
                "(type 7 button 3 down).",
     .jsonKeys = "delay type action button text",
     .jsonArray = true,
     .devices = "keyboard",
     .run = RunMacroShow},
    {.name = "macro-import",
     .arguments = "FILE",
     .summary = "adds the macro in FILE",
     .details = "Adds the macro that FILE holds (an exported macro), named after the file\n"
                "(\"Open door.mac\" becomes Open door, or Open door_1 when that is taken), and\n"
                "prints the name it got. A file that is no macro (not JSON, no \"Events\" list,\n"
                "an event the keyboard cannot play, more than 250 events, larger than 1 MiB)\n"
                "is refused; 50 macros are the most.",
     .devices = "keyboard",
     .run = RunMacroImport},
    {.name = "macro-export",
     .arguments = "NAME FILE",
     .summary = "writes macro NAME to FILE",
     .details = "Writes a copy of the file of macro NAME to FILE, as the macro editor's export\n"
                "does; FILE is left alone when the macro's file cannot be read.",
     .devices = "keyboard",
     .run = RunMacroExport},
    {.name = "macro-download",
     .summary = "sends the macros the keys use to the keyboard",
     .details = "Sends the macros the keys of the current profile use, on both layers, to the\n"
                "keyboard's macro memory, as the program does when keys are saved; use it after\n"
                "changing a macro the keys already play. With no key using a macro nothing is\n"
                "sent. Macros too large for the macro memory are not sent at all.",
     .devices = "keyboard",
     .run = RunMacroDownload},
    {.name = "dpi",
     .summary = "the DPI stages, * on the active one",
     .details = "The mouse's five DPI stages, one a line: * on the active one, the stage number\n"
                "(1 to 5, as the performance page labels them), on or off, the DPI, the slider\n"
                "index it is on the mouse's scale and the stage's colour as RRGGBB.",
     .jsonKeys = "stage enabled active index dpi colour",
     .jsonArray = true,
     .devices = "mouse",
     .run = RunDpi},
    {.name = "dpi-stage",
     .arguments = "N VALUE",
     .summary = "gives DPI stage N VALUE DPI",
     .details = "Gives DPI stage N (1 to 5) VALUE DPI and prints the DPI it got: a VALUE between\n"
                "two steps of the mouse's scale goes down to the lower, one below the lowest is\n"
                "the lowest, and one above the highest is refused (exit 2) with the range.",
     .devices = "mouse",
     .values = StageNumbers,
     .run = RunDpiStage},
    {.name = "dpi-active",
     .arguments = "N",
     .summary = "makes stage N the active one",
     .details = "Makes DPI stage N (1 to 5) the one the mouse uses. A stage that is switched off\n"
                "is refused (exit 2): the mouse cannot use it.",
     .devices = "mouse",
     .values = StageNumbers,
     .run = RunDpiActive},
    {.name = "dpi-enable",
     .arguments = "N on|off",
     .summary = "switches stage N on or off",
     .details = "Switches DPI stage N (1 to 5) on or off; the mouse's DPI buttons skip the stages\n"
                "that are off. As on the performance page, the active stage and the last stage\n"
                "that is on cannot be switched off (exit 2).",
     .devices = "mouse",
     .values = StageNumbers,
     .run = RunDpiEnable},
    {.name = "report-rate",
     .arguments = "HZ",
     .summary = "the report rate in Hz, 125 to 2000",
     .details = "Sets how often the mouse reports, in Hz, in the on-board profile the mouse uses\n"
                "and in the current profile of the data folder.",
     .devices = "mouse",
     .values = ReportRates,
     .run = RunReportRate},
    {.name = "buttons",
     .summary = "what the buttons do, one key position a line",
     .details = "What each of the mouse's buttons does, one key position a line: the position,\n"
                "the name of the button there (- for a position without one), the kind of its\n"
                "function, its three code bytes, and the function in the words button-set\n"
                "takes.",
     .jsonKeys = "position button kind function type code1 code2 default",
     .jsonArray = true,
     .devices = "mouse",
     .run = RunButtons},
    {.name = "button-set",
     .arguments = "N FUNCTION",
     .summary = "gives button N a function",
     .details = "Gives the button N the function in the current profile of the data folder,\n"
                "then sends the button table and the macros the buttons use to the mouse.\n"
                "N: a key position, or the name of a button (left, right, middle, forward, back,\n"
                "dpi-up, dpi-down, dpi-cycle, gm, m8, fire), which is at the position the mouse\n"
                "gives it.\n"
                "FUNCTION: as keymap set takes it (halvornctl keymap --help), with the mouse's\n"
                "own dpi:up|down|cycle|... and gun: too; NAME is a macro of the mouse's.",
     .devices = "mouse",
     .values = MouseButtonNames,
     .run = RunButtonSet},
    {.name = "music-style",
     .arguments = "N",
     .summary = "the style the music lighting draws in (keyboard 0-6, mouse 0-5)",
     .details = "Keeps music style N in the current profile of the keyboard (0-6) or the mouse\n"
                "(0-5): the style the program draws the music lighting in (the keyboard's effect\n"
                "29). Exit 1 when the profile cannot be read or saved.",
     .devices = kLightingKinds,
     .run = RunMusicStyle},
    {.name = "spectrum",
     .options = "--seconds=N --file=RAW",
     .summary = "the spectra the music lighting follows, of what plays now or of a file",
     .details = "Listens to what the default output plays (through the sound server) and prints,\n"
                "once a second, the loudest packet of that second: its number, its peak bin and\n"
                "level. --seconds=N: for N seconds (1 to 86400), otherwise until interrupted.\n"
                "--file=RAW: the spectra of a file of 16-bit little-endian samples, channels\n"
                "interleaved as the sound server delivers them, cut into packets of 1024 values\n"
                "(the last completed with zeros): each packet's 500 bins on a line, separated by\n"
                "spaces. With --json, each packet an object: its number, peak and bins.",
     .jsonKeys = "packet peak_bin peak_level bins",
     .run = RunSpectrum},
    {.name = "udev-rules",
     .summary = "the udev rules giving the logged-in user the supported devices",
     .details = "The udev rules that tag the supported devices' hidraw nodes, and the keyboard's\n"
                "input event nodes, for the user at the seat; the installed 70-halvorn.rules is\n"
                "this output.",
     .run = RunUdevRules},
    {.name = "help",
     .arguments = "[COMMAND]",
     .summary = "the commands and options, or what COMMAND does",
     .details = "Without COMMAND, the list of commands and global options; with it, what\n"
                "\"halvornctl COMMAND --help\" prints.",
     .values = CommandNames,
     .run = RunHelp},
    {.name = "completion",
     .arguments = "SHELL",
     .summary = "the completion script for SHELL",
     .details = "The completion script for SHELL. The build installs bash's as\n"
                "share/bash-completion/completions/halvornctl; to try it without installing:\n"
                "source <(halvornctl completion bash).",
     .values = CompletionShells,
     .run = RunCompletion},
};

// Each global option: its name as typed, a placeholder and a summary for help, the kind of value
// it takes, a values function for completion, and apply, which records the option in the
// Invocation. An option of kind kNone must be typed exactly as its name; the others are typed as
// name=value, as MatchGlobalOption reads them. --device keeps its value as invocation.kind, and
// --json, --trace and --help only set their flags.
const GlobalOption kGlobalOptions[] = {
    {.name = "--device",
     .placeholder = "KIND",
     .summary = "the first attached device of that kind (default: the first supported one)",
     .value = OptionValue::kWord,
     .values = KindNames,
     .apply = [](std::string_view value, Invocation& invocation) { invocation.kind = std::string(value); }},
    {.name = "--json",
     .summary = "the data as JSON, for the commands that print data",
     .dataCommandsOnly = true,
     .apply = [](std::string_view, Invocation& invocation) { invocation.json = true; }},
    {.name = "--trace",
     .summary = "the debug output, command reports included, to stderr",
     .apply = [](std::string_view, Invocation& invocation) { invocation.trace = true; }},
    {.name = "--help",
     .summary = "what the command does; without a command, this list",
     .apply = [](std::string_view, Invocation& invocation) { invocation.help = true; }},
    {.name = "--simulate",
     .placeholder = "LIST",
     .summary = "simulated devices instead of hidraw, comma-separated",
     .value = OptionValue::kList,
     .values = SimulatedNames},
    {.name = "--sim-state",
     .placeholder = "DIR",
     .summary = "the folder where the simulated devices keep their memory",
     .value = OptionValue::kFolder},
};

}  // namespace

// Views of the two static tables, valid for the whole run, in the order they are written above.
std::span<const CommandSpec> Commands() { return kCommands; }
std::span<const GlobalOption> GlobalOptions() { return kGlobalOptions; }

// A linear search of kCommands comparing the whole name, letter case included: "List" finds
// nothing. The pointer is into the static table and is never freed; null when no entry has the
// name.
const CommandSpec* FindCommand(std::string_view name) {
  for (const CommandSpec& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

// Finds which global option one argument is, and its value. Options are tried in table order and
// the first that fits is returned. A kNone option fits only its bare name and gets an empty value;
// the other options fit "name=..." and the value is the rest: "--device=mouse" gives "mouse",
// "--device=" gives "". A bare "--device" and "--json=1" fit nothing. On null, *value is left as
// it was.
const GlobalOption* MatchGlobalOption(std::string_view argument, std::string_view* value) {
  for (const GlobalOption& option : kGlobalOptions) {
    if (option.value == OptionValue::kNone) {
      if (argument != option.name) continue;
      *value = {};
      return &option;
    }
    // The length check keeps argument[option.name.size()] inside the argument, and the '=' check
    // keeps "--devices=x" from being taken for --device.
    if (argument.size() > option.name.size() && argument.starts_with(option.name) &&
        argument[option.name.size()] == '=') {
      *value = argument.substr(option.name.size() + 1);
      return &option;
    }
  }
  return nullptr;
}

// Splits text at single spaces into views of the text itself, so the words last only as long as
// that text does. A space at the start, or two spaces together, gives no empty word, because find
// returns 0 and nothing is pushed: "keyboard  mouse " gives "keyboard" and "mouse", two words.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  while (!text.empty()) {
    const size_t space = text.find(' ');
    if (space != 0) words.push_back(text.substr(0, space));
    // With no space left the rest was the last word and the empty text ends the loop; otherwise
    // the word and one space are dropped.
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
  }
  return words;
}

std::vector<std::string_view> ServedKinds(const CommandSpec& command) {
  // An entry without devices serves no kind and gives an empty list; the words keep their order,
  // so kLightingKinds yields the keyboard first.
  return command.devices ? Words(*command.devices) : std::vector<std::string_view>();
}

// The served kinds as a list for messages: "keyboard" alone, "keyboard or mouse" for two, "a, b or
// c" for three, and "" for a command that serves none.
std::string ServedKindsText(const CommandSpec& command) {
  const std::vector<std::string_view> kinds = ServedKinds(command);
  std::string text;
  for (size_t i = 0; i < kinds.size(); ++i) {
    // The first kind takes no separator, the last of two or more takes " or ", and the ones
    // between take ", ".
    text += (i == 0 ? "" : i + 1 == kinds.size() ? " or " : ", ") + std::string(kinds[i]);
  }
  return text;
}

// The JSON keys a command prints for one kind, in the table's order. A word without a colon is
// kept for every kind; a word "kind:key" is kept, without its prefix, only when the prefix equals
// kind, or for every prefix when kind is empty. For get, kind "mouse" gives the eight shared keys,
// then report_rate, active_stage and stages; "keyboard" gives thirteen keys, and an empty kind all
// sixteen.
std::vector<std::string_view> JsonKeysFor(const CommandSpec& command, std::string_view kind) {
  std::vector<std::string_view> keys;
  // The keys are views of command.jsonKeys, so they last as long as the command entry does, which
  // for the table's entries is the whole run.
  for (std::string_view word : Words(command.jsonKeys)) {
    const size_t colon = word.find(':');
    if (colon == std::string_view::npos) {
      keys.push_back(word);
    } else if (kind.empty() || word.substr(0, colon) == kind) {
      keys.push_back(word.substr(colon + 1));
    }
  }
  return keys;
}

namespace {

// "--group=N": the part after '=' is a placeholder, capital letters only.
bool HasPlaceholder(std::string_view word) {
  // No '=', or nothing after it, means a literal word.
  const size_t equals = word.find('=');
  if (equals == std::string_view::npos || equals + 1 == word.size()) return false;
  const std::string_view value = word.substr(equals + 1);
  // Every character after '=' must be a capital A to Z: "--group=N", "--seconds=N" and
  // "--file=RAW" are placeholders, while "--layer=fn", in lowercase, is a literal option.
  return std::all_of(value.begin(), value.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

}  // namespace

// Whether an option the user gave is the one a table word stands for. A placeholder word accepts
// any given option that starts with its name and '=': "--group=N" accepts "--group=2", and also
// "--group=" with nothing after it. A literal word accepts only itself: "--layer=fn" accepts
// "--layer=fn" but not "--layer=FN".
bool AcceptsOption(std::string_view word, std::string_view given) {
  return HasPlaceholder(word) ? given.starts_with(TypedOption(word)) : given == word;
}

// What is typed before a placeholder's value, '=' included: "--group=N" gives "--group=". A
// literal word is returned whole. The view is of word, so it lasts as long as word does.
std::string_view TypedOption(std::string_view word) {
  return HasPlaceholder(word) ? word.substr(0, word.find('=') + 1) : word;
}

// The value of the command's own option name among invocation.options, given as name=value;
// options of other names, and the name without '=', are passed over. Every option is read and the
// last match wins: "--seconds=5 --seconds=10" gives "10". nullopt when there is none, while
// "--file=" gives an empty value, not nullopt. The view points into invocation.options, so it
// lasts only as long as the invocation keeps those strings.
std::optional<std::string_view> OwnOptionValue(const Invocation& invocation, std::string_view name) {
  std::optional<std::string_view> value;
  for (const std::string& option : invocation.options) {
    const std::string_view given = option;
    if (given.size() > name.size() && given.starts_with(name) && given[name.size()] == '=') {
      value = given.substr(name.size() + 1);
    }
  }
  return value;
}

}  // namespace halvorn::cli
