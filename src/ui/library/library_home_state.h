#pragma once

#include "core/files/library.h"
#include "ui/common/gathering_watch.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dorvo {

// The state of the two-column library view: which device each column shows, the carry the user
// is placing, the recent folders of the dock, and the moves, sends and deletes that drops and
// landings start. Devices are named by peer id, "" for this PC.
//
// Lives on the UI thread. Outcomes are told through `toast`.
class LibraryHomeState : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(LibraryHomeState)
    Q_PROPERTY(int activeColumn READ activeColumn WRITE setActiveColumn NOTIFY changed)
    // The peer on show; "" when none is paired.
    Q_PROPERTY(QString shownPeerId READ shownPeerId NOTIFY changed)
    // The peer on show is online and offers browsing.
    Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
    // Why `canSend` is false, for the dimmed Send's tooltip; "" when it is true.
    Q_PROPERTY(QString whyNoSend READ whyNoSend NOTIFY changed)
    Q_PROPERTY(int reloadCount READ reloadCount NOTIFY reloadCountChanged)
    Q_PROPERTY(bool carrying READ carrying NOTIFY changed)
    Q_PROPERTY(bool carrySend READ carrySend NOTIFY changed)
    Q_PROPERTY(int carryCount READ carryCount NOTIFY changed)
    // [{"label", "device", "local", "peerId", "root", "path"}], newest first.
    Q_PROPERTY(QVariantList recents READ recents NOTIFY changed)
    // The device of each column: "" for this PC, the peer on show's id, or null when the column
    // is to show a peer and none is paired.
    Q_PROPERTY(QVariantList devices READ devices NOTIFY devicesChanged)
    // Files of this PC being gathered for a send, on a worker, and how many were found so far.
    Q_PROPERTY(bool gathering READ gathering NOTIFY gatheringChanged)
    Q_PROPERTY(int gatheredCount READ gatheredCount NOTIFY gatheringChanged)

public:
    static constexpr int maxRecents = 3;

    explicit LibraryHomeState(QObject* parent = nullptr);

    int activeColumn() const { return _active; }
    void setActiveColumn(int column);
    QString shownPeerId() const;
    bool canSend() const;
    QString whyNoSend() const;
    int reloadCount() const { return _reloadCount; }
    bool carrying() const { return _carry.has_value(); }
    bool carrySend() const { return _carry && _carry->send; }
    int carryCount() const { return _carry ? int(_carry->items.size()) : 0; }
    QVariantList recents() const;
    QVariantList devices() const { return {deviceOf(0), deviceOf(1)}; }
    bool gathering() const { return _gathering.any(); }
    int gatheredCount() const { return _gathering.found(); }

    // Whether the column shows this PC.
    Q_INVOKABLE bool showsLocal(int column) const;
    // The device of the column: "" for this PC, the peer on show's id, or none (undefined)
    // when the column is to show a peer and none is paired.
    Q_INVOKABLE QVariant deviceOf(int column) const;
    Q_INVOKABLE void switchDevice(int column);
    // Send, Move or Copy in column `column` on items of the device `source`.
    Q_INVOKABLE void carryItems(int column, const QString& source, const QVariantList& items, bool copy, bool send);
    Q_INVOKABLE void cancelCarry();
    // Stops the transfer of that id, when it is still known.
    Q_INVOKABLE void cancelTransfer(const QString& transferId);
    // Whether a pane of this device can receive the carry.
    Q_INVOKABLE bool armHere(const QString& device) const;
    // "Here" in an armed pane of `target`.
    Q_INVOKABLE void land(const QString& target, const QString& root, const QString& path, const QString& label);
    // Items of `source` dropped onto the folder (root, path) of the column's device.
    Q_INVOKABLE void drop(int column, const QString& source, const QVariantList& items, const QString& root,
                          const QString& path, const QString& label);
    // Files and folders dragged in from another program (URLs or paths) and dropped on the
    // column of the phone on show: sent into its folder (root, path), or into its inbox when
    // `root` is "". When the phone cannot take them now, the toast says why, as the dimmed Send
    // does.
    Q_INVOKABLE void sendDropped(int column, const QVariantList& urls, const QString& root, const QString& path,
                                 const QString& label);
    // Whether the recent folder at `index` would take a drag of these items.
    Q_INVOKABLE bool recentAccepts(int index, const QString& source, const QVariantList& items) const;
    Q_INVOKABLE void dropRecent(int index, const QString& source, const QVariantList& items);
    // What a drop of these items on the bin asks first: the words of the delete confirmation
    // (see deleteWords) when the source's device keeps no bin to restore them from, else none
    // (undefined): those go to the bin without asking.
    Q_INVOKABLE QVariant binConfirmation(const QString& source, const QVariantList& items) const;
    // To the bin of the source's device, or deleted where it has none.
    Q_INVOKABLE void dropBin(const QString& source, const QVariantList& items);
    // Stops every gathering under way: those sends send nothing.
    Q_INVOKABLE void stopGathering();

Q_SIGNALS:
    void changed();
    void devicesChanged();
    void gatheringChanged();
    void reloadCountChanged();
    void toast(const QString& text);

private:
    struct Carry {
        QString source;
        std::vector<RemoteEntry> items;
        bool send = false;
        bool copy = false;
    };
    struct Recent {
        QString device;
        QString root;
        QString path;
        QString label;
        QString deviceName;

        QString key() const { return (device.isEmpty() ? QStringLiteral("local") : device) + QLatin1Char('|') + root + QLatin1Char('|') + path; }
    };

    std::optional<QString> _deviceOfColumn(int column) const;
    // The library of a device; none for a peer no longer paired.
    std::optional<Library> _library(const QString& device) const;
    QString _deviceName(const QString& device) const;
    // Carries the items of `source` into (root, path) of `target`; on success remembers the
    // folder, refreshes the panes, runs `then` and toasts `done`.
    void _deliver(const QString& source, std::vector<RemoteEntry> items, const QString& target, const QString& root,
                  const QString& path, const QString& label, bool copy, bool send, const QString& done,
                  std::function<void()> then = {});
    void _remember(const QString& device, const QString& root, const QString& path, const QString& label);
    void _bumpReload();
    // Tells the readers of a change, and of a change of a column's device when there is one.
    void _noteChange();

    bool _sides[2] = {true, false};
    int _active = 0;
    // The peer on show: the one picked in the phones dialog, else the one shown so far while it
    // stays online, else the first in display order.
    mutable QString _keptPeerId;
    QVariantList _shownDevices;
    GatheringWatch _gathering;
    int _reloadCount = 0;
    std::optional<Carry> _carry;
    std::vector<Recent> _recents;
};

} // namespace dorvo
