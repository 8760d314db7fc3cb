// The one QApplication of the Qt tests, on the offscreen platform.
#pragma once

#include <QApplication>

namespace dui::test {

QApplication& TestApp();

}  // namespace dui::test
