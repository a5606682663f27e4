#include "shell_state.h"

#include "core/dorvo.h"
#include "desktop/view_settings.h"

namespace dorvo {

ShellState::ShellState(QObject* parent)
    : QObject(parent)
{
    connect(&Dorvo::I(), &Dorvo::changed, this, &ShellState::changed);
    connect(&ViewSettings::I(), &ViewSettings::changed, this, &ShellState::changed);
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
    return !Dorvo::I().peers.empty();
}

bool ShellState::proView() const
{
    return ViewSettings::I().proView();
}

void ShellState::setProView(bool value)
{
    ViewSettings::I().setProView(value);
}

} // namespace dorvo
