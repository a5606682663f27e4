#pragma once

#include "core/controller/dorvo.h"
#include "desktop/desktop_settings.h"
#include "support/fake_phone.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

namespace dorvo::testing {

// Starts the program's controller and desktop settings with their files in `home`; the pairing
// code names loopback, where the fake phones are. True once the controller is ready.
inline bool startProgramOnLoopback(const QString& home)
{
    seedIdentity(home);
    auto config = testConfig(home);
    config.localAddresses = [] { return QStringList{QStringLiteral("127.0.0.1")}; };
    Dorvo::configureInstance(std::move(config));
    DesktopSettings::configureInstance(home);
    QCoro::waitFor(Dorvo::I().start());
    return Dorvo::I().ready;
}

} // namespace dorvo::testing
