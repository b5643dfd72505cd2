// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Signals.h"

#include <csignal>
#include <iterator>

namespace brevimo {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<bool> g_stop{false};
std::atomic<int> g_firstSignal{0};
// Set before the handlers go in: a signal the parent ignores (nohup) stays ignored.
bool g_ignored[std::size(kStopSignals)] = {};

void SetAll(void (*handler)(int)) {
    for (size_t i = 0; i < std::size(kStopSignals); ++i) {
        if (g_ignored[i]) continue;
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        sigaction(kStopSignals[i], &action, nullptr);
    }
}

extern "C" void OnStopSignal(int signal) {
    int none = 0;
    g_firstSignal.compare_exchange_strong(none, signal);
    g_stop = true;
    // The next one, of any kind, ends the process the ordinary way.
    SetAll(SIG_DFL);
}

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "set from a signal handler");

}  // namespace

std::atomic<bool>& StopRequested() {
    return g_stop;
}

void CatchStopSignals() {
    for (size_t i = 0; i < std::size(kStopSignals); ++i) {
        struct sigaction old {};
        g_ignored[i] = sigaction(kStopSignals[i], nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
    }
    SetAll(OnStopSignal);
}

void ReleaseStopSignals() {
    SetAll(SIG_DFL);
}

int StopExitStatus() {
    const int signal = g_firstSignal;
    return signal ? 128 + signal : 0;
}

}  // namespace brevimo
