// Names offered by phones become files in the inbox: whatever the offer says, the name used is
// one plain component that Windows holds as it is, and a name that is clean already is kept.
// Names given for rename and new folder are either refused or as safe.
#include "core/base/dorvo_exception.h"
#include "core/files/path_rules.h"
#include "core/transfers/inbox.h"

#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {
void require(bool condition)
{
    if (!condition)
        std::abort();
}

bool withoutFormatCharacters(const QString& name)
{
    const auto codes = name.toUcs4();
    return std::none_of(codes.begin(), codes.end(), [](char32_t c) { return QChar::category(c) == QChar::Other_Format; });
}

// Short enough for Windows (UTF-16 units) and for Linux file systems (UTF-8 bytes), with room for " (n)".
bool fitsEverywhere(const QString& name)
{
    return name.size() <= 180 && name.toUtf8().size() <= 240;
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
    require(heldAsIs(name) && !name.startsWith(u'.') && fitsEverywhere(name) && withoutFormatCharacters(name)
            && !dorvo::windowsDeviceName(name));
    const bool clean = heldAsIs(offered) && offered == offered.trimmed() && !offered.startsWith(u'.')
                       && fitsEverywhere(offered) && withoutFormatCharacters(offered) && !dorvo::windowsDeviceName(offered);
    require(!clean || name == offered);

    try {
        const auto given = dorvo::checkedName(offered);
        require(heldAsIs(given) && given == given.trimmed());
    } catch (const dorvo::DorvoException&) {
    }
    return 0;
}
