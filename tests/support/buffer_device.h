#pragma once

#include <QByteArray>
#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace dorvo::testing {

// A byte stream in memory standing in for a socket: bytes fed in are read by the server,
// bytes it writes collect in `output`.
class BufferDevice : public QIODevice {
public:
    BufferDevice() { open(QIODevice::ReadWrite | QIODevice::Unbuffered); }

    QByteArray output;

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
        output.append(data, qsizetype(size));
        return size;
    }

private:
    QByteArray _input;
};

} // namespace dorvo::testing
