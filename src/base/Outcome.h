// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// How one file of a run ended. The kind is decided where it happens (the driver, the file list,
// the scheduler); the Status text is what the list shows for it. Front ends read the kind (the
// CLI's JSON kinds, the window's failed rows and run summary), never the text.
#pragma once

#include <string>

namespace brevimo {

enum class OutcomeKind {
    kConverted,
    kFailed,
    kSkipped,
    kCancelled,
    kLoadFailed,
    kSameAsSource,
    kFolderFailed,
    kFileFailed,
    kVerificationFailed,
    kUpToDate,  // update rule: the output is what the source and settings would make now
};

struct Outcome {
    OutcomeKind kind = OutcomeKind::kFailed;
    // The Status cell: the output's file name (a dry run's whole target path), or why not.
    std::string text;

    bool Converted() const { return kind == OutcomeKind::kConverted; }
};

// The stable name scripts match: "converted", "failed", "skipped", "cancelled", "load-failed",
// "same-as-source", "folder-failed", "file-failed", "verification-failed", "up-to-date".
const char* OutcomeKindName(OutcomeKind kind);

}  // namespace brevimo
