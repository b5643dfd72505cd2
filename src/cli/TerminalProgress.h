// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The CLI's progress display: one line on stderr, redrawn in place, only on a terminal. With
// several workers each has a slot of its own on that line.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "convert/ProgressSink.h"

namespace brevimo {

class TerminalProgress {
public:
    // One slot per worker; with one, the slot shows its file's bar too.
    TerminalProgress(bool enabled, std::atomic<bool>& cancel, int slots);

    // The batch line is kept here, and each worker reports through its slot.
    void BeginRun(int files, const std::string& formatName);
    void StartFile(int position);
    std::unique_ptr<IProgressSink> Slot(int index);
    void EndRun();

    // Erases the progress line so that a status line can be printed.
    void ClearLine();

private:
    static constexpr int kBarCells = 30;
    struct SlotState {
        std::string line;
        int range = 0;
        int pos = 0;
    };
    friend class SlotSink;
    void SetSlotLine(int slot, const std::string& text);
    void SetSlotRange(int slot, int maximum);
    void SetSlotPos(int slot, int position);
    void DrawLocked();

    const bool m_enabled;
    std::atomic<bool>& m_cancel;
    std::mutex m_mutex;
    std::string m_batch;
    std::vector<SlotState> m_slots;
    int m_files = 0;
    std::string m_formatName;
    const bool m_parallel;
};

}  // namespace brevimo
