// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's list of files: one row per file entry, six columns, whole-row selection of
// several rows, and sorting by a header click. Rows point at entries the CFileList owns.
#pragma once

#include <QTreeWidget>
#include <vector>

#include "convert/driver/FileEntry.h"

namespace brevimo {

enum FileListColumn {
    kColumnFile,
    kColumnDuration,
    kColumnBitRate,
    kColumnFreq,
    kColumnChannels,
    kColumnStatus,
    kColumnCount
};

// How a column's cell texts compare when the list is sorted by it.
enum class SortKind { kText, kNumber, kDuration };
SortKind SortKindOf(int column);
// True when cell text `a` sorts before `b` in a column of the given kind. Text goes by the
// locale's collation, ignoring case, with numbers in natural order ("Track 2" before
// "Track 10"); texts it finds equal fall back to their characters, so the order is stable.
bool CellLess(SortKind kind, const QString& a, const QString& b);

class CFileListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit CFileListView(QWidget* parent);

    // Appends a row for the entry, fills its fact cells and scrolls to it; returns the row.
    int AppendEntry(FileEntry* entry);
    FileEntry* EntryAt(int row) const;
    int RowCount() const { return topLevelItemCount(); }
    std::vector<int> SelectedRows() const;  // top to bottom
    void RemoveRow(int row);
    void RemoveAllRows();
    void SetStatus(int row, const QString& text);
    // Marks a row whose conversion failed: its texts in the failure colour, an error icon and
    // the tip "Conversion failed" on the status cell.
    void SetRowFailed(int row, bool failed);
    bool IsRowFailed(int row) const;
    // The frame that shows files may be dropped here.
    void SetDropHighlight(bool on);
    bool DropHighlight() const { return m_dropHighlight; }
    // The text an empty list shows.
    static QString PlaceholderText();
    QString CellText(int row, int column) const;
    void EnsureRowVisible(int row);

    // A header click: ascending, unless the column was sorted ascending last, then descending.
    void SortByColumn(int column);

signals:
    // The context menu is wanted at this global position.
    void contextMenuWanted(const QPoint& globalPos);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_dropHighlight = false;
    int m_lastSortColumn = -1;
    bool m_lastAscending = false;
};

}  // namespace brevimo
