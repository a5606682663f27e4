#pragma once

#include "core/controller/dorvo.h"
#include "desktop/desktop_settings.h"

#include <QJSEngine>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;

namespace dorvo {

// The process-wide controller and desktop settings handed to QML as singletons. QML never makes
// its own: both have public default constructors, and Qt 6.4 would call those instead of a
// create() of their own, so the registration goes through these foreign wrappers.

struct ControllerSingleton {
    Q_GADGET
    QML_FOREIGN(dorvo::Dorvo)
    QML_NAMED_ELEMENT(Controller)
    QML_SINGLETON

public:
    static Dorvo* create(QQmlEngine*, QJSEngine*)
    {
        auto* controller = &Dorvo::I();
        QJSEngine::setObjectOwnership(controller, QJSEngine::CppOwnership);
        return controller;
    }
};

struct SettingsSingleton {
    Q_GADGET
    QML_FOREIGN(dorvo::DesktopSettings)
    QML_NAMED_ELEMENT(Settings)
    QML_SINGLETON

public:
    static DesktopSettings* create(QQmlEngine*, QJSEngine*)
    {
        auto* settings = &DesktopSettings::I();
        QJSEngine::setObjectOwnership(settings, QJSEngine::CppOwnership);
        return settings;
    }
};

} // namespace dorvo
