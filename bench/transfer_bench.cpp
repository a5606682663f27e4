// End-to-end transfer speed between two processes over loopback: the real `dorvo --headless` as
// the PC and the fake phone in this process. Each direction is timed from the offer to the last
// file landed and confirmed, and set against what no receiver can avoid, measured in the same run
// on the same files: the SHA-256 of each file and a copy of it written and flushed to disk, one
// file after the other (the landing flushes each file as well).
// Usage: transfer_bench <dorvo binary> [case ...] [--work folder]
// A case is COUNTxSIZE with SIZE in K or M (1000x64K: a thousand files of 64 KiB each); a plain
// number is one file of that many MiB. Without cases: one file of 1024 MiB.

#include "core/base/digest.h"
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

#include <fcntl.h>
#include <unistd.h>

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

// Files of one size, written once and kept for later runs.
struct Case {
    QString label; // "1000x64K"
    int count = 1;
    qint64 bytes = 0; // of each file

    QString folder(const QString& share) const { return share + u'/' + label; }
    QString file(const QString& share, int index) const
    {
        return folder(share) + u'/' + label + QStringLiteral("-%1.bin").arg(index, 4, 10, QLatin1Char('0'));
    }
};

Case caseOf(const QString& text)
{
    const QRegularExpression form(QStringLiteral("^(?:(\\d+)x)?(\\d+)([KM]?)$"));
    const auto match = form.match(text);
    if (!match.hasMatch())
        fail(QStringLiteral("not a case: ") + text + QStringLiteral(" (COUNTxSIZE, SIZE in K or M)"));
    const auto count = match.captured(1).isEmpty() ? 1 : match.captured(1).toInt();
    const auto unit = match.captured(3) == QStringLiteral("K") ? 10 : 20;
    const auto size = match.captured(2).toLongLong();
    const auto suffix = unit == 10 ? QStringLiteral("K") : QStringLiteral("M");
    return {QStringLiteral("%1x%2").arg(count).arg(size) + suffix, count, size << unit};
}

void makeFile(const QString& path, qint64 size)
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

void makePayload(const Case& c, const QString& share)
{
    QDir().mkpath(c.folder(share));
    for (int i = 0; i < c.count; ++i)
        makeFile(c.file(share, i), c.bytes);
}

void runQuietly(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        fail(program + QStringLiteral(" failed"));
}

// What any receiver must do with one file: read it, take its SHA-256, write it out and flush
// it to disk.
void digestAndStore(const QString& from, const QString& to, QByteArray& buffer)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(QStringLiteral("cannot copy ") + from);
    Sha256 digest;
    for (qint64 read; (read = in.read(buffer.data(), buffer.size())) > 0;) {
        digest.add(QByteArrayView(buffer.constData(), read));
        out.write(buffer.constData(), read);
    }
    out.flush();
    if (::fsync(out.handle()) != 0)
        fail(QStringLiteral("cannot flush ") + to);
    digest.hex();
}

// Taken right before each direction, after the disk has written out what came before, so that
// both sides of a ratio meet the same disk.
double referenceSeconds(const Case& c, const QString& share, const QString& work)
{
    runQuietly(QStringLiteral("sync"), {});
    const auto copies = work + QStringLiteral("/reference");
    QDir(copies).removeRecursively();
    QDir().mkpath(copies);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < c.count; ++i)
        digestAndStore(c.file(share, i), copies + QStringLiteral("/%1").arg(i), buffer);
    const auto seconds = timer.nsecsElapsed() / 1e9;
    QDir(copies).removeRecursively();
    runQuietly(QStringLiteral("sync"), {});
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
    // The code comes on standard output, the log on standard error. Both go to a file: a pipe
    // read by this process would wake the fake phone for every line the PC logs.
    const auto logPath = work + QStringLiteral("/pc.log");
    pc.process.setProcessChannelMode(QProcess::MergedChannels);
    pc.process.setStandardOutputFile(logPath);
    pc.process.start(binary, {QStringLiteral("--headless"), QStringLiteral("--data-dir"), data});
    if (!pc.process.waitForStarted())
        fail(QStringLiteral("cannot start ") + binary);
    QByteArray log;
    const QRegularExpression codeLine(QStringLiteral("Pairing code: (\\S+)"));
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 30000 && pc.process.state() == QProcess::Running) {
        QFile file(logPath);
        log = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        const auto match = codeLine.match(QString::fromUtf8(log));
        if (match.hasMatch())
            return match.captured(1);
        pc.process.waitForFinished(50);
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

QCoro::Task<> sendToPc(FakePhone& phone, QString folder)
{
    auto transfer = phone.controller().send(phone.pc(), sourcesFromPaths({folder}));
    co_await untilDone(transfer);
}

// Not made inside the coroutine: GCC 12 cannot keep an initializer list across a suspension.
Json itemsIn(const QString& root, const QString& path)
{
    return FakePhone::fsItems({{root, path}});
}

QCoro::Task<> pullFromPc(FakePhone& phone, QString label)
{
    const auto roots = co_await phone.fsRoots();
    QString root;
    for (const auto& place : roots.at("roots")) {
        if (requireText(place, "name") == QStringLiteral("share"))
            root = requireText(place, "id");
    }
    if (root.isEmpty())
        fail(QStringLiteral("the PC does not share the payload's folder"));
    const auto before = newestIncoming(phone.controller());
    auto pulling = phone.fsPull(itemsIn(root, label));
    co_await pulling;
    std::shared_ptr<Transfer> transfer;
    while ((transfer = newestIncoming(phone.controller())) == before)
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
    std::printf("  %-12s %6.2f s  reference %5.2f s  %5.2f x  PC %5.1f MiB before, peak %5.1f MiB  phone peak %5.1f MiB\n",
                direction, figures.seconds, reference, figures.seconds / reference, figures.pcBeforeKiB / 1024.0,
                figures.pcPeakKiB / 1024.0, figures.phonePeakKiB / 1024.0);
    std::fflush(stdout);
}
} // namespace

int run(const QStringList& arguments)
{
    auto work = QDir::tempPath() + QStringLiteral("/dorvo-transfer-bench");
    std::vector<Case> cases;
    for (int i = 2; i < arguments.size(); ++i) {
        if (arguments[i] == QStringLiteral("--work") && i + 1 < arguments.size())
            work = arguments[++i];
        else
            cases.push_back(caseOf(arguments[i]));
    }
    if (cases.empty())
        cases.push_back(caseOf(QStringLiteral("1024")));
    const auto share = work + QStringLiteral("/share");
    for (const auto& c : cases)
        makePayload(c, share);

    Pc pc;
    const auto code = startPc(pc, arguments[1], work);
    FakePhone phone(QStringLiteral("Bench"));
    awaitTask(phone.start());
    awaitTask(phone.pair(code));

    std::printf("reference: SHA-256 of each file + a copy written and flushed (fsync), one file after the other\n");
    for (const auto& c : cases) {
        std::printf("%s (%d file%s of %.0f KiB)\n", qPrintable(c.label), c.count, c.count == 1 ? "" : "s",
                    c.bytes / 1024.0);
        auto reference = referenceSeconds(c, share, work);
        report("phone -> PC", measure(pc, [&] { return sendToPc(phone, c.folder(share)); }), reference);
        reference = referenceSeconds(c, share, work);
        report("PC -> phone", measure(pc, [&] { return pullFromPc(phone, c.label); }), reference);
    }
    return 0;
}

int main(int argc, char** argv)
{
    // The phone runs with the allocator set up as the program's own.
    dorvo::platform::tuneAllocator();
    QCoreApplication app(argc, argv);
    if (app.arguments().size() < 2) {
        std::fprintf(stderr, "usage: transfer_bench <dorvo binary> [case ...] [--work folder]\n");
        return 2;
    }
    try {
        return run(app.arguments());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "transfer_bench: %s\n", e.what());
        return 1;
    }
}
