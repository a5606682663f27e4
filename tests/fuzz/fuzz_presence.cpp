// Presence datagrams come from anyone on the network: parsing must never crash, and whatever it
// accepts must be an announcement this program could have sent.
#include "core/link/discovery.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QString ownId = QStringLiteral("own-device-id");
    const auto datagram = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto parsed = dorvo::parsePresence(datagram, ownId);
    if (!parsed)
        return 0;
    if (parsed->id == ownId || parsed->port < 1 || parsed->port > 65535)
        std::abort();
    const auto again = dorvo::parsePresence(dorvo::presencePayload(parsed->id, parsed->port), ownId);
    if (!again || again->id != parsed->id || again->port != parsed->port)
        std::abort();
    return 0;
}
