#pragma once

#include "desktop/instance_call.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTcpServer>

#include <chrono>
#include <functional>

namespace dorvo {

// One running copy per user: the first copy holds a listening socket on the loopback interface;
// a later copy asks it to show its window ("dorvo-show", answered "dorvo-ok") and ends. The
// request carries the activation token the later copy was started with, if any
// ("dorvo-show <token>"), so that the desktop lets the first copy's window come forward. The same
// socket carries commands (`dorvo send`, …) as framed JSON lines from callers that prove they
// are this user (instance_channel.h); a connection whose first byte is "{" speaks that protocol.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    static constexpr quint16 defaultPort = 53468;

    explicit SingleInstance(quint16 port = defaultPort,
                            std::chrono::milliseconds pokeLimit = std::chrono::seconds(1),
                            QObject* parent = nullptr);

    // True when this process may go on (it holds the guard, or nobody answered the poke); false
    // when another copy acknowledged and this one should exit. `onShow` runs whenever a later copy
    // asks this one to show itself, with the activation token that copy was given ("" for none).
    using ShowHandler = std::function<void(const QString& activationToken)>;
    QCoro::Task<bool> claim(ShowHandler onShow);

    // The show request of a later copy started with this activation token.
    static QByteArray showRequestWith(const QString& activationToken);
    // The activation token of a show request; "" when it has none, or one that is no token
    // (blank, control characters, longer than 255 characters).
    static QString activationTokenIn(const QByteArray& request);
    // The token this process was started with: the Wayland one (XDG_ACTIVATION_TOKEN), else
    // the X11 startup id (DESKTOP_STARTUP_ID).
    static QString ownActivationToken();

    bool holdsGuard() const { return _guard.isListening(); }

    // From now on callers that prove they know `token` have their commands run by `handler`.
    void acceptCommands(QByteArray token, CommandHandler handler);

private:
    void _serve(QTcpSocket* connection);
    QCoro::Task<bool> _pokeExisting();

    quint16 _port;
    std::chrono::milliseconds _pokeLimit;
    QTcpServer _guard;
    ShowHandler _onShow;
    QByteArray _token;
    CommandHandler _commands;
};

} // namespace dorvo
