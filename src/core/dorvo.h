#pragma once

#include "clock.h"
#include "events.h"
#include "identity.h"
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
    };

    explicit Dorvo(Config config = {}, QObject* parent = nullptr);

    // The process-wide controller, created on first use with the configuration given to
    // configureInstance (the entry sets it before anything else asks).
    static Dorvo& I();
    static void configureInstance(Config config);

    std::optional<Identity> me;
    nlohmann::ordered_map<QString, std::shared_ptr<Peer>> peers;
    std::vector<std::shared_ptr<Transfer>> transfers; // newest first
    std::vector<std::shared_ptr<LandedFile>> landed;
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
