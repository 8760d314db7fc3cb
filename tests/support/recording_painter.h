// A painter that draws nothing and remembers every call, with the clip in
// force at the time, so tests can check what a control tree paints and in
// which order.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/painter.h"

namespace dui::test {

// One kind for each IPainter call, plus kPushClip and kPopClip so tests can see where clip changes
// fall among the drawing calls.
enum class PaintKind { kPushClip, kPopClip, kFill, kBorder, kImage, kBitmap, kText, kEllipse, kPie };

// Only the fields of its kind are set; the rest keep their defaults, such as font -1.
struct PaintCall {
  PaintKind kind = PaintKind::kFill;
  CDuiRect rect;
  CDuiRect clip;  // the intersection of every clip pushed before the call
  DuiColour colour = 0;
  std::string text;  // the text, or the image description
  int font = -1;
  unsigned align = 0;
  int width = 0;  // a border's width
  CDuiSize round;
  CDuiSize bitmapSize;
  double startDegrees = 0;  // a pie's
  double sweepDegrees = 0;
  // The bitmap's width × height pixels, copied, so the caller may free its buffer after the call.
  std::vector<DuiColour> pixels;
};

class RecordingPainter : public IPainter {
 public:
  // The window rectangle is the base of the clip stack and is never popped, so OpenClips() starts
  // at 0.
  explicit RecordingPainter(int dpi = 96, CDuiRect window = {0, 0, 10000, 10000}) : clips_{window} {
    dpi_.SetDPI(dpi);
  }

  void PushClip(const CDuiRect& rect) override {
    // The new clip is the intersection with the top one: top {0,0,100,100} and rect
    // {50,-10,200,60} give {50,0,100,60}; disjoint rectangles give left > right, which is kept as
    // it is.
    const CDuiRect& top = clips_.back();
    clips_.push_back({std::max(top.left, rect.left), std::max(top.top, rect.top), std::min(top.right, rect.right),
                      std::min(top.bottom, rect.bottom)});
    // Recorded after the push, so the call's clip is the new intersection while its rect is the
    // one asked for.
    Record(Make(PaintKind::kPushClip, rect));
  }
  void PopClip() override {
    // One more pop than pushes shows as an unbalanced clip stack.
    if (clips_.size() > 1) clips_.pop_back();
    // Recorded after the pop, so its clip is the one restored; its rect is empty.
    Record(Make(PaintKind::kPopClip, {}));
  }
  void FillRect(const CDuiRect& rect, DuiColour colour, CDuiSize round) override {
    PaintCall call = Make(PaintKind::kFill, rect);
    call.colour = colour;
    call.round = round;
    Record(std::move(call));
  }
  void DrawBorder(const CDuiRect& rect, DuiColour colour, int width, CDuiSize round) override {
    PaintCall call = Make(PaintKind::kBorder, rect);
    call.colour = colour;
    call.width = width;
    call.round = round;
    Record(std::move(call));
  }
  void FillEllipse(const CDuiRect& rect, DuiColour colour) override {
    PaintCall call = Make(PaintKind::kEllipse, rect);
    call.colour = colour;
    Record(std::move(call));
  }
  void FillPie(const CDuiRect& rect, double startDegrees, double sweepDegrees, DuiColour colour) override {
    PaintCall call = Make(PaintKind::kPie, rect);
    call.colour = colour;
    call.startDegrees = startDegrees;
    call.sweepDegrees = sweepDegrees;
    Record(std::move(call));
  }
  bool DrawImage(const CDuiRect& rect, std::string_view description) override {
    PaintCall call = Make(PaintKind::kImage, rect);
    call.text = description;
    Record(std::move(call));
    // Always true, so callers take every image as drawn.
    return true;
  }
  void DrawBitmap(const CDuiRect& rect, int width, int height, const DuiColour* pixels) override {
    PaintCall call = Make(PaintKind::kBitmap, rect);
    call.bitmapSize = {width, height};
    // The product is taken as size_t, so it cannot overflow int; pixels must hold that many
    // values.
    call.pixels.assign(pixels, pixels + static_cast<size_t>(width) * height);
    Record(std::move(call));
  }
  void DrawText(const CDuiRect& rect, std::string_view text, DuiColour colour, int font, unsigned align) override {
    PaintCall call = Make(PaintKind::kText, rect);
    call.text = text;
    call.colour = colour;
    call.font = font;
    call.align = align;
    Record(std::move(call));
  }
  const CDPI& GetDPI() const override { return dpi_; }

  const std::vector<PaintCall>& Calls() const { return calls_; }
  // Pushes not yet popped; 0 once a paint is balanced.
  int OpenClips() const { return static_cast<int>(clips_.size()) - 1; }

  // The index of the first call that matches, or -1.
  int IndexOf(const std::function<bool(const PaintCall&)>& match) const {
    // A linear scan in call order: the earliest matching call wins.
    for (size_t i = 0; i < calls_.size(); ++i) {
      if (match(calls_[i])) return static_cast<int>(i);
    }
    return -1;
  }
  int IndexOfText(std::string_view text) const {
    return IndexOf([&](const PaintCall& call) { return call.kind == PaintKind::kText && call.text == text; });
  }
  int IndexOfImage(std::string_view description) const {
    return IndexOf([&](const PaintCall& call) { return call.kind == PaintKind::kImage && call.text == description; });
  }
  int IndexOfFill(DuiColour colour) const {
    return IndexOf([&](const PaintCall& call) { return call.kind == PaintKind::kFill && call.colour == colour; });
  }
  // Every call of a kind, in order.
  std::vector<PaintCall> OfKind(PaintKind kind) const {
    std::vector<PaintCall> found;
    for (const PaintCall& call : calls_) {
      if (call.kind == kind) found.push_back(call);
    }
    return found;
  }
  // at() throws std::out_of_range for -1 or an index past the end, so an IndexOf that found
  // nothing fails loudly here.
  const PaintCall& At(int index) const { return calls_.at(static_cast<size_t>(index)); }
  // Only the calls go; the clip stack stays, so OpenClips() is unchanged.
  void Clear() { calls_.clear(); }

 private:
  static PaintCall Make(PaintKind kind, const CDuiRect& rect) {
    PaintCall call;
    call.kind = kind;
    call.rect = rect;
    return call;
  }
  void Record(PaintCall call) {
    // Each call gets the clip in force when it was made, not when the test reads it.
    call.clip = clips_.back();
    calls_.push_back(std::move(call));
  }

  CDPI dpi_;
  std::vector<CDuiRect> clips_;
  std::vector<PaintCall> calls_;
};

}  // namespace dui::test
