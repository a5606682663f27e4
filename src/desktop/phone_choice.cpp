/*
 * Picks the phone a command sends to from the paired peers. A named phone is found by exact id
 * first, then by a single case-insensitive name match; with nothing named, the single online peer
 * is used. Every failure comes back as an exit status with a message, and `listed` builds the
 * candidate list in that message, labelling each peer as online or with its last-seen text.
 */
#include "phone_choice.h"

#include "core/base/format.h"

#include <QStringList>

namespace dorvo {
namespace {
using Online = std::function<bool(const Peer&)>;

// "Pixel [id] (online), Nokia [id] (last seen 5m ago)".
QString listed(const std::vector<std::shared_ptr<Peer>>& peers, const Online& isOnline)
{
    // Peers keep the order they were given in, so the message lists them in display order.
    QStringList names;
    for (const auto& peer : peers)
        names << peer->name + QStringLiteral(" [") + peer->id + QStringLiteral("] (")
                     + (isOnline(*peer) ? QStringLiteral("online") : lastSeenText(*peer)) + QLatin1Char(')');
    return names.join(QStringLiteral(", "));
}
} // namespace

QString lastSeenText(const Peer& peer)
{
    return peer.lastSeen ? QStringLiteral("last seen ") + formatAgo(*peer.lastSeen)
                         : QStringLiteral("not seen since Dorvo started");
}

PhoneChoice choosePhone(const std::vector<std::shared_ptr<Peer>>& peers, const std::optional<QString>& wanted,
                        const Online& isOnline)
{
    if (peers.empty())
        return {nullptr, exitNoPhone, QStringLiteral("No phone is paired. Show the pairing code with: dorvo pairing-code --qr")};
    if (wanted) {
        // Ids are tried before names, so a phone whose id equals another phone's name is still
        // reached by that id.
        for (const auto& peer : peers)
            if (peer->id == *wanted)
                return {peer, exitDone, {}};
        std::vector<std::shared_ptr<Peer>> named;
        for (const auto& peer : peers)
            if (peer->name.compare(*wanted, Qt::CaseInsensitive) == 0)
                named.push_back(peer);
        // Names compare without regard to case: "pixel" picks a phone named "Pixel" when it is the
        // only one so named.
        if (named.size() == 1)
            return {named.front(), exitDone, {}};
        if (named.empty())
            return {nullptr, exitUsage,
                    QStringLiteral("No paired phone is called \"") + *wanted + QStringLiteral("\". Paired phones: ")
                        + listed(peers, isOnline)};
        // Two or more phones share the name, so only those are listed, each with its id to name it
        // by.
        return {nullptr, exitUsage,
                QStringLiteral("More than one paired phone is called \"") + *wanted
                    + QStringLiteral("\"; name one by its id: ") + listed(named, isOnline)};
    }
    std::vector<std::shared_ptr<Peer>> online;
    for (const auto& peer : peers)
        if (isOnline(*peer))
            online.push_back(peer);
    if (online.size() == 1)
        return {online.front(), exitDone, {}};
    // None online is exitNoPhone, while several online (below) is exitUsage because naming one
    // with --to resolves it.
    if (online.empty())
        return {nullptr, exitNoPhone, QStringLiteral("No phone is online. Paired phones: ") + listed(peers, isOnline)};
    return {nullptr, exitUsage,
            QStringLiteral("More than one phone is online; choose one with --to: ") + listed(online, isOnline)};
}

} // namespace dorvo
