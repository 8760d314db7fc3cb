// Creates controls from the tag names used in layout files.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace dui {

class CControlUI;

class CControlFactory {
 public:
  using Creator = std::function<CControlUI*()>;

  // The process-wide registry, with the library's own classes registered.
  static CControlFactory& GetInstance();

  // Layout authors write tags in any case, so tags compare without it.
  // Registering a known tag replaces its creator; an empty tag or creator
  // is refused.
  bool RegistControl(std::string_view tag, Creator creator);
  // A new control of the tag's class (owned by the caller), or null when the
  // tag is unknown or its creator made nothing.
  CControlUI* CreateControl(std::string_view tag) const;

 private:
  CControlFactory();
  static std::string Key(std::string_view tag);

  mutable std::mutex mutex_;
  std::map<std::string, Creator, std::less<>> creators_;
};

}  // namespace dui
