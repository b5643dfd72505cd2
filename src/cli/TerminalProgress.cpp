// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/TerminalProgress.h"

#include <cstdio>

#include "convert/driver/Driver.h"

namespace brevimo {

// Adapts one worker's IProgressSink calls to one slot of the shared display. Only the file line,
// range and position reach the slot. The batch-level calls do nothing because the owner builds the
// batch line itself, and cancellation is read from the owner's shared flag.
class SlotSink : public IProgressSink {
public:
    // The sink holds a reference to its owner, so it must not outlive the TerminalProgress it came
    // from.
    SlotSink(TerminalProgress& owner, int slot) : m_owner(owner), m_slot(slot) {}
    void BeginRun(int) override {}
    void EndRun() override {}
    void SetBatchLine(const std::string&) override {}
    void StepBatchBar() override {}
    void SetFileLine(const std::string& text) override { m_owner.SetSlotLine(m_slot, text); }
    void SetFileBarRange(int maximum) override { m_owner.SetSlotRange(m_slot, maximum); }
    void SetFileBarPos(int position) override { m_owner.SetSlotPos(m_slot, position); }
    int FileBarWidth() override { return TerminalProgress::kBarCells; }
    void Pump() override {}
    bool IsCancelled() override { return m_owner.m_cancel; }

private:
    TerminalProgress& m_owner;
    int m_slot;
};

// A slot count below 1 still gets one slot. With more than one, the slots share the line and show
// no bars.
TerminalProgress::TerminalProgress(bool enabled, std::atomic<bool>& cancel, int slots)
    : m_enabled(enabled),
      m_cancel(cancel),
      m_slots(static_cast<size_t>(slots < 1 ? 1 : slots)),
      m_parallel(slots > 1) {}

void TerminalProgress::EndRun() {
    ClearLine();
}

void TerminalProgress::BeginRun(int files, const std::string& formatName) {
    std::lock_guard lock(m_mutex);
    m_files = files;
    m_formatName = formatName;
}

void TerminalProgress::StartFile(int position) {
    std::lock_guard lock(m_mutex);
    m_batch = BatchLine(position, m_files, m_formatName);
    DrawLocked();
}

std::unique_ptr<IProgressSink> TerminalProgress::Slot(int index) {
    return std::make_unique<SlotSink>(*this, index);
}

void TerminalProgress::SetSlotLine(int slot, const std::string& text) {
    std::lock_guard lock(m_mutex);
    m_slots[slot].line = text;
    // A new file line starts its bar from empty.
    m_slots[slot].pos = 0;
    DrawLocked();
}

void TerminalProgress::SetSlotRange(int slot, int maximum) {
    std::lock_guard lock(m_mutex);
    // There is no redraw here; the next position update shows the new range.
    m_slots[slot].range = maximum;
}

void TerminalProgress::SetSlotPos(int slot, int position) {
    std::lock_guard lock(m_mutex);
    m_slots[slot].pos = position;
    DrawLocked();
}

void TerminalProgress::ClearLine() {
    if (!m_enabled) return;
    std::lock_guard lock(m_mutex);
    // Returns to the start of the line, then erases to its end.
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
}

// Callers must hold m_mutex. Slots without a line are left out.
void TerminalProgress::DrawLocked() {
    if (!m_enabled) return;
    std::string out = "\r\033[K" + m_batch;
    for (const SlotState& s : m_slots) {
        if (s.line.empty()) continue;
        out += "  " + s.line;
        if (!m_parallel && s.range > 0) {
            // With a range of 30, position 15 gives 15 cells of '#' and 15 of '.'. A position past
            // the range, such as 45, is clamped to the full 30.
            int cells = s.pos * kBarCells / s.range;
            if (cells > kBarCells) cells = kBarCells;
            out += " [" + std::string(static_cast<size_t>(cells), '#') +
                   std::string(static_cast<size_t>(kBarCells - cells), '.') + "]";
        }
    }
    std::fputs(out.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace brevimo
