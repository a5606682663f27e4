// The selection of a library column and the operations on its entries.

#include "pane_state.h"

#include "delete_words.h"
#include "dropped_files.h"
#include "entry_values.h"
#include "failure_text.h"
#include "follow_task.h"

#include "core/controller/dorvo.h"
#include "core/base/dorvo_exception.h"
#include "core/base/platform_words.h"
#include "core/files/path_rules.h"
#include "core/files/shared_roots.h"
#include "ui/common/dropped_paths.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace dorvo {
namespace {
// cleanPath drops a trailing '/' and turns native separators into '/', so "C:/photos/" gives
// "photos" rather than "".
QString lastSegmentOf(const QString& path)
{
    return QDir::cleanPath(path).section(QLatin1Char('/'), -1);
}

// Copies the dropped paths on a worker thread; this PC's disks may be slow.
QCoro::Task<> copyDroppedAway(QStringList paths, QString folder)
{
    // The lambda holds its own copies of the list and the folder for the worker thread.
    co_await QtConcurrent::run([paths, folder] { copyDropped(paths, folder); });
}
} // namespace

const RemoteEntry* LibraryPaneState::_shownEntry(const QString& key) const
{
    // While searching, the keys shown are those of the results, not of the folder behind them.
    const auto& model = _searching ? _resultsModel : _entries;
    const int row = model.rowOf(key);
    // Returns a pointer into the model's entries. Callers that go on to change the pane (activate,
    // showInFolder) copy the entry first.
    return row < 0 ? nullptr : &model.entries()[size_t(row)];
}

bool LibraryPaneState::isSelected(const QString& key) const
{
    return std::any_of(_selection.begin(), _selection.end(), [&](const RemoteEntry& e) { return e.key() == key; });
}

void LibraryPaneState::_setSelection(std::vector<RemoteEntry> selection)
{
    // Keys both leaving and joining are collected, so each model repaints the rows that changed
    // either way. Old {a, b} and new {b, c} give a, b, b, c.
    QStringList changed;
    for (const auto& entry : _selection)
        changed << entry.key();
    for (const auto& entry : selection)
        changed << entry.key();
    _selection = std::move(selection);
    _entries.selectionChanged(changed);
    _resultsModel.selectionChanged(changed);
    Q_EMIT selectionChanged();
}

void LibraryPaneState::toggle(const QString& key)
{
    // Works on a copy, so _setSelection still sees the old selection when it collects the changed
    // keys.
    auto selection = _selection;
    const auto found = std::find_if(selection.begin(), selection.end(), [&](const RemoteEntry& e) { return e.key() == key; });
    if (found != selection.end()) {
        selection.erase(found);
    } else if (const auto* entry = _shownEntry(key)) {
        selection.push_back(*entry);
    } else {
        return;
    }
    _setSelection(std::move(selection));
}

void LibraryPaneState::clearSelection()
{
    if (!_selection.empty())
        _setSelection({});
}

void LibraryPaneState::tap(const QString& key)
{
    // Once anything is selected, taps add and remove entries instead of opening them.
    if (!_selection.empty()) {
        toggle(key);
        return;
    }
    activate(key);
}

QVariantList LibraryPaneState::selectedItems() const
{
    return entriesToVariant(_selection);
}

QVariantList LibraryPaneState::dragItems(const QString& key) const
{
    // With a selection, dragging a selected entry carries the whole selection. Dragging an
    // unselected one carries nothing.
    if (!_selection.empty())
        return isSelected(key) ? selectedItems() : QVariantList{};
    const auto* entry = _shownEntry(key);
    return entry ? QVariantList{entryToVariant(*entry)} : QVariantList{};
}

QVariant LibraryPaneState::entryOf(const QString& key) const
{
    const auto* entry = _shownEntry(key);
    // An unknown key gives an empty map.
    return entry ? entryToVariant(*entry) : QVariantMap{};
}

QString LibraryPaneState::folderLabel(const QString& root, const QString& path) const
{
    // A path names a folder by its last segment. An empty path is a place's top, named by the
    // place, or "Folder" when the root is not among the loaded places.
    if (!path.isEmpty())
        return path.section(QLatin1Char('/'), -1);
    const auto place = _placeOf(root);
    return place ? place->name : QStringLiteral("Folder");
}

bool LibraryPaneState::alreadyThere(const QVariantList& items, const QString& root, const QString& path)
{
    // The dorvo:: qualification calls the free function rather than this member of the same name.
    return dorvo::alreadyThere(entriesFromVariant(items), root, path);
}

QVariant LibraryPaneState::deleteWording(const QVariantList& items) const
{
    return deleteWords(entriesFromVariant(items), recycles(), local(), deviceName());
}

void LibraryPaneState::deleteItems(const QVariantList& items)
{
    const auto entries = entriesFromVariant(items);
    if (entries.empty())
        return;
    // The "done" text comes from the same wording as the confirmation and is worked out before the
    // delete starts.
    const QString done = deleteWording(items).toMap().value(QStringLiteral("done")).toString();
    follow(
        this, _library().deleteItems(entries),
        [this, done, entries] {
            // Only on success are the selection cleared and the deleted entries dropped from the
            // search results. On failure the toast alone is shown and the selection stays.
            clearSelection();
            _deletedFromResults(entries);
            reloadAll();
            Q_EMIT toast(done);
        },
        [this](const std::exception_ptr& error) { Q_EMIT toast(failureText(error)); });
}

void LibraryPaneState::rename(const QVariantMap& item, const QString& answer)
{
    const auto entries = entriesFromVariant({item});
    const QString name = answer.trimmed();
    // A blank answer, an unchanged name or an item that does not convert to an entry does nothing.
    if (entries.empty() || name.isEmpty() || name == entries.front().name)
        return;
    follow(
        this, _library().rename(entries.front(), name),
        [this, oldKey = entries.front().key()](const std::optional<RemoteEntry>& renamed) {
            clearSelection();
            _renamedInResults(oldKey, renamed);
            reloadAll();
        },
        [this](const std::exception_ptr& error) { Q_EMIT toast(failureText(error)); });
}

void LibraryPaneState::_deletedFromResults(const std::vector<RemoteEntry>& gone)
{
    if (!_results)
        return;
    // Results are matched to deleted entries by key.
    std::erase_if(*_results, [&](const RemoteEntry& entry) {
        return std::any_of(gone.begin(), gone.end(), [&](const RemoteEntry& g) { return g.key() == entry.key(); });
    });
    _showResults();
    Q_EMIT searchChanged();
}

void LibraryPaneState::_renamedInResults(const QString& oldKey, const std::optional<RemoteEntry>& renamed)
{
    if (!_results)
        return;
    const auto found = std::find_if(_results->begin(), _results->end(), [&](const RemoteEntry& e) { return e.key() == oldKey; });
    if (found == _results->end())
        return;
    // Without the new entry, the last query is run again rather than guessing the result; with no
    // query, nothing happens.
    if (!renamed) { // the device could not say what it became: ask again
        if (!_query.isEmpty())
            _searchNow(_query);
        return;
    }
    *found = *renamed;
    // Re-sorting afterwards moves the renamed entry to where its new name belongs.
    _showResults();
    Q_EMIT searchChanged();
}

QString LibraryPaneState::nameProblem(const QString& name)
{
    // An empty return means the name is acceptable. A blank name is checked first; checkedName
    // reports a bad name by throwing DorvoException.
    if (name.trimmed().isEmpty())
        return QStringLiteral("Type a name");
    try {
        checkedName(name);
    } catch (const DorvoException&) {
        return localWords("That name won't work on Windows");
    }
    return {};
}

void LibraryPaneState::newFolder(const QString& answer)
{
    const QString name = answer.trimmed();
    // A folder needs a place to go in, so nothing happens at home. The new entry is ignored, and
    // the reload shows it.
    if (name.isEmpty() || atHome())
        return;
    follow(
        this, _library().mkdir(hereRoot(), herePath(), name),
        [this](const std::optional<RemoteEntry>&) { reloadAll(); },
        [this](const std::exception_ptr& error) { Q_EMIT toast(failureText(error)); });
}

void LibraryPaneState::importExternal(const QVariantList& urls)
{
    const QStringList paths = localPathsOf(urls);
    // Dropped files are copied only on this PC; drops on a peer's pane are ignored.
    if (paths.isEmpty() || !local())
        return;
    if (atHome()) {
        Q_EMIT toast(QStringLiteral("Open a folder first"));
        return;
    }
    auto* files = Dorvo::I().files();
    if (!files)
        return;
    QString folder;
    try {
        folder = files->resolve(hereRoot(), herePath(), true);
    } catch (...) {
        Q_EMIT toast(failureText(std::current_exception()));
        return;
    }
    // One path "C:/in/b.jpg" gives "Added b.jpg"; three paths give "Added 3 items".
    const QString added = paths.size() == 1 ? QStringLiteral("Added ") + lastSegmentOf(paths.front())
                                            : QStringLiteral("Added %1 items").arg(paths.size());
    follow(
        this, copyDroppedAway(paths, folder),
        [this, added] {
            reloadAll();
            Q_EMIT toast(added);
        },
        [this](const std::exception_ptr& error) {
            // Both outcomes reload the listing, so the column matches the disk either way.
            reloadAll();
            Q_EMIT toast(failureText(error));
        });
}

void LibraryPaneState::addFolder(const QUrl& folder)
{
    auto* shared = Dorvo::I().sharedRoots;
    if (!shared || !local())
        return;
    try {
        // A URL that is not a local file is passed as its string. A false result means the folder
        // is already shared. A successful add reaches the pane through SharedRoots::changed, which
        // reloads it.
        if (!shared->addFolder(folder.isLocalFile() ? folder.toLocalFile() : folder.toString()))
            Q_EMIT toast(SharedRoots::sharedAlreadyText());
    } catch (...) {
        Q_EMIT toast(failureText(std::current_exception()));
    }
}

void LibraryPaneState::removePlace(int row)
{
    auto* shared = Dorvo::I().sharedRoots;
    auto* files = Dorvo::I().files();
    // The row is checked against the places on show. The place's path comes from the files service
    // by id, and removal reloads through SharedRoots::changed.
    if (!shared || !files || !local() || row < 0 || row >= _places.count())
        return;
    const auto place = files->rootOf(_places.places()[size_t(row)].id);
    if (place)
        shared->removeFolder(place->path);
}

} // namespace dorvo
