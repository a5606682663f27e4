#pragma once

#include "record_list_model.h"

#include "core/records/landed_file.h"

#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace dorvo {

class Dorvo;

// The landed files, newest first, one row each. A landing inserts its rows at the top; the rows
// beyond the list's cap are removed from the bottom.
class LandedListModel : public RecordListModel<LandedFile> {
    Q_OBJECT
    QML_NAMED_ELEMENT(LandedModel)
    QML_SINGLETON

public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        PathRole,
        SizeRole,
        FromRole,
        OutgoingRole,
        AtRole,
    };
    Q_ENUM(Role)

    explicit LandedListModel(Dorvo& controller, QObject* parent = nullptr);
    // The screens' instance, on the process-wide controller.
    static LandedListModel* create(QQmlEngine*, QJSEngine*);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Reads the controller's landed list again; runs on every change of the controller.
    void refresh();

private:
    Dorvo& _controller;
};

} // namespace dorvo
