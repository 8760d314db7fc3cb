// The one QApplication of the Qt tests, on the offscreen platform.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QPoint>
#include <QSize>
#include <QWidget>

namespace dui::test {

// The platform's one screen is 800 x 800 unless the first call asks for
// another size; later calls get the application the first one made.
QApplication& TestApp(QSize screen = {});

// A left-button press, release or move (no button held) at the widget's point,
// as the window system would deliver it.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint at);

}  // namespace dui::test
