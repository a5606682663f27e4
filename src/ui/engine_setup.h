#pragma once

#include <QUrl>

class QQmlEngine;

namespace dorvo {

// Makes the `Dorvo` module importable, loads the fonts and picks the controls style.
void prepareQmlEngine(QQmlEngine& engine);

// The root of the screens, `DorvoApp`.
QUrl rootViewUrl();

} // namespace dorvo
