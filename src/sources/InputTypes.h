// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Input type codes: the number a file name's extension maps to. It picks the sources that may
// open the file and travels with the file's list entry; writers and tag rules need only these.
#pragma once

namespace brevimo {

enum InputTypeCode : int {
    kInputMp3 = 1000,
    kInputWav = 2000,
    kInputModule = 3000,
    kInputMidi = 3050,
    kInputCda = 3100,
    kInputFlac = 3200,
    kInputWavPack = 3300,
    kInputAc3 = 3400,
    kInputAdx = 3500,
    kInputApe = 3600,
    kInputMpc = 3700,
    kInputSpeex = 3800,
    kInputTta = 3900,
    kInputOgg = 4000,
    kInputAu = 5000,
    kInputAiff = 5100,
    kInputAmr = 5500,
    kInputAac = 6000,
    kInputMp4 = 6600,
    kInputWma = 7000,
    kInputOther = 9000,  // any extension the table does not know
};

}  // namespace brevimo
