#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

#include <vector>

namespace dorvo {

// Where the keyboard stands in the rows on show: the selected rows in picking order, the
// current cell (-1 for none) and the row a Shift range starts from.
struct PaneCursor {
    std::vector<int> selected;
    int current = -1;
    int anchor = -1;

    bool operator==(const PaneCursor&) const = default;
};

// What a key asks of the column beyond moving the cursor.
enum class PaneAction {
    none,
    open,        // the current entry: a folder is entered, a file opened
    back,        // the folder above
    refresh,     // list again
    askDelete,   // confirm, then delete the selection
    rename,      // ask a new name for the one selected entry
    leaveSearch, // back to the folder the search started from
    menu,        // the context menu for the selection
};

struct PaneKeyResult {
    PaneCursor cursor;
    PaneAction action = PaneAction::none;
    bool handled = false; // false: the key is left to others (the search field, the window)
};

// A key pressed over `rows` entries laid out `columns` to a line (1 for the rows view).
PaneKeyResult paneKey(const PaneCursor& cursor, int rows, int columns, int key, Qt::KeyboardModifiers modifiers,
                      bool searching);

// A click on `row`: alone it selects the row, with Ctrl it toggles the row, with Shift it
// selects from the anchor to it.
PaneCursor paneClick(const PaneCursor& cursor, int row, Qt::KeyboardModifiers modifiers);

// The first row from `from` on (wrapping) whose name starts with `typed`, case aside; -1 for none.
int typeAheadRow(const QStringList& names, int from, const QString& typed);

} // namespace dorvo
