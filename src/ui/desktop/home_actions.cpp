/*
 * Connects the home screen to the controller. Every controller, transfer, peer-book and
 * landed-list signal is funnelled into one changed signal, and each read-only property computes
 * its value again when it is read. The target phone comes from the user's choice and the phone
 * shown last; the shown transfer comes from the target and the hover and landed flags. Dropped
 * items become launches kept by id until land sends them or the object is destroyed, and folders
 * are first walked on a worker that the gathering watch tracks. Controller events become the
 * screen's finished and landed signals.
 */
#include "home_actions.h"

#include "home_rules.h"
#include "shown_peer.h"

#include "ui/common/dropped_paths.h"
#include "ui/library/follow_task.h"

#include "core/base/dorvo_exception.h"
#include "core/base/log.h"
#include "core/base/open_refusal.h"
#include "core/controller/dorvo.h"
#include "core/transfers/send_sources.h"
#include "platform/platform.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace dorvo {

HomeActions::HomeActions(QObject* parent)
    : QObject(parent)
{
    // All outward properties share the changed signal, so a change from any of these sources makes
    // QML read every one of them again.
    auto& controller = Dorvo::I();
    connect(&controller, &Dorvo::changed, this, &HomeActions::changed);
    connect(&controller, &Dorvo::published, this, &HomeActions::_onEvent);
    const auto& transfers = controller.transferList();
    connect(&transfers, &TransferList::transferAdded, this, &HomeActions::changed);
    connect(&transfers, &TransferList::transferRemoved, this, &HomeActions::changed);
    connect(&transfers, &TransferList::transferChanged, this, &HomeActions::changed);
    connect(&transfers, &TransferList::transferProgressed, this, &HomeActions::changed);
    const auto& peers = controller.peerBook();
    connect(&peers, &PeerBook::peerAdded, this, &HomeActions::changed);
    connect(&peers, &PeerBook::peerChanged, this, &HomeActions::changed);
    connect(&peers, &PeerBook::peerRemoved, this, &HomeActions::changed);
    const auto& landed = controller.landedList();
    connect(&landed, &LandedList::filesAdded, this, &HomeActions::changed);
    connect(&landed, &LandedList::filesDropped, this, &HomeActions::changed);
    connect(&landed, &LandedList::cleared, this, &HomeActions::changed);
    connect(&_gathering, &GatheringWatch::changed, this, &HomeActions::gatheringChanged);
    // A phone chosen in the title bar's phones dialog is the target too: the latest choice wins.
    _selectedPeerId = ShownPeer::I().peerId();
    connect(&ShownPeer::I(), &ShownPeer::peerIdChanged, this,
            [this] { setSelectedPeerId(ShownPeer::I().peerId()); });
}

HomeActions::~HomeActions()
{
    // Gatherings are stopped first, so a folder walk that finishes later does not start a new
    // launch for this screen.
    stopGathering();
    // The user let go of these files; the screen going away must not lose them.
    for (auto& [id, launch] : _launches)
        _send(std::move(launch));
}

void HomeActions::setSelectedPeerId(const QString& id)
{
    if (id != _selectedPeerId) {
        _selectedPeerId = id;
        Q_EMIT changed();
    }
}

void HomeActions::setHovering(bool value)
{
    if (value != _hovering) {
        _hovering = value;
        Q_EMIT changed();
    }
}

void HomeActions::setLandedShowing(bool value)
{
    if (value != _landedShowing) {
        _landedShowing = value;
        Q_EMIT changed();
    }
}

std::shared_ptr<Peer> HomeActions::_target() const
{
    const auto& controller = Dorvo::I();
    // The previous result is fed back in and replaced here, so every getter call can move the kept
    // phone; that is why the field is mutable.
    auto target = shownPhone(controller.peers(), controller.sortedPeers(), _selectedPeerId, _keptPeerId);
    _keptPeerId = target ? target->id : QString();
    return target;
}

bool HomeActions::hasTarget() const
{
    return _target() != nullptr;
}

QString HomeActions::targetId() const
{
    const auto target = _target();
    return target ? target->id : QString();
}

QString HomeActions::targetName() const
{
    const auto target = _target();
    return target ? target->name : QString();
}

QString HomeActions::targetHost() const
{
    const auto target = _target();
    return target ? target->host.value_or(QString()) : QString();
}

bool HomeActions::targetOnline() const
{
    const auto target = _target();
    return target && target->online();
}

QString HomeActions::mode() const
{
    const auto target = _target();
    // With no phone to show, the figure is idle whatever the hover and landed flags are.
    if (!target)
        return phoneModeName(PhoneMode::idle);
    return phoneModeName(phoneShowFor(_hovering, _landedShowing, *target, Dorvo::I().activeTransfers()).mode);
}

std::shared_ptr<Transfer> HomeActions::_shownTransfer() const
{
    // Chosen the same way as mode, so the transfer properties describe the transfer the figure is
    // showing, and are empty or zero without one.
    const auto target = _target();
    return target ? phoneShowFor(_hovering, _landedShowing, *target, Dorvo::I().activeTransfers()).transfer : nullptr;
}

bool HomeActions::hasTransfer() const
{
    return _shownTransfer() != nullptr;
}

QString HomeActions::transferId() const
{
    const auto transfer = _shownTransfer();
    return transfer ? transfer->transferId : QString();
}

double HomeActions::progress() const
{
    const auto transfer = _shownTransfer();
    return transfer ? transfer->progress() : 0;
}

QString HomeActions::transferNote() const
{
    const auto transfer = _shownTransfer();
    return transfer ? dorvo::transferNote(transfer->state, transfer->error) : QString();
}

double HomeActions::speed() const
{
    const auto transfer = _shownTransfer();
    return transfer ? transfer->speed : 0;
}

QString HomeActions::currentName() const
{
    const auto transfer = _shownTransfer();
    if (!transfer)
        return {};
    const auto* current = transfer->current();
    return current ? current->name : QString();
}

int HomeActions::landedCount() const
{
    return int(Dorvo::I().landed().size());
}

QString HomeActions::inboxPath() const
{
    const auto& inbox = Dorvo::I().inbox;
    // No inbox gives an empty path; otherwise the path uses the platform's separators, for
    // display.
    return inbox ? QDir::toNativeSeparators(inbox->dir()) : QString();
}

bool HomeActions::hasLocalFiles(const QVariantList& items)
{
    const auto paths = localPathsOf(items);
    return std::any_of(paths.begin(), paths.end(), [](const QString& path) { return QFileInfo::exists(path); });
}

void HomeActions::launch(const QVariantList& items, QPointF at)
{
    // With no target, nothing is kept and launched is never emitted.
    const auto target = _target();
    if (!target)
        return;
    const auto paths = localPathsOf(items);
    // A single folder among the items sends the whole drop down the worker path, loose files
    // included.
    const bool folders = std::any_of(paths.begin(), paths.end(), [](const QString& path) { return QFileInfo(path).isDir(); });
    if (!folders) {
        _launch(target->id, sourcesFromPaths(paths), at);
        return;
    }
    // A folder may hold a great many files: walked on a worker while the window goes on.
    auto gathering = _gathering.start();
    const auto settle = [this, gathering] { _gathering.end(gathering); };
    // The phone id is captured now, so the files go to the target at the moment of the drop even
    // if the target changes during the walk. Both outcomes end the gathering first, so gathering
    // and gatheredCount update either way.
    follow(
        this, gatherSources(paths, gathering),
        [this, settle, gathering, peerId = target->id, at](std::vector<SendSource> sources) {
            settle();
            if (!gathering->stopped)
                _launch(peerId, std::move(sources), at);
        },
        [settle](const std::exception_ptr& error) {
            settle();
            logLine(QStringLiteral("Dorvo: could not gather the dropped files: ") + errorText(error));
        });
}

void HomeActions::_launch(const QString& peerId, std::vector<SendSource> sources, QPointF at)
{
    // An empty drop, or a walk that found no files, emits nothing.
    if (sources.empty())
        return;
    QVariantList flyers;
    // For example, seven sources give three flyers, while all seven are kept and later sent.
    for (size_t i = 0; i < sources.size() && i < size_t(maxFlyers); ++i)
        flyers << QVariantMap{{QStringLiteral("name"), sources[i].name}, {QStringLiteral("size"), sources[i].size}};
    const int id = _nextLaunch++;
    _launches.emplace(id, Launch{peerId, std::move(sources)});
    // changed comes first, so pendingLaunches already counts this launch when QML handles
    // launched.
    Q_EMIT changed();
    Q_EMIT launched(id, flyers, at);
}

void HomeActions::stopGathering()
{
    _gathering.stopAll();
}

void HomeActions::land(int launchId)
{
    const auto found = _launches.find(launchId);
    if (found == _launches.end())
        return;
    // The launch is taken out of the map before sending, so a repeated or unknown id does nothing
    // and no launch is sent twice.
    auto launch = std::move(found->second);
    _launches.erase(found);
    _send(std::move(launch));
    Q_EMIT changed();
}

// Runs from the destructor too: never throws.
void HomeActions::_send(Launch launch)
{
    auto& controller = Dorvo::I();
    // The phone is looked up by id at send time. If it was unpaired while the tickets flew, the
    // files are logged and dropped.
    const auto peer = controller.peers().find(launch.peerId);
    if (peer == controller.peers().end()) {
        logLine(QStringLiteral("Dorvo: files for a phone no longer paired were not sent"));
        return;
    }
    try {
        controller.send(peer->second, std::move(launch.sources));
    } catch (const std::exception& error) {
        logLine(QStringLiteral("Dorvo: could not send: ") + QString::fromStdString(error.what()));
    }
}

void HomeActions::cancel(const QString& transferId)
{
    const auto& transfers = Dorvo::I().transfers();
    // A linear search by id; an id with no matching transfer is ignored.
    const auto found = std::find_if(transfers.begin(), transfers.end(),
                                    [&](const auto& transfer) { return transfer->transferId == transferId; });
    if (found != transfers.end())
        Dorvo::I().cancel(*found);
}

template<typename Action>
void HomeActions::_tryOrTell(Action action)
{
    // A DorvoException carries a message for the user and is passed on as it is. Any other
    // std::exception is logged in full, while the user sees only a general sentence.
    try {
        action();
    } catch (const DorvoException& refusal) {
        Q_EMIT failed(refusal.message());
    } catch (const std::exception& error) {
        logLine(QStringLiteral("Dorvo: ") + QString::fromStdString(error.what()));
        Q_EMIT failed(QStringLiteral("Something went wrong"));
    }
}

void HomeActions::openInbox()
{
    _tryOrTell([] { Dorvo::I().openInbox(); });
}

void HomeActions::clearLanded()
{
    Dorvo::I().clearLanded();
}

void HomeActions::reveal(const QString& path)
{
    _tryOrTell([&] { Dorvo::reveal(path); });
}

void HomeActions::openFile(const QString& path)
{
    // Any DorvoException raised while opening the file reaches the user through failed.
    _tryOrTell([&] { openOrRefuse([&path] { platform::openFile(path.toStdString()); }); });
}

void HomeActions::_onEvent(const DorvoEventPtr& event)
{
    if (const auto finished = std::dynamic_pointer_cast<const TransferFinished>(event)) {
        const auto& transfer = *finished->transfer;
        // An outgoing transfer is told apart by whether it casts to OutgoingTransfer; a missing
        // error becomes an empty string.
        Q_EMIT transferFinished(dynamic_cast<const OutgoingTransfer*>(&transfer) != nullptr, stateName(transfer.state),
                                transfer.error.value_or(QString()));
    } else if (const auto landed = std::dynamic_pointer_cast<const FilesLanded>(event)) {
        // An event with no files is ignored; otherwise only the count and the first file's sender
        // and name are passed on.
        if (landed->files.empty())
            return;
        const auto& first = *landed->files.front();
        Q_EMIT filesLanded(int(landed->files.size()), first.from, first.name);
    }
}

} // namespace dorvo
