// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The Options sheet: a tab per page (General, then one per output format), OK and Cancel. It
// starts from plain values and hands them back; the caller copies them into the Settings on OK.
// A page is checked when it is left and when OK is pressed, and keeps the sheet on it while it
// refuses.
#pragma once

#include <array>

#include "app/OptAacPage.h"
#include "app/OptAmrPage.h"
#include "app/OptFlacPage.h"
#include "app/OptM4aPage.h"
#include "app/OptMp3Page.h"
#include "app/OptOggPage.h"
#include "app/OptOpusPage.h"
#include "app/OptOutputPage.h"
#include "app/OptWavPage.h"
#include "app/OptWmaPage.h"
#include "app/OptionValues.h"
#include "widgets/SkinDialog.h"

class QTabWidget;

namespace brevimo {

class IWindowShell;

class COptSheet : public CSkinDialog {
    Q_OBJECT
public:
    static constexpr int kPageCount = 10;

    COptSheet(IWindowShell& shell, const OptionValues& values, WmaOfferSource wmaOffers,
              QWidget* owner);

    // The page shown first; an index that is not a page's opens the first.
    void SetStartPage(int index);
    // The page that was showing when the sheet closed (or is showing now).
    int ActivePageIndex() const { return m_current; }
    // Every page's values; pages never shown return what they were given.
    OptionValues Values() const;

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void TabChanged(int index);

    IWindowShell& m_shell;
    OptionValues m_start;
    QTabWidget* m_tabs;
    COptOutputPage* m_general;
    COptMp3Page* m_mp3;
    COptWavPage* m_wav;
    COptWmaPage* m_wma;
    COptOggPage* m_ogg;
    COptAmrPage* m_amr;
    COptAacPage* m_aac;
    COptM4aPage* m_m4a;
    COptFlacPage* m_flac;
    COptOpusPage* m_opus;
    std::array<COptPage*, kPageCount> m_pages{};
    int m_current = 0;
};

}  // namespace brevimo
