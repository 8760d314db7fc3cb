// How every halvornctl command prints --json: compact, one line for an
// object, one element a line for an array, so that line tools still work.
#pragma once

#include <json/json.h>

#include <ostream>

namespace halvorn::cli {

void PrintJson(const Json::Value& value, std::ostream& out);

}  // namespace halvorn::cli
