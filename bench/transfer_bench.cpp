// End-to-end transfer speed between two processes over loopback: the real `dorvo --headless` as
// the PC and the fake phone in this process. Each direction is timed from the offer to the file
// landed and confirmed, and set against what no receiver can avoid, measured in the same run on
// the same file: `openssl dgst -sha256` of it plus `dd bs=1M conv=fsync` copying it (the landing
// flushes the file to disk as well).
// Usage: transfer_bench <dorvo binary> [MiB, default 1024] [work folder]

#include "core/base/save_file.h"
#include "core/transfers/send_sources.h"
#include "platform/platform.h"
#include "support/fake_phone.h"
#include "support/file_tree.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cstdio>

using namespace dorvo;
using namespace dorvo::testing;
using namespace std::chrono_literals;

namespace {
struct Figures {
    double seconds = 0;
    qint64 pcBeforeKiB = 0;
    qint64 pcPeakKiB = 0;
    qint64 phonePeakKiB = 0;
};

// Thrown up to main, so that the PC's process is stopped on the way.
[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

void makePayload(const QString& path, qint64 size)
{
    if (QFileInfo(path).size() == size)
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(QStringLiteral("cannot write ") + path);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 left = size; left > 0; left -= block.size()) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        file.write(block.constData(), std::min<qint64>(left, block.size()));
    }
}

double timed(const QString& program, const QStringList& arguments)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        fail(program + QStringLiteral(" failed"));
    return timer.nsecsElapsed() / 1e9;
}

// Taken right before each direction, after the disk has written out what came before, so that
// both sides of a ratio meet the same disk.
double referenceSeconds(const QString& payload, const QString& work)
{
    timed(QStringLiteral("sync"), {});
    const auto copy = work + QStringLiteral("/reference-copy");
    const auto seconds = timed(QStringLiteral("openssl"), {QStringLiteral("dgst"), QStringLiteral("-sha256"), payload})
                         + timed(QStringLiteral("dd"), {QStringLiteral("if=") + payload, QStringLiteral("of=") + copy,
                                                        QStringLiteral("bs=1M"), QStringLiteral("conv=fsync")});
    QFile::remove(copy);
    timed(QStringLiteral("sync"), {});
    return seconds;
}

// A figure of the kernel's own account of the process: "VmRSS" (resident memory now) or
// "VmHWM" (its peak since the last reset).
qint64 memoryKiB(const QString& pid, const QString& field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const auto text = QString::fromLatin1(status.readAll());
    const auto match = QRegularExpression(field + QStringLiteral(":\\s+(\\d+)")).match(text);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

void resetPeak(const QString& pid)
{
    QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(pid));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct Pc {
    QProcess process;

    ~Pc()
    {
        process.terminate();
        process.waitForFinished(10000);
    }
    QString pid() const { return QString::number(process.processId()); }
};

QString startPc(Pc& pc, const QString& binary, const QString& work)
{
    const auto data = work + QStringLiteral("/pc");
    const auto home = work + QStringLiteral("/home");
    QDir(data).removeRecursively();
    QDir(home).removeRecursively();
    QDir().mkpath(data);
    QDir().mkpath(home);
    // The PC shares only the folder of the payload.
    saveJsonFile(data + QStringLiteral("/settings.json"),
                 Json{{"browse", true}, {"folders", Json::array({jsonText(work + QStringLiteral("/share"))})}});
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    environment.remove(QStringLiteral("XDG_DOWNLOAD_DIR"));
    pc.process.setProcessEnvironment(environment);
    // The code comes on standard output, the log on standard error.
    pc.process.setProcessChannelMode(QProcess::MergedChannels);
    pc.process.start(binary, {QStringLiteral("--headless"), QStringLiteral("--data-dir"), data});
    if (!pc.process.waitForStarted())
        fail(QStringLiteral("cannot start ") + binary);
    QByteArray log;
    const QRegularExpression codeLine(QStringLiteral("Pairing code: (\\S+)"));
    while (pc.process.waitForReadyRead(30000)) {
        log += pc.process.readAllStandardOutput();
        const auto match = codeLine.match(QString::fromUtf8(log));
        if (match.hasMatch())
            return match.captured(1);
    }
    fail(QStringLiteral("the PC printed no pairing code:\n") + QString::fromUtf8(log));
}

QCoro::Task<> untilDone(const std::shared_ptr<Transfer>& transfer)
{
    while (transfer->active())
        co_await QCoro::sleepFor(5ms);
    if (transfer->state != TransferState::done)
        fail(QStringLiteral("the transfer ended %1: %2").arg(stateName(transfer->state), transfer->error.value_or(QString())));
}

std::shared_ptr<Transfer> newestIncoming(Dorvo& controller)
{
    for (const auto& transfer : controller.transfers()) {
        if (std::dynamic_pointer_cast<IncomingTransfer>(transfer))
            return transfer;
    }
    return nullptr;
}

QCoro::Task<> sendToPc(FakePhone& phone, const QString& payload)
{
    auto transfer = phone.controller().send(phone.pc(), sourcesFromPaths({payload}));
    co_await untilDone(transfer);
}

// Not made inside the coroutine: GCC 12 cannot keep an initializer list across a suspension.
Json payloadIn(const QString& root)
{
    return FakePhone::fsItems({{root, QStringLiteral("payload.bin")}});
}

QCoro::Task<> pullFromPc(FakePhone& phone)
{
    const auto roots = co_await phone.fsRoots();
    QString root;
    for (const auto& place : roots.at("roots")) {
        if (requireText(place, "name") == QStringLiteral("share"))
            root = requireText(place, "id");
    }
    if (root.isEmpty())
        fail(QStringLiteral("the PC does not share the payload's folder"));
    auto pulling = phone.fsPull(payloadIn(root));
    co_await pulling;
    std::shared_ptr<Transfer> transfer;
    while (!(transfer = newestIncoming(phone.controller())))
        co_await QCoro::sleepFor(5ms);
    co_await untilDone(transfer);
}

template<typename Run>
Figures measure(Pc& pc, Run run)
{
    const auto self = QString::number(QCoreApplication::applicationPid());
    const auto before = memoryKiB(pc.pid(), QStringLiteral("VmRSS"));
    resetPeak(pc.pid());
    resetPeak(self);
    QElapsedTimer timer;
    timer.start();
    awaitTask(run());
    return {timer.nsecsElapsed() / 1e9, before, memoryKiB(pc.pid(), QStringLiteral("VmHWM")),
            memoryKiB(self, QStringLiteral("VmHWM"))};
}

void report(const char* direction, const Figures& figures, double reference)
{
    std::printf("%-12s %6.2f s  reference %5.2f s  %5.2f x  PC %5.1f MiB before, peak %5.1f MiB  phone peak %5.1f MiB\n",
                direction, figures.seconds, reference, figures.seconds / reference, figures.pcBeforeKiB / 1024.0, figures.pcPeakKiB / 1024.0,
                figures.phonePeakKiB / 1024.0);
}
} // namespace

int run(const QStringList& arguments)
{
    const qint64 mebibytes = arguments.size() > 2 ? arguments[2].toLongLong() : 1024;
    const auto work = arguments.size() > 3 ? arguments[3] : QDir::tempPath() + QStringLiteral("/dorvo-transfer-bench");
    const auto share = work + QStringLiteral("/share");
    const auto payload = share + QStringLiteral("/payload.bin");
    QDir().mkpath(share);
    makePayload(payload, mebibytes << 20);

    Pc pc;
    const auto code = startPc(pc, arguments[1], work);
    FakePhone phone(QStringLiteral("Bench"));
    awaitTask(phone.start());
    awaitTask(phone.pair(code));

    std::printf("%lld MiB; reference: openssl dgst -sha256 + dd bs=1M conv=fsync of the same file\n",
                static_cast<long long>(mebibytes));
    auto reference = referenceSeconds(payload, work);
    report("phone -> PC", measure(pc, [&] { return sendToPc(phone, payload); }), reference);
    reference = referenceSeconds(payload, work);
    report("PC -> phone", measure(pc, [&] { return pullFromPc(phone); }), reference);
    return 0;
}

int main(int argc, char** argv)
{
    // The phone runs with the allocator set up as the program's own.
    dorvo::platform::tuneAllocator();
    QCoreApplication app(argc, argv);
    if (app.arguments().size() < 2) {
        std::fprintf(stderr, "usage: transfer_bench <dorvo binary> [MiB] [work folder]\n");
        return 2;
    }
    try {
        return run(app.arguments());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "transfer_bench: %s\n", e.what());
        return 1;
    }
}
