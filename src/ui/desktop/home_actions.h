#pragma once

#include "core/records/events.h"
#include "core/records/send_source.h"
#include "ui/common/gathering_watch.h"

#include <QObject>
#include <QPointF>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <memory>
#include <vector>

namespace dorvo {

struct Peer;
class Transfer;

// What the home screen reads of the controller and asks of it. One lives with each home screen:
// what the user picked as target lives as long as the screen, the controller's events reach the
// screen only while it is there, and files launched at the phone whose flight was cut short by
// the screen going away are sent when it goes.
class HomeActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // In: the phone the user picked, files dragged over the window, a send being celebrated.
    Q_PROPERTY(QString selectedPeerId READ selectedPeerId WRITE setSelectedPeerId NOTIFY changed)
    Q_PROPERTY(bool hovering READ hovering WRITE setHovering NOTIFY changed)
    Q_PROPERTY(bool landedShowing READ landedShowing WRITE setLandedShowing NOTIFY changed)
    // Out: the target phone.
    Q_PROPERTY(bool hasTarget READ hasTarget NOTIFY changed)
    Q_PROPERTY(QString targetId READ targetId NOTIFY changed)
    Q_PROPERTY(QString targetName READ targetName NOTIFY changed)
    Q_PROPERTY(QString targetHost READ targetHost NOTIFY changed)
    Q_PROPERTY(bool targetOnline READ targetOnline NOTIFY changed)
    // Out: what the phone figure shows.
    Q_PROPERTY(QString mode READ mode NOTIFY changed)
    Q_PROPERTY(bool hasTransfer READ hasTransfer NOTIFY changed)
    Q_PROPERTY(QString transferId READ transferId NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString transferNote READ transferNote NOTIFY changed)
    Q_PROPERTY(double speed READ speed NOTIFY changed)
    Q_PROPERTY(QString currentName READ currentName NOTIFY changed)
    // Out: the panel's header.
    Q_PROPERTY(int landedCount READ landedCount NOTIFY changed)
    Q_PROPERTY(QString inboxPath READ inboxPath NOTIFY changed)
    // Launches handed to `launch` and not sent yet.
    Q_PROPERTY(int pendingLaunches READ pendingLaunches NOTIFY changed)
    // Out: dropped folders whose files are still being gathered, and how many were found so far.
    Q_PROPERTY(bool gathering READ gathering NOTIFY gatheringChanged)
    Q_PROPERTY(int gatheredCount READ gatheredCount NOTIFY gatheringChanged)

public:
    // How many of a launch's files fly as tickets.
    static constexpr int maxFlyers = 3;

    explicit HomeActions(QObject* parent = nullptr);
    // Sends every launch still in the air.
    ~HomeActions() override;

    QString selectedPeerId() const { return _selectedPeerId; }
    void setSelectedPeerId(const QString& id);
    bool hovering() const { return _hovering; }
    void setHovering(bool value);
    bool landedShowing() const { return _landedShowing; }
    void setLandedShowing(bool value);

    bool hasTarget() const;
    QString targetId() const;
    QString targetName() const;
    QString targetHost() const;
    bool targetOnline() const;

    QString mode() const;
    bool hasTransfer() const;
    QString transferId() const;
    double progress() const;
    QString transferNote() const;
    double speed() const;
    QString currentName() const;

    int landedCount() const;
    QString inboxPath() const;
    int pendingLaunches() const { return int(_launches.size()); }
    bool gathering() const { return _gathering.any(); }
    int gatheredCount() const { return _gathering.found(); }

    // Whether any of the dropped items (URLs or paths) is a local file or folder.
    Q_INVOKABLE static bool hasLocalFiles(const QVariantList& items);
    // Turns the items (local file URLs or paths; folders give all their files) into sources and
    // keeps them for the target of this moment, then tells `launched` with the point the items
    // were dropped at. Files alone are taken at once (`launched` comes before this returns);
    // folders are walked on a worker meanwhile `gathering` is true. Nothing is told when there
    // is no target or nothing to send.
    Q_INVOKABLE void launch(const QVariantList& items, QPointF at);
    // Stops every gathering under way; what they found is not sent.
    Q_INVOKABLE void stopGathering();
    // The last ticket of the launch reached the phone: sends all its sources. Once per launch.
    Q_INVOKABLE void land(int launchId);

    Q_INVOKABLE void cancel(const QString& transferId);
    Q_INVOKABLE void openInbox();
    Q_INVOKABLE void clearLanded();
    Q_INVOKABLE void reveal(const QString& path);
    Q_INVOKABLE void openFile(const QString& path);

Q_SIGNALS:
    void changed();
    void gatheringChanged();
    // Sources of a launch are ready: `flyers` is [{"name", "size"}, …], a ticket for each of the
    // first three; `at` is where the items were dropped.
    void launched(int launchId, const QVariantList& flyers, QPointF at);
    // A transfer ended; `state` is "done" or "failed" (an incoming one that has all its files is
    // "done" too).
    void transferFinished(bool outgoing, const QString& state, const QString& error);
    // Received files were stored: how many, from which phone, the first one's name.
    void filesLanded(int count, const QString& from, const QString& firstName);
    // Something asked of the system could not be done; the text is for the user.
    void failed(const QString& message);

private:
    struct Launch {
        QString peerId;
        std::vector<SendSource> sources;
    };

    std::shared_ptr<Peer> _target() const;
    // Keeps the sources for the phone and tells `launched`.
    void _launch(const QString& peerId, std::vector<SendSource> sources, QPointF at);
    std::shared_ptr<Transfer> _shownTransfer() const;
    void _onEvent(const DorvoEventPtr& event);
    void _send(Launch launch);
    template<typename Action>
    void _tryOrTell(Action action);

    QString _selectedPeerId;
    // The phone shown last: kept while it stays online when nothing was chosen.
    mutable QString _keptPeerId;
    bool _hovering = false;
    bool _landedShowing = false;
    int _nextLaunch = 1;
    std::map<int, Launch> _launches;
    GatheringWatch _gathering;
};

} // namespace dorvo
