// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
/* Run once when one of FFmpeg's libraries is first loaded: libav's notes about damaged input
   would otherwise land in a converter's terminal output. A level the program chose itself (the
   tests link libav directly and may set one) is left alone. */
#include <dlfcn.h>
#include <libavutil/log.h>

__attribute__((visibility("hidden"))) void BrevimoLibavLoaded(void* handle);

void BrevimoLibavLoaded(void* handle) {
    /* Every FFmpeg library depends on libavutil, so its functions are found from any of them. */
    int (*get)(void) = (int (*)(void))dlsym(handle, "av_log_get_level");
    void (*set)(int) = (void (*)(int))dlsym(handle, "av_log_set_level");
    if (get && set && get() == AV_LOG_INFO) set(AV_LOG_QUIET);
}
