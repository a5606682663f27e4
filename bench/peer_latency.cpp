// How long the PC's small requests to a phone take: a hello (a control request) and a thumbnail
// (a bulk one), each on a new connection (TCP and TLS handshake included) and on a kept one. The
// phone runs in a process of its own, so that each side has its own event loop and sockets; a
// request that waits on the network's small-write delay (about 40 ms on Linux) shows as a
// maximum, or a median, near that figure.
// Usage: peer_latency [rounds]      (default 40 rounds of each case)
// The program runs itself with --phone FOLDER CODE as the phone.

#include "core/controller/dorvo.h"
#include "support/browsing.h"
#include "support/phone_process.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <tuple>
#include <vector>

using namespace dorvo;
using namespace dorvo::testing;
using namespace std::chrono_literals;

namespace {
// A delay the kernel adds to a small write that waits for the answer to an earlier one.
constexpr double stallMs = 30;

struct Figures {
    double median = 0;
    double p90 = 0;
    double max = 0;
    int stalled = 0;
};

Figures figuresOf(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const auto stalled = std::count_if(ms.begin(), ms.end(), [](double m) { return m >= stallMs; });
    return {ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back(), int(stalled)};
}

void report(const char* what, const Figures& f)
{
    std::printf("  %-28s median %6.2f ms  p90 %6.2f ms  max %6.2f ms  over %.0f ms: %d\n", what, f.median, f.p90, f.max,
                stallMs, f.stalled);
    std::fflush(stdout);
}

using Call = std::function<QCoro::Task<>(PeerClient&)>;

// `rounds` calls, each timed; `fresh`: each on a client of its own, so on a new connection.
QCoro::Task<Figures> timeCalls(const Identity& me, Call call, int rounds, bool fresh)
{
    auto kept = std::make_unique<PeerClient>(me);
    auto warming = call(*kept); // the kept connection is open before the first timed call
    co_await warming;
    std::vector<double> ms;
    for (int round = 0; round < rounds; ++round) {
        auto client = fresh ? std::make_unique<PeerClient>(me) : nullptr;
        QElapsedTimer clock;
        clock.start();
        auto calling = call(client ? *client : *kept);
        co_await calling;
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        // Lets a closed connection's last packets go before the next round.
        co_await QCoro::sleepFor(5ms);
    }
    co_return figuresOf(ms);
}

QCoro::Task<int> runPc(int rounds)
{
    QTemporaryDir data;
    QTemporaryDir phoneFolder;
    if (!writePicture(phoneFolder.filePath(QStringLiteral("photo.jpg")))) {
        std::fprintf(stderr, "could not write the picture\n");
        co_return 1;
    }
    seedIdentity(data.path());
    Dorvo pc(testConfig(data.path()));
    co_await pc.start();
    PhoneProcess phoneProcess;
    auto starting = startPhoneProcess(phoneProcess, pc, phoneFolder.path());
    if (!co_await starting)
        co_return 1;
    const auto phone = *pc.peers().begin()->second;
    const auto place = SharedRoots::placeIdOf(phoneFolder.path());
    const Call hello = [&phone, &pc](PeerClient& client) -> QCoro::Task<> {
        auto greeting = client.peerRequest(phone, QStringLiteral("POST"), QStringLiteral("/v1/hello"),
                                           Json{{"port", pc.serverPort()}, {"name", "Bench"}});
        co_await greeting;
    };
    const Call thumb = [&phone, &place](PeerClient& client) -> QCoro::Task<> {
        const Query query{{QStringLiteral("r"), place}, {QStringLiteral("p"), QStringLiteral("photo.jpg")},
                          {QStringLiteral("s"), QStringLiteral("256")}};
        auto fetching = client.peerBytes(phone, QStringLiteral("/v1/fs/thumb"), query);
        co_await fetching;
    };

    std::printf("PC -> phone over loopback, %d rounds of each\n", rounds);
    const std::vector<std::tuple<const char*, Call, bool>> cases{{"hello, kept connection", hello, false},
                                                                {"hello, new connection", hello, true},
                                                                {"thumbnail, kept connection", thumb, false},
                                                                {"thumbnail, new connection", thumb, true}};
    for (const auto& [what, call, fresh] : cases) {
        // Named: GCC 12 destroys temporaries of a co_await expression twice.
        auto timing = timeCalls(*pc.me, call, rounds, fresh);
        const auto figures = co_await timing;
        report(what, figures);
    }
    co_return 0;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto args = app.arguments();
    if (const auto phoneEnded = runIfPhone(args))
        return *phoneEnded;
    const int rounds = args.size() > 1 ? args[1].toInt() : 40;
    if (rounds <= 0) {
        std::fprintf(stderr, "usage: peer_latency [rounds]\n");
        return 2;
    }
    try {
        return QCoro::waitFor(runPc(rounds));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "peer_latency: %s\n", e.what());
        return 1;
    }
}
