// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The Options sheet and its pages, driven through their controls: the General page's checks,
// the rules between the format pages' lists, the WMA list, the tag dialog, and what reaches the
// Settings and the settings file (only OK stores anything).
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "WindowTestSupport.h"
#include "app/FileListView.h"
#include "app/OptSheet.h"
#include "app/OptionValues.h"
#include "platform/store/QtSettingsStore.h"
#include "support/TestSupport.h"
#include "writers/Id3Builder.h"

namespace brevimo::test {
namespace {

// Exact texts of the warnings the sheet raises; Messages() compares whole strings, so any change
// of wording in the sheet has to be matched here word for word.
constexpr const char* kChooseFolder = "Please choose an output folder.";
constexpr const char* kEnterExtensions = "Please enter file extensions you need to filter.";
constexpr const char* kBadCoefficient =
    "Invalid amplification coefficient. It's betwen 10 and 3000.";
constexpr const char* kBadQuality = "Invalid quality value. It's betwen 10 and 500.";

// Range warnings for the FLAC compression level and the Opus bit rate, each shown when a typed
// value falls outside the range it names.
constexpr const char* kBadLevel = "Invalid compression level. It's between 0 and 8.";
constexpr const char* kBadOpusRate = "Invalid bit rate. It's between 6 and 510 kbps.";

// Tab order of the sheet. Each value is both the tab index that ShowPage clicks and the index into
// kPageNames, so both must follow the order of the sheet's tabs.
enum Page { kGeneral, kMp3, kWav, kWma, kOgg, kAmr, kAac, kM4a, kFlac, kOpus };
// Object names of the page widgets that In() and PageWidget() search under; kM4a maps to m4aPage
// and kAmr to amrPage.
const char* const kPageNames[] = {"generalPage", "mp3Page", "wavPage", "wmaPage",  "oggPage",
                                  "amrPage",     "aacPage", "m4aPage", "flacPage", "opusPage"};

// Every stored value, as the store would hold it: two Settings are alike when these are.
std::map<std::string, std::string> Snapshot(const Settings& settings) {
    // Saving all three groups into an in-memory store turns every field into a name and a value.
    // Each int is turned into text so that one map holds both kinds, and two snapshots can be
    // compared with ==.
    MemorySettingsStore out;
    SaveSettings(settings, out, kSaveOptions | kSaveWindow | kSaveFolder);
    std::map<std::string, std::string> all(out.texts.begin(), out.texts.end());
    // If a text and an int were stored under the same name, the int would overwrite the text here.
    for (const auto& [name, value] : out.ints) all[name] = std::to_string(value);
    return all;
}

// Looks up a child of root by its object name. A miss, or a null root, records a failure that
// names the widget and returns null. Most callers use the result at once.
template <class T>
T* Find(QWidget* root, const char* name) {
    T* widget = root ? root->findChild<T*>(name) : nullptr;
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Changes page as a user would, by clicking the centre of the tab, so the sheet's check on leaving
// a page runs. When the bar is too narrow and the tab's centre is outside it, setCurrentIndex is
// used instead.
void ShowPage(QDialog& sheet, int index) {
    auto* tabs = Find<QTabWidget>(&sheet, "optionsTabs");
    QTabBar* bar = tabs->tabBar();
    const QRect tab = bar->tabRect(index);
    if (bar->rect().contains(tab.center()))
        QTest::mouseClick(bar, Qt::LeftButton, {}, tab.center());
    else
        tabs->setCurrentIndex(index);  // scrolled out of sight: what the arrows would reach
}

// Selects an item by its visible text. The asserts end only this helper, without touching the
// list, when the list is missing, lacks the text or is disabled, because a user could not make
// that choice. setCurrentIndex sends the same change signals as a pick from the drop-down.
void Pick(QComboBox* box, const QString& text) {
    ASSERT_NE(box, nullptr);
    const int index = box->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    ASSERT_TRUE(box->isEnabled()) << box->objectName().toStdString();
    box->setCurrentIndex(index);  // what choosing the item in the drop-down does
}

// Near the left edge: a check box or radio stretched by its layout answers only over its
// indicator and text.
void ClickOn(QAbstractButton* button) {
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, {},
                      QPoint(qMin(10, button->width() / 2), button->height() / 2));
}

// Selecting all and pressing Delete clears the old text first. Without that, typing "5" into a box
// that holds 250 could give 2505. The new value then arrives as key presses, so the box gets the
// same edit events as from the keyboard.
void TypeInto(QAbstractSpinBox* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// The sheet on its own, over plain values from `settings`, as the Options command builds it.
class OptionsSheet : public WindowFixture {
protected:
    // Destroys the sheet in the body of the destructor, before the base fixture and its shell,
    // which the sheet was built with, are destroyed.
    ~OptionsSheet() override { sheet.reset(); }

    // Builds a new sheet over a copy of settings, so the sheet changes settings only through Ok().
    // Any previous sheet is replaced and destroyed. firstFile becomes the first file of the list,
    // which the name example and the tag dialog's picture use. wma supplies the runtime's formats.
    // processEvents lets the show finish before the test uses the controls.
    COptSheet& Open(int page, WmaOfferSource wma = {}, const std::string& firstFile = {}) {
        OptionValues values = CopyIn(settings);
        SetFirstListFile(values, firstFile);
        sheet = std::make_unique<COptSheet>(shell, values, std::move(wma), nullptr);
        sheet->SetStartPage(page);
        sheet->show();
        QCoreApplication::processEvents();
        return *sheet;
    }
    // The page widget for a Page value; its name comes from kPageNames.
    QWidget* PageWidget(int page) { return Find<QWidget>(sheet.get(), kPageNames[page]); }
    template <class T>
    T* In(int page, const char* name) {
        return Find<T>(PageWidget(page), name);
    }
    // The text the named list on that page shows at the moment.
    QString Shown(int page, const char* list) { return In<QComboBox>(page, list)->currentText(); }
    // Presses OK; true when the sheet closed, and then the Settings hold its values.
    bool Ok() {
        ClickOn(Find<QPushButton>(sheet.get(), "okButton"));
        if (sheet->isVisible() || sheet->result() != QDialog::Accepted) return false;
        CopyOut(sheet->Values(), settings);
        return true;
    }
    // Takes all recorded messages so that the next check sees only new ones. Each one must carry
    // the exclamation icon, because every refusal in these tests is a warning.
    std::vector<std::string> Messages() {
        std::vector<std::string> texts;
        for (const ShownMessage& m : shell.messages) {
            texts.push_back(m.text);
            EXPECT_EQ(m.icon, MessageIcon::kExclamation) << m.text;
        }
        shell.messages.clear();
        return texts;
    }

    // Default settings over a documents folder. Tests change fields before Open, because Open
    // copies the values as they are at that moment.
    Settings settings{"/home/ana/Documents"};
    std::unique_ptr<COptSheet> sheet;
};

// --- General page ---------------------------------------------------------------------------

TEST_F(OptionsSheet, GeneralPageRefusesAnEmptyFolderAndAnEmptyFilterAndCleansTheFilter) {
    // With the output in the source's folder, the custom folder controls start disabled. Choosing
    // the custom folder enables them but leaves the folder empty, and both OK and a change of page
    // must refuse that.
    settings.DestOutputFolderOpt = kFolderSameAsSource;
    settings.DestSpecifiedFolder.clear();
    COptSheet& s = Open(kGeneral);
    auto* folder = In<QLineEdit>(kGeneral, "customFolderEdit");
    EXPECT_FALSE(folder->isEnabled());
    EXPECT_FALSE(In<QPushButton>(kGeneral, "browseFolderButton")->isEnabled());
    EXPECT_FALSE(In<QCheckBox>(kGeneral, "createDirsCheck")->isEnabled());
    Pick(In<QComboBox>(kGeneral, "outputFolderList"), "A custom folder");
    EXPECT_TRUE(folder->isEnabled());
    EXPECT_TRUE(In<QLabel>(kGeneral, "createDirsExample")->isEnabled());

    // The refusal puts the focus back on the empty folder field.
    EXPECT_FALSE(Ok());
    EXPECT_EQ(Messages(), std::vector<std::string>{kChooseFolder});
    EXPECT_EQ(s.focusWidget(), folder);
    // Leaving the page is refused the same way.
    ShowPage(s, kMp3);
    // The tab bar stays on General after the refused click.
    EXPECT_EQ(Find<QTabWidget>(&s, "optionsTabs")->currentIndex(), kGeneral);
    EXPECT_EQ(Messages(), std::vector<std::string>{kChooseFolder});

    // The shell answers the next folder dialog with this path. The dialog's title is recorded so
    // the prompt can be checked.
    shell.folderChoices.push_back("/media/out/");
    ClickOn(In<QPushButton>(kGeneral, "browseFolderButton"));
    EXPECT_EQ(shell.browserTitles, std::vector<std::string>{"Please choose an output folder:"});
    EXPECT_EQ(folder->text(), "/media/out/");

    auto* filter = In<QLineEdit>(kGeneral, "filterEdit");
    EXPECT_FALSE(filter->isEnabled());
    // Checking the filter enables the field and moves the focus into it.
    ClickOn(In<QCheckBox>(kGeneral, "filterCheck"));
    EXPECT_TRUE(filter->isEnabled());
    EXPECT_EQ(s.focusWidget(), filter);
    // A filter made only of spaces and tabs counts as empty.
    filter->setText(" \t  ");
    EXPECT_FALSE(Ok());
    EXPECT_EQ(Messages(), std::vector<std::string>{kEnterExtensions});
    EXPECT_EQ(s.focusWidget(), filter);

    // Spaces around each item are trimmed and ';' becomes ',', as the stored "mp3,wav" shows.
    filter->setText(" mp3 ; wav");
    Pick(In<QComboBox>(kGeneral, "targetExistsList"), "Skip (not convert)");
    // The right-channel radio is stored as MonoType 2.
    ClickOn(In<QRadioButton>(kGeneral, "monoRightRadio"));
    ASSERT_TRUE(Ok());
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(settings.FilterExts, "mp3,wav");
    EXPECT_EQ(settings.EnableExtFilter, 1);
    EXPECT_EQ(settings.DestOutputFolderOpt, kFolderCustom);
    EXPECT_EQ(settings.DestSpecifiedFolder, "/media/out/");
    EXPECT_EQ(settings.TargetExistsOpt, kExistsSkip);
    EXPECT_EQ(settings.MonoType, 2);
}

// Names and times: the example line follows the pattern as it is typed and the safe-names
// choice; the fourth exists rule is Update; OK stores them and the sheet shows them again.
TEST_F(OptionsSheet, NamePatternSafeNamesSourceTimeAndTheUpdateRule) {
    // The stored pattern starts empty, so the example shows the sample's default name, and the
    // keys typed below make up the whole pattern.
    Open(kGeneral);
    auto* example = In<QLabel>(kGeneral, "namePatternExample");
    EXPECT_EQ(example->text().toStdString(), "Example: 01 Song.mp3");
    auto* pattern = In<QLineEdit>(kGeneral, "namePatternEdit");
    pattern->setFocus();
    QTest::keyClicks(pattern, "{artist}/{album}/{track:02} {title}?");
    // The example changes with each key, and under the Automatic safe-names choice the '?' stays
    // in it.
    EXPECT_EQ(example->text().toStdString(), "Example: Ana/First Album/01 Song?.mp3");
    EXPECT_EQ(Shown(kGeneral, "safeNamesList").toStdString(),
              "Automatic (on for FAT, exFAT and NTFS volumes)");
    Pick(In<QComboBox>(kGeneral, "safeNamesList"), "Always (names valid on Windows volumes)");
    // Choosing Always changes the '?' to '_' in the example, while the stored pattern keeps the
    // '?' as it was typed.
    EXPECT_EQ(example->text().toStdString(), "Example: Ana/First Album/01 Song_.mp3");
    EXPECT_FALSE(In<QCheckBox>(kGeneral, "keepTimeCheck")->isChecked());
    ClickOn(In<QCheckBox>(kGeneral, "keepTimeCheck"));
    Pick(In<QComboBox>(kGeneral, "targetExistsList"),
         "Update (convert only new and changed files)");
    ASSERT_TRUE(Ok());
    EXPECT_EQ(settings.OutputNamePattern, "{artist}/{album}/{track:02} {title}?");
    EXPECT_EQ(settings.SafeFileNames, 1);
    EXPECT_EQ(settings.KeepSourceTime, 1);
    EXPECT_EQ(settings.TargetExistsOpt, kExistsUpdate);

    // A new sheet over the stored values has to show each of them again.
    sheet.reset();
    Open(kGeneral);
    EXPECT_EQ(In<QLineEdit>(kGeneral, "namePatternEdit")->text().toStdString(),
              "{artist}/{album}/{track:02} {title}?");
    EXPECT_EQ(Shown(kGeneral, "targetExistsList").toStdString(),
              "Update (convert only new and changed files)");
    EXPECT_EQ(Shown(kGeneral, "safeNamesList").toStdString(),
              "Always (names valid on Windows volumes)");
    EXPECT_TRUE(In<QCheckBox>(kGeneral, "keepTimeCheck")->isChecked());
}

// With a file selected in the list, the example line names that file in the output format.
TEST_F(OptionsSheet, NamePatternExampleNamesTheSelectedFile) {
    // These values go into the window's store, so that the main window's Options command loads
    // them. The OGG format gives the example its extension.
    store.texts["Options/OutputNamePattern"] = "{folder}/{title}";
    store.ints["Options/OutputFormat"] = kFormatOgg;
    const std::string song = File("Live Set/07 Intro.mp3", Facts(10));
    shell.fileChoices.push_back({song});
    Click("addFilesButton");
    // Selecting the first row makes it the file that the sheet's example uses.
    Window().View()->SelectRow(0, true);
    std::string shown;
    // OnOptions runs the sheet modally, so the label is read inside the shell's modal hook, and
    // Cancel ends the sheet there.
    shell.onModal = [&](QDialog& dialog) {
        shown = Find<QLabel>(Find<QWidget>(&dialog, "generalPage"), "namePatternExample")
                    ->text()
                    .toStdString();
        ClickOn(Find<QPushButton>(&dialog, "cancelButton"));
    };
    Window().OnOptions();
    // The file's folder and title fill the pattern, and the extension is that of the output
    // format, ogg, not the source's mp3.
    EXPECT_EQ(shown, "Selected file: Live Set/07 Intro.ogg");
}

TEST_F(OptionsSheet, MonoHelpLinksAndTheLinuxExample) {
    // Clicking a link label is recorded in shell.links, in click order, rather than opened.
    Open(kMp3);
    for (const char* link : {"jointStereoLink", "encoderLink"})
        QTest::mouseClick(In<QLabel>(kMp3, link), Qt::LeftButton);
    EXPECT_EQ(shell.links,
              (std::vector<std::string>{"https://www.google.com/search?q=joint+stereo+vs+stereo",
                                        "https://lame.sourceforge.io/"}));
    ShowPage(*sheet, kGeneral);
    ClickOn(In<QPushButton>(kGeneral, "monoHelpButton"));
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].icon, MessageIcon::kInformation);
    // rfind with position 0 checks that the help text begins with this sentence.
    EXPECT_EQ(
        shell.messages[0].text.rfind("In general, the output sound equals to \"(L+R)/2,\"", 0), 0u);
    // The driver's rule on this system: the source's folders, root dropped, below the folder.
    EXPECT_EQ(In<QLabel>(kGeneral, "createDirsExample")->text(),
              "For example: original file is \"/home/ana/Music/pop/1.mp3\" and output folder is "
              "\"/media/out.\" If the option is checked, the output folder will be "
              "\"/media/out/home/ana/Music/pop.\"");
}

// --- MP3, WAV, OGG ---------------------------------------------------------------------------

// A pick in one list moves the other list just far enough, and the presets show "Custom".
TEST_F(OptionsSheet, Mp3BitRateAndSampleRateRules) {
    // rate and kbps are stored before the sheet opens; list and pick are the change made by hand;
    // wantRate and wantKbps are what OK must store.
    struct Case {
        int rate, kbps;
        const char* list;
        const char* pick;
        int wantRate, wantKbps;
    };
    // For example, from 44100 Hz and 128 kbps, picking 16 kbps brings the rate down to 24000. From
    // 8000 Hz and 64 kbps, picking 128 kbps raises it to 16000. From 44100 Hz and 320 kbps,
    // choosing 22050 Hz brings the bit rate down to 160. A zero on either side stays zero.
    const Case cases[] = {
        {44100, 128, "bitRateList", "16 kbps", 24000, 16},
        {48000, 128, "bitRateList", "32 kbps", 48000, 32},
        {8000, 64, "bitRateList", "128 kbps", 16000, 128},
        {48000, 128, "bitRateList", "24 kbps", 24000, 24},
        {12000, 64, "bitRateList", "80 kbps", 16000, 80},
        {16000, 64, "bitRateList", "192 kbps", 32000, 192},
        {44100, 192, "sampleRateList", "24000 Hz", 24000, 160},
        {44100, 320, "sampleRateList", "22050 Hz", 22050, 160},
        {44100, 128, "sampleRateList", "11025 Hz", 11025, 64},
        {8000, 8, "sampleRateList", "44100 Hz", 44100, 32},
        {44100, 0, "sampleRateList", "8000 Hz", 8000, 0},
        {8000, 0, "sampleRateList", "48000 Hz", 48000, 0},
        {0, 16, "bitRateList", "320 kbps", 0, 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pick) + " from " + std::to_string(c.rate) + "/" +
                     std::to_string(c.kbps));
        // Encoder values by hand, so both lists are enabled. Channel mode 1 is the one the preset
        // list names Joint Stereo.
        settings.AutoDestMP3EncodingParam = 0;
        settings.MP3SampleRate = c.rate;
        settings.MP3BitRate = c.kbps;
        settings.MP3ChannelMode = 1;
        // Each case opens a new sheet over the settings that the previous case stored.
        Open(kMp3);
        Pick(In<QComboBox>(kMp3, c.list), c.pick);
        // Any change by hand leaves the preset list on Custom.
        EXPECT_EQ(Shown(kMp3, "presetList"), "Custom");
        ASSERT_TRUE(Ok());
        EXPECT_EQ(settings.MP3SampleRate, c.wantRate);
        EXPECT_EQ(settings.MP3BitRate, c.wantKbps);
    }
}

TEST_F(OptionsSheet, PresetsSetTheListsAndAutoDisablesThem) {
    // 22050 Hz, 32 kbps and channel mode 1 match a preset, so the preset list shows that preset.
    // Changing the channel radio ends the match.
    settings.AutoDestMP3EncodingParam = 0;
    settings.MP3BitRate = 32;
    settings.MP3SampleRate = 22050;
    settings.MP3ChannelMode = 1;
    Open(kMp3);
    EXPECT_EQ(Shown(kMp3, "presetList"),
              "22050 Hz, 32 kbps, Joint Stereo (OK quality, small size)");
    ClickOn(In<QRadioButton>(kMp3, "stereoRadio"));
    EXPECT_EQ(Shown(kMp3, "presetList"), "Custom");
    // Picking a preset sets all three controls at once: bit rate, sample rate and channels.
    Pick(In<QComboBox>(kMp3, "presetList"),
         "11025 Hz, 16 kbps, Mono (low quality, smaller file size)");
    EXPECT_EQ(Shown(kMp3, "bitRateList"), "16 kbps");
    EXPECT_EQ(Shown(kMp3, "sampleRateList"), "11025 Hz");
    EXPECT_TRUE(In<QRadioButton>(kMp3, "monoRadio")->isChecked());
    // Auto disables both lists and all four channel radios.
    Pick(In<QComboBox>(kMp3, "presetList"), "Auto");
    for (const char* name : {"bitRateList", "sampleRateList"})
        EXPECT_FALSE(In<QWidget>(kMp3, name)->isEnabled()) << name;
    for (const char* name : {"jointStereoRadio", "stereoRadio", "monoRadio", "sameChannelsRadio"})
        EXPECT_FALSE(In<QWidget>(kMp3, name)->isEnabled()) << name;
    ASSERT_TRUE(Ok());
    // Auto stores only itself: the encoder values stay as they were.
    EXPECT_EQ(settings.AutoDestMP3EncodingParam, 1);
    EXPECT_EQ(settings.MP3BitRate, 32);
    EXPECT_EQ(settings.MP3SampleRate, 22050);
    EXPECT_EQ(settings.MP3ChannelMode, 1);

    // With WAV on Auto the bits list starts disabled. Picking a preset turns Auto off, enables the
    // list and stores the preset's three values.
    settings.AutoDestWAVEncodingParam = 1;
    Open(kWav);
    EXPECT_FALSE(In<QWidget>(kWav, "bitsList")->isEnabled());
    Pick(In<QComboBox>(kWav, "presetList"),
         "11025 Hz, 8 bits, Mono (low quality, smaller file size)");
    EXPECT_TRUE(In<QWidget>(kWav, "bitsList")->isEnabled());
    ASSERT_TRUE(Ok());
    EXPECT_EQ(settings.AutoDestWAVEncodingParam, 0);
    EXPECT_EQ(settings.WAVBitsPerSample, 8);
    EXPECT_EQ(settings.WAVSampleRate, 11025);
    EXPECT_EQ(settings.WAVChannelNum, 1);
}

TEST_F(OptionsSheet, OggBitRateKeepsWithinTheEncodersBounds) {
    // channels is stored with rate and kbps. wantKbps is the bit rate OK must store after the
    // bounds are applied.
    struct Case {
        int rate, kbps, channels;
        const char* list;
        const char* pick;
        int wantKbps;
    };
    // For example, mono at 44100 Hz brings 320 kbps down to 224. Dropping to 8000 Hz in stereo
    // brings 320 down to 80. A stereo 480 that becomes mono drops to 224. A zero bit rate stays
    // zero when the rate changes.
    const Case cases[] = {
        {44100, 128, 1, "bitRateList", "320 kbps", 224},
        {44100, 128, 0, "bitRateList", "320 kbps", 320},  // same as the source: no bounds
        {44100, 320, 2, "sampleRateList", "8000 Hz", 80},
        {8000, 8, 2, "bitRateList", "8 kbps", 16},
        {44100, 480, 2, "radio:monoRadio", "", 224},
        {16000, 0, 1, "sampleRateList", "44100 Hz", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " " + c.pick + " from " + std::to_string(c.rate));
        settings.AutoDestOGGEncodingParam = 0;
        settings.OGGSampleRate = c.rate;
        // The case with kbps 8 starts from a stored 16 and then picks 8 kbps. The sheet raises
        // that back to 16.
        settings.OGGBitRate = c.kbps == 8 ? 16 : c.kbps;
        settings.OGGChannels = c.channels;
        Open(kOgg);
        const std::string list = c.list;
        // A list name that begins with "radio:" names a radio to click on the page instead of a
        // list to pick from.
        if (list.rfind("radio:", 0) == 0)
            ClickOn(In<QRadioButton>(kOgg, list.substr(6).c_str()));
        else
            Pick(In<QComboBox>(kOgg, c.list), c.pick);
        EXPECT_EQ(Shown(kOgg, "presetList"), "Custom");
        ASSERT_TRUE(Ok());
        EXPECT_EQ(settings.OGGBitRate, c.wantKbps);
    }
}

// --- AMR, AAC/MP4, WMA -----------------------------------------------------------------------

TEST_F(OptionsSheet, AmrListsShowTheirModesAndFollowTheBand) {
    settings.AMRMode = 9;  // matches no item
    // The wide-band mode and the AWB mode shown below are the items these stored values match.
    settings.AMRWBMode = 8;
    settings.AWBMode = -1;
    Open(kAmr);
    EXPECT_EQ(Shown(kAmr, "nbModeList"), "7.4 kbps");
    EXPECT_EQ(Shown(kAmr, "wbModeList"), "23.85 kbps");
    EXPECT_EQ(Shown(kAmr, "awbModeList"), "15.85 kbps");
    // Narrow band is the stored type, so only its list is enabled; the wide-band radio switches
    // which list is in use.
    EXPECT_TRUE(In<QWidget>(kAmr, "nbModeList")->isEnabled());
    EXPECT_FALSE(In<QWidget>(kAmr, "wbModeList")->isEnabled());
    ClickOn(In<QRadioButton>(kAmr, "wbRadio"));
    EXPECT_FALSE(In<QWidget>(kAmr, "nbModeList")->isEnabled());
    Pick(In<QComboBox>(kAmr, "wbModeList"), "6.60 kbps");
    ClickOn(In<QCheckBox>(kAmr, "awbDtxCheck"));
    ASSERT_TRUE(Ok());
    // The wide-band radio stores AMRType 1 and the 6.60 kbps item is wide-band mode 0. The
    // unmatched narrow-band mode comes back as 4, the 7.4 kbps item shown, and the AWB value -1
    // also comes back as 4.
    EXPECT_EQ(settings.AMRType, 1);
    EXPECT_EQ(settings.AMRMode, 4);
    EXPECT_EQ(settings.AMRWBMode, 0);
    EXPECT_EQ(settings.AWBMode, 4);
    EXPECT_EQ(settings.AWBDTX, 1);
}

TEST_F(OptionsSheet, AacModesResetAndQualityCheck) {
    for (int page : {kAac, kM4a}) {
        SCOPED_TRACE(kPageNames[page]);
        // Settings are reset for each page, so the M4A pass starts from defaults and not from what
        // the AAC pass stored.
        settings = Settings("/home/ana/Documents");
        // Amplification on, at 250, to show that Reset leaves the amplify section alone.
        settings.AmplifyAAC = settings.AmplifyM4A = 1;
        settings.AmplifyAACCoef = settings.AmplifyM4ACoef = 250;
        Open(page);
        auto* quality = In<QSpinBox>(page, "qualityEdit");
        auto* bitRate = In<QComboBox>(page, "bitRateList");
        EXPECT_FALSE(In<QWidget>(page, "vbrRadio")->isEnabled()) << "Auto disables the rest";
        // With Auto off, the VBR side is chosen: quality is enabled and the bit rate is not.
        ClickOn(In<QCheckBox>(page, "autoCheck"));
        EXPECT_TRUE(quality->isEnabled());
        EXPECT_FALSE(bitRate->isEnabled());
        // Switching to ABR moves the focus to the bit rate list, and switching back moves it to
        // the quality box.
        ClickOn(In<QRadioButton>(page, "abrRadio"));
        EXPECT_TRUE(bitRate->isEnabled());
        EXPECT_FALSE(quality->isEnabled());
        EXPECT_EQ(sheet->focusWidget(), bitRate);
        Pick(bitRate, "320 kbps");
        ClickOn(In<QRadioButton>(page, "blockNoLongRadio"));
        ClickOn(In<QRadioButton>(page, "vbrRadio"));
        EXPECT_EQ(sheet->focusWidget(), quality);
        // 600 is over the quality range of 10 to 500, so OK is refused and the focus stays on the
        // quality box.
        TypeInto(quality, "600");
        EXPECT_FALSE(Ok());
        EXPECT_EQ(Messages(), std::vector<std::string>{kBadQuality});
        EXPECT_EQ(sheet->focusWidget(), quality);

        // Reset brings back Auto, quality 100, 128 kbps and both block types, and leaves the
        // amplify check and coefficient as they were.
        ClickOn(In<QPushButton>(page, "resetButton"));
        EXPECT_TRUE(In<QCheckBox>(page, "autoCheck")->isChecked());
        EXPECT_EQ(quality->value(), 100);
        EXPECT_EQ(bitRate->currentText(), "128 kbps");
        EXPECT_TRUE(In<QRadioButton>(page, "blockBothRadio")->isChecked());
        EXPECT_TRUE(In<QCheckBox>(page, "amplifyCheck")->isChecked()) << "not reset";
        EXPECT_EQ(In<QSpinBox>(page, "coefficientEdit")->value(), 250);
        // Auto is turned off again so that OK stores the values after the reset, not only the Auto
        // flag.
        ClickOn(In<QCheckBox>(page, "autoCheck"));
        ASSERT_TRUE(Ok());
        const bool aac = page == kAac;
        EXPECT_EQ(aac ? settings.AutoDestAACEncodingParam : settings.AutoDestM4AEncodingParam, 0);
        EXPECT_EQ(aac ? settings.AACVBR : settings.M4AVBR, 1);
        EXPECT_EQ(aac ? settings.AACVBRQuality : settings.M4AVBRQuality, 100);
        // The block type is 0 for the both-blocks radio that the reset chose.
        EXPECT_EQ(aac ? settings.AACBlockType : settings.M4ABlockType, 0);
        EXPECT_EQ(aac ? settings.AmplifyAACCoef : settings.AmplifyM4ACoef, 250);
    }
    // Only the AAC page offers the MPEG-2 choice, and only the M4A page has a tag section.
    Open(kAac);
    EXPECT_NE(PageWidget(kAac)->findChild<QWidget*>("mpeg2Radio"), nullptr);
    EXPECT_EQ(PageWidget(kM4a)->findChild<QWidget*>("mpeg2Radio"), nullptr);
    EXPECT_EQ(PageWidget(kAac)->findChild<QWidget*>("tagSection"), nullptr);
    EXPECT_NE(PageWidget(kM4a)->findChild<QWidget*>("tagSection"), nullptr);
}

TEST_F(OptionsSheet, WmaListOffersTheRuntimesFormats) {
    int asked = 0;
    // Each offer is a sample rate, a bit rate in bits per second and a channel count. The lambda
    // counts how often the sheet asks for them.
    const std::vector<WmaOffer> offers = {
        {8000, 500, 1}, {22050, 32000, 1}, {44100, 128000, 2}, {48000, 192000, 2}};
    auto source = [&] {
        ++asked;
        return offers;
    };
    struct Case {
        int autoOn, rate, bitRate, channels;
        // The list text expected after opening, or null when no item should be selected.
        const char* shown;  // null: nothing selected
    };
    // 128500 bits per second still shows as the 128 kbps stereo item. Mono at 44100 Hz and 96000
    // Hz match no offer, so nothing is selected and OK stores Auto, as the check after Ok() works
    // out.
    const Case cases[] = {
        {1, 44100, 128000, 2, "Auto"},
        {0, 44100, 128500, 2, "44100 Hz, 128 kbps, Stereo"},
        {0, 44100, 128000, 1, nullptr},
        {0, 96000, 320000, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        settings.AutoDestWMAEncodingParam = c.autoOn;
        settings.WMASampleRate = c.rate;
        settings.WMABitRate = c.bitRate;
        settings.WMAChannels = c.channels;
        asked = 0;
        // The sheet opens on General, so the WMA page has not been shown yet when the count is
        // checked.
        Open(kGeneral, source);
        EXPECT_EQ(asked, 0) << "the runtime is looked for when the page shows";
        ShowPage(*sheet, kWma);
        EXPECT_EQ(asked, 1);
        auto* list = In<QComboBox>(kWma, "wmaFormatList");
        std::vector<QString> items;
        for (int i = 0; i < list->count(); ++i) items.push_back(list->itemText(i));
        // The 8000 Hz offer gets no item. The others appear in order after Auto.
        EXPECT_EQ(items, (std::vector<QString>{"Auto", "22050 Hz, 32 kbps, Mono",
                                               "44100 Hz, 128 kbps, Stereo",
                                               "48000 Hz, 192 kbps, Stereo"}));
        if (c.shown)
            EXPECT_EQ(list->currentText(), c.shown);
        else
            EXPECT_EQ(list->currentIndex(), -1);
        ASSERT_TRUE(Ok());
        EXPECT_EQ(settings.AutoDestWMAEncodingParam, c.autoOn || !c.shown ? 1 : 0);
    }
    // A format picked is stored as the runtime states it.
    Open(kWma, source);
    Pick(In<QComboBox>(kWma, "wmaFormatList"), "22050 Hz, 32 kbps, Mono");
    ASSERT_TRUE(Ok());
    EXPECT_EQ(settings.AutoDestWMAEncodingParam, 0);
    EXPECT_EQ(settings.WMASampleRate, 22050);
    EXPECT_EQ(settings.WMABitRate, 32000);
    EXPECT_EQ(settings.WMAChannels, 1);
    // No runtime: Auto alone.
    Open(kWma);
    EXPECT_EQ(In<QComboBox>(kWma, "wmaFormatList")->count(), 1);
}

TEST_F(OptionsSheet, FlacPageDefaultsLevelCheckAndChosenFormat) {
    // Default FLAC settings: level 5, Auto on, and the lists on the same-as-original item.
    Open(kFlac);
    auto* level = In<QSpinBox>(kFlac, "levelEdit");
    EXPECT_EQ(level->value(), 5);
    EXPECT_TRUE(In<QCheckBox>(kFlac, "autoCheck")->isChecked());
    EXPECT_FALSE(In<QComboBox>(kFlac, "sampleRateList")->isEnabled());
    EXPECT_EQ(Shown(kFlac, "sampleRateList"), kSameAsOriginal);
    EXPECT_EQ(Shown(kFlac, "bitsList"), kSameAsOriginal);
    EXPECT_TRUE(In<QRadioButton>(kFlac, "sameChannelsRadio")->isChecked());
    EXPECT_NE(PageWidget(kFlac)->findChild<QWidget*>("tagSection"), nullptr);

    // 9 and -1 are just outside 0 to 8. Each refusal keeps the focus on the level box.
    for (const char* bad : {"9", "-1"}) {
        TypeInto(level, bad);
        EXPECT_FALSE(Ok()) << bad;
        EXPECT_EQ(Messages(), std::vector<std::string>{kBadLevel});
        EXPECT_EQ(sheet->focusWidget(), level);
    }
    TypeInto(level, "8");
    // With Auto off, the rate and bits lists become enabled for the picks below.
    ClickOn(In<QCheckBox>(kFlac, "autoCheck"));
    Pick(In<QComboBox>(kFlac, "sampleRateList"), "96000 Hz");
    Pick(In<QComboBox>(kFlac, "bitsList"), "24 bits");
    ClickOn(In<QRadioButton>(kFlac, "monoRadio"));
    ASSERT_TRUE(Ok());
    EXPECT_EQ(settings.FLACCompression, 8);
    EXPECT_EQ(settings.AutoDestFLACEncodingParam, 0);
    EXPECT_EQ(settings.FLACSampleRate, 96000);
    EXPECT_EQ(settings.FLACBitsPerSample, 24);
    EXPECT_EQ(settings.FLACChannels, 1);

    // Shown again, the page holds what was stored.
    Open(kFlac);
    EXPECT_EQ(In<QSpinBox>(kFlac, "levelEdit")->value(), 8);
    EXPECT_EQ(Shown(kFlac, "sampleRateList"), "96000 Hz");
    EXPECT_TRUE(In<QRadioButton>(kFlac, "monoRadio")->isChecked());
}

TEST_F(OptionsSheet, OpusPageDefaultsBitRateCheckAndModes) {
    // Default Opus settings: Auto on with the bit rate box disabled at 128, VBR, audio
    // application, and complexity 10.
    Open(kOpus);
    auto* bitRate = In<QSpinBox>(kOpus, "bitRateEdit");
    EXPECT_TRUE(In<QCheckBox>(kOpus, "autoCheck")->isChecked());
    EXPECT_FALSE(bitRate->isEnabled());
    EXPECT_EQ(bitRate->value(), 128);
    EXPECT_TRUE(In<QRadioButton>(kOpus, "vbrRadio")->isChecked());
    EXPECT_TRUE(In<QRadioButton>(kOpus, "audioRadio")->isChecked());
    EXPECT_EQ(Shown(kOpus, "complexityList"), "10 (best)");
    EXPECT_NE(PageWidget(kOpus)->findChild<QWidget*>("tagSection"), nullptr);

    // Turning Auto off enables the bit rate box and focuses it.
    ClickOn(In<QCheckBox>(kOpus, "autoCheck"));
    EXPECT_EQ(sheet->focusWidget(), bitRate);
    // 5 and 511 are just outside 6 to 510. Leaving the page is refused, the tab stays on Opus, and
    // each attempt shows one warning.
    for (const char* bad : {"5", "511"}) {
        TypeInto(bitRate, bad);
        ShowPage(*sheet, kGeneral);
        EXPECT_EQ(Find<QTabWidget>(sheet.get(), "optionsTabs")->currentIndex(), kOpus) << bad;
        EXPECT_EQ(Messages(), std::vector<std::string>{kBadOpusRate});
    }
    TypeInto(bitRate, "96");
    ClickOn(In<QRadioButton>(kOpus, "cbrRadio"));
    ClickOn(In<QRadioButton>(kOpus, "voiceRadio"));
    ClickOn(In<QRadioButton>(kOpus, "monoRadio"));
    Pick(In<QComboBox>(kOpus, "complexityList"), "3");
    ASSERT_TRUE(Ok());
    EXPECT_EQ(settings.AutoDestOpusEncodingParam, 0);
    EXPECT_EQ(settings.OpusBitRate, 96);
    // The CBR radio stores OpusMode 2 and the voice radio stores OpusApplication 1.
    EXPECT_EQ(settings.OpusMode, 2);
    EXPECT_EQ(settings.OpusApplication, 1);
    EXPECT_EQ(settings.OpusComplexity, 3);
    EXPECT_EQ(settings.OpusChannels, 1);
}

// Cancel leaves the settings file as it was; OK writes the two pages' values into it.
TEST_F(OptionsSheet, FlacAndOpusPagesReachTheFileOnlyWithOk) {
    // A real settings file that holds only FirstRun, so no FLAC or Opus key is in it until a save
    // writes one.
    TempDir config;
    const std::string file = config / "Brevimo.conf";
    WriteFile(file, "[Options]\nFirstRun=0\n");
    QtSettingsStore disk(file);
    CMainWindow main(shell, disk, makers);
    // The same edits for both runs: FLAC level 2, then Opus with Auto off at 200 kbps.
    auto change = [&](QDialog& dialog) {
        ShowPage(dialog, kFlac);
        QWidget* flac = Find<QWidget>(&dialog, "flacPage");
        TypeInto(Find<QSpinBox>(flac, "levelEdit"), "2");
        ShowPage(dialog, kOpus);
        QWidget* opus = Find<QWidget>(&dialog, "opusPage");
        ClickOn(Find<QCheckBox>(opus, "autoCheck"));
        TypeInto(Find<QSpinBox>(opus, "bitRateEdit"), "200");
    };
    shell.onModal = [&](QDialog& dialog) {
        change(dialog);
        ClickOn(Find<QPushButton>(&dialog, "cancelButton"));
    };
    main.OnOptions();
    const std::string afterCancel = ReadFile(file);
    // Cancel writes neither key to the file and leaves the window's FLAC level at the default of
    // 5.
    EXPECT_EQ(afterCancel.find("FLACCompression"), std::string::npos);
    EXPECT_EQ(afterCancel.find("OpusBitRate"), std::string::npos);
    EXPECT_EQ(main.GetSettings().FLACCompression, 5);

    shell.onModal = [&](QDialog& dialog) {
        change(dialog);
        ClickOn(Find<QPushButton>(&dialog, "okButton"));
    };
    main.OnOptions();
    const std::string saved = ReadFile(file);
    // OK writes the edited values under the key names that the settings file uses.
    EXPECT_NE(saved.find("FLACCompression=2"), std::string::npos);
    EXPECT_NE(saved.find("AutoDestOpusEncodingParam=0"), std::string::npos);
    EXPECT_NE(saved.find("OpusBitRate=200"), std::string::npos);
    EXPECT_EQ(main.GetSettings().OpusBitRate, 200);
}

// --- Common sections -------------------------------------------------------------------------

TEST_F(OptionsSheet, CoefficientOutsideItsRangeKeepsThePage) {
    // Every format page has the same amplify section with the same range and the same check.
    for (int page : {kMp3, kWav, kWma, kOgg, kAmr, kAac, kM4a, kFlac, kOpus}) {
        SCOPED_TRACE(kPageNames[page]);
        Open(page);
        auto* coefficient = In<QSpinBox>(page, "coefficientEdit");
        EXPECT_FALSE(coefficient->isEnabled());
        ClickOn(In<QCheckBox>(page, "amplifyCheck"));
        EXPECT_TRUE(coefficient->isEnabled());
        EXPECT_EQ(sheet->focusWidget(), coefficient);
        // 5 is below the lowest coefficient, 10, so leaving the page is refused.
        TypeInto(coefficient, "5");
        ShowPage(*sheet, kGeneral);
        EXPECT_EQ(Find<QTabWidget>(sheet.get(), "optionsTabs")->currentIndex(), page);
        EXPECT_EQ(Messages(), std::vector<std::string>{kBadCoefficient});
        EXPECT_EQ(sheet->focusWidget(), coefficient);
        // The arrows keep to the range, whatever was typed.
        coefficient->stepBy(-1);
        EXPECT_EQ(coefficient->value(), 10);
        // From 2995, one step up reaches 3000 and a second step stays at 3000.
        TypeInto(coefficient, "2995");
        coefficient->stepBy(1);
        EXPECT_EQ(coefficient->value(), 3000);
        coefficient->stepBy(1);
        EXPECT_EQ(coefficient->value(), 3000);
        ASSERT_TRUE(Ok());
    }
    // Each pass ended at 3000 and was stored by its own Ok(). Here the MP3 and AMR coefficients
    // and the M4A flag show those passes reached settings.
    EXPECT_EQ(settings.AmplifyMp3Coeff, 3000);
    EXPECT_EQ(settings.AmplifyAMRCoef, 3000);
    EXPECT_EQ(settings.AmplifyM4A, 1);
}

// Stored values come back unchanged from pages that were shown and from pages that were not,
// whatever their codes (the radio conversions both ways included).
TEST_F(OptionsSheet, OkWithoutChangesStoresWhatWasThere) {
    // Values that differ from the defaults on many pages, including codes that the sheet turns
    // into radio choices and back.
    Settings& s = settings;
    s.DestOutputFolderOpt = kFolderCustom;
    s.CreateDirs = 1;
    s.BrowseOutputFolder = 0;
    s.MonoType = 1;
    s.EnableExtFilter = 1;
    s.FilterExts = "flac,ogg";
    s.TargetExistsOpt = kExistsOverwrite;
    s.AutoDestMP3EncodingParam = 0;
    s.MP3ChannelMode = 3;
    s.MP3BitRate = 320;
    s.MP3SampleRate = 48000;
    s.MP3ID3TagType = 0;
    s.MP3WriteID3Version = 2;
    s.MP3Tag.Artist = "Ana";
    s.AutoDestWAVEncodingParam = 0;
    s.WAVChannelNum = 0;
    s.WAVBitsPerSample = 8;
    s.WAVSampleRate = 96000;
    s.AutoDestOGGEncodingParam = 0;
    s.OGGChannels = 1;
    s.OGGBitRate = 64;
    s.OGGSampleRate = 22050;
    s.OGGID3TagType = 2;
    s.AMRType = 1;
    s.AMRDTX = 1;
    s.AutoDestAACEncodingParam = 0;
    s.AACVBR = 0;
    s.AACABRBitRate = 96;
    s.AACMpegVersion = 1;
    s.AACEnableTNS = 1;
    s.AACBlockType = 2;
    s.AutoDestM4AEncodingParam = 0;
    s.M4AVBRQuality = 250;
    s.M4AEnableMidside = 0;
    s.M4AID3TagType = 2;
    s.AmplifyWMA = 1;
    s.AmplifyWMACoeff = 40;
    const auto before = Snapshot(s);

    // OK with only General shown stores every value as it was.
    Open(kGeneral);
    ASSERT_TRUE(Ok());
    EXPECT_EQ(Snapshot(s), before);
    Open(kGeneral);
    // Each page up to M4A is shown before OK. Pages that fill their controls when first shown must
    // still give back the same stored codes.
    for (int page = kMp3; page <= kM4a; ++page) ShowPage(*sheet, page);
    EXPECT_EQ(sheet->ActivePageIndex(), kM4a);
    ASSERT_TRUE(Ok());
    EXPECT_EQ(Snapshot(s), before);
}

TEST_F(OptionsSheet, EditTagDialogEditsThePagesOwnTag) {
    // MP3 tag type 1 is the no-tag choice, so the edit button starts disabled. Adding a tag
    // enables it and stores type 0, as checked at the end.
    settings.MP3ID3TagType = 1;
    settings.M4AID3TagType = 0;
    settings.MP3Tag.Comment = "kept";
    settings.M4ATag.Copyright = "(c) Ana";
    Open(kMp3);
    auto* edit = In<QPushButton>(kMp3, "editTagButton");
    EXPECT_FALSE(edit->isEnabled());
    // Clicking the radio that is already checked leaves the ID3 version radios disabled.
    ClickOn(In<QRadioButton>(kMp3, "noTagRadio"));
    EXPECT_FALSE(In<QWidget>(kMp3, "id3v2Radio")->isEnabled());
    ClickOn(In<QRadioButton>(kMp3, "addTagRadio"));
    EXPECT_TRUE(In<QWidget>(kMp3, "id3v2Radio")->isEnabled());
    ASSERT_TRUE(edit->isEnabled());

    // Counts how often the tag dialog runs, so each modal hook is shown to have been reached.
    int runs = 0;
    shell.onModal = [&](QDialog& dialog) {
        ++runs;
        ASSERT_EQ(dialog.objectName(), "editTagDialog");
        EXPECT_EQ(dialog.windowTitle(), "Edit ID3 Tag");
        EXPECT_TRUE(Find<QLineEdit>(&dialog, "copyrightEdit")->isVisible());
        auto* genre = Find<QComboBox>(&dialog, "genreBox");
        // The genre box holds every ID3v1 genre once, sorted without regard to case, and each one
        // can be found by its name.
        ASSERT_EQ(genre->count(), Id3v1GenreCount());
        for (int i = 1; i < genre->count(); ++i)
            EXPECT_LE(genre->itemText(i - 1).compare(genre->itemText(i), Qt::CaseInsensitive), 0);
        for (int i = 0; i < Id3v1GenreCount(); ++i) {
            const std::string_view name = Id3v1GenreName(i);
            EXPECT_GE(genre->findText(
                          QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))),
                      0);
        }
        auto* title = Find<QLineEdit>(&dialog, "titleEdit");
        EXPECT_FALSE(title->isEnabled()) << "named after the file";
        ClickOn(Find<QCheckBox>(&dialog, "titleAsFileNameCheck"));
        EXPECT_TRUE(title->isEnabled());
        title->setText("Intro");
        Find<QLineEdit>(&dialog, "artistEdit")->setText("Ana");
        genre->setEditText("Chiptune");  // not in the list, kept as typed
        auto* number = Find<QSpinBox>(&dialog, "trackNumberEdit");
        EXPECT_FALSE(number->isEnabled());
        ClickOn(Find<QRadioButton>(&dialog, "trackCustomRadio"));
        EXPECT_TRUE(number->isEnabled());
        // The numbers every tagged format holds, as from the settings file and -s.
        TypeInto(number, "65536");
        ClickOn(Find<QPushButton>(&dialog, "tagOkButton"));
        ASSERT_EQ(shell.messages.size(), 1u);
        EXPECT_EQ(shell.messages[0].text, "Please enter an integer between 0 and 65535.");
        shell.messages.clear();
        EXPECT_TRUE(dialog.isVisible());
        // 300 is accepted and the dialog closes as Accepted.
        TypeInto(number, "300");
        ClickOn(Find<QPushButton>(&dialog, "tagOkButton"));
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    };
    ClickOn(edit);
    EXPECT_EQ(runs, 1);

    // The MP4 page's dialog has no Copyright row, and Cancel there changes nothing.
    ShowPage(*sheet, kM4a);
    shell.onModal = [&](QDialog& dialog) {
        ++runs;
        EXPECT_FALSE(Find<QLineEdit>(&dialog, "copyrightEdit")->isVisibleTo(&dialog));
        Find<QLineEdit>(&dialog, "artistEdit")->setText("Someone else");
        ClickOn(Find<QPushButton>(&dialog, "tagCancelButton"));
    };
    ClickOn(In<QPushButton>(kM4a, "editTagButton"));
    EXPECT_EQ(runs, 2);
    ASSERT_TRUE(Ok());
    // The MP3 tag now holds the title, no title from the file name, the artist, the genre as
    // typed, and custom track number 300 (type 2), and it keeps its comment. The cancelled M4A
    // dialog changed nothing.
    EXPECT_EQ(settings.MP3ID3TagType, 0);
    EXPECT_EQ(settings.MP3Tag.Title, "Intro");
    EXPECT_EQ(settings.MP3Tag.TitleAsFileName, 0);
    EXPECT_EQ(settings.MP3Tag.Artist, "Ana");
    EXPECT_EQ(settings.MP3Tag.Genre, "Chiptune");
    EXPECT_EQ(settings.MP3Tag.Comment, "kept");
    EXPECT_EQ(settings.MP3Tag.TrackNumType, 2);
    EXPECT_EQ(settings.MP3Tag.CustomTrackNum, 300);
    EXPECT_EQ(settings.M4ATag.Artist, "");
    EXPECT_EQ(settings.M4ATag.Copyright, "(c) Ana");
}

TEST_F(OptionsSheet, GeneralPagePictureRules) {
    // Picture defaults: the folder cover is used, the size limit is 1024 and the side is 1000.
    Open(kGeneral);
    auto* cover = In<QCheckBox>(kGeneral, "folderCoverCheck");
    auto* limit = In<QSpinBox>(kGeneral, "pictureLimitSpin");
    auto* side = In<QSpinBox>(kGeneral, "pictureSideSpin");
    EXPECT_EQ(cover->text(), "Use the folder's co&ver picture when a file has none");
    EXPECT_TRUE(cover->isChecked());
    EXPECT_EQ(limit->value(), 1024);
    EXPECT_EQ(side->value(), 1000);
    EXPECT_TRUE(side->isEnabled());
    ClickOn(cover);
    // A limit of 0 is allowed and disables the side box.
    TypeInto(limit, "0");
    EXPECT_EQ(limit->value(), 0);
    EXPECT_FALSE(side->isEnabled()) << "no limit: nothing is made smaller";
    // Any limit above 0 enables the side box again.
    TypeInto(limit, "300");
    EXPECT_TRUE(side->isEnabled());
    TypeInto(side, "600");
    ASSERT_TRUE(Ok());
    EXPECT_EQ(settings.FolderCoverPicture, 0);
    EXPECT_EQ(settings.PictureSizeLimit, 300);
    EXPECT_EQ(settings.PictureMaxPixels, 600);

    // What the settings hold comes back on the page.
    Open(kGeneral);
    EXPECT_FALSE(In<QCheckBox>(kGeneral, "folderCoverCheck")->isChecked());
    EXPECT_EQ(In<QSpinBox>(kGeneral, "pictureLimitSpin")->value(), 300);
    EXPECT_EQ(In<QSpinBox>(kGeneral, "pictureSideSpin")->value(), 600);
}

// A picture file Qt writes, `width` x `height`.
std::string SavePicture(const std::string& path, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    // Filled with one colour; only the size and the file format matter to the tests.
    image.fill(Qt::darkCyan);
    // A failed save is recorded as a failure, but the path is returned anyway.
    EXPECT_TRUE(image.save(QString::fromStdString(path)));
    return path;
}

TEST_F(OptionsSheet, EditTagDialogChoosesAndRemovesThePicture) {
    // 800 silent samples at 8000 Hz in mono: a short WAV file with no picture of its own.
    const std::string song = dir / "song.wav";
    ASSERT_TRUE(WriteWav(song, 8000, 1, std::vector<int16_t>(800)));
    // Saved next to the song, where the dialog looks for the folder's cover picture.
    SavePicture(dir / "Folder.jpg", 60, 40);
    const std::string chosen = SavePicture(dir / "chosen.png", 30, 50);
    // A file with a picture's extension that holds plain text, for the refused choice.
    WriteFile(dir / "notes.png", "not a picture");
    // FLAC tag type 0 adds a tag, so the page's edit button is enabled.
    settings.FLACID3TagType = 0;
    Open(kFlac, {}, song);
    int runs = 0;
    shell.onModal = [&](QDialog& dialog) {
        ++runs;
        auto* thumb = Find<QLabel>(&dialog, "pictureThumb");
        auto* text = Find<QLabel>(&dialog, "pictureText");
        auto* remove = Find<QPushButton>(&dialog, "removePictureButton");
        auto* own = Find<QPushButton>(&dialog, "ownPictureButton");
        // The file has no picture of its own: its folder's cover is what it gets.
        EXPECT_FALSE(thumb->pixmap().isNull());
        EXPECT_TRUE(text->text().contains("Folder.jpg")) << text->text().toStdString();
        EXPECT_FALSE(own->isEnabled());

        // Choosing the text file shows a warning that names it and leaves the folder cover in
        // place.
        shell.fileChoices.push_back({dir / "notes.png"});
        ClickOn(Find<QPushButton>(&dialog, "choosePictureButton"));
        ASSERT_EQ(shell.messages.size(), 1u);
        EXPECT_NE(shell.messages[0].text.find("notes.png"), std::string::npos);
        shell.messages.clear();
        EXPECT_TRUE(text->text().contains("Folder.jpg"));

        shell.fileChoices.push_back({chosen});
        ClickOn(Find<QPushButton>(&dialog, "choosePictureButton"));
        EXPECT_TRUE(text->text().contains("chosen.png"));
        ASSERT_FALSE(thumb->pixmap().isNull());
        // 30 x 50 fills the thumbnail's height.
        EXPECT_LT(thumb->pixmap().width(), thumb->pixmap().height());
        EXPECT_TRUE(own->isEnabled());

        // Remove clears the thumbnail, writes "No picture" and disables itself.
        ClickOn(remove);
        EXPECT_TRUE(thumb->pixmap().isNull());
        EXPECT_EQ(text->text(), "No picture");
        EXPECT_FALSE(remove->isEnabled());
        ClickOn(Find<QPushButton>(&dialog, "tagOkButton"));
    };
    ClickOn(In<QPushButton>(kFlac, "editTagButton"));
    ASSERT_EQ(runs, 1);

    // Chosen again, then OK: the file is the tag's picture.
    shell.onModal = [&](QDialog& dialog) {
        ++runs;
        EXPECT_EQ(Find<QLabel>(&dialog, "pictureText")->text(), "No picture");
        shell.fileChoices.push_back({chosen});
        ClickOn(Find<QPushButton>(&dialog, "choosePictureButton"));
        ClickOn(Find<QPushButton>(&dialog, "tagOkButton"));
    };
    ClickOn(In<QPushButton>(kFlac, "editTagButton"));
    ASSERT_TRUE(Ok());
    // Picture source 1 with the chosen path is a picture taken from a file.
    EXPECT_EQ(settings.FLACTag.PictureSource, 1);
    EXPECT_EQ(settings.FLACTag.PictureFile, chosen);

    // A chosen file that has gone since is said so.
    std::filesystem::remove(chosen);
    Open(kFlac, {}, song);
    shell.onModal = [&](QDialog& dialog) {
        ++runs;
        EXPECT_TRUE(Find<QLabel>(&dialog, "pictureThumb")->pixmap().isNull());
        EXPECT_TRUE(Find<QLabel>(&dialog, "pictureText")->text().contains("not found"));
        // The own-picture button sets picture source 0, which is stored once OK is pressed.
        ClickOn(Find<QPushButton>(&dialog, "ownPictureButton"));
        ClickOn(Find<QPushButton>(&dialog, "tagOkButton"));
    };
    ClickOn(In<QPushButton>(kFlac, "editTagButton"));
    ASSERT_TRUE(Ok());
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(settings.FLACTag.PictureSource, 0);
}

TEST_F(OptionsSheet, EditTagDialogShowsTheFirstFilesOwnPicture) {
    const std::string wav = dir / "song.wav";
    ASSERT_TRUE(WriteWav(wav, 8000, 1, std::vector<int16_t>(800)));
    const std::string picture = SavePicture(dir / "art.png", 80, 20);
    const std::string song = dir / "song.flac";
    // The flac and metaflac command-line tools build a FLAC file with the picture embedded. The
    // test needs both tools on the path.
    const std::string command = "flac -s -f -o '" + song + "' '" + wav +
                                "' && metaflac --import-picture-from='" + picture + "' '" + song +
                                "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // The picture and the WAV file are deleted, so the thumbnail can only come from the picture
    // inside the FLAC file.
    std::filesystem::remove(picture);
    std::filesystem::remove(wav);
    settings.MP3ID3TagType = 0;
    // Opened on the MP3 page with the FLAC file first in the list: the dialog reads the source
    // file's picture whatever the output format.
    Open(kMp3, {}, song);
    int runs = 0;
    shell.onModal = [&](QDialog& dialog) {
        ++runs;
        auto* thumb = Find<QLabel>(&dialog, "pictureThumb");
        ASSERT_FALSE(thumb->pixmap().isNull());
        EXPECT_GT(thumb->pixmap().width(), thumb->pixmap().height());  // the wide one
        EXPECT_TRUE(Find<QLabel>(&dialog, "pictureText")->text().contains("own picture"));
        ClickOn(Find<QPushButton>(&dialog, "tagCancelButton"));
    };
    ClickOn(In<QPushButton>(kMp3, "editTagButton"));
    EXPECT_EQ(runs, 1);
}

// --- Keyboard and scaling --------------------------------------------------------------------

TEST_F(OptionsSheet, KeyboardReachesTheControlsAndEndsTheSheet) {
    // A custom folder, so the folder field and its shortcut are enabled.
    settings.DestOutputFolderOpt = kFolderCustom;
    COptSheet& s = Open(kGeneral);
    EXPECT_EQ(s.windowTitle(), "Options");
    auto* tabs = Find<QTabWidget>(&s, "optionsTabs");
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i) captions << tabs->tabText(i);
    EXPECT_EQ(captions, QStringList({"General", "MP3 Options", "WAV Options", "WMA Options",
                                     "OGG Options", "AMR/AWB Options", "AAC Options",
                                     "MP4/M4A/M4B Options", "FLAC Options", "Opus Options"}));
    // Waits up to 100 times 10 ms for the sheet to become the active window, because shortcuts and
    // focus go only to the active window.
    s.activateWindow();
    for (int i = 0; i < 100 && QApplication::activeWindow() != &s; ++i) QTest::qWait(10);
    ASSERT_EQ(QApplication::activeWindow(), &s);

    auto* folder = In<QLineEdit>(kGeneral, "customFolderEdit");
    QTest::keyClick(&s, Qt::Key_F, Qt::AltModifier);  // Custom &folder:
    EXPECT_EQ(QApplication::focusWidget(), folder);
    // Tab moves from the folder field to Browse and then to the create-folders check.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), In<QWidget>(kGeneral, "browseFolderButton"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), In<QWidget>(kGeneral, "createDirsCheck"));
    QTest::keyClick(&s, Qt::Key_N, Qt::AltModifier);  // O&nly add ...
    EXPECT_EQ(QApplication::focusWidget(), In<QWidget>(kGeneral, "filterCheck"));

    // Enter in a field is OK, and OK still checks the page.
    folder->clear();
    // Return in the empty folder field works as OK and is refused, so the sheet stays open.
    QTest::keyClick(folder, Qt::Key_Return);
    EXPECT_TRUE(s.isVisible());
    EXPECT_EQ(Messages(), std::vector<std::string>{kChooseFolder});
    QTest::keyClicks(folder, "/media/out/");
    QTest::keyClick(folder, Qt::Key_Return);
    EXPECT_FALSE(s.isVisible());
    EXPECT_EQ(s.result(), QDialog::Accepted);

    Open(kAac);
    sheet->activateWindow();
    // Escape from inside a page rejects the sheet.
    QTest::keyClick(In<QWidget>(kAac, "autoCheck"), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), QDialog::Rejected);
}

// A larger desktop font grows the sheet instead of cutting its texts.
TEST_F(OptionsSheet, TextsFitAtALargerFont) {
    Open(kGeneral);
    QFont big = sheet->font();
    // 19 pixels is larger than the default font, so the layouts have to grow.
    big.setPixelSize(19);
    sheet->setFont(big);
    for (int page = kGeneral; page <= kM4a; ++page) {
        ShowPage(*sheet, page);
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();  // wrapped texts settle
        QWidget* root = PageWidget(page);
        for (QWidget* w : root->findChildren<QWidget*>()) {
            // Only widgets that are visible within this page are measured.
            if (!w->isVisibleTo(root)) continue;
            const QString what =
                QString("%1 %2 \"%3\"")
                    .arg(kPageNames[page], w->metaObject()->className(), w->objectName());
            // A wrapped label must be at least as tall as its current width needs.
            if (auto* label = qobject_cast<QLabel*>(w); label && label->wordWrap()) {
                EXPECT_LE(label->heightForWidth(label->width()), label->height())
                    << what.toStdString();
            } else if (auto* push = qobject_cast<QPushButton*>(w)) {
                // Skinned buttons draw their caption bold and centred.
                QFont bold = push->font();
                bold.setBold(true);
                const QFontMetrics metrics(bold);
                // The caption width without the '&' shortcut marker, plus 8 pixels of margin, must
                // fit the button.
                EXPECT_LE(metrics.horizontalAdvance(QString(push->text()).remove('&')) + 8,
                          push->width())
                    << what.toStdString();
                EXPECT_LE(metrics.height(), push->height()) << what.toStdString();
            } else if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)) {
                // Other labels and buttons must be at least as large as their size hint.
                EXPECT_LE(w->sizeHint().width(), w->width()) << what.toStdString();
                EXPECT_LE(w->sizeHint().height(), w->height()) << what.toStdString();
            }
        }
    }
}

// --- Through the main window -----------------------------------------------------------------

// The Options command: the page last shown opens next time, Cancel stores nothing (the settings
// file stays byte for byte), OK stores the options group at once.
TEST_F(OptionsSheet, OnlyOkWritesTheSettingsFile) {
    TempDir config;
    const std::string file = config / "Brevimo.conf";
    // A file that holds only FirstRun and an MP3 bit rate of 192 by hand.
    WriteFile(file, "[Options]\nFirstRun=0\nMP3BitRate=192\nAutoDestMP3EncodingParam=0\n");
    QtSettingsStore disk(file);
    {
        CMainWindow main(shell, disk, makers);
        // First a save of the options group, so that the file holds them all.
        int opened = -1;
        shell.onModal = [&](QDialog& dialog) {
            opened = Find<QTabWidget>(&dialog, "optionsTabs")->currentIndex();
            ClickOn(Find<QPushButton>(&dialog, "okButton"));
        };
        // The first OK writes the whole options group and keeps the 192 from the file.
        main.OnOptions();
        EXPECT_EQ(opened, kGeneral);
        const std::string saved = ReadFile(file);
        EXPECT_NE(saved.find("MP3BitRate=192"), std::string::npos);
        const auto settingsBefore = Snapshot(main.GetSettings());

        shell.onModal = [&](QDialog& dialog) {
            // click() toggles the check without a mouse event; Cancel must throw the change away.
            Find<QCheckBox>(Find<QWidget>(&dialog, "generalPage"), "browseOutputCheck")->click();
            ShowPage(dialog, kMp3);
            Pick(Find<QComboBox>(Find<QWidget>(&dialog, "mp3Page"), "bitRateList"), "64 kbps");
            // The last page shown before Cancel is WAV, index 2.
            ShowPage(dialog, kWav);
            ClickOn(Find<QPushButton>(&dialog, "cancelButton"));
        };
        main.OnOptions();
        EXPECT_EQ(ReadFile(file), saved);
        auto settingsAfter = Snapshot(main.GetSettings());
        // Cancel still records the last page shown in the window's settings. Only that field is
        // allowed to differ, and it is not written to the file.
        EXPECT_EQ(settingsAfter["Options/OptStartPageIndex"], "2");
        settingsAfter["Options/OptStartPageIndex"] = settingsBefore.at("Options/OptStartPageIndex");
        EXPECT_EQ(settingsAfter, settingsBefore);

        shell.onModal = [&](QDialog& dialog) {
            opened = Find<QTabWidget>(&dialog, "optionsTabs")->currentIndex();
            ShowPage(dialog, kMp3);
            Pick(Find<QComboBox>(Find<QWidget>(&dialog, "mp3Page"), "bitRateList"), "64 kbps");
            ClickOn(Find<QPushButton>(&dialog, "okButton"));
        };
        main.OnOptions();
        // The next sheet opens on the WAV page that the cancelled one showed last.
        EXPECT_EQ(opened, kWav);
        EXPECT_EQ(main.GetSettings().MP3BitRate, 64);
        EXPECT_NE(ReadFile(file).find("MP3BitRate=64"), std::string::npos);
        EXPECT_EQ(ReadFile(file).find("OptStartPageIndex"), std::string::npos)
            << "the page index goes with the window group";
    }
    // Destroying the window saves its window group, which holds MP3's index 1, the last page
    // shown.
    EXPECT_NE(ReadFile(file).find("OptStartPageIndex=1"), std::string::npos);
}

// Simultaneous conversions: a stored value out of range (or none) shows the processor count,
// and OK stores what the spin box holds.
TEST_F(OptionsSheet, SimultaneousConversionsGoThroughTheGeneralPage) {
    // Each stored value, or none, paired with the value the spin box must show. 4 and 1 are in the
    // range. A missing value, 0 and 17 fall outside 1 to 16 and show the default.
    const std::pair<std::optional<int>, int> cases[] = {
        {4, 4},
        {1, 1},
        {std::nullopt, DefaultSimultaneousConversions()},
        {0, DefaultSimultaneousConversions()},
        {17, DefaultSimultaneousConversions()},
    };
    // The default itself lies within the spin box's range of 1 to 16.
    EXPECT_GE(DefaultSimultaneousConversions(), 1);
    EXPECT_LE(DefaultSimultaneousConversions(), 16);
    for (const auto& [stored, shown] : cases) {
        SCOPED_TRACE(stored.value_or(-1));
        // A new store for each case, with FirstRun 0 and the case's value if it has one.
        MemorySettingsStore file;
        file.ints["Options/FirstRun"] = 0;
        if (stored) file.ints["Options/SimultaneousConversions"] = *stored;
        CMainWindow main(shell, file, makers);
        int seen = -1;
        shell.onModal = [&](QDialog& dialog) {
            auto* spin = Find<QSpinBox>(Find<QWidget>(&dialog, "generalPage"), "simultaneousSpin");
            seen = spin->value();
            EXPECT_EQ(spin->minimum(), 1);
            EXPECT_EQ(spin->maximum(), 16);
            TypeInto(spin, "3");
            ClickOn(Find<QPushButton>(&dialog, "okButton"));
        };
        main.OnOptions();
        EXPECT_EQ(seen, shown);
        EXPECT_EQ(main.GetSettings().SimultaneousConversions, 3);
        // OK writes the new value through to the store at once.
        EXPECT_EQ(file.ints["Options/SimultaneousConversions"], 3);
    }
}

// A stored value that fails its check shows in the sheet as what the settings file and -s put
// in its place, and OK stores that; every value the sheet offers passes the settings' checks.
TEST_F(OptionsSheet, BadStoredValuesShowAsTheirStandInsAndOkStoresThem) {
    enum Shows { kListText, kRadioChecked, kSpinValue };
    // name and stored go into the store; page, control and shows say where and how the value
    // appears; shown is the list text or spin value; kept is what OK stores.
    struct Case {
        const char* name;
        int stored;
        int page;
        const char* control;
        Shows shows;
        const char* shown;  // list text, or spin value
        int kept;
    };
    // For example, MP3BitRate 1000 shows 128 kbps and stores 128. OGGBitRate 100 passes its check
    // and is kept. AmplifyM4ACoef 5 shows and stores 10. A radio case expects the named radio to
    // be checked.
    const Case cases[] = {
        {"MonoType", 7, kGeneral, "monoMixRadio", kRadioChecked, nullptr, 0},
        {"TargetExistsOpt", 55, kGeneral, "targetExistsList", kListText,
         "Auto rename (add number at end of file name)", 11},
        {"MP3BitRate", 1000, kMp3, "bitRateList", kListText, "128 kbps", 128},
        {"MP3ID3TagType", 7, kMp3, "noTagRadio", kRadioChecked, nullptr, 2},
        {"WAVSampleRate", 1, kWav, "sampleRateList", kListText, "44100 Hz", 44100},
        {"WAVBitsPerSample", 12, kWav, "bitsList", kListText, "16 bits", 16},
        {"OGGBitRate", 100, kOgg, "bitRateList", kListText, "100 kbps", 100},  // passes, kept
        {"AMRWBMode", 20, kAmr, "wbModeList", kListText, "15.85 kbps", 4},
        {"AACBlockType", 9, kAac, "blockBothRadio", kRadioChecked, nullptr, 0},
        {"AACVBRQuality", 1000, kAac, "qualityEdit", kSpinValue, "500", 500},
        {"AmplifyAACCoef", 1000000, kAac, "coefficientEdit", kSpinValue, "3000", 3000},
        {"M4ABlockType", 9, kM4a, "blockBothRadio", kRadioChecked, nullptr, 0},
        {"AmplifyM4ACoef", 5, kM4a, "coefficientEdit", kSpinValue, "10", 10},
    };
    MemorySettingsStore file;
    file.ints["Options/FirstRun"] = 0;
    // Auto off on these pages, so that their encoder controls are the ones in use.
    for (const char* manual :
         {"AutoDestMP3EncodingParam", "AutoDestWAVEncodingParam", "AutoDestOGGEncodingParam",
          "AutoDestAACEncodingParam", "AutoDestM4AEncodingParam"})
        file.ints[std::string("Options/") + manual] = 0;
    file.ints["Options/AmplifyAAC"] = 1;  // the coefficient is checked on OK while this is on
    for (const Case& c : cases) file.ints[std::string("Options/") + c.name] = c.stored;
    CMainWindow main(shell, file, makers);
    bool shown = false;
    shell.onModal = [&](QDialog& dialog) {
        shown = true;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ShowPage(dialog, c.page);
            QWidget* page = Find<QWidget>(&dialog, kPageNames[c.page]);
            if (c.shows == kListText)
                EXPECT_EQ(Find<QComboBox>(page, c.control)->currentText().toStdString(), c.shown);
            else if (c.shows == kRadioChecked)
                EXPECT_TRUE(Find<QRadioButton>(page, c.control)->isChecked());
            else
                EXPECT_EQ(Find<QSpinBox>(page, c.control)->value(), std::stoi(c.shown));
        }
        // The lists offer only values that the settings' checks take as they are.
        const struct {
            int page;
            const char* list;
            const char* name;
        } lists[] = {
            {kGeneral, "outputFolderList", "DestOutputFolderOpt"},
            {kGeneral, "targetExistsList", "TargetExistsOpt"},
            {kMp3, "sampleRateList", "MP3SampleRate"},
            {kMp3, "bitRateList", "MP3BitRate"},
            {kWav, "sampleRateList", "WAVSampleRate"},
            {kWav, "bitsList", "WAVBitsPerSample"},
            {kOgg, "sampleRateList", "OGGSampleRate"},
            {kOgg, "bitRateList", "OGGBitRate"},
            {kAmr, "nbModeList", "AMRMode"},
            {kAmr, "wbModeList", "AMRWBMode"},
            {kAmr, "awbModeList", "AWBMode"},
            {kAac, "bitRateList", "AACABRBitRate"},
            {kM4a, "bitRateList", "M4AABRBitRate"},
        };
        for (const auto& l : lists) {
            auto* list = Find<QComboBox>(Find<QWidget>(&dialog, kPageNames[l.page]), l.list);
            // Each item's data, loaded on its own through LoadSettings, must raise no note.
            for (int i = 0; list && i < list->count(); ++i) {
                MemorySettingsStore one;
                one.ints[std::string("Options/") + l.name] = list->itemData(i).toInt();
                Settings loaded;
                std::vector<std::string> notes;
                LoadSettings(loaded, one, &notes);
                // The streamed note is evaluated only when the check fails, so front() is not
                // reached on an empty list.
                EXPECT_TRUE(notes.empty()) << notes.front();
            }
        }
        ClickOn(Find<QPushButton>(&dialog, "okButton"));
    };
    main.OnOptions();
    ASSERT_TRUE(shown);
    // No warning may appear: OK must accept every value the sheet showed after loading.
    EXPECT_TRUE(shell.messages.empty()) << shell.messages.front().text;
    for (const Case& c : cases)
        EXPECT_EQ(file.ints[std::string("Options/") + c.name], c.kept) << c.name;
}

TEST_F(OptionsSheet, AcceptedFilterReachesAddFolderAndTheStore) {
    shell.onModal = [&](QDialog& dialog) {
        QWidget* general = Find<QWidget>(&dialog, "generalPage");
        ClickOn(Find<QCheckBox>(general, "filterCheck"));
        // Spaces and ';' typed with an upper-case item, to see what the store and the window keep.
        QTest::keyClicks(Find<QLineEdit>(general, "filterEdit"), " MP3 ; wav");
        ClickOn(Find<QPushButton>(&dialog, "okButton"));
    };
    Window().OnOptions();
    // The store keeps the case as typed, trims the spaces and joins the items with ','.
    EXPECT_EQ(store.texts["Options/FilterExts"], "MP3,wav");
    // The window's filter list holds the items in lower case.
    EXPECT_EQ(window->GetSettings().extFilter, (std::vector<std::string>{"mp3", "wav"}));
    // A start page that is no page opens the first.
    store.ints["Options/OptStartPageIndex"] = 10;
    window.reset();
    // Destroying the window saves its window group, which writes over the start page, so 10 is set
    // again before the new window loads it.
    store.ints["Options/OptStartPageIndex"] = 10;
    int opened = -1;
    shell.onModal = [&](QDialog& dialog) {
        opened = Find<QTabWidget>(&dialog, "optionsTabs")->currentIndex();
    };
    Window().OnOptions();
    EXPECT_EQ(opened, kGeneral);
}

}  // namespace
}  // namespace brevimo::test
