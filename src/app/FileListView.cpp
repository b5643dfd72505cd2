// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FileListView.h"

#include <QApplication>
#include <QCollator>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>

#include "convert/driver/FileList.h"
#include "base/PathUtils.h"
#include "widgets/Skin.h"

namespace brevimo {

namespace {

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

constexpr int kEntryRole = Qt::UserRole + 1;
constexpr int kFailedRole = Qt::UserRole + 2;

// The leading decimal number of a text; none counts as 0.
long long LeadingNumber(const QString& text, qsizetype& pos) {
    long long value = 0;
    while (pos < text.size() && text[pos].isSpace()) ++pos;
    bool negative = pos < text.size() && text[pos] == '-';
    if (negative) ++pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        if (value < (1LL << 50)) value = value * 10 + (text[pos].unicode() - '0');
        ++pos;
    }
    return negative ? -value : value;
}

// Seconds of "m:ss" or "h:mm:ss"; -1 for an empty (unknown) duration, so those sort first.
long long DurationSeconds(const QString& text) {
    if (!text.contains(':')) return -1;
    long long total = 0;
    qsizetype pos = 0;
    for (;;) {
        total = total * 60 + LeadingNumber(text, pos);
        if (pos >= text.size() || text[pos] != ':') break;
        ++pos;
    }
    return total;
}

class CFileListItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return CellLess(SortKindOf(column), text(column), other.text(column));
    }
};

}  // namespace

SortKind SortKindOf(int column) {
    return column >= 0 && column < kColumnCount ? kColumns[column].sort : SortKind::kText;
}

bool CellLess(SortKind kind, const QString& a, const QString& b) {
    switch (kind) {
        case SortKind::kNumber: {
            qsizetype pa = 0, pb = 0;
            return LeadingNumber(a, pa) < LeadingNumber(b, pb);
        }
        case SortKind::kDuration:
            return DurationSeconds(a) < DurationSeconds(b);
        case SortKind::kText:
            break;
    }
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
    const int order = collator.compare(a, b);
    if (order != 0) return order < 0;
    return a < b;
}

CFileListView::CFileListView(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(kColumnCount);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    auto* headerItem = new QTreeWidgetItem;
    for (int c = 0; c < kColumnCount; ++c) {
        headerItem->setText(c, kColumns[c].title);
        headerItem->setTextAlignment(c, kColumns[c].align | Qt::AlignVCenter);
    }
    setHeaderItem(headerItem);
    QHeaderView* head = header();
    head->setStretchLastSection(false);
    head->setSectionsMovable(false);
    head->setSectionsClickable(true);
    head->setSortIndicatorShown(false);
    const double scale = skin::FontScale();
    for (int c = 0; c < kColumnCount; ++c) setColumnWidth(c, qRound(kColumns[c].width * scale));
    // The names take what the window grows by; the fact columns keep their widths.
    head->setSectionResizeMode(kColumnFile, QHeaderView::Stretch);
    head->setMinimumSectionSize(qRound(40 * scale));
    connect(head, &QHeaderView::sectionClicked, this, &CFileListView::SortByColumn);
}

int CFileListView::AppendEntry(FileEntry* entry) {
    auto* item = new CFileListItem;
    item->setData(0, kEntryRole, QVariant::fromValue(reinterpret_cast<quintptr>(entry)));
    const QString texts[kColumnCount] = {
        QString::fromStdString(FileNameOf(entry->path)),
        QString::fromStdString(DurationText(entry->durationSeconds)),
        QString::fromStdString(BitrateText(entry->bitrateKbps)),
        QString::fromStdString(FrequencyText(entry->sampleRate)),
        QString::fromStdString(ChannelsText(*entry)),
        QString(),
    };
    for (int c = 0; c < kColumnCount; ++c) {
        item->setText(c, texts[c]);
        item->setTextAlignment(c, kColumns[c].align | Qt::AlignVCenter);
    }
    item->setToolTip(kColumnFile, QString::fromStdString(entry->path));
    addTopLevelItem(item);
    scrollToItem(item);
    return indexOfTopLevelItem(item);
}

FileEntry* CFileListView::EntryAt(int row) const {
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item) return nullptr;
    return reinterpret_cast<FileEntry*>(item->data(0, kEntryRole).value<quintptr>());
}

std::vector<int> CFileListView::SelectedRows() const {
    std::vector<int> rows;
    for (int row = 0; row < topLevelItemCount(); ++row)
        if (topLevelItem(row)->isSelected()) rows.push_back(row);
    return rows;
}

void CFileListView::RemoveRow(int row) {
    delete takeTopLevelItem(row);
}

void CFileListView::RemoveAllRows() {
    clear();
}

void CFileListView::SetStatus(int row, const QString& text) {
    if (QTreeWidgetItem* item = topLevelItem(row)) item->setText(kColumnStatus, text);
}

QString CFileListView::CellText(int row, int column) const {
    QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(column) : QString();
}

void CFileListView::EnsureRowVisible(int row) {
    if (QTreeWidgetItem* item = topLevelItem(row)) scrollToItem(item);
}

void CFileListView::SortByColumn(int column) {
    const bool ascending = !(column == m_lastSortColumn && m_lastAscending);
    header()->setSortIndicatorShown(true);
    sortItems(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    m_lastSortColumn = column;
    m_lastAscending = ascending;
}

void CFileListView::SetRowFailed(int row, bool failed) {
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item || item->data(0, kFailedRole).toBool() == failed) return;
    item->setData(0, kFailedRole, failed);
    for (int c = 0; c < kColumnCount; ++c)
        item->setForeground(c, failed ? QBrush(skin::kFailureInk) : QBrush());
    QIcon icon;
    if (failed) {
        icon = QIcon::fromTheme("dialog-error");
        if (icon.isNull()) icon = style()->standardIcon(QStyle::SP_MessageBoxCritical);
    }
    item->setIcon(kColumnStatus, icon);
    item->setToolTip(kColumnStatus, failed ? "Conversion failed" : QString());
}

bool CFileListView::IsRowFailed(int row) const {
    QTreeWidgetItem* item = topLevelItem(row);
    return item && item->data(0, kFailedRole).toBool();
}

void CFileListView::SetDropHighlight(bool on) {
    if (m_dropHighlight == on) return;
    m_dropHighlight = on;
    viewport()->update();
}

QString CFileListView::PlaceholderText() {
    return "Drop audio files or folders here\nor use Add Files to choose them";
}

void CFileListView::paintEvent(QPaintEvent* event) {
    QTreeWidget::paintEvent(event);
    QPainter p(viewport());
    const QRect area = viewport()->rect();
    if (topLevelItemCount() == 0) {
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.drawText(area.adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap,
                   PlaceholderText());
    }
    if (m_dropHighlight) {
        p.setPen(QPen(skin::kSelection, 3, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(area.adjusted(2, 2, -2, -2));
    }
}

void CFileListView::contextMenuEvent(QContextMenuEvent* event) {
    QPoint pos = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard)
        pos = viewport()->mapToGlobal(viewport()->rect().center());
    emit contextMenuWanted(pos);
    event->accept();
}

}  // namespace brevimo
