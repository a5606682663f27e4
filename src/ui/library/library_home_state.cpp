/*
 * Holds the two-column library screen's state on one UI-thread object, which QML reads through
 * properties and drives through invokable calls. Every change from the controller or the shown
 * peer is passed on as `changed`, and also as `devicesChanged` when a column's device really
 * differs from the list cached in _shownDevices. Moves, copies, sends and deletes run as Library
 * tasks under `follow`, so an outcome that arrives after this object is gone is dropped. A
 * successful delivery bumps reloadCount, puts its target folder first among the recents and
 * toasts. A carry is set by carryItems and used up by land, while drops deliver at once.
 */
#include "library_home_state.h"

#include "delete_words.h"
#include "entry_values.h"
#include "failure_text.h"
#include "follow_task.h"

#include "core/base/platform_words.h"
#include "core/controller/dorvo.h"
#include "ui/desktop/home_rules.h"
#include "ui/common/dropped_paths.h"
#include "ui/desktop/shown_peer.h"

#include <algorithm>

namespace dorvo {
namespace {
// This PC has no peer name, so this is the name toasts and recents show for it.
const QString thisPc = QStringLiteral("This PC");
} // namespace

LibraryHomeState::LibraryHomeState(QObject* parent)
    : QObject(parent)
{
    auto& controller = Dorvo::I();
    connect(&controller, &Dorvo::changed, this, &LibraryHomeState::_noteChange);
    // A publish only bumps the reload count; the columns and their devices stay as they are.
    connect(&controller, &Dorvo::published, this, &LibraryHomeState::_bumpReload);
    connect(&ShownPeer::I(), &ShownPeer::peerIdChanged, this, &LibraryHomeState::_noteChange);
    // Seeded here so that the first _noteChange emits devicesChanged only on a real difference.
    _shownDevices = devices();
    connect(&_gathering, &GatheringWatch::changed, this, &LibraryHomeState::gatheringChanged);
}

void LibraryHomeState::_noteChange()
{
    // Sent on every call, even when nothing a reader sees has changed.
    Q_EMIT changed();
    // A column's pane is made anew when its device changes, losing its folder and selection:
    // its device is told apart from every other change.
    auto shown = devices();
    if (shown != _shownDevices) {
        _shownDevices = std::move(shown);
        Q_EMIT devicesChanged();
    }
}

void LibraryHomeState::setActiveColumn(int column)
{
    // Ignores out-of-range columns and a reselection of the active column, so no change signal
    // goes out for them.
    if (column != _active && (column == 0 || column == 1)) {
        _active = column;
        _noteChange();
    }
}

QString LibraryHomeState::shownPeerId() const
{
    auto& controller = Dorvo::I();
    // The previous result is passed back in so that shownPhone can keep it. The result is stored
    // again on each read, which is why the field is mutable inside this const getter.
    const auto shown = shownPhone(controller.peers(), controller.sortedPeers(), ShownPeer::I().peerId(), _keptPeerId);
    _keptPeerId = shown ? shown->id : QString();
    return _keptPeerId;
}

bool LibraryHomeState::canSend() const
{
    const auto shown = shownPeerId();
    return !shown.isEmpty() && Library(Dorvo::I(), Dorvo::I().peers().at(shown)).online();
}

void LibraryHomeState::cancelTransfer(const QString& transferId)
{
    // Cancels the first transfer with that id; an unknown id does nothing.
    for (const auto& transfer : Dorvo::I().transfers()) {
        if (transfer->transferId == transferId)
            return Dorvo::I().cancel(transfer);
    }
}

QString LibraryHomeState::whyNoSend() const
{
    const auto shown = shownPeerId();
    if (shown.isEmpty())
        return QStringLiteral("Show a phone in the other column to send to it");
    const auto& peer = Dorvo::I().peers().at(shown);
    const QString name = peer->name.isEmpty() ? QStringLiteral("The phone") : peer->name;
    // The checks go from the broadest cause to the narrowest: no phone, then the phone away, then
    // the phone up but not open to browsing. An empty answer means sending is possible.
    if (!peer->online())
        return name + QStringLiteral(" is away: send when it is on the same Wi-Fi");
    if (!Library(Dorvo::I(), peer).online())
        return name + QStringLiteral(" does not let this PC browse it: turn on phone browsing in Dorvo on ") + name;
    return {};
}

bool LibraryHomeState::showsLocal(int column) const
{
    // _sides tells, per column, whether it shows this PC. It starts with column 0 on this PC and
    // column 1 on the peer.
    return (column == 0 || column == 1) && _sides[column];
}

std::optional<QString> LibraryHomeState::_deviceOfColumn(int column) const
{
    // An empty string means this PC. It is kept apart from nullopt, which means the column is to
    // show a peer and none is on show.
    if (showsLocal(column))
        return QString();
    const auto shown = shownPeerId();
    return shown.isEmpty() ? std::nullopt : std::optional(shown);
}

QVariant LibraryHomeState::deviceOf(int column) const
{
    const auto device = _deviceOfColumn(column);
    // QML gets null for no device rather than "", which it would read as this PC.
    return device ? QVariant(*device) : QVariant::fromValue(nullptr);
}

std::optional<Library> LibraryHomeState::_library(const QString& device) const
{
    auto& controller = Dorvo::I();
    // An empty id gives this PC's own library. An unknown peer gives none, and callers turn that
    // into "That device is away".
    if (device.isEmpty())
        return Library(controller);
    const auto found = controller.peers().find(device);
    if (found == controller.peers().end())
        return std::nullopt;
    return Library(controller, found->second);
}

QString LibraryHomeState::_deviceName(const QString& device) const
{
    if (device.isEmpty())
        return thisPc;
    const auto found = Dorvo::I().peers().find(device);
    return found == Dorvo::I().peers().end() ? QString() : found->second->name;
}

void LibraryHomeState::switchDevice(int column)
{
    if (column != 0 && column != 1)
        return;
    // Flipping one column can leave both on the same side; carryItems handles that case when it
    // sends.
    _sides[column] = !_sides[column];
    _active = column;
    _noteChange();
}

void LibraryHomeState::carryItems(int column, const QString& source, const QVariantList& items, bool copy, bool send)
{
    if (column != 0 && column != 1)
        return;
    if (send) {
        // A send makes the other column active. When both columns show the same side and a peer is
        // on show, the other column is flipped to the opposite device. Example: with _sides {true,
        // true} and a send from column 0, _sides[1] becomes false, so column 1 shows the phone.
        const int other = 1 - column;
        if (_sides[0] == _sides[1] && !shownPeerId().isEmpty())
            _sides[other] = !_sides[column];
        _active = other;
    }
    // Any carry already under way is replaced.
    _carry = Carry{source, entriesFromVariant(items), send, copy};
    _noteChange();
}

void LibraryHomeState::cancelCarry()
{
    if (_carry) {
        _carry.reset();
        _noteChange();
    }
}

bool LibraryHomeState::armHere(const QString& device) const
{
    if (!_carry)
        return false;
    // A send needs the opposite side: a carry from this PC arms only peer panes, and a carry from
    // a peer arms only this PC's panes. A move or copy arms only panes of the source's own device.
    if (_carry->send)
        return device.isEmpty() != _carry->source.isEmpty();
    return device == _carry->source;
}

void LibraryHomeState::land(const QString& target, const QString& root, const QString& path, const QString& label)
{
    if (!_carry)
        return;
    // The carry is copied and cleared only in the success callback, so after a failed landing it
    // is still there for another try.
    const auto carry = *_carry;
    const QString done = carry.send ? QStringLiteral("Sending to ") + _deviceName(target)
                                    : carry.copy ? QStringLiteral("Copied") : QStringLiteral("Moved");
    _deliver(carry.source, carry.items, target, root, path, label, carry.copy, carry.send, done, [this] {
        _carry.reset();
        _noteChange();
    });
}

void LibraryHomeState::drop(int column, const QString& source, const QVariantList& items, const QString& root,
                            const QString& path, const QString& label)
{
    const auto target = _deviceOfColumn(column);
    if (!target)
        return;
    const QString device = *target;
    // A drop never copies: within one device it moves.
    const bool send = device.isEmpty() != source.isEmpty();
    const QString done = send ? QStringLiteral("Sending to ") + _deviceName(device) : QStringLiteral("Moved");
    _deliver(source, entriesFromVariant(items), device, root, path, label, false, send, done);
}

void LibraryHomeState::sendDropped(int column, const QVariantList& urls, const QString& root, const QString& path,
                                   const QString& label)
{
    const auto target = _deviceOfColumn(column);
    const QStringList paths = localPathsOf(urls);
    // Only peer columns take outside files, and a drop that yields no local paths does nothing.
    if (!target || target->isEmpty() || paths.isEmpty())
        return;
    const auto to = _library(*target);
    if (!to || !canSend()) {
        // An unknown peer gets the away text, because whyNoSend speaks only of the peer on show.
        Q_EMIT toast(to ? whyNoSend() : QStringLiteral("That device is away"));
        return;
    }
    // The gathering token counts files while sendFiles walks them. Both outcome handlers end it,
    // so the indicator stops either way.
    const auto gathering = _gathering.start();
    const QString device = *target;
    follow(
        this, to->sendFiles(paths, root, path, gathering),
        [this, gathering, device, root, path, label](const QString&) {
            _gathering.end(gathering);
            // A send into the inbox (empty root) is not added to the recents.
            if (!root.isEmpty())
                _remember(device, root, path, label);
            Q_EMIT toast(QStringLiteral("Sending to ") + _deviceName(device));
        },
        [this, gathering](const std::exception_ptr& error) {
            _gathering.end(gathering);
            Q_EMIT toast(failureText(error));
        });
}

bool LibraryHomeState::recentAccepts(int index, const QString& source, const QVariantList& items) const
{
    if (index < 0 || size_t(index) >= _recents.size() || items.isEmpty())
        return false;
    const auto& recent = _recents[size_t(index)];
    // A recent refuses only a drag from its own device whose items already sit directly in its
    // folder; items from another device always qualify.
    return !(recent.device == source && alreadyThere(entriesFromVariant(items), recent.root, recent.path));
}

void LibraryHomeState::dropRecent(int index, const QString& source, const QVariantList& items)
{
    if (index < 0 || size_t(index) >= _recents.size())
        return;
    const Recent recent = _recents[size_t(index)];
    // Only the target is checked here; _deliver checks the source as well.
    if (!_library(recent.device)) {
        Q_EMIT toast(QStringLiteral("That device is away"));
        return;
    }
    // A recent on another device means a send, and one on the same device means a move; this path
    // never copies.
    const bool send = recent.device != source;
    const QString done = (send ? QStringLiteral("Sending to ") : QStringLiteral("Moved to ")) + recent.label;
    _deliver(source, entriesFromVariant(items), recent.device, recent.root, recent.path, recent.label, false, send, done);
}

QVariant LibraryHomeState::binConfirmation(const QString& source, const QVariantList& items) const
{
    const auto library = _library(source);
    const auto entries = entriesFromVariant(items);
    // Nothing needs confirming when the device recycles, since the items can be restored. An
    // unknown device or an empty list also gives undefined.
    if (!library || entries.empty() || library->recycles())
        return {};
    return deleteWords(entries, false, library->isLocal(), _deviceName(source));
}

void LibraryHomeState::dropBin(const QString& source, const QVariantList& items)
{
    const auto library = _library(source);
    const auto entries = entriesFromVariant(items);
    if (!library || entries.empty())
        return;
    // This PC's bin has the system's word for it.
    const QString done = !library->recycles() ? QStringLiteral("Deleted")
                         : library->isLocal() ? localWords("Moved to the Bin")
                                              : QStringLiteral("Moved to the Bin");
    follow(
        this, Library(*library).deleteItems(entries),
        [this, done] {
            // Deleted items must vanish from the panes, so they are told to list again before the
            // toast.
            _bumpReload();
            Q_EMIT toast(done);
        },
        [this](const std::exception_ptr& error) { Q_EMIT toast(failureText(error)); });
}

void LibraryHomeState::_deliver(const QString& source, std::vector<RemoteEntry> items, const QString& target,
                                const QString& root, const QString& path, const QString& label, bool copy, bool send,
                                const QString& done, std::function<void()> then)
{
    auto from = _library(source);
    auto to = _library(target);
    if (!from || !to) {
        Q_EMIT toast(QStringLiteral("That device is away"));
        return;
    }
    // This PC's files are gathered on a worker first; the screen shows how many so far.
    const auto gathering = send && from->isLocal() ? _gathering.start() : nullptr;
    // Ends the gathering only when one was started; every delivery other than a send from this PC
    // passes a null token.
    const auto settle = [this, gathering] {
        if (gathering)
            _gathering.end(gathering);
    };
    follow(
        this, from->deliver(std::move(items), *to, root, path, copy, send, gathering),
        [this, settle, target, root, path, label, done, then](const std::optional<QString>&) {
            // The gathering ends before anything else, so the indicator clears even when
            // remembering or toasting emits further changes.
            settle();
            _remember(target, root, path, label);
            // land passes a callback that clears its carry; drops pass none.
            if (then)
                then();
            _bumpReload();
            Q_EMIT toast(done);
        },
        [this, settle](const std::exception_ptr& error) {
            settle();
            Q_EMIT toast(failureText(error));
        });
}

void LibraryHomeState::stopGathering()
{
    _gathering.stopAll();
}

void LibraryHomeState::_remember(const QString& device, const QString& root, const QString& path, const QString& label)
{
    // An unlabelled folder shows as "Folder". The device name is looked up now and stored, so the
    // recent keeps it even after the peer is no longer paired.
    Recent recent{device, root, path, label.isEmpty() ? QStringLiteral("Folder") : label, _deviceName(device)};
    const auto key = recent.key();
    // The key is device|root|path, with "local" for this PC, so a folder remembered again moves to
    // the front instead of appearing twice. Example with maxRecents 3: from A,B,C, remembering B
    // gives B,A,C, and then remembering D gives D,B,A.
    std::erase_if(_recents, [&](const Recent& r) { return r.key() == key; });
    _recents.insert(_recents.begin(), std::move(recent));
    if (_recents.size() > size_t(maxRecents))
        _recents.resize(size_t(maxRecents));
    _noteChange();
}

QVariantList LibraryHomeState::recents() const
{
    QVariantList list;
    for (const auto& recent : _recents) {
        list << QVariantMap{{QStringLiteral("label"), recent.label},     {QStringLiteral("device"), recent.deviceName},
                            {QStringLiteral("local"), recent.device.isEmpty()}, {QStringLiteral("peerId"), recent.device},
                            {QStringLiteral("root"), recent.root},       {QStringLiteral("path"), recent.path}};
    }
    return list;
}

void LibraryHomeState::_bumpReload()
{
    // The value itself means nothing; only the fact that it changed does.
    ++_reloadCount;
    Q_EMIT reloadCountChanged();
}

} // namespace dorvo
