/*
 * Holds the state of one library column for one device. That state is a trail of spots from the
 * places down to the folder on show, the listings and error texts cached by spot key, the loaded
 * places, the selection and cursor, and any search results. All loading goes asynchronously
 * through a Library bound to this PC or the chosen peer. A reply meant for an earlier device or
 * reset is dropped by comparing _generation, and a stale search reply by comparing _searchToken.
 * Where the pane stood is stored per device in a table that lives as long as the program, written
 * on destruction or a device switch. It is taken back once the places have arrived and the QML
 * component is complete. Separate signals tell QML which part changed.
 */
#include "pane_state.h"

#include "entry_values.h"
#include "failure_text.h"
#include "follow_task.h"

#include "core/controller/dorvo.h"
#include "core/files/shared_roots.h"
#include "ui/common/theme.h"

#include <QColor>

namespace dorvo {
namespace {
// A path with no '/' comes back whole: lastIndexOf gives -1, so mid starts at 0.
QString lastSegment(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

const QString thisPc = QStringLiteral("This PC");

// What a pane leaves behind for its device: the folder it showed, its view and its sort.
struct PaneMemory {
    QString root; // "" at the places
    QString path;
    int view = 0;
    Arrangement arrangement;
};

// By device id, for this run of the program.
QHash<QString, PaneMemory>& paneMemories()
{
    // A function-local static, created on first use and kept until the program ends; it is never
    // saved to disk.
    static QHash<QString, PaneMemory> memories;
    return memories;
}
} // namespace

QString LibraryPaneState::Spot::key() const
{
    // The key used by _listings and _errors: place id, '/' and path, so a place's top folder ends
    // in '/'. The home spot uses homeKey, which is also where a failure to load the places is
    // recorded.
    return place ? place->id + QLatin1Char('/') + path : homeKey;
}

QString LibraryPaneState::Spot::title() const
{
    // Home has no title of its own; crumbs() puts the device name in its place.
    if (!place)
        return {};
    return path.isEmpty() ? place->name : lastSegment(path);
}

LibraryPaneState::LibraryPaneState(QObject* parent)
    : QObject(parent)
{
    // Both models ask the pane whether a key is selected, so the selection lives only in
    // _selection.
    _entries.setSelectedTest([this](const QString& key) { return isSelected(key); });
    _resultsModel.setSelectedTest([this](const QString& key) { return isSelected(key); });
    _resultsModel.setLocationOf([this](const RemoteEntry& entry) { return _locationOf(entry); });
    _searchTimer.setSingleShot(true);
    // The single-shot timer debounces typing: each runSearch restarts it, and only the last text
    // is searched.
    _searchTimer.setInterval(searchDelay);
    connect(&_searchTimer, &QTimer::timeout, this, [this] { _searchNow(_pendingSearch); });
    auto& controller = Dorvo::I();
    connect(&controller, &Dorvo::changed, this, &LibraryPaneState::_onControllerChanged);
    if (controller.sharedRoots) {
        // A shared folder added or removed on this PC reloads only local panes; peers' places are
        // unaffected.
        connect(controller.sharedRoots, &SharedRoots::changed, this, [this] {
            if (local())
                reloadAll();
        });
    }
    _wasLive = live();
    if (_wasLive)
        loadRoots();
}

LibraryPaneState::~LibraryPaneState()
{
    _remember();
}

// The memory is taken up only when both the component is complete and the places have loaded;
// whichever happens second calls _recall.
void LibraryPaneState::componentComplete()
{
    // The screen has set the device by now: what is remembered is the right device's.
    _screenMade = true;
    if (_roots && !_recalled)
        _recall();
}

// The filter is stored as Pick::all, so only the folder, view and sort carry over.
void LibraryPaneState::_remember() const
{
    // A pane gone before its places arrived has not taken up what was remembered yet.
    if (!_recalled)
        return;
    const auto& here = _trail.back();
    // At home the root is stored as "", which _placeOf will not find, so recalling it leaves the
    // pane at the places.
    paneMemories().insert(_peerId, PaneMemory{here.place ? here.place->id : QString(), here.path, _view,
                                              Arrangement{Pick::all, _arrangement.sort, _arrangement.ascending}});
}

void LibraryPaneState::_recall()
{
    _recalled = true;
    if (!paneMemories().contains(_peerId))
        return;
    // take() removes the memory, so it is applied once per stored visit.
    const auto memory = paneMemories().take(_peerId);
    if (memory.view != _view)
        setView(memory.view);
    if (memory.arrangement.sort != _arrangement.sort || memory.arrangement.ascending != _arrangement.ascending) {
        _arrangement.sort = memory.arrangement.sort;
        _arrangement.ascending = memory.arrangement.ascending;
        Q_EMIT arrangeChanged();
    }
    // The walk happens only while the pane is still at home, so a folder the user has already
    // opened is not overridden. It also needs the remembered place to still be shared.
    if (const auto place = _placeOf(memory.root); place && atHome())
        _walkTo(*place, memory.path);
}

// Three cases: this PC, a known peer, or a blank Peer holding only the id.
Library LibraryPaneState::_library() const
{
    auto& controller = Dorvo::I();
    if (local())
        return Library(controller);
    const auto found = controller.peers().find(_peerId);
    if (found != controller.peers().end())
        return Library(controller, found->second);
    // The peer was just unpaired: a record that is never online keeps the pane quiet.
    auto gone = std::make_shared<Peer>();
    gone->id = _peerId;
    return Library(controller, gone);
}

void LibraryPaneState::setPeerId(const QString& id)
{
    if (id == _peerId)
        return;
    // The old device's position is stored before the id changes; reset then clears everything and
    // bumps the generation.
    _remember();
    _peerId = id;
    _entries.setDevice(id);
    _resultsModel.setDevice(id);
    reset();
    Q_EMIT deviceChanged();
    Q_EMIT statusChanged();
    _wasLive = live();
    if (_wasLive)
        loadRoots();
}

// The count is only a trigger from QML; any new value reloads, and a repeat of the same value is
// ignored.
void LibraryPaneState::setReload(int count)
{
    if (count == _reloadCount)
        return;
    _reloadCount = count;
    Q_EMIT reloadChanged();
    reloadAll();
}

void LibraryPaneState::_onControllerChanged()
{
    const bool nowLive = live();
    Q_EMIT statusChanged();
    // The controller changes many times a second while files move: the places are asked for
    // when the device comes back, or when they were never asked for, one request at a time. A
    // failed request waits for the device to come back or for the user's retry.
    const bool unasked = !_roots && !_rootsLoading && !_errors.contains(homeKey);
    if (nowLive && (!_wasLive || unasked))
        loadRoots();
    _wasLive = nowLive;
}

QString LibraryPaneState::deviceName() const
{
    if (local())
        return thisPc;
    const auto library = _library();
    // A peer without a name is shown as "Phone".
    return library.peer()->name.isEmpty() ? QStringLiteral("Phone") : library.peer()->name;
}

bool LibraryPaneState::peerOnline() const
{
    return local() || _library().peer()->online();
}

bool LibraryPaneState::live() const
{
    return _library().online();
}

bool LibraryPaneState::recycles() const
{
    return _library().recycles();
}

// Checked in order: peer offline, browsing off, first load still running, then the count of
// places. "looking…" shows only while no places are known, so a reload keeps the old count on
// screen. One place reads "1 place" and zero reads "0 places".
QString LibraryPaneState::statusText() const
{
    if (!peerOnline())
        return QStringLiteral("away");
    if (!live())
        return QStringLiteral("browsing is off");
    if (_rootsLoading && !_roots)
        return QStringLiteral("looking…");
    const int count = _roots ? int(_roots->size()) : 0;
    return QString::number(count) + (count == 1 ? QStringLiteral(" place") : QStringLiteral(" places"));
}

QString LibraryPaneState::title() const
{
    if (_searching)
        return QStringLiteral("Search");
    return atHome() ? QStringLiteral("Places") : hereTitle();
}

QStringList LibraryPaneState::crumbs() const
{
    QStringList names{deviceName()};
    for (size_t i = 1; i < _trail.size(); ++i)
        names << _trail[i].title();
    return names;
}

QString LibraryPaneState::hereRoot() const
{
    return _trail.back().place ? _trail.back().place->id : QString();
}

int LibraryPaneState::listingCount() const
{
    // Zero both for an empty folder and for one not listed yet.
    const auto found = _listings.constFind(_trail.back().key());
    return found == _listings.cend() ? 0 : int(found->size());
}

QVariantList LibraryPaneState::chips() const
{
    const auto found = _listings.constFind(_trail.back().key());
    if (found == _listings.cend())
        return {};
    // The first chip is "all" with the total and an invalid colour; one chip per pick count
    // follows, folders in lime and the rest in their file kind's colour.
    QVariantList chips{QVariantMap{{QStringLiteral("pick"), int(Pick::all)},
                                   {QStringLiteral("label"), pickLabel(Pick::all)},
                                   {QStringLiteral("count"), int(found->size())},
                                   {QStringLiteral("color"), QColor()}}};
    for (const auto& [pick, count] : pickCounts(*found)) {
        const QColor color = pick == Pick::folders ? QColor::fromRgba(palette::lime)
                                                   : QColor::fromRgba(kindColor(FileKind(int(pick) - 2)));
        chips << QVariantMap{{QStringLiteral("pick"), int(pick)},
                             {QStringLiteral("label"), pickLabel(pick)},
                             {QStringLiteral("count"), count},
                             {QStringLiteral("color"), color}};
    }
    return chips;
}

void LibraryPaneState::setView(int view)
{
    // Only views 0, 1 and 2 are accepted. A change ends any peek.
    if (view == _view || view < 0 || view > 2)
        return;
    _view = view;
    Q_EMIT peekEnded();
    Q_EMIT arrangeChanged();
}

void LibraryPaneState::setFilter(int pick)
{
    if (pick == int(_arrangement.filter) || pick < 0 || pick >= pickCount)
        return;
    _arrangement.filter = Pick(pick);
    _rearrange();
    Q_EMIT arrangeChanged();
}

QString LibraryPaneState::sortLabel() const
{
    // Indexed by EntrySort; chooseSort admits only 0 to 3, matching the four labels.
    static const char* labels[] = {"Name", "Date", "Size", "Type"};
    return QString::fromLatin1(labels[int(_arrangement.sort)]);
}

void LibraryPaneState::chooseSort(int sort)
{
    if (sort < 0 || sort > 3)
        return;
    // Choosing the current sort again flips its direction. A new sort starts in its own default
    // direction. Search results are sorted again as well.
    if (EntrySort(sort) == _arrangement.sort) {
        _arrangement.ascending = !_arrangement.ascending;
    } else {
        _arrangement.sort = EntrySort(sort);
        _arrangement.ascending = startsAscending(_arrangement.sort);
    }
    _rearrange();
    _showResults();
    Q_EMIT arrangeChanged();
}

std::vector<RemoteEntry> LibraryPaneState::_arrangedHere() const
{
    const auto found = _listings.constFind(_trail.back().key());
    // Empty until the spot's listing has arrived.
    return found == _listings.cend() ? std::vector<RemoteEntry>{} : arranged(_arrangement, *found);
}

void LibraryPaneState::_rearrange()
{
    // setEntries is used when the same folder's rows are refiltered, re-sorted or refreshed.
    _entries.setEntries(_arrangedHere());
}

void LibraryPaneState::_showFolder()
{
    // replaceAll is used when the pane moves to another folder.
    _entries.replaceAll(_arrangedHere());
}

// ---- Loading ----

void LibraryPaneState::loadRoots()
{
    // Does nothing while a request for the places is already under way.
    if (live() && !_rootsLoading)
        _loadRootsNow();
}

void LibraryPaneState::_loadRootsNow()
{
    // Unlike loadRoots, this does not wait for a request under way; reloadAll relies on that.
    _rootsLoading = true;
    Q_EMIT statusChanged();
    follow(
        this, _library().roots(),
        [this, generation = _generation](std::vector<SharedRoot> roots) {
            // A reply started before a reset or device switch belongs to the old generation and is
            // ignored.
            if (generation != _generation)
                return;
            _rootsLoading = false;
            _roots = std::move(roots);
            _errors.remove(homeKey);
            _places.setPlaces(*_roots, local());
            // If the component is already complete, this is the last thing _recall waited for.
            if (_screenMade && !_recalled)
                _recall();
            Q_EMIT statusChanged();
        },
        [this, generation = _generation](const std::exception_ptr& error) {
            if (generation != _generation)
                return;
            _rootsLoading = false;
            _errors.insert(homeKey, failureText(error));
            Q_EMIT statusChanged();
        });
}

void LibraryPaneState::reloadAll()
{
    // The places are always listed again. The folder on show is listed again unless the pane is at
    // home.
    if (!live())
        return;
    _loadRootsNow();
    if (!atHome())
        _load(_trail.back(), true);
}

void LibraryPaneState::retry()
{
    if (atHome())
        loadRoots();
    else
        _load(_trail.back(), true);
}

void LibraryPaneState::_load(const Spot& spot, bool force)
{
    if (!spot.place)
        return;
    const QString key = spot.key();
    // A cached listing is reused unless forced, so going back shows at once without asking the
    // device.
    if (_listings.contains(key) && !force)
        return;
    // A stale error on the spot on show is cleared at once, so the view does not keep showing it
    // while the new request runs.
    if (_errors.remove(key) && key == _trail.back().key())
        Q_EMIT listingChanged();
    follow(
        this, _library().list(spot.place->id, spot.path),
        [this, key, generation = _generation](std::vector<RemoteEntry> listing) {
            if (generation != _generation)
                return;
            // A listing is cached even when the user has moved away from its spot; only the spot
            // on show is redrawn.
            _listings.insert(key, std::move(listing));
            if (key == _trail.back().key()) {
                _rearrange();
                Q_EMIT listingChanged();
            }
        },
        [this, key, generation = _generation](const std::exception_ptr& error) {
            if (generation != _generation)
                return;
            _errors.insert(key, failureText(error));
            if (key == _trail.back().key())
                Q_EMIT listingChanged();
        });
}

// ---- Navigation ----

void LibraryPaneState::_go(Spot spot)
{
    // Entering a folder drops the selection, cursor and type filter, then shows any cached listing
    // (possibly empty) before asking the device.
    clearSelection();
    _forgetCursor();
    _arrangement.filter = Pick::all;
    _trail.push_back(std::move(spot));
    _showFolder();
    Q_EMIT arrangeChanged();
    Q_EMIT trailChanged();
    Q_EMIT listingChanged();
    _load(_trail.back(), false);
}

std::optional<SharedRoot> LibraryPaneState::_placeOf(const QString& root) const
{
    if (_roots) {
        for (const auto& place : *_roots) {
            if (place.id == root)
                return place;
        }
    }
    return std::nullopt;
}

void LibraryPaneState::goPlace(int row)
{
    if (row >= 0 && row < _places.count())
        _go(Spot{_places.places()[size_t(row)], QString()});
}

void LibraryPaneState::goTo(const QString& root, const QString& path)
{
    auto place = _placeOf(root);
    // An unknown root falls back to the place on show, so `path` is taken within it.
    if (!place)
        place = _trail.back().place;
    if (place)
        _go(Spot{place, path});
}

void LibraryPaneState::_leaveToCrumb(size_t keep)
{
    // `keep` is the number of spots left on the trail; home is always the first.
    clearSelection();
    _forgetCursor();
    _arrangement.filter = Pick::all;
    _trail.resize(keep);
    _showFolder();
    Q_EMIT arrangeChanged();
    Q_EMIT trailChanged();
    Q_EMIT listingChanged();
    // A folder the trail passed through without showing it (opened from search results).
    _load(_trail.back(), false);
}

void LibraryPaneState::back()
{
    // Home, the only spot at size 1, is never removed.
    if (_trail.size() > 1)
        _leaveToCrumb(_trail.size() - 1);
}

void LibraryPaneState::jump(int crumb)
{
    // Crumb i keeps i + 1 spots. The last crumb, the folder on show, is ignored: with four spots,
    // jump(1) keeps two and jump(3) does nothing.
    if (crumb >= 0 && size_t(crumb) + 1 < _trail.size())
        _leaveToCrumb(size_t(crumb) + 1);
}

void LibraryPaneState::reset()
{
    // The generation is bumped first, so every reply still on its way is discarded.
    ++_generation;
    _trail = {Spot{}};
    _setSelection({});
    _forgetCursor();
    _recalled = false;
    _listings.clear();
    _errors.clear();
    _arrangement.filter = Pick::all;
    _roots.reset();
    _rootsLoading = false; // a request still under way is for the old generation
    _places.setPlaces({}, local());
    exitSearch();
    _showFolder();
    Q_EMIT peekEnded();
    Q_EMIT arrangeChanged();
    Q_EMIT trailChanged();
    Q_EMIT listingChanged();
    Q_EMIT statusChanged();
}

// ---- Search ----

void LibraryPaneState::startSearch()
{
    // Searching needs the places loaded; a second call while searching does nothing.
    if (_searching || !_roots)
        return;
    clearSelection();
    _forgetCursor();
    _searching = true;
    Q_EMIT searchChanged();
    Q_EMIT trailChanged();
}

void LibraryPaneState::exitSearch()
{
    // The token bump discards a reply under way, and stopping the timer drops a search not yet
    // sent.
    ++_searchToken;
    _searchTimer.stop();
    const bool was = _searching;
    if (was) {
        clearSelection();
        _forgetCursor();
    }
    _searching = false;
    _busy = false;
    _results.reset();
    _showResults();
    Q_EMIT searchChanged();
    if (was)
        Q_EMIT trailChanged();
}

void LibraryPaneState::runSearch(const QString& text)
{
    _searchTimer.stop();
    const QString trimmed = text.trimmed();
    // Fewer than two characters after trimming clears the results without asking the device.
    if (trimmed.size() < 2) {
        _results.reset();
        _busy = false;
        _showResults();
        Q_EMIT searchChanged();
        return;
    }
    _pendingSearch = trimmed;
    _searchTimer.start();
}

void LibraryPaneState::_searchNow(const QString& text)
{
    // Each search takes a new token, so only the latest reply is applied.
    const int token = ++_searchToken;
    _query = text;
    _busy = true;
    Q_EMIT searchChanged();
    follow(
        this, _library().search(text),
        [this, token](SearchResult found) {
            if (token != _searchToken)
                return;
            _results = std::move(found.entries);
            _complete = found.complete;
            _busy = false;
            _showResults();
            Q_EMIT searchChanged();
        },
        [this, token](const std::exception_ptr& error) {
            if (token != _searchToken)
                return;
            _busy = false;
            Q_EMIT searchChanged();
            Q_EMIT toast(failureText(error));
        });
}

void LibraryPaneState::_showResults()
{
    // Results take the pane's sort; the type filter is the folder's own.
    const Arrangement order{Pick::all, _arrangement.sort, _arrangement.ascending};
    // Without results the model is emptied.
    _resultsModel.setEntries(_results ? arranged(order, *_results) : std::vector<RemoteEntry>{});
}

QString LibraryPaneState::_locationOf(const RemoteEntry& entry) const
{
    const auto place = _placeOf(entry.root);
    // A root not among the places falls back to the device name. A place "Pictures" with parent
    // "holiday/beach" reads "Pictures / holiday / beach".
    QString line = place ? place->name : deviceName();
    const QString parent = entry.parent();
    if (!parent.isEmpty())
        line += QStringLiteral(" / ") + parent.split(QLatin1Char('/')).join(QStringLiteral(" / "));
    return line;
}

} // namespace dorvo
