// The program's registered messages: the product-title message that a
// second copy sends to the running one, and five more whose meanings belong
// to the input hooks. Registered once at start-up, in this order.
#pragma once

#include <array>

#include "platform/message_queue.h"

namespace halvorn::app {

inline constexpr std::array<const char*, 5> kGuidMessageNames = {
    "{4695579F-999A-41d4-9FAF-EFFCE93EBF15}", "{4695579F-999A-41d4-9FAF-EFFCE93EBF16}",
    "{4695579F-999A-41d4-9FAF-EFFCE93EBF17}", "{4695579F-999A-41d4-9FAF-EFFCE93EBF18}",
    "{4695579F-999A-41d4-9FAF-EFFCE93EBE19}",  // E, not F, before the 19
};

struct ProgramMessages {
  MessageId productTitle = 0;
  std::array<MessageId, 5> guid{};
};

// The ids as registered; all 0 before.
const ProgramMessages& Messages();

// The product-title message; says its id on the debugger output. False when
// it could not be registered (the program cannot be told to show itself).
bool RegisterProductTitleMessage();
// The five GUID messages, in their order.
void RegisterGuidMessages();

}  // namespace halvorn::app
