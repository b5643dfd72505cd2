// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The WMA page: the runtime's formats (listed at the first showing), the tag section, Sound.
#pragma once

#include <functional>
#include <vector>

#include "app/OptPage.h"

namespace brevimo {

// One WMA encoding the runtime offers.
struct WmaOffer {
    int sampleRate = 0;
    int bitRate = 0;  // bit/s
    int channels = 0;
};
// Makes sure the WMA runtime is there (it may ask to download it) and lists its formats in the
// runtime's order; empty when there is no runtime.
using WmaOfferSource = std::function<std::vector<WmaOffer>()>;

class COptWmaPage : public COptPage {
    Q_OBJECT
public:
    COptWmaPage(IWindowShell& shell, const WmaPageValues& values, WmaOfferSource offers,
                QWidget* parent);
    bool Validate() override;
    const WmaPageValues& Values() const { return m_values; }

protected:
    void OnFirstShow() override;

private:
    WmaPageValues m_values;
    WmaOfferSource m_source;
    std::vector<WmaOffer> m_offers;
    QComboBox* m_list;
    CTagSection* m_tags;
    CSoundSection* m_sound;
};

}  // namespace brevimo
