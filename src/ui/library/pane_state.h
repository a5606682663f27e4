#pragma once

#include "entry_order.h"
#include "pane_keys.h"

#include "core/files/library.h"
#include "core/records/places.h"
#include "core/records/remote_entry.h"
#include "ui/models/entry_list_model.h"
#include "ui/models/place_list_model.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace dorvo {

// The state of one library column: a file browser for this PC or one paired peer. It walks a
// trail from the device's places into folders, keeps every listing it loaded, arranges the
// folder on show (filter, sort) into `entries`, searches the device into `results`, holds the
// selection and runs the operations on it. QML draws it and reports what the user did.
//
// Lives on the UI thread. Operations complete later; their completions do nothing once the
// state is gone. Failures of operations are told through `toast`.
class LibraryPaneState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(PaneState)
    // In: the device ("" for this PC) and the shared reload counter.
    Q_PROPERTY(QString peerId READ peerId WRITE setPeerId NOTIFY deviceChanged)
    Q_PROPERTY(int reload READ reload WRITE setReload NOTIFY reloadChanged)
    // The device.
    Q_PROPERTY(bool local READ local NOTIFY deviceChanged)
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY statusChanged)
    Q_PROPERTY(bool peerOnline READ peerOnline NOTIFY statusChanged)
    Q_PROPERTY(bool live READ live NOTIFY statusChanged)
    Q_PROPERTY(bool recycles READ recycles NOTIFY deviceChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
    // The trail.
    Q_PROPERTY(bool atHome READ atHome NOTIFY trailChanged)
    Q_PROPERTY(QString title READ title NOTIFY trailChanged)
    Q_PROPERTY(QStringList crumbs READ crumbs NOTIFY trailChanged)
    Q_PROPERTY(QString hereRoot READ hereRoot NOTIFY trailChanged)
    Q_PROPERTY(QString herePath READ herePath NOTIFY trailChanged)
    Q_PROPERTY(QString hereTitle READ hereTitle NOTIFY trailChanged)
    // The places.
    Q_PROPERTY(dorvo::PlaceListModel* places READ places CONSTANT)
    Q_PROPERTY(bool rootsLoaded READ rootsLoaded NOTIFY statusChanged)
    Q_PROPERTY(QString rootsError READ rootsError NOTIFY statusChanged)
    // The folder on show.
    Q_PROPERTY(dorvo::EntryListModel* entries READ entries CONSTANT)
    Q_PROPERTY(bool hereLoaded READ hereLoaded NOTIFY listingChanged)
    Q_PROPERTY(QString hereError READ hereError NOTIFY listingChanged)
    Q_PROPERTY(int listingCount READ listingCount NOTIFY listingChanged)
    // [{"pick", "label", "count", "color"}]: "All" first, then the picks present.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY listingChanged)
    // Arranging: view 0 rows, 1 tiles, 2 icons; filter a Pick; sort an EntrySort.
    Q_PROPERTY(int view READ view WRITE setView NOTIFY arrangeChanged)
    Q_PROPERTY(int filter READ filter WRITE setFilter NOTIFY arrangeChanged)
    Q_PROPERTY(int sort READ sort NOTIFY arrangeChanged)
    Q_PROPERTY(bool ascending READ ascending NOTIFY arrangeChanged)
    Q_PROPERTY(QString sortLabel READ sortLabel NOTIFY arrangeChanged)
    // The selection, in the order entries were picked.
    Q_PROPERTY(int selectionCount READ selectionCount NOTIFY selectionChanged)
    // The cell the keyboard stands on ("" for none) and its row in the entries on show (-1).
    Q_PROPERTY(QString currentKey READ currentKey NOTIFY cursorChanged)
    Q_PROPERTY(int currentRow READ currentRow NOTIFY cursorChanged)
    // Search.
    Q_PROPERTY(bool searching READ searching NOTIFY searchChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY searchChanged)
    Q_PROPERTY(bool hasResults READ hasResults NOTIFY searchChanged)
    Q_PROPERTY(bool complete READ complete NOTIFY searchChanged)
    Q_PROPERTY(dorvo::EntryListModel* results READ results CONSTANT)

public:
    // How long search waits after the last keystroke.
    static constexpr std::chrono::milliseconds searchDelay{280};

    explicit LibraryPaneState(QObject* parent = nullptr);
    ~LibraryPaneState() override;

    void classBegin() override {}
    // Made by a screen: from now on the column remembers and recalls where it was.
    void componentComplete() override;

    QString peerId() const { return _peerId; }
    void setPeerId(const QString& id);
    int reload() const { return _reloadCount; }
    void setReload(int count);

    bool local() const { return _peerId.isEmpty(); }
    QString deviceName() const;
    bool peerOnline() const;
    bool live() const;
    bool recycles() const;
    QString statusText() const;

    bool atHome() const { return !_trail.back().place; }
    QString title() const;
    QStringList crumbs() const;
    QString hereRoot() const;
    QString herePath() const { return _trail.back().path; }
    QString hereTitle() const { return _trail.back().title(); }

    PlaceListModel* places() { return &_places; }
    bool rootsLoaded() const { return _roots.has_value(); }
    QString rootsError() const { return _errors.value(homeKey); }

    EntryListModel* entries() { return &_entries; }
    bool hereLoaded() const { return _listings.contains(_trail.back().key()); }
    QString hereError() const { return _errors.value(_trail.back().key()); }
    int listingCount() const;
    QVariantList chips() const;

    int view() const { return _view; }
    void setView(int view);
    int filter() const { return int(_arrangement.filter); }
    void setFilter(int pick);
    int sort() const { return int(_arrangement.sort); }
    bool ascending() const { return _arrangement.ascending; }
    QString sortLabel() const;

    int selectionCount() const { return int(_selection.size()); }
    const std::vector<RemoteEntry>& selection() const { return _selection; }

    QString currentKey() const { return _currentKey; }
    int currentRow() const;

    bool searching() const { return _searching; }
    bool busy() const { return _busy; }
    bool hasResults() const { return _results.has_value(); }
    bool complete() const { return _complete; }
    EntryListModel* results() { return &_resultsModel; }

    // ---- Navigation and loading ----
    Q_INVOKABLE void loadRoots();
    // Refreshes the places and, in a folder, the folder (when live).
    Q_INVOKABLE void reloadAll();
    // Loads the folder on show again.
    Q_INVOKABLE void retry();
    // Goes to the top of the place at this row of `places`.
    Q_INVOKABLE void goPlace(int row);
    // Goes into the place's top folder by place id.
    Q_INVOKABLE void goTo(const QString& root, const QString& path);
    Q_INVOKABLE void back();
    Q_INVOKABLE void jump(int crumb);
    // Back to the places with nothing loaded.
    Q_INVOKABLE void reset();
    Q_INVOKABLE void chooseSort(int sort);

    // ---- Search ----
    Q_INVOKABLE void startSearch();
    Q_INVOKABLE void exitSearch();
    // Every edit of the search field.
    Q_INVOKABLE void runSearch(const QString& text);

    // ---- Entries and the selection ----
    // A tap on the entry with this key (of the folder on show, or of the results while
    // searching): toggles it while selecting, goes into a folder, opens a file of this PC.
    Q_INVOKABLE void tap(const QString& key);
    Q_INVOKABLE void toggle(const QString& key);
    // A mouse click on the entry with this key (Qt::KeyboardModifiers): it selects the entry,
    // Ctrl toggles it, Shift selects the range from the last click. "" is empty space and
    // clears the selection.
    Q_INVOKABLE void click(const QString& key, int modifiers);
    // A double click or Enter: a folder is entered (leaving search), a file of this PC opened.
    Q_INVOKABLE void activate(const QString& key);
    // A key pressed over the entries laid out `columns` to a line. Returns what the screen must
    // do: "" when the key is not the column's, "done" when nothing more, else "askDelete",
    // "rename" or "menu" for the selection.
    Q_INVOKABLE QString pressKey(int key, int modifiers, const QString& text, int columns);
    // The folder holding the entry: in the library while searching, else this PC's file manager.
    Q_INVOKABLE void showInFolder(const QString& key);
    // Whether `showInFolder` has somewhere to go for entries of this column.
    Q_INVOKABLE bool canShowInFolder() const { return _searching || local(); }
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE bool isSelected(const QString& key) const;
    // The selected entries in picking order, as maps (see entry_values.h).
    Q_INVOKABLE QVariantList selectedItems() const;
    // What a drag from the entry carries: the selection when the entry is selected, the entry
    // alone with no selection, nothing when others are selected and it is not.
    Q_INVOKABLE QVariantList dragItems(const QString& key) const;
    // The entry with this key on show, as a map; empty when none. (A variant, so QML's tools let
    // the screens read its keys.)
    Q_INVOKABLE QVariant entryOf(const QString& key) const;
    // The label a drop into (root, path) names the folder by: its last segment, the place's name
    // at a place's top, or "Folder" for a place not loaded.
    Q_INVOKABLE QString folderLabel(const QString& root, const QString& path) const;
    // Whether dropping these entries into (root, path) would change nothing.
    Q_INVOKABLE static bool alreadyThere(const QVariantList& items, const QString& root, const QString& path);

    // ---- Operations (Library) ----
    Q_INVOKABLE void deleteItems(const QVariantList& items);
    Q_INVOKABLE void rename(const QVariantMap& item, const QString& answer);
    Q_INVOKABLE void newFolder(const QString& answer);
    // Files and folders dropped from other programs (URLs or paths), copied into the folder on
    // show of this PC.
    Q_INVOKABLE void importExternal(const QVariantList& urls);
    // This PC's shared folders.
    Q_INVOKABLE void addFolder(const QUrl& folder);
    Q_INVOKABLE void removePlace(int row);
    // How the trail fits `available` pixels (see trail_fit.h): {"crumbs": crumb indexes, -1 for
    // the gap; "lastRoom": the room for the last crumb's name}. Widths are as drawn.
    Q_INVOKABLE static QVariantMap fitTrail(const QVariantList& nameWidths, double separatorWidth, double gapWidth,
                                            double available);
    // Why a new name cannot be used, in words for the user; "" when it can.
    Q_INVOKABLE static QString nameProblem(const QString& name);
    // The delete confirmation's wording for these items: {"title", "text", "button", "done"}.
    Q_INVOKABLE QVariant deleteWording(const QVariantList& items) const;

Q_SIGNALS:
    void deviceChanged();
    void reloadChanged();
    void statusChanged();
    void trailChanged();
    void listingChanged();
    void arrangeChanged();
    void selectionChanged();
    void cursorChanged();
    void searchChanged();
    // A short message for the window's message bar.
    void toast(const QString& text);
    // A hover card must close (the view changed or the device did).
    void peekEnded();

private:
    struct Spot {
        std::optional<SharedRoot> place; // none at home
        QString path;

        QString key() const;
        QString title() const;
    };
    static inline const QString homeKey = QStringLiteral("home");

    Library _library() const;
    std::optional<SharedRoot> _placeOf(const QString& root) const;
    const RemoteEntry* _shownEntry(const QString& key) const;
    void _loadRootsNow();
    void _load(const Spot& spot, bool force);
    void _go(Spot spot);
    void _leaveToCrumb(size_t keep);
    std::vector<RemoteEntry> _arrangedHere() const;
    // The same folder arranged anew or listed again: rows are kept where they can be.
    void _rearrange();
    // Another folder on show: nothing of the last one is kept.
    void _showFolder();
    void _showResults();
    void _searchNow(const QString& text);
    void _setSelection(std::vector<RemoteEntry> selection);
    const EntryListModel& _shown() const { return _searching ? _resultsModel : _entries; }
    PaneCursor _cursor() const;
    void _forgetCursor();
    void _setCursor(const PaneCursor& cursor);
    bool _typeAhead(const QString& text);
    void _openFolder(const RemoteEntry& folder);
    // Shows the folder at `path` of the place with the trail through every folder above it.
    void _walkTo(const SharedRoot& place, const QString& path);
    // Where each device's column was when its pane went (the library hidden, the device switched),
    // taken up again when the device's places next arrive.
    void _remember() const;
    void _recall();
    // Keeps the search results in step with a rename (`renamed` none: ask again) or a delete.
    void _renamedInResults(const QString& oldKey, const std::optional<RemoteEntry>& renamed);
    void _deletedFromResults(const std::vector<RemoteEntry>& gone);
    void _onControllerChanged();
    QString _locationOf(const RemoteEntry& entry) const;

    QString _peerId;
    // Goes up at every reset, so that answers for what was on show before are dropped.
    int _generation = 0;
    int _reloadCount = 0;
    bool _wasLive = false;
    std::vector<Spot> _trail{Spot{}};
    std::optional<std::vector<SharedRoot>> _roots;
    bool _rootsLoading = false;
    QHash<QString, std::vector<RemoteEntry>> _listings;
    QHash<QString, QString> _errors;
    std::vector<RemoteEntry> _selection;
    QString _currentKey;
    QString _anchorKey;
    QString _typed;
    QElapsedTimer _typedAt;
    QString _query;
    bool _screenMade = false;
    bool _recalled = false;
    int _view = 0;
    Arrangement _arrangement;
    bool _searching = false;
    bool _busy = false;
    bool _complete = true;
    int _searchToken = 0;
    QString _pendingSearch;
    QTimer _searchTimer;
    std::optional<std::vector<RemoteEntry>> _results;
    PlaceListModel _places;
    EntryListModel _entries;
    EntryListModel _resultsModel;
};

} // namespace dorvo
