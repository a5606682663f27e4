#include "core/base/worker.h"
#include "support/settle.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <stdexcept>

using namespace dorvo;
using namespace dorvo::testing;

namespace {
// Notes the thread the last of its moves is destroyed on, as a large buffer is freed where it ends.
struct Witness {
    explicit Witness(std::shared_ptr<std::atomic<QThread*>> sink) : endedOn(std::move(sink)) {}
    Witness(Witness&& other) noexcept : endedOn(other.endedOn), armed(std::exchange(other.armed, false)) {}
    ~Witness()
    {
        if (armed)
            *endedOn = QThread::currentThread();
    }
    std::shared_ptr<std::atomic<QThread*>> endedOn;
    bool armed = false;
};

QCoro::Task<int> sumOnWorkers(QThreadPool& pool, int count)
{
    std::vector<QCoro::Task<int>> running;
    for (int i = 1; i <= count; ++i)
        running.push_back(onWorker(pool, [i] { return i; }));
    int sum = 0;
    for (auto& task : running) {
        auto one = std::move(task);
        sum += co_await one;
    }
    co_return sum;
}
} // namespace

class WorkerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The work runs on the pool; the caller goes on on its own thread with the result moved to it.
    void theResultComesBackToTheCallersThread()
    {
        QThread* ranOn = nullptr;
        QThread* resumedOn = nullptr;
        auto work = [&ranOn] {
            ranOn = QThread::currentThread();
            return std::make_unique<int>(42);
        };
        auto run = [&]() -> QCoro::Task<std::unique_ptr<int>> {
            auto working = onWorker(std::move(work));
            auto result = co_await working;
            resumedOn = QThread::currentThread();
            co_return result;
        };
        const auto outcome = settle(run());
        QVERIFY2(outcome.value, outcome.describe().constData());
        QCOMPARE(**outcome.value, 42);
        QVERIFY(ranOn && ranOn != QThread::currentThread());
        QCOMPARE(resumedOn, QThread::currentThread());
    }

    void anExceptionReachesTheCallerAsThrown()
    {
        auto throwing = onWorker([]() -> int { throw std::out_of_range("past the end"); });
        const auto outcome = settle(std::move(throwing));
        QVERIFY(!outcome.value);
        QCOMPARE(outcome.errorAs<std::out_of_range>().has_value(), true);
        QCOMPARE(outcome.describe(), QByteArray("past the end"));
    }

    // What the work holds goes with it on the worker, not with the caller's coroutine.
    void theWorksCapturesAreFreedOnTheWorker()
    {
        const auto endedOn = std::make_shared<std::atomic<QThread*>>(nullptr);
        Witness witness(endedOn);
        witness.armed = true;
        auto holding = onWorker([witness = std::move(witness)] { return witness.armed; });
        QVERIFY(settle(std::move(holding)).value.value_or(false));
        QTRY_VERIFY(endedOn->load() != nullptr);
        QVERIFY(endedOn->load() != QThread::currentThread());
    }

    // Many waits at once on a small pool: each one resumes once, with its own result.
    void manyWaitsAtOnceAllComeBack()
    {
        QThreadPool pool;
        pool.setMaxThreadCount(2);
        const auto outcome = settle(sumOnWorkers(pool, 500));
        QCOMPARE(outcome.value.value_or(0), 500 * 501 / 2);
    }
};

QTEST_GUILESS_MAIN(WorkerTest)
#include "worker_test.moc"
