/*
 * Pure functions that turn a key press or a click over a column of numbered rows into a new
 * PaneCursor and, for keys, an action for the pane to carry out; they know only row numbers, never
 * entries. paneKey tries keys in a fixed order: back, refresh and Escape first (these work even
 * with Alt), then any other Alt or Meta chord is refused, then Ctrl+A, the menu, Delete, F2 and
 * Enter, and last the moves, which need at least one row. Every move and every click goes through
 * moveTo, which applies the Shift range, the Ctrl "current cell only" move or a plain single
 * selection. The pane turns the rows it gets back into entries.
 */
#include "pane_keys.h"

#include <algorithm>

namespace dorvo {
namespace {
// Inclusive at both ends and in either direction: span(3, 1) is {3, 2, 1}. The loop stops only on
// reaching `to`, so span(0, -1) yields {0, -1}.
std::vector<int> span(int from, int to)
{
    std::vector<int> rows;
    const int step = from <= to ? 1 : -1;
    for (int row = from;; row += step) {
        rows.push_back(row);
        if (row == to)
            break;
    }
    return rows;
}

// The cursor on `row`: alone it selects the row, with Shift the range from the anchor, with
// Ctrl only the current cell moves.
PaneCursor moveTo(const PaneCursor& cursor, int row, Qt::KeyboardModifiers modifiers)
{
    PaneCursor moved = cursor;
    moved.current = row;
    if (modifiers & Qt::ShiftModifier) {
        // A Shift range with no anchor yet starts from the current cell, or from the row itself
        // when there is no current cell, so the first Shift press selects at least that row.
        if (moved.anchor < 0)
            moved.anchor = cursor.current < 0 ? row : cursor.current;
        // The range is rebuilt from the anchor each time, so Shift+Down then Shift+Up shrinks it
        // again. Anchor 2 with row 4 gives {2, 3, 4}.
        moved.selected = span(moved.anchor, row);
    } else if (!(modifiers & Qt::ControlModifier)) {
        moved.selected = {row};
        moved.anchor = row;
    }
    return moved;
}

// The cursor with something to act on: the current cell selected when nothing is.
PaneCursor withTarget(const PaneCursor& cursor)
{
    PaneCursor target = cursor;
    if (target.selected.empty() && target.current >= 0)
        target.selected = {target.current};
    return target;
}

PaneKeyResult handled(PaneCursor cursor, PaneAction action = PaneAction::none)
{
    return {std::move(cursor), action, true};
}
} // namespace

PaneKeyResult paneKey(const PaneCursor& cursor, int rows, int columns, int key, Qt::KeyboardModifiers modifiers,
                      bool searching)
{
    // Only these four modifiers count. Others such as the keypad flag are dropped, so the exact
    // test for Shift+F10 below still holds.
    const auto mods = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool alt = mods & Qt::AltModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    columns = std::max(1, columns);

    // Alt+Left goes back like Backspace and is tested before Alt chords are refused.
    if (key == Qt::Key_Backspace || (alt && key == Qt::Key_Left))
        return handled(cursor, PaneAction::back);
    if (key == Qt::Key_F5)
        return handled(cursor, PaneAction::refresh);
    if (key == Qt::Key_Escape) {
        // Escape acts in stages. The first press clears the selection, keeps the current cell and
        // drops the anchor. The next press leaves a search. Outside a search it is left unhandled.
        if (!cursor.selected.empty())
            return handled(PaneCursor{{}, cursor.current, -1});
        return searching ? handled(cursor, PaneAction::leaveSearch) : PaneKeyResult{cursor};
    }
    // All other Alt and Meta chords are left to the window.
    if (alt || (mods & Qt::MetaModifier))
        return {cursor};
    if (ctrl && key == Qt::Key_A) {
        PaneCursor all = cursor;
        all.selected = span(0, rows - 1);
        // span(0, -1) would give {0, -1}, so an empty column must clear the selection explicitly.
        if (rows == 0)
            all.selected.clear();
        return handled(std::move(all));
    }
    if (key == Qt::Key_Menu || (key == Qt::Key_F10 && mods == Qt::ShiftModifier))
        return handled(withTarget(cursor), PaneAction::menu);

    // With nothing selected, the current cell counts as the target, so Delete works on the cell
    // alone.
    const bool any = !withTarget(cursor).selected.empty();
    switch (key) {
    case Qt::Key_Delete:
        return any ? handled(withTarget(cursor), PaneAction::askDelete) : PaneKeyResult{cursor};
    case Qt::Key_F2: {
        const auto target = withTarget(cursor);
        // Rename needs exactly one target. Several selected rows leave F2 unhandled.
        return target.selected.size() == 1 ? handled(target, PaneAction::rename) : PaneKeyResult{cursor};
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return cursor.current >= 0 ? handled(cursor, PaneAction::open) : PaneKeyResult{cursor};
    default:
        break;
    }

    // Moves need rows, and rows - 1 below would be -1 for an empty column.
    if (rows == 0)
        return {cursor};
    int step = 0;
    switch (key) {
    // Up and Down move by a whole line of the grid. With 4 columns and current row 5, Up gives row
    // 1.
    case Qt::Key_Up: step = -columns; break;
    case Qt::Key_Down: step = columns; break;
    // In the rows view (one column), Left and Right get step 0 and stay unhandled.
    case Qt::Key_Left: step = columns > 1 ? -1 : 0; break;
    case Qt::Key_Right: step = columns > 1 ? 1 : 0; break;
    case Qt::Key_Home: return handled(moveTo(cursor, 0, mods));
    case Qt::Key_End: return handled(moveTo(cursor, rows - 1, mods));
    default: return {cursor};
    }
    if (step == 0)
        return {cursor};
    // Without a current cell, any move lands on row 0. Otherwise the row is clamped into the
    // column: with 4 columns, 11 rows and current row 9, Down gives 13, clamped to 10.
    const int row = cursor.current < 0 ? 0 : std::clamp(cursor.current + step, 0, rows - 1);
    return handled(moveTo(cursor, row, mods));
}

PaneCursor paneClick(const PaneCursor& cursor, int row, Qt::KeyboardModifiers modifiers)
{
    // A click on empty space (row -1) clears the selection, keeps the current cell and drops the
    // anchor.
    if (row < 0)
        return PaneCursor{{}, cursor.current, -1};
    if (modifiers & Qt::ShiftModifier)
        return moveTo(cursor, row, Qt::ShiftModifier);
    // Ctrl toggles the row in or out and makes it both the current cell and the anchor of any
    // later Shift range.
    if (modifiers & Qt::ControlModifier) {
        PaneCursor toggled = cursor;
        toggled.current = row;
        toggled.anchor = row;
        const auto found = std::find(toggled.selected.begin(), toggled.selected.end(), row);
        if (found == toggled.selected.end())
            toggled.selected.push_back(row);
        else
            toggled.selected.erase(found);
        return toggled;
    }
    return moveTo(cursor, row, {});
}

// `from` is clamped into the list, so a start past the end begins at the last name. The modulo
// walk visits each name once, wrapping to the top.
int typeAheadRow(const QStringList& names, int from, const QString& typed)
{
    if (typed.isEmpty() || names.isEmpty())
        return -1;
    const int count = int(names.size());
    const int start = std::clamp(from, 0, count - 1);
    for (int i = 0; i < count; ++i) {
        const int row = (start + i) % count;
        if (names[row].startsWith(typed, Qt::CaseInsensitive))
            return row;
    }
    return -1;
}

} // namespace dorvo
