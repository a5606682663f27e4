#pragma once

#include "record_list_model.h"

#include "core/records/peer.h"

#include <QHash>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace dorvo {

class Dorvo;

// The paired devices in pairing order, one row each. A pairing inserts a row, an unpairing
// removes one, a hello or a request changes that row only; a peer falling silent changes only
// its online role.
class PeerListModel : public RecordListModel<Peer> {
    Q_OBJECT
    QML_NAMED_ELEMENT(PeersModel)
    QML_SINGLETON

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        PlatformRole,
        IsPhoneRole,
        OnlineRole,
        HostRole,
        PairedAtRole,
        LastSeenRole,
        BrowseRole,
    };
    Q_ENUM(Role)

    explicit PeerListModel(Dorvo& controller, QObject* parent = nullptr);
    // The screens' instance, on the process-wide controller.
    static PeerListModel* create(QQmlEngine*, QJSEngine*);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Reads the controller's peers again. Runs on every change of the controller; whether a
    // peer is online depends on the time since it was last heard, so it is read here too.
    void refresh();

private:
    // What a row showed when the views were last told.
    struct Fields {
        QString name;
        QString platform;
        std::optional<QString> host;
        qint64 port = 0;
        Time pairedAt;
        std::optional<Time> lastSeen;
        bool browse = false;
        bool operator==(const Fields&) const = default;
    };
    struct Shown {
        Fields fields;
        bool online = false;
    };
    static Shown shownOf(const Peer& peer);

    Dorvo& _controller;
    QHash<const Peer*, Shown> _shown;
};

} // namespace dorvo
