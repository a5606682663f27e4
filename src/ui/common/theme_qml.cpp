/*
 * Puts the palette, the two font families and the file-kind and formatting helpers in front of
 * QML. Colours are turned from ARGB words into QColor on each call. The remaining methods pass
 * their arguments on to the shared dorvo functions, clamping any numbers that come from QML.
 */
#include "theme_qml.h"

#include "core/base/format.h"
#include "core/base/platform_words.h"
#include "ui/common/theme.h"

#include <algorithm>

namespace dorvo {
namespace {
// fromRgba reads the top byte as alpha, so the 0xFF entries are fully opaque.
QColor argb(quint32 value)
{
    return QColor::fromRgba(value);
}
} // namespace

QColor QmlTheme::background() { return argb(palette::background); }
QColor QmlTheme::surface() { return argb(palette::surface); }
QColor QmlTheme::raised() { return argb(palette::raised); }
QColor QmlTheme::line() { return argb(palette::line); }
QColor QmlTheme::faint() { return argb(palette::faint); }
QColor QmlTheme::muted() { return argb(palette::muted); }
QColor QmlTheme::text() { return argb(palette::text); }
QColor QmlTheme::lime() { return argb(palette::lime); }
QColor QmlTheme::flame() { return argb(palette::flame); }
QColor QmlTheme::dotGrid() { return argb(palette::dotGrid); }
QColor QmlTheme::rim() { return argb(palette::rim); }
QColor QmlTheme::error() { return argb(0xFFCF6679); }
QColor QmlTheme::focusRing() { return argb(palette::focusRing); }

QFont QmlTheme::display(qreal size, int weight, qreal letterSpacing, int width)
{
    QFont font(QStringLiteral("Bricolage"));
    // The pixel size is rounded and kept at one or more, so 0.4 becomes 1.
    font.setPixelSize(std::max(1, qRound(size)));
    // Out-of-range weights from QML are clamped into QFont's 1 to 1000 scale instead of being
    // passed through.
    font.setWeight(QFont::Weight(std::clamp(weight, 1, 1000)));
    // The faces come in normal width only; a narrower width is drawn condensed.
    font.setStretch(std::clamp(width, 1, 4000));
    font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

QFont QmlTheme::mono(qreal size, int weight, qreal letterSpacing)
{
    QFont font(QStringLiteral("JBMono"));
    font.setPixelSize(std::max(1, qRound(size)));
    font.setWeight(QFont::Weight(std::clamp(weight, 1, 1000)));
    font.setStyleHint(QFont::Monospace);
    font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

QColor QmlTheme::kindColor(const QString& fileName)
{
    return argb(dorvo::kindColor(dorvo::kindOf(fileName)));
}

QColor QmlTheme::kindColorOf(int kind)
{
    // An out-of-range integer from QML is clamped to the enum's ends: -3 becomes the first kind,
    // and 99 becomes other.
    return argb(dorvo::kindColor(FileKind(std::clamp(kind, 0, int(FileKind::other)))));
}

int QmlTheme::kindOf(const QString& fileName)
{
    return int(dorvo::kindOf(fileName));
}

QString QmlTheme::extOf(const QString& fileName)
{
    return dorvo::extOf(fileName);
}

QString QmlTheme::formatBytes(double bytes)
{
    return dorvo::formatBytes(bytes);
}

QString QmlTheme::formatSpeed(double bytesPerSecond)
{
    return dorvo::formatSpeed(bytesPerSecond);
}

QString QmlTheme::formatAgo(const QDateTime& at)
{
    // The QDateTime is converted through its milliseconds since the epoch into the Time that
    // formatAgo takes.
    return dorvo::formatAgo(Time(std::chrono::milliseconds(at.toMSecsSinceEpoch())));
}

QString QmlTheme::words(const QString& windowsText)
{
    // The text is handed on as UTF-8 bytes.
    return localWords(windowsText.toUtf8().constData());
}

} // namespace dorvo
