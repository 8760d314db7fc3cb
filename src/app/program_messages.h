// The program's registered messages: the product-title message that a
// second copy sends to the running one, the five GUID messages other
// programs exchange with it, and the game events. Registered once at
// start-up, in this order.
#pragma once

#include <array>

#include "platform/message_queue.h"

namespace halvorn::app {

inline constexpr std::array<const char*, 5> kGuidMessageNames = {
    "{4695579F-999A-41d4-9FAF-EFFCE93EBF15}", "{4695579F-999A-41d4-9FAF-EFFCE93EBF16}",
    "{4695579F-999A-41d4-9FAF-EFFCE93EBF17}", "{4695579F-999A-41d4-9FAF-EFFCE93EBF18}",
    "{4695579F-999A-41d4-9FAF-EFFCE93EBE19}",  // E, not F, before the 19
};

// A game tells what happens in it; the current device shows an effect for
// a few seconds.
inline constexpr std::array<const char*, 4> kGameMessageNames = {"Game_Start", "Game_End", "Game_Kill", "Game_Death"};

struct ProgramMessages {
  MessageId productTitle = 0;
  std::array<MessageId, 5> guid{};
  std::array<MessageId, 4> game{};
};

// The GUID messages by their place in kGuidMessageNames.
inline constexpr size_t kSettingsGuid = 0;         // handed to the settings window
inline constexpr size_t kLightingNoticeGuid = 1;   // this program tells whether it drives the lighting
inline constexpr size_t kLightingControlGuid = 2;  // another program takes or gives back the lighting
inline constexpr size_t kDescriptionGuid = 3;      // another program asks for the product description

// The ids as registered; all 0 before.
const ProgramMessages& Messages();

// The product-title message; says its id on the debugger output. False when
// it could not be registered (the program cannot be told to show itself).
bool RegisterProductTitleMessage();
// The five GUID messages and the game messages, in their order.
void RegisterGuidMessages();

}  // namespace halvorn::app
