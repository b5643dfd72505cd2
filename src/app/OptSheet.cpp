// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/OptSheet.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/WindowShell.h"
#include "widgets/Skin.h"
#include "widgets/SkinButtons.h"

namespace brevimo {

namespace {

// Holds a page at its natural size and scrolls it only where the screen is too small for the
// sheet (a large font, a high scale factor on a small screen), instead of pushing it off-screen.
class CPageScroll : public QScrollArea {
public:
    // The scroll area takes ownership of the page; widgetResizable stretches it to the viewport
    // when there is room, and with filling off on both the dialog's background shows behind the
    // page.
    CPageScroll(QWidget* page, QWidget* parent) : QScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setWidget(page);
        viewport()->setAutoFillBackground(false);
        page->setAutoFillBackground(false);
    }
    // Asks for the page's whole size, never below its minimum hint, so the sheet is laid out
    // without scroll bars where the screen allows.
    QSize sizeHint() const override {
        return widget()->sizeHint().expandedTo(widget()->minimumSizeHint()) +
               QSize(2 * frameWidth(), 2 * frameWidth());
    }
    // A small minimum lets the tab widget shrink below the page, and the scroll bars take over.
    QSize minimumSizeHint() const override { return {160, 120}; }
};

QRect AvailableArea(QWidget* owner) {
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    // The owner's screen, else the primary one, else a fixed 1024 x 768.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

}  // namespace

COptSheet::COptSheet(IWindowShell& shell, const OptionValues& values, WmaOfferSource wmaOffers,
                     QWidget* owner)
    : CSkinDialog(owner, "Options"), m_shell(shell), m_start(values) {
    setObjectName("optionsSheet");
    setWindowTitle("Options");
    SetEnterEscapeEnd(true);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName("optionsTabs");
    m_tabs->setUsesScrollButtons(true);
    m_tabs->tabBar()->setExpanding(false);
    // Created without a parent; CPageScroll reparents each page below.
    m_general = new COptOutputPage(shell, values.general, nullptr);
    m_mp3 = new COptMp3Page(shell, values.mp3, nullptr);
    m_wav = new COptWavPage(shell, values.wav, nullptr);
    m_wma = new COptWmaPage(shell, values.wma, std::move(wmaOffers), nullptr);
    m_ogg = new COptOggPage(shell, values.ogg, nullptr);
    m_amr = new COptAmrPage(shell, values.amr, nullptr);
    m_aac = new COptAacPage(shell, values.aac, nullptr);
    m_m4a = new COptM4aPage(shell, values.m4a, nullptr);
    m_flac = new COptFlacPage(shell, values.flac, nullptr);
    m_opus = new COptOpusPage(shell, values.opus, nullptr);
    // Each page goes into the scroll area that shows it.
    m_pages = {m_general, m_mp3, m_wav, m_wma, m_ogg, m_amr, m_aac, m_m4a, m_flac, m_opus};
    // Tab indexes follow m_pages, so one index serves the tabs, showEvent, TabChanged and accept.
    for (COptPage* page : m_pages) m_tabs->addTab(new CPageScroll(page, m_tabs), page->Caption());

    auto* ok = new CSkinButton("OK", this, CSkinButton::Kind::kAccent);
    ok->setObjectName("okButton");
    ok->setDefault(true);
    auto* cancel = new CSkinButton("Cancel", this);
    cancel->setObjectName("cancelButton");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {static_cast<QPushButton*>(ok), static_cast<QPushButton*>(cancel)}) {
        // The skin draws the caption bold.
        QFont bold = b->font();
        bold.setBold(true);
        const int text = QFontMetrics(bold).horizontalAdvance(b->text());
        // At least 88 by 28, growing with the bold caption: one 70 pixels wide gives 102.
        b->setMinimumSize(qMax(88, text + 32), qMax(28, QFontMetrics(bold).height() + 12));
        buttons->addWidget(b);
    }
    connect(ok, &QPushButton::clicked, this, &COptSheet::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, skin::kBandHeight + 10, 12, 12);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);

    // Every tab in sight, and the whole of the largest page, as far as the screen allows.
    const QRect area = AvailableArea(owner);
    // Widened to at least the tab bar plus both side margins and 8, then bounded by the screen
    // less 16: a 900-pixel tab bar with 12-pixel margins gives 932, cut to 784 on an 800-pixel
    // area.
    QSize size = sizeHint().expandedTo(
        QSize(m_tabs->tabBar()->sizeHint().width() + 2 * layout->contentsMargins().left() + 8, 0));
    resize(size.boundedTo(area.size() - QSize(16, 16)));

    // Connected last, so the setup raises no tab change.
    connect(m_tabs, &QTabWidget::currentChanged, this, &COptSheet::TabChanged);
}

void COptSheet::SetStartPage(int index) {
    if (index < 0 || index >= kPageCount) index = 0;
    {
        // Blocked so TabChanged does not validate anything; m_current then names the page
        // showEvent activates.
        const QSignalBlocker quiet(m_tabs);
        m_tabs->setCurrentIndex(index);
    }
    m_current = index;
}

void COptSheet::showEvent(QShowEvent* event) {
    // Activated before the base shows the sheet, so the WMA list is filled when it first appears.
    m_pages[static_cast<size_t>(m_current)]->Activate();
    CSkinDialog::showEvent(event);
}

void COptSheet::TabChanged(int index) {
    if (index < 0 || index == m_current) return;
    // The page being left has its say first, from where the user sees it.
    {
        const QSignalBlocker quiet(m_tabs);
        // currentChanged arrives with the new tab already current; the old one is put back
        // silently, so a message from Validate appears over its own page.
        m_tabs->setCurrentIndex(m_current);
    }
    // On refusal the old tab stays and m_current is unchanged.
    if (!m_pages[static_cast<size_t>(m_current)]->Validate()) return;
    {
        const QSignalBlocker quiet(m_tabs);
        m_tabs->setCurrentIndex(index);
    }
    m_current = index;
    // Activate does nothing on later visits.
    m_pages[static_cast<size_t>(index)]->Activate();
}

void COptSheet::accept() {
    // Only the showing page is checked, since every other visited page was validated when it was
    // left.
    if (!m_pages[static_cast<size_t>(m_current)]->Validate()) return;
    CSkinDialog::accept();
}

OptionValues COptSheet::Values() const {
    // Only visited pages replace their part, with what their last Validate took.
    OptionValues v = m_start;
    if (m_general->Visited()) v.general = m_general->Values();
    if (m_mp3->Visited()) v.mp3 = m_mp3->Values();
    if (m_wav->Visited()) v.wav = m_wav->Values();
    if (m_wma->Visited()) v.wma = m_wma->Values();
    if (m_ogg->Visited()) v.ogg = m_ogg->Values();
    if (m_amr->Visited()) v.amr = m_amr->Values();
    if (m_aac->Visited()) v.aac = m_aac->Values();
    if (m_m4a->Visited()) v.m4a = m_m4a->Values();
    if (m_flac->Visited()) v.flac = m_flac->Values();
    if (m_opus->Visited()) v.opus = m_opus->Values();
    return v;
}

}  // namespace brevimo
