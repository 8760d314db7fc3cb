// The one QApplication of the Qt tests, on the offscreen platform.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QPoint>
#include <QWidget>

namespace dui::test {

QApplication& TestApp();

// A left-button press, release or move (no button held) at the widget's point,
// as the window system would deliver it.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint at);

}  // namespace dui::test
