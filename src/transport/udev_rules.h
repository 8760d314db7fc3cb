// The udev rules that let the user at the seat reach the supported devices
// without root: the hidraw node of every supported interface, and the
// keyboards' input event nodes, which macro recording reads. Made from the
// supported-interface table, so that no second list of IDs can drift.
#pragma once

#include <string>

namespace halvorn {

// The rules file's text. It tags the nodes "uaccess"; systemd's
// 73-seat-late.rules turns the tag into an ACL for the active session, so
// the file must be installed under a name that sorts before it.
std::string UdevRules();

}  // namespace halvorn
