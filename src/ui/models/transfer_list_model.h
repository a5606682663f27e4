#pragma once

#include "record_list_model.h"

#include "core/records/transfer.h"

#include <QHash>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace dorvo {

class Dorvo;

// The transfers of both directions, newest first, one row each. A new transfer inserts a row at
// the top; a tick changes only the progress and speed roles of the transfers that moved.
class TransferListModel : public RecordListModel<Transfer> {
    Q_OBJECT
    QML_NAMED_ELEMENT(TransfersModel)
    QML_SINGLETON

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        PeerIdRole,
        OutgoingRole,
        StateRole,
        ErrorRole,
        ActiveRole,
        FileCountRole,
        FilesDoneRole,
        CurrentFileRole,
        TotalBytesRole,
        DoneBytesRole,
        ProgressRole,
        SpeedRole,
        NoteRole,
    };
    Q_ENUM(Role)

    // The roles a tick changes.
    static inline const QList<int> progressRoles{DoneBytesRole, ProgressRole, SpeedRole};

    explicit TransferListModel(Dorvo& controller, QObject* parent = nullptr);
    // The screens' instance, on the process-wide controller.
    static TransferListModel* create(QQmlEngine*, QJSEngine*);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Reads the controller's transfers again; runs on every change of the controller.
    void refresh();

private:
    // What a row showed when the views were last told: its state, and its progress apart.
    struct Shown {
        TransferState state = TransferState::queued;
        std::optional<QString> error;
        size_t files = 0;
        size_t filesDone = 0;
        qint64 doneBytes = 0;
        double speed = 0;
    };
    static Shown shownOf(const Transfer& transfer);

    Dorvo& _controller;
    QHash<const Transfer*, Shown> _shown;
};

} // namespace dorvo
