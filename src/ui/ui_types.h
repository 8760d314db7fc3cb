// Geometry and colour types of the UI library.
#pragma once

#include <cstdint>

namespace dui {

struct CDuiPoint {
  int x = 0;
  int y = 0;
  bool operator==(const CDuiPoint&) const = default;
};

struct CDuiSize {
  int cx = 0;
  int cy = 0;
  bool operator==(const CDuiSize&) const = default;
};

struct CDuiRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int GetWidth() const { return right - left; }
  int GetHeight() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool Contains(CDuiPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  bool Contains(const CDuiRect& r) const {
    return r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom;
  }
  CDuiRect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  // The common part; empty (IsEmpty) when they do not meet.
  CDuiRect Intersected(const CDuiRect& r) const {
    return {left > r.left ? left : r.left, top > r.top ? top : r.top, right < r.right ? right : r.right,
            bottom < r.bottom ? bottom : r.bottom};
  }
  bool operator==(const CDuiRect&) const = default;
};

// 0xAARRGGBB; an alpha of 0 means "no colour".
using DuiColour = uint32_t;

// Scales layout sizes given at 96 DPI to the window's DPI.
class CDPI {
 public:
  int GetDPI() const { return dpi_; }
  void SetDPI(int dpi) { dpi_ = dpi > 0 ? dpi : 96; }
  int Scale(int value) const { return static_cast<int>((int64_t{value} * dpi_ + (value >= 0 ? 48 : -48)) / 96); }
  CDuiRect Scale(const CDuiRect& r) const { return {Scale(r.left), Scale(r.top), Scale(r.right), Scale(r.bottom)}; }
  CDuiSize Scale(CDuiSize s) const { return {Scale(s.cx), Scale(s.cy)}; }

 private:
  int dpi_ = 96;
};

}  // namespace dui
