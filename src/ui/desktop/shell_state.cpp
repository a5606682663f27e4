/*
 * Exposes the controller's start-up state, its peers and the desktop view setting to QML, reading
 * each value live on every call.
 */
#include "shell_state.h"

#include "core/controller/dorvo.h"
#include "desktop/desktop_settings.h"

namespace dorvo {

ShellState::ShellState(QObject* parent)
    : QObject(parent)
{
    // Every change of either source is passed on unfiltered, so QML reads all the properties again
    // each time.
    connect(&Dorvo::I(), &Dorvo::changed, this, &ShellState::changed);
    connect(&DesktopSettings::I(), &DesktopSettings::changed, this, &ShellState::changed);
}

bool ShellState::ready() const
{
    return Dorvo::I().ready;
}

bool ShellState::failed() const
{
    return Dorvo::I().error.has_value();
}

QString ShellState::error() const
{
    return Dorvo::I().error.value_or(QString());
}

bool ShellState::hasPeers() const
{
    return !Dorvo::I().peers().empty();
}

bool ShellState::proView() const
{
    return DesktopSettings::I().proView();
}

void ShellState::setProView(bool value)
{
    DesktopSettings::I().setProView(value);
}

} // namespace dorvo
