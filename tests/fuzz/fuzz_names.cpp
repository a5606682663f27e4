// Names offered by phones become files in the inbox: whatever the offer says, the name used is
// one plain component that Windows holds as it is, and a name that is clean already is kept.
// Names given for rename and new folder are either refused or as safe.
#include "core/base/dorvo_exception.h"
#include "core/files/path_rules.h"
#include "core/transfers/inbox.h"

#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace {
void require(bool condition)
{
    if (!condition)
        std::abort();
}

bool reservedStem(const QString& name)
{
    static const QStringList reserved{QStringLiteral("CON"),  QStringLiteral("PRN"),  QStringLiteral("AUX"),
                                      QStringLiteral("NUL"),  QStringLiteral("COM1"), QStringLiteral("COM2"),
                                      QStringLiteral("COM3"), QStringLiteral("LPT1"), QStringLiteral("LPT2"),
                                      QStringLiteral("LPT3")};
    const auto dot = name.lastIndexOf(u'.');
    return reserved.contains((dot < 0 ? name : name.left(dot)).toUpper());
}

bool heldAsIs(const QString& name)
{
    if (name.isEmpty() || name.endsWith(u'.') || name.endsWith(u' ') || name == u"." || name == u"..")
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || QStringView(u"\\/<>:\"|?*").contains(c))
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto offered = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    const auto name = dorvo::sanitizeName(offered);
    require(heldAsIs(name) && !name.startsWith(u'.') && name.size() <= 180 && !reservedStem(name));
    const bool clean = heldAsIs(offered) && offered == offered.trimmed() && !offered.startsWith(u'.')
                       && offered.size() <= 180 && !reservedStem(offered);
    require(!clean || name == offered);

    try {
        const auto given = dorvo::checkedName(offered);
        require(heldAsIs(given) && given == given.trimmed());
    } catch (const dorvo::DorvoException&) {
    }
    return 0;
}
