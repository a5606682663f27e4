/*
 * Converts a paired device to and from JSON. The secret is stored only in the form
 * `platform::protect` produces, and it is unprotected on reading. `lastSeen` and `browse` are
 * never written.
 */
#include "core/records/peer.h"

#include "core/base/iso_time.h"
#include "platform/platform.h"

namespace dorvo {

bool Peer::online(Time at) const
{
    // With no `lastSeen` the peer is offline. A sighting 10 s before `at` is online; at 14 s or
    // more it is not, because the test is strict.
    return lastSeen && at - *lastSeen < std::chrono::seconds(14);
}

Peer Peer::fromJson(const Json& json)
{
    Peer peer;
    peer.id = requireText(json, "id");
    peer.name = requireText(json, "name");
    peer.platform = requireText(json, "platform");
    peer.fingerprint = requireText(json, "fingerprint");
    // The secret goes through std::string for the platform call and comes back as a QString.
    peer.secret = QString::fromStdString(platform::unprotect(requireText(json, "secret").toStdString()));
    peer.host = optionalText(json, "host");
    peer.port = requireInteger(json, "port");
    peer.pairedAt = parseIsoOrNow(textIfPresent(json, "pairedAt"));
    return peer;
}

Json Peer::toJson() const
{
    return Json{
        {"id", jsonText(id)},
        {"name", jsonText(name)},
        {"platform", jsonText(platform)},
        {"fingerprint", jsonText(fingerprint)},
        {"secret", platform::protect(secret.toStdString())},
        {"host", jsonTextOrNull(host)},
        {"port", port},
        {"pairedAt", jsonText(toIsoLocal(pairedAt))},
    };
}

} // namespace dorvo
