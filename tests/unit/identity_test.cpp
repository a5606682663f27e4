#include "core/link/certificate.h"
#include "core/link/identity.h"
#include "core/base/random_token.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace dorvo;

namespace {
Identity load(const QString& folder)
{
    return QCoro::waitFor(loadOrCreateIdentity(folder));
}

Json readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return Json::parse(file.readAll().toStdString());
}

void writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

using X509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;

X509Ptr parse(const QString& pem)
{
    const auto der = derFromPem(pem);
    auto* bytes = reinterpret_cast<const unsigned char*>(der.constData());
    return {d2i_X509(nullptr, &bytes, der.size()), X509_free};
}

QByteArray nameEntry(X509_NAME* name, int* type)
{
    const auto* entry = X509_NAME_get_entry(name, X509_NAME_get_index_by_NID(name, NID_commonName, -1));
    const auto* data = X509_NAME_ENTRY_get_data(entry);
    *type = ASN1_STRING_type(data);
    return QByteArray(reinterpret_cast<const char*>(ASN1_STRING_get0_data(data)), ASN1_STRING_length(data));
}
} // namespace

class IdentityTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        _identity = load(_dir.path());
    }

    void tokensAreUrlSafeWithoutPadding_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("characters");
        QTest::newRow("pairing token") << 9 << 12;
        QTest::newRow("device id") << 12 << 16;
        QTest::newRow("pair secret") << 32 << 43;
    }

    void tokensAreUrlSafeWithoutPadding()
    {
        QFETCH(int, bytes);
        QFETCH(int, characters);
        for (int i = 0; i < 200; ++i) {
            const auto token = randomToken(bytes);
            QCOMPARE(token.size(), characters);
            QVERIFY(!token.contains(QLatin1Char('+')) && !token.contains(QLatin1Char('/'))
                    && !token.contains(QLatin1Char('=')));
        }
        QVERIFY(randomToken(bytes) != randomToken(bytes));
    }

    void fileHoldsIdCertAndKeyOwnerOnly()
    {
        const auto path = _dir.filePath(QStringLiteral("identity.json"));
        const auto json = readJson(path);
        std::vector<std::string> keys;
        for (const auto& [key, value] : json.items())
            keys.push_back(key);
        QCOMPARE(keys, (std::vector<std::string>{"id", "cert", "key"}));
        QCOMPARE(_identity.id.size(), 16);
        QCOMPARE(_identity.platform, QStringLiteral("windows"));
        QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                              | QFileDevice::WriteUser),
                 QFileDevice::Permissions());
    }

    void secondStartKeepsIdAndFingerprint()
    {
        const auto again = load(_dir.path());
        QCOMPARE(again.id, _identity.id);
        QCOMPARE(again.fingerprint, _identity.fingerprint);
        QCOMPARE(again.key, _identity.key);
        QCOMPARE(again.name, deviceName());
    }

    void damagedFilesAreReplaced_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("{");
        QTest::newRow("cert missing") << QByteArray("{\"id\":\"abc\",\"key\":\"k\"}");
        QTest::newRow("id a number") << QByteArray("{\"id\":5,\"cert\":\"c\",\"key\":\"k\"}");
        QTest::newRow("cert garbage") << QByteArray("{\"id\":\"abc\",\"cert\":\"garbage\",\"key\":\"garbage\"}");
    }

    void damagedFilesAreReplaced()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const auto path = dir.filePath(QStringLiteral("identity.json"));
        writeText(path, content);
        const auto fresh = load(dir.path());
        QVERIFY(fresh.id != QStringLiteral("abc"));
        QCOMPARE(QString::fromStdString(readJson(path).at("id").get<std::string>()), fresh.id);
        QCOMPARE(load(dir.path()).fingerprint, fresh.fingerprint);
    }

    void plainKeyIsRead()
    {
        QTemporaryDir dir;
        const Json json{{"id", "plainPlainPlain1"}, {"cert", _identity.cert.toStdString()},
                        {"key", _identity.key.toStdString()}};
        writeText(dir.filePath(QStringLiteral("identity.json")), QByteArray::fromStdString(json.dump()));
        const auto read = load(dir.path());
        QCOMPARE(read.id, QStringLiteral("plainPlainPlain1"));
        QCOMPARE(read.fingerprint, _identity.fingerprint);
    }

    void certificateHasTheDescribedShape()
    {
        const auto cert = parse(_identity.cert);
        QVERIFY(cert);
        QCOMPARE(X509_get_version(cert.get()), long(X509_VERSION_3));
        QCOMPARE(ASN1_INTEGER_get(X509_get0_serialNumber(cert.get())), 1L);
        QCOMPARE(X509_get_signature_nid(cert.get()), NID_sha256WithRSAEncryption);
        QCOMPARE(X509_get_ext_count(cert.get()), 0);
        for (auto* name : {X509_get_subject_name(cert.get()), X509_get_issuer_name(cert.get())}) {
            int type = 0;
            QCOMPARE(nameEntry(name, &type), QByteArray("dorvo"));
            QCOMPARE(type, V_ASN1_PRINTABLESTRING);
            QCOMPARE(X509_NAME_entry_count(name), 1);
        }
        const auto* notBefore = X509_get0_notBefore(cert.get());
        const auto* notAfter = X509_get0_notAfter(cert.get());
        QCOMPARE(ASN1_STRING_type(notBefore), V_ASN1_UTCTIME);
        QCOMPARE(ASN1_STRING_type(notAfter), V_ASN1_UTCTIME);
        int days = 0;
        int seconds = 0;
        QVERIFY(ASN1_TIME_diff(&days, &seconds, notBefore, notAfter));
        QCOMPARE(days, 3650);
        QCOMPARE(seconds, 0);

        auto* key = X509_get0_pubkey(cert.get());
        QCOMPARE(EVP_PKEY_get_base_id(key), EVP_PKEY_RSA);
        QCOMPARE(EVP_PKEY_get_bits(key), 2048);
        BIGNUM* exponent = nullptr;
        QVERIFY(EVP_PKEY_get_bn_param(key, "e", &exponent));
        QCOMPARE(BN_get_word(exponent), 65537UL);
        BN_free(exponent);
        QCOMPARE(X509_verify(cert.get(), key), 1);
    }

    void pemLinesAsDescribed()
    {
        QVERIFY(_identity.cert.startsWith(QStringLiteral("-----BEGIN CERTIFICATE-----\n")));
        QVERIFY(_identity.cert.endsWith(QStringLiteral("\n-----END CERTIFICATE-----")));
        const auto certLines = _identity.cert.split(QStringLiteral("\r\n"));
        QVERIFY(certLines.size() > 2);
        QCOMPARE(certLines[1].size(), 64);
        QVERIFY(_identity.key.startsWith(QStringLiteral("-----BEGIN PRIVATE KEY-----\n")));
        QVERIFY(_identity.key.endsWith(QStringLiteral("\n-----END PRIVATE KEY-----")));
        QVERIFY(!_identity.key.contains(QLatin1Char('\r')));
        const auto keyLines = _identity.key.split(QLatin1Char('\n'));
        QCOMPARE(keyLines[1].size(), 64);
    }

    void serverContextPresentsThePinnedCertificate()
    {
        const auto context = _identity.serverContext();
        QVERIFY(context.caCertificates().isEmpty());
        QVERIFY(!context.privateKey().isNull());
        QCOMPARE(fingerprintOf(context.localCertificate().toDer()), _identity.fingerprint);
        QCOMPARE(_identity.fingerprint.size(), 64);
        QCOMPARE(_identity.fingerprint, _identity.fingerprint.toLower());
    }

    void publicInfoInOrder()
    {
        QCOMPARE(_identity.publicInfo().dump(),
                 (Json{{"id", _identity.id.toStdString()}, {"name", _identity.name.toStdString()},
                       {"platform", "windows"}})
                     .dump());
    }

private:
    QTemporaryDir _dir;
    Identity _identity;
};

QTEST_GUILESS_MAIN(IdentityTest)
#include "identity_test.moc"
