// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ProgressWindows.h"

#include <QCloseEvent>

#include "app/ShellUtils.h"
#include "widgets/SkinButtons.h"

namespace brevimo {

namespace {

QProgressBar* MakeBar(QWidget* parent, const QString& name, const QRect& geometry) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setGeometry(geometry);
    bar->setTextVisible(false);
    bar->setRange(0, 100);
    bar->setValue(0);
    return bar;
}

QLabel* MakeLine(QWidget* parent, const QString& name, const QRect& geometry) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Laid out on the 320 x 95 dialog-unit grid of the design at 1.5 pixels a unit; each further
// worker adds a line and bar at the same pitch.
constexpr int kRowPitch = 48;
// At most this often a run serves the window's events: 25 times a second, the pace at which
// a run of several files at once shows its progress.
constexpr qint64 kPumpIntervalMs = 40;

// QProgressBar::setValue repaints at once whenever the bar's look changes, which during a run
// means once per pixel of progress; with updates off for the call the new value is only marked
// for the next paint, which the paced event serving does.
void SetBarValue(QProgressBar* bar, int value) {
    bar->setUpdatesEnabled(false);
    bar->setValue(value);
    bar->setUpdatesEnabled(true);
}

}  // namespace

CConvertProgressDlg::CConvertProgressDlg(QWidget* owner) : CSkinDialog(owner) {
    setObjectName("convertProgress");
    setFixedSize(480, 143);
    AddWorkerRow();
    m_batchLine = MakeLine(this, "convertBatchLine", {11, 59, 459, 15});
    m_batchBar = MakeBar(this, "convertBatchBar", {11, 75, 459, 20});
    m_cancel = new CSkinButton("Cancel", this);
    m_cancel->setObjectName("convertCancel");
    m_cancel->setGeometry(202, 108, 75, 24);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_cancelled = true; });
}

void CConvertProgressDlg::AddWorkerRow() {
    const int y = 11 + kRowPitch * Workers();
    const QString suffix = Workers() ? QString::number(Workers() + 1) : QString();
    m_fileLines.push_back(MakeLine(this, "convertFileLine" + suffix, {11, y, 459, 15}));
    m_fileBars.push_back(MakeBar(this, "convertFileBar" + suffix, {11, y + 16, 459, 20}));
}

void CConvertProgressDlg::SetWorkers(int count) {
    while (Workers() < count) AddWorkerRow();
    const int grow = kRowPitch * (Workers() - 1);
    m_batchLine->move(11, 59 + grow);
    m_batchBar->move(11, 75 + grow);
    m_cancel->move(202, 108 + grow);
    setFixedSize(480, 143 + grow);
}

void CConvertProgressDlg::SetWorkerFile(int worker, const std::string& line, int range,
                                        int position) {
    if (worker < 0 || worker >= Workers()) return;
    const auto w = static_cast<size_t>(worker);
    m_fileLines[w]->setText(QString::fromStdString(line));
    QProgressBar* bar = m_fileBars[w];
    bar->setRange(0, std::max(range, 1));
    SetBarValue(bar, std::clamp(position, 0, bar->maximum()));
}

void CConvertProgressDlg::BeginRun(int files) {
    m_cancelled = false;
    m_running = true;
    m_sincePump.invalidate();
    m_batchBar->setRange(0, std::max(files, 1));
    m_batchBar->setValue(0);
    for (QProgressBar* bar : m_fileBars) bar->setValue(0);
    CentreOnOwner();
    show();
    raise();
}

void CConvertProgressDlg::EndRun() {
    m_running = false;
    hide();
}

void CConvertProgressDlg::SetBatchLine(const std::string& text) {
    m_batchLine->setText(QString::fromStdString(text));
}

void CConvertProgressDlg::StepBatchBar() {
    SetBarValue(m_batchBar, std::min(m_batchBar->value() + 1, m_batchBar->maximum()));
}

void CConvertProgressDlg::SetFileLine(const std::string& text) {
    m_fileLines.front()->setText(QString::fromStdString(text));
}

void CConvertProgressDlg::SetFileBarRange(int maximum) {
    m_fileBars.front()->setRange(0, std::max(maximum, 1));
}

void CConvertProgressDlg::SetFileBarPos(int position) {
    QProgressBar* bar = m_fileBars.front();
    SetBarValue(bar, std::clamp(position, bar->minimum(), bar->maximum()));
}

int CConvertProgressDlg::FileBarWidth() {
    return m_fileBars.front()->width();
}

void CConvertProgressDlg::Pump() {
    // Called after every chunk: serving the queue (and repainting) that often cost short files
    // about 40 % more time than the conversions themselves. At this pace the window still
    // answers at once, and a Cancel click is seen within a frame.
    if (m_sincePump.isValid() && m_sincePump.elapsed() < kPumpIntervalMs) return;
    DrainMessageQueue();
    m_sincePump.start();
}

void CConvertProgressDlg::closeEvent(QCloseEvent* event) {
    // The routine still draws into this window: a close request during the run is a Cancel.
    if (m_running) {
        m_cancelled = true;
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace brevimo
