#pragma once

// A controller and server without sockets for the fuzz targets: requests go in as raw bytes
// through an in-memory stream, replies come out as raw bytes.

#include "core/controller/dorvo.h"
#include "core/link/identity.h"
#include "core/controller/server.h"
#include "support/buffer_device.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <cstdlib>
#include <memory>

namespace dorvo::fuzzing {

// The paired phone every fuzz input may speak as.
inline const QString phoneId = QStringLiteral("fuzz-phone");
inline const QString phoneKey = QStringLiteral("fuzz-key-0123456789");
inline const QString pairToken = QStringLiteral("fuzz-token-1");

class ServerHarness {
public:
    ServerHarness()
    {
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        _app = std::make_unique<QCoreApplication>(argc, argv);
        Dorvo::Config config;
        config.dataDir = _folder.path();
        config.keepAwake = [](bool) {};
        _controller = std::make_unique<Dorvo>(config);
        _controller->me = QCoro::waitFor(loadOrCreateIdentity(_folder.path()));
        _server = std::make_unique<DorvoServer>(*_controller);
    }

    // Serves one connection that sends `input` and then stops; returns everything written back.
    // Aborts when the connection does not end, or when what it wrote is not whole replies.
    QByteArray serve(const QByteArray& input)
    {
        reset();
        auto* device = new testing::BufferDevice;
        auto* connection = _server->serve(device, QStringLiteral("127.0.0.1"));
        bool finished = false;
        QObject::connect(connection, &HttpConnection::finished, connection, [&finished] { finished = true; });
        device->feed(input);
        device->endInput();
        for (int i = 0; i < 10000 && !finished; ++i)
            QCoreApplication::processEvents();
        if (!finished)
            std::abort(); // a connection that outlives its input
        const auto output = device->output;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        checkReplies(output);
        return output;
    }

private:
    // Puts back the one paired phone and the token when an input changed them: saving the peers
    // goes to the disk, and doing it for every input would slow the run many times over.
    void reset()
    {
        const auto& peers = _controller->peerBook().peers();
        const auto known = _controller->peerBook().find(phoneId);
        if (peers.size() == 1 && known && known->secret == phoneKey && _controller->pairing().token() == pairToken)
            return;
        _controller->peerBook().clear();
        auto phone = std::make_shared<Peer>();
        phone->id = phoneId;
        phone->name = QStringLiteral("Fuzz phone");
        phone->platform = QStringLiteral("android");
        phone->fingerprint = QString(64, QLatin1Char('a'));
        phone->secret = phoneKey;
        phone->port = 53470;
        _controller->peerBook().put(phone);
        _controller->pairing().setToken(pairToken);
    }

    // The output must be a run of complete HTTP replies, each an interim 100 or a JSON reply.
    static void checkReplies(QByteArray bytes)
    {
        namespace http = boost::beast::http;
        while (!bytes.isEmpty()) {
            http::response_parser<http::string_body> parser;
            parser.eager(true);
            parser.body_limit(std::uint64_t(64) << 20);
            boost::beast::error_code ec;
            const auto used = parser.put(boost::asio::const_buffer(bytes.constData(), std::size_t(bytes.size())), ec);
            if (ec || !parser.is_done())
                std::abort();
            const auto& reply = parser.get();
            if (reply.result_int() != 100 && reply[http::field::content_type] != "application/json; charset=utf-8")
                std::abort();
            bytes.remove(0, qsizetype(used));
        }
    }

    QTemporaryDir _folder;
    std::unique_ptr<QCoreApplication> _app;
    std::unique_ptr<Dorvo> _controller;
    std::unique_ptr<DorvoServer> _server;
};

} // namespace dorvo::fuzzing
