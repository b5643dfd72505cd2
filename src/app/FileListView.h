// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's list of files: one row per file entry, six columns, whole-row selection of
// several rows, and sorting by a header click. Rows point at entries the CFileList owns. The
// rows are a flat vector behind a table model, so a list of a hundred thousand files costs a
// couple of hundred bytes a row (most of it the name's collation key, kept so that a sort by
// name compares bytes) and the view paints only the rows on screen.
#pragma once

#include <QAbstractTableModel>
#include <QCollatorSortKey>
#include <QTreeView>
#include <optional>
#include <unordered_set>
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
// The collation key CellLess orders the File cell of this path by. Any thread may make it: the
// adding workers do, so that the window never makes a hundred thousand of them at once.
QCollatorSortKey FileNameSortKey(const std::string& path);

class CFileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // `nameKeys` are the entries' FileNameSortKey, in order; made here when empty.
    void Append(const std::vector<FileEntry*>& entries,
                std::vector<QCollatorSortKey> nameKeys = {});
    FileEntry* EntryAt(int row) const;
    // Removes the rows (ascending, no repeats) and returns their entries.
    std::unordered_set<const FileEntry*> RemoveRows(const std::vector<int>& rows);
    void Clear();
    QString CellText(int row, int column) const;
    void SetStatus(int row, const QString& text);
    void SetFailed(int row, bool failed);
    bool IsFailed(int row) const;
    // A stable sort by the column's cell texts, as CellLess orders them.
    void SortRows(int column, bool ascending);

private:
    struct Row {
        FileEntry* entry;
        QString status;
        bool failed = false;
        std::optional<QCollatorSortKey> nameKey;  // always set; the key has no empty state
    };
    // The rows in a stable order by the column, as CellLess orders the cells.
    std::vector<int> SortedOrder(int column, bool ascending) const;
    std::vector<Row> m_rows;
};

class CFileListView : public QTreeView {
    Q_OBJECT
public:
    explicit CFileListView(QWidget* parent);

    // Appends rows for the entries; the view follows them down while it is scrolled to the end.
    void AppendEntries(const std::vector<FileEntry*>& entries,
                       std::vector<QCollatorSortKey> nameKeys = {});
    FileEntry* EntryAt(int row) const { return m_model->EntryAt(row); }
    int RowCount() const { return m_model->rowCount(); }
    std::vector<int> SelectedRows() const;  // top to bottom
    void SelectRow(int row, bool selected);
    QRect RowRect(int row) const;
    // Removes the rows (ascending) and returns their entries.
    std::unordered_set<const FileEntry*> RemoveRows(const std::vector<int>& rows);
    void RemoveRow(int row) { RemoveRows({row}); }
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
    QString CellText(int row, int column) const { return m_model->CellText(row, column); }
    void EnsureRowVisible(int row);

    // A header click: ascending, unless the column was sorted ascending last, then descending.
    void SortByColumn(int column);
    // The last header click's sort once more, for rows added since.
    void SortAgain();
    bool Sorted() const { return m_lastSortColumn >= 0; }

signals:
    // The context menu is wanted at this global position.
    void contextMenuWanted(const QPoint& globalPos);
    // A header click sorted the list.
    void sorted();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;

private:
    CFileListModel* m_model;
    bool m_dropHighlight = false;
    int m_lastSortColumn = -1;
    bool m_lastAscending = false;
};

}  // namespace brevimo
