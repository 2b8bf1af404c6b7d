#pragma once

#include <QString>

class QImage;
class QWidget;

namespace testsupport {

// The pictures the tests leave for a person to look at: <build>/screens,
// beside <build>/tests where the test programs live.
QString screensDir();

// Saves a grab of the widget as screens/<name>.png; false when it could not.
[[nodiscard]] bool saveScreen(QWidget &widget, const QString &name);
// The same for a picture taken otherwise (part of a widget, enlarged).
[[nodiscard]] bool saveScreen(const QImage &picture, const QString &name);

} // namespace testsupport
