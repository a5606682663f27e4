#pragma once

#include <QIODevice>

#include <algorithm>

namespace dorvo::testing {

// More than a send on loopback moves before a test stops it.
constexpr qint64 endlessSize = qint64(8) << 30;

// Zeros without end for a send that runs until it is stopped; made as they are read.
class Zeros : public QIODevice {
public:
    explicit Zeros(qint64 size) : _size(size) { open(QIODevice::ReadOnly); }
    qint64 size() const override { return _size; }
    bool isSequential() const override { return false; }

protected:
    qint64 readData(char* data, qint64 most) override
    {
        const qint64 count = std::min(most, _size - pos());
        std::fill_n(data, count, '\0');
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 _size;
};

} // namespace dorvo::testing
