#pragma once

#include "clock.h"
#include "events.h"
#include "identity.h"
#include "inbox.h"
#include "landed_file.h"
#include "peer.h"
#include "transfer.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <nlohmann/ordered_map.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dorvo {

class DesktopSettings;

// The controller: owns this device's identity, the paired peers, the transfers and the landed
// list, and tells the screens whenever any of it changes.
class Dorvo : public QObject {
    Q_OBJECT

public:
    struct Config {
        // The application-support folder; empty means the per-user one.
        QString dataDir;
        // Holds or releases the system's awake state while transfers run.
        std::function<void(bool)> keepAwake;
        // The inbox folder; empty means "Dorvo" in the user's Downloads folder.
        QString inboxDir;
    };

    explicit Dorvo(Config config = {}, QObject* parent = nullptr);

    // The process-wide controller, created on first use with the configuration given to
    // configureInstance (the entry sets it before anything else asks).
    static Dorvo& I();
    static void configureInstance(Config config);

    std::optional<Identity> me;
    nlohmann::ordered_map<QString, std::shared_ptr<Peer>> peers;
    std::vector<std::shared_ptr<Transfer>> transfers; // newest first
    std::vector<std::shared_ptr<LandedFile>> landed; // newest first, at most 200
    std::optional<Inbox> inbox;
    DesktopSettings* settings = nullptr; // set by the entry before start
    QStringList ips;
    QString pairToken;
    bool ready = false;
    std::optional<QString> error;

    const QString& home() const { return _home; }

    // Brings the controller up; never fails: a failure is kept in `error`. Listeners are
    // notified once either way.
    QCoro::Task<> start();

    std::vector<std::shared_ptr<Transfer>> activeTransfers() const;

    // Samples speeds, gives up on silent senders and notifies when something moved.
    // Runs every 120 ms once started.
    void _onTick();

    // Queues an event for the listeners of `event`.
    void _publish(DorvoEventPtr event);

    // The inbox and the landed list (landed_list.cpp).
    QString _resolveInboxDir() const;
    void _loadLanded();
    // Puts the files at the front of the landed list, keeps the newest 200 and saves the list.
    void _addLanded(const std::vector<std::shared_ptr<LandedFile>>& files);
    void clearLanded();
    // Shows the inbox folder, or a landed file selected in its folder, in the file manager.
    // Throws when the file manager cannot be started.
    void openInbox() const;
    void reveal(const QString& path) const;

Q_SIGNALS:
    // The controller's state changed; readers rebuild what they show.
    void changed();
    // An event, delivered after the operation that published it has returned.
    void event(dorvo::DorvoEventPtr event);

private:
    QString peerSignature(Time at) const;

    Config _config;
    QString _home;
    Time _lastSample;
    QString _peerSig;
    bool _awake = false;
    QTimer _tick;
};

} // namespace dorvo
