// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FileListView.h"

#include <QApplication>
#include <QCollator>
#include <QContextMenuEvent>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "base/PathUtils.h"
#include "convert/driver/FileList.h"
#include "widgets/Skin.h"

namespace brevimo {

namespace {

// Holds the file list's rows in a flat vector behind a Qt table model and shows them in a tree
// view with whole-row selection. The column table above the functions gives each column its title,
// design width, alignment and sort kind. The model formats each cell from the entry on demand and
// stores only a status text, a failure flag and a name collation key per row. Sorting first works
// out a stable permutation from collation keys, text ranks or numbers read from the entries, then
// moves the rows and remaps persistent indexes so the selection follows. The view forwards its
// calls to the model, toggles the sort direction on header clicks, paints the empty-list
// placeholder and drop frame, and repaints only on-screen selected rows.
constexpr struct {
    const char* title;
    int width;
    Qt::Alignment align;
    SortKind sort;
} kColumns[kColumnCount] = {
    {"File", 152, Qt::AlignLeft, SortKind::kText},
    {"Duration", 65, Qt::AlignRight, SortKind::kDuration},
    {"Bit Rate", 65, Qt::AlignRight, SortKind::kNumber},
    {"Freq.", 65, Qt::AlignRight, SortKind::kNumber},
    {"Channels", 60, Qt::AlignLeft, SortKind::kText},
    {"Status", 145, Qt::AlignLeft, SortKind::kText},
};

// The leading decimal number of a text; none counts as 0.
long long LeadingNumber(const QString& text, qsizetype& pos) {
    long long value = 0;
    while (pos < text.size() && text[pos].isSpace()) ++pos;
    // A minus sign counts only right before the digits; "-" on its own reads as 0.
    bool negative = pos < text.size() && text[pos] == '-';
    if (negative) ++pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        // Once the value reaches 2^50, further digits are read past but not added, so value * 10 +
        // 9 stays far below the long long limit.
        if (value < (1LL << 50)) value = value * 10 + (text[pos].unicode() - '0');
        ++pos;
    }
    return negative ? -value : value;
}

// Seconds of "m:ss" or "h:mm:ss"; -1 for an empty (unknown) duration, so those sort first.
long long DurationSeconds(const QString& text) {
    // A text with no ':' ranks below every real duration, since those are never below 0.
    if (!text.contains(':')) return -1;
    long long total = 0;
    qsizetype pos = 0;
    for (;;) {
        // Each field shifts the total by a factor of 60: "1:02:03" gives 1, then 62, then 3723
        // seconds, and "4:05" gives 245.
        total = total * 60 + LeadingNumber(text, pos);
        // Stops at the first field that has no ':' after it, so trailing text is ignored.
        if (pos >= text.size() || text[pos] != ':') break;
        ++pos;
    }
    return total;
}

const QCollator& Collator() {
    // thread_local gives each thread its own collator, built on that thread's first call;
    // FileNameSortKey runs on the adding workers as well as on the window's thread, so no collator
    // object is shared between threads.
    static thread_local QCollator collator = [] {
        // The C locale collates by code point, numbers and case included; English collation
        // stands in for it there.
        QLocale locale;
        if (locale.language() == QLocale::C) locale = QLocale(QLocale::English);
        QCollator c{locale};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(true);
        return c;
    }();
    return collator;
}

// What CellLess reads from the cell text of a number or duration column, taken from the entry
// without writing the text first.
long long NumberKey(int column, const FileEntry& entry) {
    switch (column) {
        case kColumnDuration:
            // A zero duration maps to -1, the same value DurationSeconds gives a cell without ':',
            // so unknown durations sort first in either path.
            return entry.durationSeconds ? static_cast<long long>(entry.durationSeconds) : -1;
        case kColumnBitRate:
            return entry.bitrateKbps;
        case kColumnFreq:
            return entry.sampleRate;
        // SortedOrder calls this only for the three number and duration columns, so this case is
        // not reached from there.
        default:
            return 0;
    }
}

// Ranks of distinct texts in CellLess order. Made from collation keys, so that the sort compares
// bytes, not texts.
std::vector<long long> TextRanks(const std::vector<QString>& texts) {
    const size_t count = texts.size();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(count);
    for (const QString& text : texts) keys.push_back(Collator().sortKey(text));
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), size_t{0});
    // Texts the collation finds equal, such as two that differ only in case, are ordered by code
    // point as CellLess orders them, so distinct inputs always get distinct ranks.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int byKey = keys[a].compare(keys[b]);
        return byKey != 0 ? byKey < 0 : texts[a] < texts[b];
    });
    std::vector<long long> rank(count);
    // order lists indexes in sorted order, and inverting it gives each text its position: texts
    // {"c","a","b"} sort to order {1,2,0}, so rank is {2,0,1}.
    for (size_t i = 0; i < count; ++i) rank[order[i]] = static_cast<long long>(i);
    return rank;
}

const QIcon& ErrorIcon() {
    // Built once, on first use; a theme with no "dialog-error" icon gets the style's standard
    // critical icon instead.
    static const QIcon icon = [] {
        QIcon i = QIcon::fromTheme("dialog-error");
        return i.isNull() ? QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical) : i;
    }();
    return icon;
}

}  // namespace

SortKind SortKindOf(int column) {
    // A column outside the table sorts as text.
    return column >= 0 && column < kColumnCount ? kColumns[column].sort : SortKind::kText;
}

QCollatorSortKey FileNameSortKey(const std::string& path) {
    // Uses the same per-thread collator and settings as CellLess, so a key made on a worker
    // compares like one made on the window's thread.
    return Collator().sortKey(QString::fromStdString(FileNameOf(path)));
}

bool CellLess(SortKind kind, const QString& a, const QString& b) {
    switch (kind) {
        // Number and duration cells compare only their numbers, and text after the number is
        // ignored; equal numbers stay tied, and the stable sort keeps their previous order.
        case SortKind::kNumber: {
            qsizetype pa = 0, pb = 0;
            return LeadingNumber(a, pa) < LeadingNumber(b, pb);
        }
        case SortKind::kDuration:
            return DurationSeconds(a) < DurationSeconds(b);
        case SortKind::kText:
            break;
    }
    const int order = Collator().compare(a, b);
    if (order != 0) return order < 0;
    return a < b;
}

// --- The model ------------------------------------------------------------------------------

int CFileListModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CFileListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant CFileListModel::data(const QModelIndex& index, int role) const {
    // A stale row beyond the vector yields nothing; the column needs no check because every valid
    // index of this model is below columnCount.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const int column = index.column();
    const Row& row = m_rows[static_cast<size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return CellText(index.row(), column);
        case Qt::TextAlignmentRole:
            // The column's own alignment, always centred vertically.
            return QVariant::fromValue(kColumns[column].align | Qt::AlignVCenter);
        case Qt::ToolTipRole:
            // The File cell shortens the name with FileNameOf, and its tip shows the whole
            // RowName.
            if (column == kColumnFile) return QString::fromStdString(RowName(*row.entry));
            if (column == kColumnStatus && row.failed) return QString("Conversion failed");
            return {};
        case Qt::ForegroundRole:
            // A failed row's text takes the failure colour in every column, which is why SetFailed
            // reports the whole row.
            return row.failed ? QVariant(QBrush(skin::kFailureInk)) : QVariant();
        case Qt::DecorationRole:
            return column == kColumnStatus && row.failed ? QVariant(ErrorIcon()) : QVariant();
        default:
            return {};
    }
}

QVariant CFileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only the horizontal header has titles; the vertical header and out-of-range sections get
    // nothing.
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
    if (role == Qt::DisplayRole) return QString(kColumns[section].title);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(kColumns[section].align | Qt::AlignVCenter);
    return {};
}

void CFileListModel::Append(const std::vector<FileEntry*>& entries,
                            std::vector<QCollatorSortKey> nameKeys) {
    // An empty batch returns before beginInsertRows, whose last row would otherwise come before
    // its first.
    if (entries.empty()) return;
    // Keys that do not match the entries one for one, the default empty vector included, are all
    // made again here on the calling thread.
    if (nameKeys.size() != entries.size()) {
        nameKeys.clear();
        nameKeys.reserve(entries.size());
        for (const FileEntry* entry : entries) nameKeys.push_back(FileNameSortKey(entry->path));
    }
    const int first = rowCount();
    // New rows go at the end: with 3 rows and 2 entries this announces rows 3 to 4.
    beginInsertRows({}, first, first + static_cast<int>(entries.size()) - 1);
    m_rows.reserve(m_rows.size() + entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        m_rows.push_back({entries[i], QString(), false, std::move(nameKeys[i])});
    endInsertRows();
}

FileEntry* CFileListModel::EntryAt(int row) const {
    // nullptr for a row outside the list.
    return row >= 0 && row < rowCount() ? m_rows[static_cast<size_t>(row)].entry : nullptr;
}

std::unordered_set<const FileEntry*> CFileListModel::RemoveRows(const std::vector<int>& rows) {
    std::unordered_set<const FileEntry*> gone;
    // Runs of neighbouring rows, so that a block of 50,000 rows is one removal.
    std::vector<std::pair<int, int>> runs;
    // Rows are expected ascending with no repeats; a row that follows the last run extends it, so
    // {2,3,4,9} gives the runs [2,4] and [9,9]. Out-of-range rows are skipped and not returned.
    for (int row : rows) {
        if (row < 0 || row >= rowCount()) continue;
        gone.insert(m_rows[static_cast<size_t>(row)].entry);
        if (!runs.empty() && runs.back().second + 1 == row)
            runs.back().second = row;
        else
            runs.emplace_back(row, row);
    }
    // A few runs are removed one by one, from the last to the first, so erasing one run never
    // shifts the row numbers of a run still to be removed.
    if (runs.size() <= 64) {
        for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
            beginRemoveRows({}, it->first, it->second);
            m_rows.erase(m_rows.begin() + it->first, m_rows.begin() + it->second + 1);
            endRemoveRows();
        }
        return gone;
    }
    // Scattered rows: each removal would move every row after it, so the rows are compacted in
    // one pass and the view starts afresh.
    std::vector<bool> removed(m_rows.size());
    // Every removed row is marked; the loop below moves each kept row down to the next free slot,
    // keeping their order.
    for (const auto& [first, last] : runs)
        for (int row = first; row <= last; ++row) removed[size_t(row)] = true;
    // A reset invalidates every persistent index, so unlike the per-run removals the selection and
    // current row are not carried over.
    beginResetModel();
    size_t kept = 0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (removed[i]) continue;
        if (kept != i) m_rows[kept] = std::move(m_rows[i]);
        ++kept;
    }
    // Everything after the kept rows is moved-from and is cut off.
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(kept), m_rows.end());
    endResetModel();
    return gone;
}

void CFileListModel::Clear() {
    // shrink_to_fit gives back the vector's memory, which an emptied list of many rows would
    // otherwise keep.
    beginResetModel();
    m_rows.clear();
    m_rows.shrink_to_fit();
    endResetModel();
}

QString CFileListModel::CellText(int row, int column) const {
    // An out-of-range row gives an empty text rather than failing.
    if (row < 0 || row >= rowCount()) return {};
    const Row& r = m_rows[static_cast<size_t>(row)];
    switch (column) {
        case kColumnFile: {
            // A sheet's track: its file, its number and its title.
            std::string name = FileNameOf(RowName(*r.entry));
            // Only an entry with cue data and a non-empty title gets " - " and the title after its
            // name.
            if (r.entry->cue && !r.entry->cue->tags.title.empty())
                name += " - " + r.entry->cue->tags.title;
            return QString::fromStdString(name);
        }
        case kColumnDuration:
            return QString::fromStdString(DurationText(r.entry->durationSeconds));
        case kColumnBitRate:
            return QString::fromStdString(BitrateText(r.entry->bitrateKbps));
        case kColumnFreq:
            return QString::fromStdString(FrequencyText(r.entry->sampleRate));
        case kColumnChannels:
            return QString::fromStdString(ChannelsText(*r.entry));
        case kColumnStatus:
            // Status is the only stored text; every other column is formatted from the entry on
            // each call.
            return r.status;
        default:
            return {};
    }
}

void CFileListModel::SetStatus(int row, const QString& text) {
    if (row < 0 || row >= rowCount()) return;
    m_rows[static_cast<size_t>(row)].status = text;
    // Only the status cell's text changed, so only its display role is reported.
    const QModelIndex cell = index(row, kColumnStatus);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
}

void CFileListModel::SetFailed(int row, bool failed) {
    // An unchanged flag emits nothing, so repeated marks cost no repaint.
    if (row < 0 || row >= rowCount() || m_rows[static_cast<size_t>(row)].failed == failed) return;
    m_rows[static_cast<size_t>(row)].failed = failed;
    // The whole row is reported, since the failure colour applies to every cell and the icon to
    // the status cell.
    emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

bool CFileListModel::IsFailed(int row) const {
    return row >= 0 && row < rowCount() && m_rows[static_cast<size_t>(row)].failed;
}

std::vector<int> CFileListModel::SortedOrder(int column, bool ascending) const {
    const size_t count = m_rows.size();
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    // Descending swaps the comparator's arguments instead of reversing the result, so rows that
    // compare equal keep their current relative order in both directions.
    auto sortBy = [&](auto less, std::vector<int>::iterator from, std::vector<int>::iterator to) {
        if (ascending)
            std::stable_sort(from, to, less);
        else
            std::stable_sort(from, to, [&less](int a, int b) { return less(b, a); });
    };
    auto row = [this](int i) -> const Row& { return m_rows[static_cast<size_t>(i)]; };

    if (column == kColumnFile) {
        // By the keys made when the rows came; names the collation finds equal (they differ in
        // case, or are the same name in two folders) then go by their characters.
        auto keyLess = [&row](int a, int b) {
            return row(a).nameKey->compare(*row(b).nameKey) < 0;
        };
        sortBy(keyLess, order.begin(), order.end());
        std::vector<std::pair<QString, int>> texts;
        // Walks runs of neighbouring rows whose keys compare equal; after the key sort such rows
        // are always next to each other.
        for (size_t start = 0; start < count;) {
            size_t end = start + 1;
            while (end < count && row(order[end]).nameKey->compare(*row(order[start]).nameKey) == 0)
                ++end;
            // Only runs of two or more need the tie-break: their File texts are built once and
            // sorted by code point, in the same direction as the main sort.
            if (end - start > 1) {
                texts.clear();
                for (size_t i = start; i < end; ++i)
                    texts.emplace_back(CellText(order[i], kColumnFile), order[i]);
                std::vector<int> run(end - start);
                std::iota(run.begin(), run.end(), 0);
                sortBy([&texts](int a,
                                int b) { return texts[size_t(a)].first < texts[size_t(b)].first; },
                       run.begin(), run.end());
                // The run's slots in order are refilled with the row numbers in their new order.
                for (size_t i = 0; i < run.size(); ++i)
                    order[start + i] = texts[size_t(run[i])].second;
            }
            start = end;
        }
        return order;
    }

    std::vector<long long> keys(count);
    if (SortKindOf(column) == SortKind::kText) {
        // Channels and Status have few distinct texts: each is ranked once, the rows by rank.
        // The channel texts are compared as the engine writes them, before any QString is made.
        std::vector<QString> distinct;
        std::vector<int> idOf(count);
        if (column == kColumnChannels) {
            std::unordered_map<std::string, int> ids;
            for (size_t i = 0; i < count; ++i) {
                // try_emplace gives a text the next id the first time it appears, and later rows
                // reuse it: rows "Stereo", "Mono", "Stereo" get ids 0, 1, 0, and distinct becomes
                // {"Stereo", "Mono"}.
                auto [at, added] = ids.try_emplace(ChannelsText(*m_rows[i].entry),
                                                   static_cast<int>(distinct.size()));
                if (added) distinct.push_back(QString::fromStdString(at->first));
                idOf[i] = at->second;
            }
        } else {
            QHash<QString, int> ids;
            for (size_t i = 0; i < count; ++i) {
                // Status texts are compared as they are shown; equal texts share one id through
                // the hash.
                const QString text = CellText(static_cast<int>(i), column);
                auto at = ids.constFind(text);
                if (at == ids.constEnd()) {
                    at = ids.insert(text, static_cast<int>(distinct.size()));
                    distinct.push_back(text);
                }
                idOf[i] = *at;
            }
        }
        // Each row's key becomes its text's rank, so the final sort compares integers only.
        const std::vector<long long> rank = TextRanks(distinct);
        for (size_t i = 0; i < count; ++i) keys[i] = rank[size_t(idOf[i])];
    } else {
        // Number and duration columns read the entry directly, giving the same keys CellLess would
        // read from the formatted cells.
        for (size_t i = 0; i < count; ++i) keys[i] = NumberKey(column, *m_rows[i].entry);
    }
    sortBy([&keys](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; }, order.begin(),
           order.end());
    return order;
}

void CFileListModel::SortRows(int column, bool ascending) {
    const size_t count = m_rows.size();
    const std::vector<int> order = SortedOrder(column, ascending);

    // Rows only move, so a layout change is reported instead of a reset; the persistent indexes
    // are remapped between the two signals.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<Row> sorted;
    sorted.reserve(count);
    std::vector<int> newRow(count);
    for (size_t i = 0; i < count; ++i) {
        // newRow maps old rows to new ones: for order {2,0,1}, old row 2 becomes row 0, row 0
        // becomes row 1 and row 1 becomes row 2.
        newRow[size_t(order[i])] = static_cast<int>(i);
        sorted.push_back(std::move(m_rows[size_t(order[i])]));
    }
    m_rows.swap(sorted);
    // The selection and the current row move with their rows.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    // The column stays; only the row changes.
    for (const QModelIndex& i : from) to.append(index(newRow[size_t(i.row())], i.column()));
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// --- The view -------------------------------------------------------------------------------

CFileListView::CFileListView(QWidget* parent)
    : QTreeView(parent), m_model(new CFileListModel(this)) {
    // The model is a child of the view, so it is deleted with it.
    setModel(m_model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // All rows are one line high, which lets the view skip measuring each of many rows.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QHeaderView* head = header();
    head->setStretchLastSection(false);
    head->setSectionsMovable(false);
    head->setSectionsClickable(true);
    // Hidden until SortByColumn shows it on the first header click; until then rows stay in the
    // order they were added.
    head->setSortIndicatorShown(false);
    const double scale = skin::FontScale();
    // Design widths grow with the desktop font: at a scale of 1.5 the File column starts at 228
    // pixels.
    for (int c = 0; c < kColumnCount; ++c) setColumnWidth(c, qRound(kColumns[c].width * scale));
    // The names take what the window grows by; the fact columns keep their widths.
    head->setSectionResizeMode(kColumnFile, QHeaderView::Stretch);
    head->setMinimumSectionSize(qRound(40 * scale));
    connect(head, &QHeaderView::sectionClicked, this, &CFileListView::SortByColumn);
}

void CFileListView::AppendEntries(const std::vector<FileEntry*>& entries,
                                  std::vector<QCollatorSortKey> nameKeys) {
    if (entries.empty()) return;
    QScrollBar* bar = verticalScrollBar();
    // Read before appending, because the new rows raise the scroll bar's maximum; an empty list
    // also counts as followed.
    const bool following = RowCount() == 0 || bar->value() >= bar->maximum();
    m_model->Append(entries, std::move(nameKeys));
    if (following) scrollToBottom();
}

std::vector<int> CFileListView::SelectedRows() const {
    std::vector<int> rows;
    const QItemSelection selection = selectionModel()->selection();
    for (const QItemSelectionRange& range : selection)
        for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
    // Ranges may overlap or come in any order; sorting and dropping repeats gives each row once,
    // top to bottom, as RemoveRows expects.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void CFileListView::SelectRow(int row, bool selected) {
    // The Rows flag selects or deselects every cell of the row, not just column 0.
    selectionModel()->select(m_model->index(row, 0), (selected ? QItemSelectionModel::Select
                                                               : QItemSelectionModel::Deselect) |
                                                         QItemSelectionModel::Rows);
}

QRect CFileListView::RowRect(int row) const {
    // The row's first cell in viewport coordinates; an out-of-range row gives an empty rectangle.
    return visualRect(m_model->index(row, 0));
}

std::unordered_set<const FileEntry*> CFileListView::RemoveRows(const std::vector<int>& rows) {
    return m_model->RemoveRows(rows);
}

void CFileListView::RemoveAllRows() {
    m_model->Clear();
}

void CFileListView::SetStatus(int row, const QString& text) {
    m_model->SetStatus(row, text);
}

void CFileListView::EnsureRowVisible(int row) {
    if (row >= 0 && row < RowCount()) scrollTo(m_model->index(row, 0));
}

void CFileListView::SortByColumn(int column) {
    // The first click on a column sorts ascending; another click on it toggles to descending and
    // back, and a click on a different column starts ascending.
    const bool ascending = !(column == m_lastSortColumn && m_lastAscending);
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    m_model->SortRows(column, ascending);
    m_lastSortColumn = column;
    m_lastAscending = ascending;
    // Emitted only for header clicks; SortAgain re-sorts without it.
    emit sorted();
}

void CFileListView::SortAgain() {
    // Before any header click there is nothing to redo; the header already shows this sort, so
    // only the rows change.
    if (m_lastSortColumn >= 0) m_model->SortRows(m_lastSortColumn, m_lastAscending);
}

void CFileListView::SetRowFailed(int row, bool failed) {
    m_model->SetFailed(row, failed);
}

bool CFileListView::IsRowFailed(int row) const {
    return m_model->IsFailed(row);
}

void CFileListView::SetDropHighlight(bool on) {
    if (m_dropHighlight == on) return;
    m_dropHighlight = on;
    // The frame itself is drawn in paintEvent, over the viewport.
    viewport()->update();
}

QString CFileListView::PlaceholderText() {
    return "Drop audio files or folders here\nor use Add Files to choose them";
}

void CFileListView::paintEvent(QPaintEvent* event) {
    // The tree paints the rows first, so the placeholder and the drop frame land on top.
    QTreeView::paintEvent(event);
    QPainter p(viewport());
    const QRect area = viewport()->rect();
    if (RowCount() == 0) {
        p.setPen(palette().color(QPalette::PlaceholderText));
        // Inset by 12 pixels and word-wrapped, so the two-line text stays inside a narrow list.
        p.drawText(area.adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap,
                   PlaceholderText());
    }
    if (m_dropHighlight) {
        p.setPen(QPen(skin::kSelection, 3, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        // Inset by 2 pixels so the whole 3-pixel pen stays inside the viewport.
        p.drawRect(area.adjusted(2, 2, -2, -2));
    }
}

// Only the rows on screen can need painting: a selection of many scattered rows then costs a
// look at each range, not a search of the rows for each.
QRegion CFileListView::visualRegionForSelection(const QItemSelection& selection) const {
    // No row at the top edge means no rows are shown, so nothing needs repainting.
    const QModelIndex topIndex = indexAt(QPoint(0, 0));
    if (selection.isEmpty() || !topIndex.isValid()) return {};
    const QModelIndex bottomIndex = indexAt(QPoint(0, viewport()->height() - 1));
    const int first = topIndex.row();
    // When the list ends above the viewport's bottom, the last row is the last one visible.
    const int last = bottomIndex.isValid() ? bottomIndex.row() : RowCount() - 1;
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        // Only valid top-level ranges belong to this flat list.
        if (!range.isValid() || range.parent().isValid()) continue;
        // Each range is clipped to the visible rows, and a range wholly off screen is skipped:
        // with rows 100 to 140 shown, a range from 90 to 105 repaints rows 100 to 105.
        const int top = std::max(range.top(), first);
        const int bottom = std::min(range.bottom(), last);
        if (top > bottom) continue;
        const QRect from = visualRect(m_model->index(top, 0));
        const QRect to = visualRect(m_model->index(bottom, 0));
        // One full-width band per range covers every column, as whole-row selection draws them.
        region += QRect(0, from.top(), viewport()->width(), to.bottom() - from.top() + 1);
    }
    return region;
}

void CFileListView::contextMenuEvent(QContextMenuEvent* event) {
    QPoint pos = event->globalPos();
    // A keyboard request has no pointer position, so the menu opens at the list's centre.
    if (event->reason() == QContextMenuEvent::Keyboard)
        pos = viewport()->mapToGlobal(viewport()->rect().center());
    // The window owns the menu; the view only reports where it is wanted.
    emit contextMenuWanted(pos);
    event->accept();
}

}  // namespace brevimo
