// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion progress window, which is the engine's progress sink for a run: a frameless
// panel centred on the main window whose Cancel button raises a flag the running loop reads.
#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <atomic>
#include <vector>

#include "convert/ProgressSink.h"
#include "widgets/SkinDialog.h"

namespace brevimo {

class CConvertProgressDlg : public CSkinDialog, public IProgressSink {
    Q_OBJECT
public:
    explicit CConvertProgressDlg(QWidget* owner);

    void BeginRun(int files) override;
    void EndRun() override;
    void SetBatchLine(const std::string& text) override;
    void StepBatchBar() override;
    void SetFileLine(const std::string& text) override;
    void SetFileBarRange(int maximum) override;
    void SetFileBarPos(int position) override;
    int FileBarWidth() override;
    void Pump() override;
    // Read by the conversion threads of a run of several files at once too.
    bool IsCancelled() override { return m_cancelled; }
    void RequestCancel() { m_cancelled = true; }

    // Several files at once: one file line and bar per worker, above the batch line; the window
    // grows by a line and bar for each worker past the first. Called once, before BeginRun.
    void SetWorkers(int count);
    int Workers() const { return static_cast<int>(m_fileLines.size()); }
    void SetWorkerFile(int worker, const std::string& line, int range, int position);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Below the file line and bar of the next worker.
    void AddWorkerRow();

    std::vector<QLabel*> m_fileLines;  // one per worker; the first is the one-at-a-time run's
    std::vector<QProgressBar*> m_fileBars;
    QLabel* m_batchLine;
    QProgressBar* m_batchBar;
    QPushButton* m_cancel;
    std::atomic<bool> m_cancelled{false};
    bool m_running = false;
    QElapsedTimer m_sincePump;
};

}  // namespace brevimo
