#include "profiles/json_file.h"

#include <json/reader.h>
#include <json/writer.h>

#include <cstdio>
#include <exception>
#include <memory>

#include "platform/debug_output.h"
#include "platform/local_time.h"
#include "platform/stored_file.h"

namespace halvorn::profiles {
namespace {

JsonDocument Damaged(std::string error) {
  JsonDocument document;
  document.status = JsonDocument::Status::kDamaged;
  document.error = std::move(error);
  return document;
}

// jsoncpp lists its errors over several lines; the first one says enough.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Well-formed UTF-8: no stray continuation bytes, overlong forms, surrogates
// or code points past U+10FFFF.
bool IsUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (text.size() - i < length || byte(i + 1) < low || byte(i + 1) > high) return false;
    for (size_t k = 2; k < length; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

// Why the styled writer would not give this document back as it is: it cuts
// member names at a NUL character and turns broken UTF-8 into other
// characters. nullptr when it would. Depth is bounded by the parser's limit.
const char* RoundTripFlaw(const Json::Value& value) {
  if (value.isString()) {
    const char* begin = nullptr;
    const char* end = nullptr;
    return value.getString(&begin, &end) && !IsUtf8(std::string_view(begin, end - begin)) ? "a text is not UTF-8"
                                                                                           : nullptr;
  }
  if (!value.isObject() && !value.isArray()) return nullptr;
  for (auto member = value.begin(); member != value.end(); ++member) {
    if (value.isObject()) {
      const std::string name = member.name();
      if (name.find('\0') != std::string::npos) return "a member name holds a NUL character";
      if (!IsUtf8(name)) return "a member name is not UTF-8";
    }
    if (const char* flaw = RoundTripFlaw(*member)) return flaw;
  }
  return nullptr;
}

}  // namespace

JsonDocument ParseJsonDocument(std::string_view text) {
  if (text.empty()) return Damaged("empty");
  // jsoncpp throws when nesting goes past its stack limit, and on allocation.
  try {
    Json::CharReaderBuilder builder;
    // Comments are read past but not kept: written back by the styled writer,
    // a comment can swallow the member after it.
    builder["collectComments"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    JsonDocument document;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &document.value, &errors)) {
      return Damaged(errors.empty() ? "not JSON" : FirstLine(errors));
    }
    if (const char* flaw = RoundTripFlaw(document.value)) return Damaged(flaw);
    document.status = JsonDocument::Status::kOk;
    return document;
  } catch (const std::exception& error) {
    return Damaged(error.what());
  }
}

JsonDocument ReadJsonDocument(const std::filesystem::path& file, std::uintmax_t maxBytes) {
  const FileContents contents = ReadFileLimited(file, maxBytes);
  JsonDocument document;
  switch (contents.status) {
    case FileContents::Status::kMissing:
      return document;
    case FileContents::Status::kUnreadable:
      document = Damaged("cannot be read");
      break;
    case FileContents::Status::kTooLarge:
      document = Damaged("too large");
      break;
    case FileContents::Status::kRead:
      document = ParseJsonDocument(contents.bytes);
      break;
  }
  if (document.status == JsonDocument::Status::kDamaged) {
    DebugPrintf("%s: %s", file.c_str(), document.error.c_str());
  }
  return document;
}

Json::Value ReadJsonFile(const std::filesystem::path& file) {
  JsonDocument document = ReadJsonDocument(file);
  return document.status == JsonDocument::Status::kOk ? std::move(document.value) : Json::Value();
}

std::optional<Json::Value> ReadJsonObjectMovingDamagedAside(const std::filesystem::path& file) {
  JsonDocument document = ReadJsonDocument(file);
  switch (document.status) {
    case JsonDocument::Status::kMissing:
      return Json::Value(Json::objectValue);
    case JsonDocument::Status::kOk:
      if (document.value.isObject()) return std::move(document.value);
      DebugPrintf("%s: not a JSON object", file.c_str());
      break;
    case JsonDocument::Status::kDamaged:
      break;
  }
  if (!MoveAside(file)) return std::nullopt;
  return Json::Value(Json::objectValue);
}

std::string StyledJsonText(const Json::Value& value) {
  Json::StyledWriter writer;
  std::string text = writer.write(value);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  text += '\n';
  return text;
}

std::string CompactJsonText(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

bool WriteJsonFile(const std::filesystem::path& file, const Json::Value& value) {
  std::string text;
  try {
    // Only what reads back exactly as it was is written.
    if (const char* flaw = RoundTripFlaw(value)) {
      DebugPrintf("%s: not written: %s", file.c_str(), flaw);
      return false;
    }
    text = StyledJsonText(value);
  } catch (const std::exception& error) {
    DebugPrintf("%s: cannot be written: %s", file.c_str(), error.what());
    return false;
  }
  // A file the next read would refuse as too large is not written: the one
  // there stays readable.
  if (text.size() > kMaxJsonFileBytes) {
    DebugPrintf("%s: not written: %zu bytes is more than a file of ours may hold", file.c_str(), text.size());
    return false;
  }
  std::string error;
  if (!WriteFileAtomically(file, text, &error)) {
    DebugOutput(error);
    return false;
  }
  return true;
}

std::string MakeTimeStamp() {
  const LocalTime now = LocalTimeNow();
  char text[80];
  snprintf(text, sizeof text, "%d_%02d_%02d_%02d_%02d_%02d_%03d", now.year, now.month, now.day, now.hour, now.minute,
           now.second, now.millisecond);
  return text;
}

std::string GetFileStem(const std::filesystem::path& file) { return file.filename().stem().string(); }

}  // namespace halvorn::profiles
