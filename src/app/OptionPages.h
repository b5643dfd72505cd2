// The pages of the Options sheet. Each page starts from its plain values, edits them in its
// controls and hands them back from Values(); none of them touches the Settings or the store.
// A page that was never shown hands back what it was given.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "app/OptionValues.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

namespace brevimo {

class CSoundSection;
class CSpinEdit;
class CTagSection;
class IWindowShell;

// One WMA encoding the runtime offers.
struct WmaOffer {
    int sampleRate = 0;
    int bitRate = 0;  // bit/s
    int channels = 0;
};
// Makes sure the WMA runtime is there (it may ask to download it) and lists its formats in the
// runtime's order; empty when there is no runtime.
using WmaOfferSource = std::function<std::vector<WmaOffer>()>;

class COptPage : public QWidget {
    Q_OBJECT
public:
    COptPage(IWindowShell& shell, const char* name, const QString& caption, QWidget* parent);
    const QString& Caption() const { return m_caption; }
    // The first showing; the WMA page fills its list only then.
    void Activate();
    bool Visited() const { return m_visited; }
    // Takes the controls' values; false, with the message shown and the focus on the field,
    // when one is refused and the page has to stay.
    virtual bool Validate() = 0;

protected:
    virtual void OnFirstShow() {}

    IWindowShell& m_shell;
    QVBoxLayout* m_layout;

private:
    QString m_caption;
    bool m_visited = false;
};

class COptOutputPage : public COptPage {
    Q_OBJECT
public:
    COptOutputPage(IWindowShell& shell, const GeneralPageValues& values, QWidget* parent);
    bool Validate() override;
    const GeneralPageValues& Values() const { return m_values; }

private:
    void UpdateFolderControls();
    GeneralPageValues m_values;
    QComboBox* m_folderRule;
    QLineEdit* m_folder;
    QPushButton* m_browse;
    QCheckBox* m_createDirs;
    QLabel* m_example;
    QCheckBox* m_browseOutput;
    QButtonGroup* m_mono;
    QCheckBox* m_docs;
    QCheckBox* m_filterOn;
    QLineEdit* m_filter;
    QComboBox* m_exists;
    QSpinBox* m_simultaneous;
};

// One entry of a presets list: the value it carries and what it sets; -1 where it sets nothing
// (Auto and Custom).
struct EncodingPreset {
    const char* text;
    int value;
    int second;  // kbit/s or bits
    int rate;
    int channel;  // radio index
};

// MP3, WAV and OGG: presets, sample rate, bit rate (or bits), channels; the rules between them
// are the subclasses'.
class CPresetPage : public COptPage {
    Q_OBJECT
public:
    struct Layout {
        const char* name;
        const char* caption;
        std::vector<EncodingPreset> presets;  // Auto first, Custom last
        std::vector<int> rates;               // Hz
        const char* secondLabel;
        const char* secondUnit;  // the text of a value that `seconds` does not offer
        std::vector<std::pair<QString, int>> seconds;
        std::vector<const char*> channelTexts, channelNames;
    };
    CPresetPage(IWindowShell& shell, const Layout& layout, const PresetPageValues& values,
                QWidget* parent);
    bool Validate() override;
    const PresetPageValues& Values() const { return m_values; }

protected:
    // Rules run after the user picked a value; the current values are already updated.
    virtual void RatePicked() {}
    virtual void SecondPicked() {}
    virtual void ChannelPicked() {}
    void SelectSecond(int value);
    void SelectRate(int value);
    // Call at the end of a subclass constructor: fills the controls and connects the handlers.
    void Start();

    PresetPageValues m_values;
    int m_rate = 0, m_second = 0, m_channel = 0;  // what the controls show
    QGroupBox* m_encoding;
    CTagSection* m_tags = nullptr;
    CSoundSection* m_sound = nullptr;

private:
    void PresetPicked(int index);
    void SetCustom();
    void SetEncodingEnabled(bool on);
    Layout m_encodingLayout;
    QComboBox* m_presets;
    QComboBox* m_rates;
    QComboBox* m_seconds;
    QButtonGroup* m_channels;
};

class COptMp3Page : public CPresetPage {
    Q_OBJECT
public:
    COptMp3Page(IWindowShell& shell, const PresetPageValues& values, QWidget* parent);
    bool Validate() override;

protected:
    void RatePicked() override;
    void SecondPicked() override;

private:
    QButtonGroup* m_version;
};

class COptWavPage : public CPresetPage {
    Q_OBJECT
public:
    COptWavPage(IWindowShell& shell, const PresetPageValues& values, QWidget* parent);
};

class COptOggPage : public CPresetPage {
    Q_OBJECT
public:
    COptOggPage(IWindowShell& shell, const PresetPageValues& values, QWidget* parent);

protected:
    void RatePicked() override { Bound(); }
    void SecondPicked() override { Bound(); }
    void ChannelPicked() override { Bound(); }

private:
    void Bound();
};

class CPageWMAOptions : public COptPage {
    Q_OBJECT
public:
    CPageWMAOptions(IWindowShell& shell, const WmaPageValues& values, WmaOfferSource offers,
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

class CAmrOptPage : public COptPage {
    Q_OBJECT
public:
    CAmrOptPage(IWindowShell& shell, const AmrPageValues& values, QWidget* parent);
    bool Validate() override;
    const AmrPageValues& Values() const { return m_values; }

private:
    void UpdateEnabled();
    AmrPageValues m_values;
    QButtonGroup* m_type;
    QComboBox *m_nb, *m_wb, *m_awb;
    QCheckBox *m_dtx, *m_awbDtx;
    CSoundSection* m_sound;
};

// The AAC page, and with `mp4` the MP4/M4A/M4B page (no MPEG version, a tag section).
class COptAacPage : public COptPage {
    Q_OBJECT
public:
    COptAacPage(IWindowShell& shell, bool mp4, const AacPageValues& values, QWidget* parent);
    bool Validate() override;
    const AacPageValues& Values() const { return m_values; }

private:
    void Show(const AacPageValues& values);
    void UpdateEnabled();
    bool m_mp4;
    AacPageValues m_values;
    QCheckBox* m_auto;
    QButtonGroup* m_mode;
    QComboBox* m_bitRate;
    CSpinEdit* m_quality;
    QLabel* m_qualityNote;
    QCheckBox *m_tns, *m_midSide;
    QButtonGroup* m_mpeg = nullptr;
    QButtonGroup* m_block;
    QGroupBox* m_advanced;
    CTagSection* m_tags = nullptr;
    CSoundSection* m_sound;
};

using COptM4aPage = COptAacPage;

}  // namespace brevimo
