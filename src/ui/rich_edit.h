// A multi-line plain-text box. Return starts a new line unless "wantreturn"
// is false; then it sends "return" like a one-line edit.
#pragma once

#include "ui/edit.h"

namespace dui {

class CRichEditUI : public CEditUI {
 public:
  CRichEditUI();
  std::string_view GetClass() const override { return "RichEdit"; }

  bool IsWantReturn() const { return wantReturn_; }
  void SetWantReturn(bool on) { wantReturn_ = on; }

  bool SetAttribute(std::string_view name, std::string_view value) override;
  void DoEvent(TEventUI& event) override;

 protected:
  void OnReturn() override;
  bool IsMultiLine() const override { return true; }

 private:
  bool wantReturn_ = true;
};

}  // namespace dui
