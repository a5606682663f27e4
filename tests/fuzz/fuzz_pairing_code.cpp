// The pairing code carries this PC's name, which the user may set to anything: whatever the
// name, a phone reading the code the form way gets every field back as it was, in order.
#include "core/controller/pairing.h"
#include "core/controller/peer_book.h"
#include "core/link/peer_client.h"

#include <QUrl>

#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {
void require(bool condition)
{
    if (!condition)
        std::abort();
}

struct PairingUnderTest {
    std::optional<dorvo::Identity> me = dorvo::Identity{.id = QStringLiteral("pc-id"), .fingerprint = QString(64, u'f')};
    std::unique_ptr<dorvo::PeerClient> client;
    dorvo::PeerBook book{[] { return QString(); }, client};
    QStringList addresses{QStringLiteral("192.168.1.20"), QStringLiteral("10.0.0.5")};
    dorvo::Pairing pairing{book, {me, client, [] { return 53471; }, [this] { return addresses; }, [](auto) {}}};
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static PairingUnderTest under;
    under.me->name = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    under.pairing.setToken(QStringLiteral("tok_en-12345"));

    const auto code = under.pairing.pairingCode();
    const QUrl url(code, QUrl::StrictMode);
    require(url.isValid() && url.scheme() == u"dorvo" && url.host() == u"pair");
    // Read as a phone reads a form query: split on "&" and "=", "+" is a space, then the
    // percent escapes are bytes of UTF-8.
    const auto decode = [](QString part) {
        part.replace(u'+', u' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(part.toUtf8()));
    };
    QList<QPair<QString, QString>> items;
    for (const auto& pair : url.query(QUrl::FullyEncoded).split(u'&')) {
        const auto equals = pair.indexOf(u'=');
        items.append({decode(pair.left(equals)), equals < 0 ? QString() : decode(pair.mid(equals + 1))});
    }
    const QList<QPair<QString, QString>> expected{
        {u"v"_s, u"1"_s}, {u"h"_s, u"192.168.1.20,10.0.0.5"_s}, {u"p"_s, u"53471"_s}, {u"f"_s, QString(64, u'f')},
        {u"t"_s, u"tok_en-12345"_s}, {u"i"_s, u"pc-id"_s}, {u"n"_s, under.me->name}};
    require(items == expected);
    return 0;
}
