// The keyboard and the mouse in a library column: the current cell, clicks, keys and type-ahead.

#include "pane_state.h"

#include "failure_text.h"
#include "follow_task.h"
#include "trail_fit.h"

#include "core/controller/dorvo.h"

#include <QDesktopServices>
#include <QUrl>

namespace dorvo {
namespace {
// Letters typed further apart than this start a new name.
constexpr qint64 typeAheadPause = 1000;
} // namespace

int LibraryPaneState::currentRow() const
{
    // The cursor is kept as keys, so it survives re-sorting and reloads. A key no longer shown
    // gives -1.
    return _currentKey.isEmpty() ? -1 : _shown().rowOf(_currentKey);
}

PaneCursor LibraryPaneState::_cursor() const
{
    const auto& shown = _shown();
    PaneCursor cursor;
    // Selected entries not on show, such as ones the type filter hides, get no row and drop out of
    // the cursor.
    for (const auto& entry : _selection) {
        const int row = shown.rowOf(entry.key());
        if (row >= 0)
            cursor.selected.push_back(row);
    }
    cursor.current = currentRow();
    cursor.anchor = _anchorKey.isEmpty() ? -1 : shown.rowOf(_anchorKey);
    return cursor;
}

void LibraryPaneState::_setCursor(const PaneCursor& cursor)
{
    const auto& rows = _shown().entries();
    // Rows outside the shown list become an empty key, meaning none.
    const auto keyAt = [&](int row) { return row >= 0 && row < int(rows.size()) ? rows[size_t(row)].key() : QString(); };
    std::vector<RemoteEntry> selection;
    for (const int row : cursor.selected) {
        if (row >= 0 && row < int(rows.size()))
            selection.push_back(rows[size_t(row)]);
    }
    // The selection is replaced only when the keys differ in content or order, sparing a repaint
    // and a selectionChanged.
    const bool same = selection.size() == _selection.size() &&
                      std::equal(selection.begin(), selection.end(), _selection.begin(),
                                 [](const RemoteEntry& a, const RemoteEntry& b) { return a.key() == b.key(); });
    if (!same)
        _setSelection(std::move(selection));
    // The anchor changes silently; only a new current cell emits cursorChanged.
    _anchorKey = keyAt(cursor.anchor);
    const QString current = keyAt(cursor.current);
    if (current != _currentKey) {
        _currentKey = current;
        Q_EMIT cursorChanged();
    }
}

void LibraryPaneState::_forgetCursor()
{
    _anchorKey.clear();
    // The type-ahead letters go too, so the next letter starts a new name.
    _typed.clear();
    if (_currentKey.isEmpty())
        return;
    _currentKey.clear();
    Q_EMIT cursorChanged();
}

void LibraryPaneState::click(const QString& key, int modifiers)
{
    // An empty key is a click on empty space and clears the selection. An unknown non-empty key is
    // ignored.
    const int row = key.isEmpty() ? -1 : _shown().rowOf(key);
    if (!key.isEmpty() && row < 0)
        return;
    _setCursor(paneClick(_cursor(), row, Qt::KeyboardModifiers(modifiers)));
}

void LibraryPaneState::activate(const QString& key)
{
    const auto* shown = _shownEntry(key);
    if (!shown)
        return;
    // Copied, because entering a folder replaces the model the pointer points into.
    const RemoteEntry entry = *shown;
    if (entry.folder) {
        _openFolder(entry);
        return;
    }
    // Files open only on this PC; a file on a peer is left alone.
    if (local())
        follow(this, _library().open(entry), [] {}, [this](const std::exception_ptr& error) { Q_EMIT toast(failureText(error)); });
}

void LibraryPaneState::_openFolder(const RemoteEntry& folder)
{
    if (!_searching) {
        goTo(folder.root, folder.path);
        return;
    }
    // From the results, the trail leads through every folder above it, as if walked there.
    const auto place = _placeOf(folder.root);
    if (!place)
        return;
    exitSearch();
    _walkTo(*place, folder.path);
}

void LibraryPaneState::_walkTo(const SharedRoot& place, const QString& path)
{
    // Keeps home, adds the place's top and each folder above `path`; _go then adds `path` itself.
    // For "a/b/c" the trail becomes home, top, "a", "a/b", "a/b/c".
    _trail.resize(1);
    _trail.push_back(Spot{place, QString()});
    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString above;
    for (qsizetype i = 0; i + 1 < segments.size(); ++i) {
        above += (above.isEmpty() ? QString() : QStringLiteral("/")) + segments[i];
        _trail.push_back(Spot{place, above});
    }
    if (path.isEmpty())
        _trail.pop_back();
    _go(Spot{place, path});
}

QString LibraryPaneState::pressKey(int key, int modifiers, const QString& text, int columns)
{
    const auto mods = Qt::KeyboardModifiers(modifiers);
    const auto result = paneKey(_cursor(), _shown().count(), columns, key, mods, _searching);
    // An unhandled key without Ctrl, Alt or Meta is tried as type-ahead. The returned strings tell
    // QML what is left to it: "" for not handled, "done" for handled, or the dialog or menu to
    // open.
    if (!result.handled) {
        const bool plain = !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        return plain && _typeAhead(text) ? QStringLiteral("done") : QString();
    }
    // Any handled key ends the name being typed.
    _typed.clear();
    _setCursor(result.cursor);
    switch (result.action) {
    case PaneAction::none:
        break;
    case PaneAction::open:
        activate(_currentKey);
        break;
    case PaneAction::back:
        if (_searching)
            exitSearch();
        else
            back();
        break;
    case PaneAction::refresh:
        reloadAll();
        break;
    case PaneAction::leaveSearch:
        exitSearch();
        break;
    case PaneAction::askDelete:
        return QStringLiteral("askDelete");
    case PaneAction::rename:
        return QStringLiteral("rename");
    case PaneAction::menu:
        return QStringLiteral("menu");
    }
    return QStringLiteral("done");
}

bool LibraryPaneState::_typeAhead(const QString& text)
{
    // A space counts only inside a name already being typed, so a lone space is left for others.
    if (text.isEmpty() || !text.front().isPrint() || (_typed.isEmpty() && text.front().isSpace()))
        return false;
    // More than typeAheadPause milliseconds since the last letter starts a new name.
    if (!_typedAt.isValid() || _typedAt.elapsed() > typeAheadPause)
        _typed.clear();
    _typedAt.start();
    _typed += text;
    QStringList names;
    for (const auto& entry : _shown().entries())
        names << entry.name;
    // A fresh letter, or the same letter again, looks past the current cell: pressing it again
    // goes on to the next name with it.
    const bool oneLetter = _typed.count(_typed.front()) == _typed.size();
    // With names Apple, Avocado, Banana and the current cell on Apple, "a" goes to Avocado and "a"
    // again within a second goes back round to Apple. "av" searches from the current cell itself,
    // so it stays on Avocado.
    const QString wanted = oneLetter ? QString(_typed.front()) : _typed;
    const int current = currentRow();
    const int from = oneLetter ? current + 1 : std::max(current, 0);
    // A start past the end wraps to the first row.
    const int row = typeAheadRow(names, from >= int(names.size()) ? 0 : from, wanted);
    if (row >= 0)
        _setCursor(paneClick(_cursor(), row, {}));
    // The letter is taken even when no name matches, so it does not reach the window.
    return true;
}

QVariantMap LibraryPaneState::fitTrail(const QVariantList& nameWidths, double separatorWidth, double gapWidth,
                                       double available)
{
    // QML widths arrive as variants and go back as crumb indexes plus the room left for the last
    // crumb.
    std::vector<double> measured;
    for (const auto& width : nameWidths)
        measured.push_back(width.toDouble());
    const auto fit = dorvo::fitTrail(measured, separatorWidth, gapWidth, available);
    QVariantList crumbs;
    for (const int index : fit.crumbs)
        crumbs << index;
    return {{QStringLiteral("crumbs"), crumbs}, {QStringLiteral("lastRoom"), fit.lastRoom}};
}

void LibraryPaneState::showInFolder(const QString& key)
{
    const auto* shown = _shownEntry(key);
    if (!shown)
        return;
    const RemoteEntry entry = *shown;
    // From search results, the entry's folder opens in this pane, built as a folder entry from its
    // root and parent path.
    if (_searching) {
        RemoteEntry parent;
        parent.root = entry.root;
        parent.path = entry.parent();
        parent.folder = true;
        _openFolder(parent);
        return;
    }
    auto* files = Dorvo::I().files();
    // Outside a search, only this PC can show a folder in the system file manager.
    if (!local() || !files)
        return;
    try {
        // The parent folder is opened, not the file; a failure to resolve it or to open it becomes
        // a toast.
        const QString folder = files->resolve(entry.root, entry.parent(), true);
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
            Q_EMIT toast(QStringLiteral("No file manager could show that folder"));
    } catch (...) {
        Q_EMIT toast(failureText(std::current_exception()));
    }
}

} // namespace dorvo
