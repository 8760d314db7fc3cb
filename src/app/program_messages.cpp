/*
 * Registers the program's named messages with MessageQueue and keeps their ids in one
 * function-local table, which Messages hands out read-only.
 */
#include "app/program_messages.h"

#include "platform/debug_output.h"
#include "profiles/product.h"

namespace halvorn::app {
namespace {

ProgramMessages& Ids() {
  static ProgramMessages ids;
  return ids;
}

}  // namespace

const ProgramMessages& Messages() { return Ids(); }

bool RegisterProductTitleMessage() {
  const MessageId id = MessageQueue::RegisterMessage(profiles::kProductTitle);
  DebugPrintf("软件标示：%d", static_cast<int>(id));
  Ids().productTitle = id;
  // An id outside 0xC000 to 0xFFFF counts as a failed registration, though it is still stored.
  return id >= 0xC000 && id <= 0xFFFF;
}

void RegisterGuidMessages() {
  for (size_t i = 0; i < kGuidMessageNames.size(); ++i) {
    Ids().guid[i] = MessageQueue::RegisterMessage(kGuidMessageNames[i]);
  }
  for (size_t i = 0; i < kGameMessageNames.size(); ++i) {
    Ids().game[i] = MessageQueue::RegisterMessage(kGameMessageNames[i]);
  }
}

}  // namespace halvorn::app
