#pragma once

#include <QByteArray>
#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <utility>

namespace dorvo::testing {

// A byte stream in memory standing in for a socket: bytes fed in are read by the server,
// bytes it writes collect in `output`.
class BufferDevice : public QIODevice {
public:
    BufferDevice() { open(QIODevice::ReadWrite | QIODevice::Unbuffered); }

    QByteArray output;
    // While set, written bytes wait in `held` (counted by bytesToWrite) as on a socket whose
    // peer does not read; releaseOutput() lets them through.
    bool holdOutput = false;
    QByteArray held;

    void releaseOutput()
    {
        holdOutput = false;
        const auto moved = held.size();
        output += std::exchange(held, QByteArray());
        Q_EMIT bytesWritten(moved);
    }

    void feed(const QByteArray& bytes)
    {
        _input.append(bytes);
        Q_EMIT readyRead();
    }
    // The other side stopped sending.
    void endInput()
    {
        Q_EMIT readChannelFinished();
    }
    qsizetype unread() const { return _input.size(); }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return _input.size() + QIODevice::bytesAvailable(); }
    qint64 bytesToWrite() const override { return held.size(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const auto n = std::min<qint64>(maxSize, _input.size());
        std::memcpy(data, _input.constData(), std::size_t(n));
        _input.remove(0, qsizetype(n));
        return n;
    }
    qint64 writeData(const char* data, qint64 size) override
    {
        (holdOutput ? held : output).append(data, qsizetype(size));
        return size;
    }

private:
    QByteArray _input;
};

} // namespace dorvo::testing
