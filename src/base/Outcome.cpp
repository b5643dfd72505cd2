// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Outcome.h"

namespace brevimo {

// The switch has no default, so a compiler that warns on unhandled enumerators flags a kind added
// to OutcomeKind but not named here.
const char* OutcomeKindName(OutcomeKind kind) {
    switch (kind) {
        case OutcomeKind::kConverted: return "converted";
        case OutcomeKind::kFailed: return "failed";
        case OutcomeKind::kSkipped: return "skipped";
        case OutcomeKind::kCancelled: return "cancelled";
        case OutcomeKind::kLoadFailed: return "load-failed";
        case OutcomeKind::kSameAsSource: return "same-as-source";
        case OutcomeKind::kFolderFailed: return "folder-failed";
        case OutcomeKind::kFileFailed: return "file-failed";
        case OutcomeKind::kVerificationFailed: return "verification-failed";
        case OutcomeKind::kUpToDate: return "up-to-date";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer, which is
    // then named like kFailed.
    return "failed";
}

}  // namespace brevimo
