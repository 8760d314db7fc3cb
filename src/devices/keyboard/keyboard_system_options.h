// The keyboard's System panel: which of its controls changes which of the
// keyboard's system settings, and how a change on screen becomes the value.
#pragma once

#include <optional>

#include "profiles/profile_records.h"
#include "ui/ui_event.h"

namespace halvorn::devices {

// The system settings after a user's change on the panel; nothing when the
// notification is not such a change (another control, another kind of
// notification, or the option of a group that was just deselected).
std::optional<profiles::KeyboardSystemStages> SystemOptionChange(const dui::TNotifyUI& msg,
                                                                 const profiles::KeyboardSystemStages& stages);

}  // namespace halvorn::devices
