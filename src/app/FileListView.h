// The main window's list of files: one row per file entry, six columns, whole-row selection of
// several rows, and sorting by a header click. Rows point at entries the CFileList owns.
#pragma once

#include <QTreeWidget>
#include <vector>

#include "convert/FileEntry.h"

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
// True when cell text `a` sorts before `b` in a column of the given kind.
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
    QString CellText(int row, int column) const;
    void EnsureRowVisible(int row);

    // A header click: ascending, unless the column was sorted ascending last, then descending.
    void SortByColumn(int column);

signals:
    // The context menu is wanted at this global position.
    void contextMenuWanted(const QPoint& globalPos);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int m_lastSortColumn = -1;
    bool m_lastAscending = false;
};

}  // namespace brevimo
