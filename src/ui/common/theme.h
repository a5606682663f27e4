#pragma once

#include "core/records/file_kind.h"

#include <QString>
#include <QtGlobal>

namespace dorvo {

// The colours every screen draws with, as ARGB.
namespace palette {
inline constexpr quint32 background = 0xFF0C0C10;
inline constexpr quint32 surface = 0xFF15151C;
inline constexpr quint32 raised = 0xFF1D1D26;
inline constexpr quint32 line = 0xFF2A2A36;
inline constexpr quint32 faint = 0xFF5A586B;
inline constexpr quint32 muted = 0xFF9A98A8;
inline constexpr quint32 text = 0xFFF3F2F7;
inline constexpr quint32 lime = 0xFFC8FF3D;
inline constexpr quint32 flame = 0xFFFF5E3A;
inline constexpr quint32 dotGrid = 0xFF22222C;
inline constexpr quint32 rim = 0xFF34343F;
// The ring around the control that has the keyboard's focus: light on every surface, lime cards too.
inline constexpr quint32 focusRing = 0xFFF3F2F7;
} // namespace palette

// The colour a file of this kind is marked with (ticket stubs, rows, tiles).
quint32 kindColor(FileKind kind);

// The kind of a file by the extension of its name, ignoring case.
FileKind kindOf(const QString& fileName);

// The label on a ticket's stub: the extension in upper case, at most four letters; "FILE" when
// the name has none.
QString extOf(const QString& fileName);

} // namespace dorvo
