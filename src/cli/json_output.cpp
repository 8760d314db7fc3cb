#include "cli/json_output.h"

#include <memory>

namespace halvorn::cli {

void PrintJson(const Json::Value& value, std::ostream& out) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  // Non-ASCII as \u escapes (jsoncpp's default): a name or path that is not
  // valid UTF-8 still makes valid JSON.
  const std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
  if (!value.isArray()) {
    writer->write(value, &out);
    out << "\n";
    return;
  }
  out << "[";
  for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
    out << (i ? ",\n" : "\n");
    writer->write(value[i], &out);
  }
  out << "\n]\n";
}

}  // namespace halvorn::cli
