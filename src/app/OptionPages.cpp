/*
 * Builds the settings dialog's option pages: a general page and one page per output format. Each
 * page lays out Qt widgets, fills them from a values struct, and in Validate copies them back,
 * returning false after showing a message and focusing the control when an entry is refused.
 * COptPage::Activate runs OnFirstShow once, which the WMA page uses to fetch its format list late.
 * The MP3, WAV and OGG pages share CPresetPage: the subclass constructor adds its own rows and
 * then calls Start, which loads the values, picks the matching preset and only then connects the
 * change handlers. Cached copies of rate, second value and channel let a handler tell a real
 * change and move a related list through signal-blocked setters without re-entering.
 */
#include "app/OptionPages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>

#include "app/OptionControls.h"
#include "app/ShellUtils.h"
#include "app/WebEndpoints.h"
#include "app/WindowShell.h"
#include "widgets/LinkLabel.h"
#include "widgets/SkinButtons.h"
#include "writers/Mp3Writer.h"

namespace brevimo {

namespace {

// Text of the item that stands for the source's own value; the rate, bits and bit-rate lists give
// it the value 0.
constexpr const char* kSameAsOriginal = "Same as original file";
// Messages the Validate methods show when they refuse an entry; each refusal also puts focus on
// the control at fault.
constexpr const char* kChooseFolder = "Please choose an output folder.";
constexpr const char* kEnterExtensions = "Please enter file extensions you need to filter.";
constexpr const char* kBadQuality = "Invalid quality value. It's betwen 10 and 500.";
// Shown in an information box when the "?" button beside the mono radios is pressed.
constexpr const char* kMonoHelp =
    "In general, the output sound equals to \"(L+R)/2,\" which contains left and right "
    "channels.\n\n\"L channel\" means the program outputs left channel of original stereo file. "
    "And \"R channel\" means right channel. It's very useful when you want to convert a stereo "
    "file into two files that contains left and right channels distinguishingly.";
// The example follows what the driver does here: the source's folders, root dropped, below
// the custom folder.
constexpr const char* kCreateDirsExample =
    "For example: original file is \"/home/ana/Music/pop/1.mp3\" and output folder is "
    "\"/media/out.\" If the option is checked, the output folder will be "
    "\"/media/out/home/ana/Music/pop.\"";

// Value carried by the "Auto" item of the MP3 and OGG preset lists; the WAV list gives its Auto
// item a number of its own.
constexpr int kAutoItem = 392;

// Turns the std::string values the settings hold into QString for the edits;
// QString::fromStdString reads the bytes as UTF-8.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// A word-wrapped text that asks its layout for the height its lines need at its width; the
// tab pages do not pass that question up on their own, and a larger font would cut lines off.
class CWrapLabel : public QLabel {
public:
    CWrapLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

protected:
    // heightForWidth gives the height the wrapped lines need at the current width, so a narrower
    // page raises the minimum height. For example, halving the width roughly doubles the line
    // count and the height. The need > 0 test skips the case where no height is reported. The !=
    // test avoids setting an unchanged minimum, which would ask the layout for another pass on
    // every resize.
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        const int need = heightForWidth(width());
        if (need > 0 && need != minimumHeight()) setMinimumHeight(need);
    }
    // A font change alters the line height without any resize, so the minimum is recomputed here
    // at the current width.
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange) setMinimumHeight(heightForWidth(width()));
    }
};

// Plain text format makes characters such as & or < show as written. Top-left alignment keeps any
// extra height below the text.
QLabel* Wrapped(const QString& text, const char* name, QWidget* parent) {
    auto* label = new CWrapLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// button(id) is null when no button has that id; the group is then left as it was. For example, a
// stored mono type of 5 with three radios checks nothing new.
void Check(QButtonGroup* group, int id) {
    if (QAbstractButton* button = group->button(id)) button->setChecked(true);
}

// For {16, 24} this yields ("16 kbps", 16), ("24 kbps", 24), then ("Same as original file", 0), so
// the source's own value is always the last item.
std::vector<std::pair<QString, int>> KbpsItems(const std::vector<int>& rates) {
    std::vector<std::pair<QString, int>> items;
    for (int kbps : rates) items.emplace_back(QString("%1 kbps").arg(kbps), kbps);
    items.emplace_back(kSameAsOriginal, 0);
    return items;
}

// Sample rates in Hz shared by the MP3 and OGG frequency lists; the WAV layout lists its own,
// wider set.
const std::vector<int> kMp3Rates = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

}  // namespace

// --- Page base -----------------------------------------------------------------------------

COptPage::COptPage(IWindowShell& shell, const char* name, const QString& caption, QWidget* parent)
    : QWidget(parent), m_shell(shell), m_caption(caption) {
    setObjectName(name);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(12, 12, 12, 12);
    m_layout->setSpacing(10);
}

// m_visited makes OnFirstShow run at most once per page object, so work placed there (the WMA
// format list) is not repeated when the user returns to the page.
void COptPage::Activate() {
    if (m_visited) return;
    m_visited = true;
    OnFirstShow();
}

// --- General -------------------------------------------------------------------------------

COptOutputPage::COptOutputPage(IWindowShell& shell, const GeneralPageValues& values,
                               QWidget* parent)
    : COptPage(shell, "generalPage", "General", parent), m_values(values) {
    // The Output group is a three-column grid: labels in column 0, controls in column 1, the
    // Browse button in column 2, with rows 0 to 6 in the order built below.
    auto* output = new QGroupBox("Output", this);
    auto* grid = new QGridLayout(output);
    auto* folderRuleLabel = new QLabel("&Output folder:", output);
    m_folderRule = new QComboBox(output);
    m_folderRule->setObjectName("outputFolderList");
    folderRuleLabel->setBuddy(m_folderRule);
    // The items carry kFolderSameAsSource and kFolderCustom, so selecting, enabling and validating
    // all go by these values, not by row position.
    AddItem(m_folderRule, "Same as original file", kFolderSameAsSource);
    AddItem(m_folderRule, "A custom folder", kFolderCustom);
    grid->addWidget(folderRuleLabel, 0, 0);
    grid->addWidget(m_folderRule, 0, 1, 1, 2, Qt::AlignLeft);

    auto* folderLabel = new QLabel("Custom &folder:", output);
    // The two text edits are filled from the values as they are made; the lists and boxes are set
    // further down, once every widget exists.
    m_folder = new QLineEdit(Q(values.customFolder), output);
    m_folder->setObjectName("customFolderEdit");
    folderLabel->setBuddy(m_folder);
    m_browse = new CSkinButton("Bro&wse", output);
    m_browse->setObjectName("browseFolderButton");
    m_browse->setMinimumWidth(m_browse->sizeHint().width() + 16);
    grid->addWidget(folderLabel, 1, 0);
    grid->addWidget(m_folder, 1, 1);
    grid->addWidget(m_browse, 1, 2);
    m_createDirs = new QCheckBox("&Create folders according to path of original file", output);
    m_createDirs->setObjectName("createDirsCheck");
    grid->addWidget(m_createDirs, 2, 1, 1, 2);
    // Kept as a member so UpdateFolderControls can grey the example together with the
    // custom-folder controls.
    m_example = Wrapped(kCreateDirsExample, "createDirsExample", output);
    grid->addWidget(m_example, 3, 1, 1, 2);

    auto* existsLabel = new QLabel("If target file &exists ", output);
    m_exists = new QComboBox(output);
    m_exists->setObjectName("targetExistsList");
    existsLabel->setBuddy(m_exists);
    AddItem(m_exists, "Auto rename (add number at end of file name)", kExistsRename);
    AddItem(m_exists, "Overwrite", kExistsOverwrite);
    AddItem(m_exists, "Skip (not convert)", kExistsSkip);
    grid->addWidget(existsLabel, 4, 0);
    grid->addWidget(m_exists, 4, 1, 1, 2, Qt::AlignLeft);
    m_browseOutput = new QCheckBox("&Browse output folder while conversion completes", output);
    m_browseOutput->setObjectName("browseOutputCheck");
    grid->addWidget(m_browseOutput, 5, 0, 1, 3);
    m_docs = new QCheckBox("Output files to M&y Documents if creating file failure", output);
    m_docs->setObjectName("documentsFallbackCheck");
    grid->addWidget(m_docs, 6, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    m_layout->addWidget(output);

    auto* mono = new QGroupBox("Mono output", this);
    auto* monoGrid = new QGridLayout(mono);
    monoGrid->addWidget(Wrapped("When converting to audio format, e.g. MP3, WAV, WMA, etc., if "
                                "output channel is mono and original file is stereo, output sound "
                                "equals to:",
                                "monoText", mono),
                        0, 0, 1, 2);
    auto* radios = new QHBoxLayout;
    // AddRadios gives the buttons ids 0, 1 and 2 in this order, and these ids are what monoType
    // stores.
    m_mono = AddRadios(mono, radios, {"(L+R) / &2", "&L channel", "&R channel"},
                       {"monoMixRadio", "monoLeftRadio", "monoRightRadio"});
    auto* help = new CSkinButton("?", mono);
    help->setObjectName("monoHelpButton");
    help->setToolTip("What the mono choices mean");
    // At least 28 pixels wide, or the width of "?" plus 18 when a larger font needs more.
    help->setFixedWidth(qMax(28, help->fontMetrics().horizontalAdvance("?") + 18));
    radios->addWidget(help);
    radios->addStretch();
    monoGrid->addLayout(radios, 1, 0, 1, 2);
    m_layout->addWidget(mono);

    auto* filter = new QGroupBox("Adding files", this);
    auto* filterLayout = new QVBoxLayout(filter);
    m_filterOn = new QCheckBox(
        "O&nly add the following file extensions for \"Add Folder\" and Drag/Drop", filter);
    m_filterOn->setObjectName("filterCheck");
    m_filter = new QLineEdit(Q(values.filterExts), filter);
    m_filter->setObjectName("filterEdit");
    filterLayout->addWidget(m_filterOn);
    filterLayout->addWidget(m_filter);
    filterLayout->addWidget(
        Wrapped("Note: use comma (,) to separate multiple extensions. For example: wav,mp3,m4a,aac",
                "filterNote", filter));
    m_layout->addWidget(filter);

    auto* converting = new QGroupBox("Converting", this);
    auto* convertingRow = new QHBoxLayout(converting);
    auto* simultaneousLabel = new QLabel("&Simultaneous conversions:", converting);
    // The stored count passes through ValidSimultaneousConversions before it is shown in a box
    // limited to 1..kMaxSimultaneousConversions.
    m_simultaneous = new QSpinBox(converting);
    m_simultaneous->setObjectName("simultaneousSpin");
    m_simultaneous->setRange(1, kMaxSimultaneousConversions);
    m_simultaneous->setValue(ValidSimultaneousConversions(values.simultaneous));
    simultaneousLabel->setBuddy(m_simultaneous);
    convertingRow->addWidget(simultaneousLabel);
    convertingRow->addWidget(m_simultaneous);
    convertingRow->addWidget(new QLabel("(1 converts one file after another)", converting));
    convertingRow->addStretch();
    m_layout->addWidget(converting);
    m_layout->addStretch();

    // A stored rule that no item carries falls back to the first item ("Same as original file",
    // "Auto rename") instead of leaving the list blank. This and the lines below run before any
    // connect, so none of the handlers fires while values load.
    if (!SelectValue(m_folderRule, values.folderRule)) m_folderRule->setCurrentIndex(0);
    if (!SelectValue(m_exists, values.existsRule)) m_exists->setCurrentIndex(0);
    m_createDirs->setChecked(values.createDirs != 0);
    m_browseOutput->setChecked(values.browseOutput != 0);
    m_docs->setChecked(values.docsFallback != 0);
    Check(m_mono, values.monoType);
    m_filterOn->setChecked(values.filterOn != 0);
    // The edit starts in step with the box. After that only the clicked handler keeps them
    // matched, and clicked fires on user clicks, not on setChecked.
    m_filter->setEnabled(values.filterOn != 0);
    // Called by hand because the currentIndexChanged connection is made only after the selection
    // above.
    UpdateFolderControls();

    connect(m_folderRule, &QComboBox::currentIndexChanged, this,
            [this] { UpdateFolderControls(); });
    // The folder dialog opens at the current text. An empty answer leaves the edit unchanged.
    connect(m_browse, &QPushButton::clicked, this, [this] {
        const std::string chosen =
            m_shell.ChooseFolder("Please choose an output folder:", m_folder->text().toStdString());
        if (!chosen.empty()) m_folder->setText(Q(chosen));
    });
    // clicked passes the new checked state. Focus moves into the edit only when the filter is
    // turned on.
    connect(m_filterOn, &QCheckBox::clicked, this, [this](bool on) {
        m_filter->setEnabled(on);
        if (on) m_filter->setFocus();
    });
    connect(help, &QPushButton::clicked, this,
            [this] { m_shell.ShowMessage(kMonoHelp, MessageIcon::kInformation); });
}

// The custom folder edit, Browse, the create-folders box and its example are enabled only while
// the selected rule's value is kFolderCustom.
void COptOutputPage::UpdateFolderControls() {
    const bool custom = SelectedValue(m_folderRule) == kFolderCustom;
    for (QWidget* w : {static_cast<QWidget*>(m_folder), static_cast<QWidget*>(m_browse),
                       static_cast<QWidget*>(m_createDirs), static_cast<QWidget*>(m_example)})
        w->setEnabled(custom);
}

// Fields are copied into m_values in order. When a check refuses, the fields copied before it
// already hold the new values and the later ones keep their old ones.
bool COptOutputPage::Validate() {
    GeneralPageValues& v = m_values;
    v.customFolder = m_folder->text().toStdString();
    v.createDirs = m_createDirs->isChecked() ? 1 : 0;
    v.browseOutput = m_browseOutput->isChecked() ? 1 : 0;
    // checkedId is -1 when no radio is checked, which happens when the stored id had no button;
    // the stored mono type is then kept.
    if (m_mono->checkedId() >= 0) v.monoType = m_mono->checkedId();
    v.docsFallback = m_docs->isChecked() ? 1 : 0;
    v.filterOn = m_filterOn->isChecked() ? 1 : 0;
    v.folderRule = SelectedValue(m_folderRule, kFolderSameAsSource);
    // Refused only for the custom rule with an empty folder text; the Same-as-source rule never
    // looks at the folder.
    if (v.folderRule == kFolderCustom && v.customFolder.empty()) {
        m_shell.ShowMessage(kChooseFolder, MessageIcon::kExclamation);
        m_folder->setFocus();
        return false;
    }
    // Spaces and tabs are dropped and semicolons become commas. For example, " wav; mp3 ,m4a"
    // becomes "wav,mp3,m4a". The loop works on UTF-8 bytes, but it only touches ASCII characters,
    // so other characters pass through unchanged.
    std::string cleaned;
    for (char c : m_filter->text().toStdString()) {
        if (c == ' ' || c == '\t') continue;
        cleaned += c == ';' ? ',' : c;
    }
    v.filterExts = cleaned;
    // The cleaned list is stored even with the filter off. Only an active filter with nothing left
    // after cleaning is refused, such as text made only of spaces.
    if (v.filterOn && cleaned.empty()) {
        m_shell.ShowMessage(kEnterExtensions, MessageIcon::kExclamation);
        m_filter->setFocus();
        return false;
    }
    v.existsRule = SelectedValue(m_exists, kExistsRename);
    m_simultaneous->interpretText();  // a number typed but not yet taken
    v.simultaneous = m_simultaneous->value();
    return true;
}

// --- Presets pages -------------------------------------------------------------------------

CPresetPage::CPresetPage(IWindowShell& shell, const Layout& layout, const PresetPageValues& values,
                         QWidget* parent)
    : COptPage(shell, layout.name, layout.caption, parent),
      m_values(values),
      m_encodingLayout(layout) {
    // Builds the Encoding Parameters grid from the layout: presets in row 0, frequency and second
    // list in row 1, channels in row 2. Row 3 is left free for the MP3 links. Nothing is loaded
    // here; Start does that after the subclass adds its own sections.
    m_encoding = new QGroupBox("Encoding Parameters", this);
    auto* grid = new QGridLayout(m_encoding);
    auto* presetsLabel = new QLabel("&Encoding Options:", m_encoding);
    m_presets = new QComboBox(m_encoding);
    m_presets->setObjectName("presetList");
    presetsLabel->setBuddy(m_presets);
    // Start and PresetPicked index layout.presets by the list's index, so the list must hold
    // exactly these items in this order, with Auto first and Custom last.
    for (const EncodingPreset& p : layout.presets) AddItem(m_presets, p.text, p.value);
    grid->addWidget(presetsLabel, 0, 0);
    grid->addWidget(m_presets, 0, 1, 1, 3);

    auto* ratesLabel = new QLabel("Sample &Frequency:", m_encoding);
    m_rates = new QComboBox(m_encoding);
    m_rates->setObjectName("sampleRateList");
    ratesLabel->setBuddy(m_rates);
    // The frequency list ends with the source's own value (0), so a stored rate of 0 selects it.
    for (int hz : layout.rates) AddItem(m_rates, QString("%1 Hz").arg(hz), hz);
    AddItem(m_rates, kSameAsOriginal, 0);
    auto* secondLabel = new QLabel(layout.secondLabel, m_encoding);
    m_seconds = new QComboBox(m_encoding);
    // On the WAV page the second list holds the bit depth, hence its different object name.
    m_seconds->setObjectName(layout.name == std::string("wavPage") ? "bitsList" : "bitRateList");
    secondLabel->setBuddy(m_seconds);
    for (const auto& [text, value] : layout.seconds) AddItem(m_seconds, text, value);
    grid->addWidget(ratesLabel, 1, 0);
    grid->addWidget(m_rates, 1, 1);
    grid->addWidget(secondLabel, 1, 2);
    grid->addWidget(m_seconds, 1, 3);

    grid->addWidget(new QLabel("Channels:", m_encoding), 2, 0);
    auto* radios = new QHBoxLayout;
    m_channels = AddRadios(m_encoding, radios, layout.channelTexts, layout.channelNames);
    radios->addStretch();
    grid->addLayout(radios, 2, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    m_layout->addWidget(m_encoding);
}

// Runs once, at the end of a subclass constructor, after any tag section is added, so Sound comes
// last and the stretch keeps everything at the top. Values are loaded before the handlers are
// connected, so loading neither changes the preset nor moves other lists. SelectOrAddValue gives a
// stored value the lists lack an item of its own.
void CPresetPage::Start() {
    m_sound = new CSoundSection(this);
    m_layout->addWidget(m_sound);
    m_layout->addStretch();

    const PresetPageValues& v = m_values;
    if (m_tags) m_tags->Load(v.tags);
    m_sound->Load(v.sound);
    SelectOrAddValue(m_rates, v.sampleRate, "%1 Hz");
    SelectOrAddValue(m_seconds, v.second, m_encodingLayout.secondUnit);
    Check(m_channels, v.channel);
    // The caches take what the lists actually show, so the handlers compare against the displayed
    // selection. The channel cache takes the stored id even when no radio carries it.
    m_rate = SelectedValue(m_rates);
    m_second = SelectedValue(m_seconds);
    m_channel = v.channel;

    // Auto, else the preset that sets exactly these values, else Custom.
    int preset = m_presets->count() - 1;
    if (v.autoOn) {
        preset = 0;
    } else {
        // Index 0 (Auto) and the last index (Custom) carry -1 and are skipped. A preset matches
        // only when all three fields are equal. For example, MP3 at 32 kbps, 22050 Hz, channel 0
        // picks index 2; with channel 2 it stays Custom.
        for (int i = 1; i + 1 < static_cast<int>(m_encodingLayout.presets.size()); ++i) {
            const EncodingPreset& p = m_encodingLayout.presets[static_cast<size_t>(i)];
            if (p.second == v.second && p.rate == v.sampleRate && p.channel == v.channel) {
                preset = i;
                break;
            }
        }
    }
    // Set before PresetPicked is connected so loading does not overwrite the loaded values. The
    // enabled state is therefore applied directly.
    m_presets->setCurrentIndex(preset);
    SetEncodingEnabled(!v.autoOn);

    connect(m_presets, &QComboBox::currentIndexChanged, this, &CPresetPage::PresetPicked);
    // Comparing with the cache ignores selections that land on the same value. After a real
    // change, the subclass hook may move the bit-rate list through the signal-blocked setters, and
    // the preset falls to Custom because a value was picked by hand.
    connect(m_rates, &QComboBox::currentIndexChanged, this, [this] {
        const int r = SelectedValue(m_rates);
        if (r == m_rate) return;
        m_rate = r;
        RatePicked();
        SetCustom();
    });
    connect(m_seconds, &QComboBox::currentIndexChanged, this, [this] {
        const int b = SelectedValue(m_seconds);
        if (b == m_second) return;
        m_second = b;
        SecondPicked();
        SetCustom();
    });
    // idClicked comes only from user clicks, so Check in PresetPicked never reaches this handler;
    // PresetPicked sets m_channel itself.
    connect(m_channels, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == m_channel) return;
        m_channel = id;
        ChannelPicked();
        SetCustom();
    });
}

// Auto (index 0) disables the three controls but keeps their values. Custom (rate -1) only enables
// them. Any other preset sets all three through the blocked setters, so neither the rate and
// bit-rate handlers nor their hooks run and the preset stays chosen. For example, MP3 row 3
// selects 96 kbps, 32000 Hz, Joint Stereo. A negative index comes from a cleared list and is
// ignored.
void CPresetPage::PresetPicked(int index) {
    if (index < 0) return;
    const EncodingPreset& p = m_encodingLayout.presets[static_cast<size_t>(index)];
    if (index == 0) {
        SetEncodingEnabled(false);
        return;
    }
    SetEncodingEnabled(true);
    if (p.rate < 0) return;  // Custom
    SelectSecond(p.second);
    SelectRate(p.rate);
    Check(m_channels, p.channel);
    m_channel = p.channel;
}

// The blocker keeps currentIndexChanged from reaching the handler. The cache is read back from the
// selection, so when the value is not offered and the selection stays, the cache still matches
// what is shown.
void CPresetPage::SelectSecond(int value) {
    const QSignalBlocker quiet(m_seconds);
    SelectValue(m_seconds, value);
    m_second = SelectedValue(m_seconds);
}

void CPresetPage::SelectRate(int value) {
    const QSignalBlocker quiet(m_rates);
    SelectValue(m_rates, value);
    m_rate = SelectedValue(m_rates);
}

// Custom is the last item. Blocking stops PresetPicked from running for this programmatic change.
void CPresetPage::SetCustom() {
    const QSignalBlocker quiet(m_presets);
    m_presets->setCurrentIndex(m_presets->count() - 1);
}

// Each channel radio is switched on its own; the preset list itself always stays enabled.
void CPresetPage::SetEncodingEnabled(bool on) {
    m_rates->setEnabled(on);
    m_seconds->setEnabled(on);
    for (QAbstractButton* b : m_channels->buttons()) b->setEnabled(on);
}

// The Sound section is checked first; if it refuses, nothing else is copied. Rate, second and
// channel are stored even under Auto, so the last manual choice survives.
bool CPresetPage::Validate() {
    if (!m_sound->Take(m_shell, m_values.sound)) return false;
    m_values.autoOn = m_presets->currentIndex() == 0 ? 1 : 0;
    m_values.sampleRate = SelectedValue(m_rates);
    m_values.second = SelectedValue(m_seconds);
    if (m_channels->checkedId() >= 0) m_values.channel = m_channels->checkedId();
    if (m_tags) m_tags->Take(m_values.tags);
    return true;
}

// --- MP3 -----------------------------------------------------------------------------------

namespace {

// Fields in order: object name, caption, presets (text, value, second, rate, channel),
// frequencies, second label, unit for added items, second items, channel texts and names. Channel
// ids follow the radio order: 0 Joint Stereo, 1 Stereo, 2 Mono, 3 same as source, so the mono
// preset uses 2.
CPresetPage::Layout Mp3Layout() {
    return {
        "mp3Page",
        "MP3 Options",
        {{"Auto", kAutoItem, -1, -1, -1},
         {"11025 Hz, 16 kbps, Mono (low quality, smaller file size)", 648, 16, 11025, 2},
         {"22050 Hz, 32 kbps, Joint Stereo (OK quality, small size)", 904, 32, 22050, 0},
         {"32000 Hz, 96 kbps, Joint Stereo (medium quality, normal size)", 1160, 96, 32000, 0},
         {"44100Hz, 128 kbps, Joint Stereo (close to CD-quality, large size)", 1416, 128, 44100, 0},
         {"Custom", 2440, -1, -1, -1}},
        kMp3Rates,
        "&Bit Rate:",
        "%1 kbps",
        KbpsItems(std::vector<int>(kMp3Bitrates.begin(), kMp3Bitrates.end())),
        {"&Joint Stereo", "&Stereo", "&Mono", "Same as &original file"},
        {"jointStereoRadio", "stereoRadio", "monoRadio", "sameChannelsRadio"}};
}

}  // namespace

COptMp3Page::COptMp3Page(IWindowShell& shell, const PresetPageValues& values, QWidget* parent)
    : CPresetPage(shell, Mp3Layout(), values, parent) {
    auto* links = new QHBoxLayout;
    // The links fill grid row 3, below the channels and across all four columns. m_encoding's
    // layout is the QGridLayout made in the CPresetPage constructor, hence the cast.
    auto* search = new CLinkLabel("Joint Stereo vs. Stereo", web::kJointStereoSearch, m_encoding);
    search->setObjectName("jointStereoLink");
    auto* lame =
        new CLinkLabel("The program uses LAME MP3 encoder.", web::kEncoderProject, m_encoding);
    lame->setObjectName("encoderLink");
    links->addWidget(search);
    links->addStretch();
    links->addWidget(lame);
    static_cast<QGridLayout*>(m_encoding->layout())->addLayout(links, 3, 0, 1, 4);
    for (CLinkLabel* link : {search, lame})
        connect(link, &CLinkLabel::activated, this,
                [this](const QString& target) { OpenHyperlink(m_shell, target.toStdString()); });

    // Built before Start so that Start loads the tag section and the Sound section goes below it.
    // The version radios go into grid row 1 of the tag section, under its buttons.
    m_tags = new CTagSection(shell, false, this);
    auto* versionRow = new QHBoxLayout;
    versionRow->addWidget(new QLabel("Write ID3 tag as:", m_tags));
    m_version = AddRadios(m_tags, versionRow, {"ID3v&1", "ID3v&2", "I&D3v1 && ID3v2"},
                          {"id3v1Radio", "id3v2Radio", "id3v1v2Radio"});
    versionRow->addStretch();
    m_tags->Grid()->addLayout(versionRow, 1, 0, 1, 3);
    m_layout->addWidget(m_tags);
    Check(m_version, values.id3Version);
    // The version radios are disabled while the tag type is 2. The rule is applied once here from
    // the stored type and then on each change through onTypeChanged.
    auto enableVersions = [this](int tagType) {
        for (QAbstractButton* b : m_version->buttons()) b->setEnabled(tagType != 2);
    };
    enableVersions(values.tags.tagType);
    m_tags->onTypeChanged = enableVersions;
    Start();
}

// The ID3 version is copied only once the shared checks have accepted the page.
bool COptMp3Page::Validate() {
    if (!CPresetPage::Validate()) return false;
    if (m_version->checkedId() >= 0) m_values.id3Version = m_version->checkedId();
    return true;
}

// Low bit rates cannot carry high sample rates and the other way round; the picked value wins
// and the other one moves just far enough.
void COptMp3Page::SecondPicked() {
    // For example, 16 kbps at 44100 Hz moves the rate to 24000, 128 kbps at 11025 Hz moves it to
    // 16000, and 256 kbps at 22050 Hz moves it to 32000. A 0 on either side means the source's own
    // value and skips the rule. SelectRate is signal-blocked, so RatePicked does not run in turn.
    const int b = m_second;
    int r = m_rate;
    if (b == 0 || r == 0) return;
    if (b <= 24 && r > 24000)
        r = 24000;
    else if (b >= 80 && b <= 160 && r < 16000)
        r = 16000;
    else if (b >= 192 && r < 32000)
        r = 32000;
    if (r != m_rate) SelectRate(r);
}

// For example, 8000 Hz with 128 kbps drops the bit rate to 64, 22050 Hz with 320 kbps drops it to
// 160, and 44100 Hz with 8 kbps raises it to 32. Rates between 12000 and 16000 or between 24000
// and 32000 match no rule.
void COptMp3Page::RatePicked() {
    const int r = m_rate;
    int b = m_second;
    if (r == 0 || b == 0) return;
    if (r <= 12000 && b > 64)
        b = 64;
    else if (r >= 16000 && r <= 24000 && b > 160)
        b = 160;
    else if (r >= 32000 && b < 32)
        b = 32;
    if (b != m_second) SelectSecond(b);
}

// --- WAV -----------------------------------------------------------------------------------

namespace {

// Channel ids here are 0 Stereo, 1 Mono and 2 same as source, so the mono preset uses 1. The
// second list is the bit depth: 8, 16 or the source's own (0).
CPresetPage::Layout WavLayout() {
    return {"wavPage",
            "WAV Options",
            {{"Auto", 409, -1, -1, -1},
             {"11025 Hz, 8 bits, Mono (low quality, smaller file size)", 665, 8, 11025, 1},
             {"22050 Hz, 16 bits, Stereo (OK quality, small size)", 921, 16, 22050, 0},
             {"32000 Hz, 16 bits, Stereo (medium quality, normal size)", 1177, 16, 32000, 0},
             {"44100Hz, 16 bits, Stereo (high quality, large size)", 1433, 16, 44100, 0},
             {"Custom", 2457, -1, -1, -1}},
            {6000, 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 88200, 96000},
            "&Bits:",
            "%1 bits",
            {{"8 bits", 8}, {"16 bits", 16}, {kSameAsOriginal, 0}},
            {"&Stereo", "&Mono", "Same as &original file"},
            {"stereoRadio", "monoRadio", "sameChannelsRadio"}};
}

// Uses the same channel ids as WAV (1 is Mono) and offers bit rates up to 480 kbps, the highest
// bound in kOggBounds.
CPresetPage::Layout OggLayout() {
    return {"oggPage",
            "OGG Options",
            {{"Auto", kAutoItem, -1, -1, -1},
             {"11025 Hz, 16 kbps, Mono (low quality, smaller size)", 776, 16, 11025, 1},
             {"22050 Hz, 32 kbps, Stereo (OK quality, small size)", 792, 32, 22050, 0},
             {"32000 Hz, 96 kbps, Stereo (medium quality, normal size)", 808, 96, 32000, 0},
             {"44100Hz, 128 kbps, Stereo (close to CD-quality, large size)", 824, 128, 44100, 0},
             {"Custom", 840, -1, -1, -1}},
            kMp3Rates,
            "&Bit Rate:",
            "%1 kbps",
            KbpsItems({8,   16,  24,  32,  40,  48,  56,  64,  80,  96,
                       112, 128, 144, 160, 192, 224, 256, 320, 400, 480}),
            {"&Stereo", "&Mono", "Same as &original file"},
            {"stereoRadio", "monoRadio", "sameChannelsRadio"}};
}

// Nominal bit rates the Vorbis encoder accepts, by sample rate: stereo and mono bounds, kbit/s.
struct OggBounds {
    // One or two sample rates that share the bounds; rows for a single rate repeat it.
    int rates[2];
    int stereoMin, stereoMax, monoMin, monoMax;
};
constexpr OggBounds kOggBounds[] = {
    {{8000, 8000}, 16, 80, 8, 40},      {{11025, 12000}, 16, 96, 16, 48},
    {{16000, 16000}, 24, 160, 16, 80},  {{22050, 24000}, 32, 160, 16, 80},
    {{32000, 32000}, 40, 320, 32, 160}, {{44100, 48000}, 48, 480, 32, 224},
};

}  // namespace

COptWavPage::COptWavPage(IWindowShell& shell, const PresetPageValues& values, QWidget* parent)
    : CPresetPage(shell, WavLayout(), values, parent) {
    Start();
}

COptOggPage::COptOggPage(IWindowShell& shell, const PresetPageValues& values, QWidget* parent)
    : CPresetPage(shell, OggLayout(), values, parent) {
    m_tags = new CTagSection(shell, false, this);
    m_layout->addWidget(m_tags);
    Start();
}

// Clamps the bit rate into the row for the current rate and channel. A 0 rate or bit rate, or a
// channel other than stereo (0) or mono (1), skips the clamp, and so does a rate with no row. For
// example, 11025 Hz mono at 96 kbps becomes 48, and 44100 Hz stereo at 16 kbps becomes 48.
void COptOggPage::Bound() {
    if (m_rate == 0 || m_second == 0 || (m_channel != 0 && m_channel != 1)) return;
    for (const OggBounds& b : kOggBounds) {
        if (m_rate != b.rates[0] && m_rate != b.rates[1]) continue;
        const bool mono = m_channel == 1;
        const int clamped =
            std::clamp(m_second, mono ? b.monoMin : b.stereoMin, mono ? b.monoMax : b.stereoMax);
        if (clamped != m_second) SelectSecond(clamped);
        return;
    }
}

// --- WMA -----------------------------------------------------------------------------------

CPageWMAOptions::CPageWMAOptions(IWindowShell& shell, const WmaPageValues& values,
                                 WmaOfferSource offers, QWidget* parent)
    : COptPage(shell, "wmaPage", "WMA Options", parent),
      m_values(values),
      m_source(std::move(offers)) {
    // The format list stays empty until OnFirstShow. Tags and Sound are loaded right away.
    auto* encoding = new QGroupBox("Encoding Parameters", this);
    auto* column = new QVBoxLayout(encoding);
    auto* label = new QLabel("&Encoding Options: (Sample Frequency, Bit Rate, Channels)", encoding);
    m_list = new QComboBox(encoding);
    m_list->setObjectName("wmaFormatList");
    m_list->setMinimumContentsLength(24);
    label->setBuddy(m_list);
    column->addWidget(label);
    column->addWidget(m_list);
    m_layout->addWidget(encoding);
    m_tags = new CTagSection(shell, false, this);
    m_layout->addWidget(m_tags);
    m_sound = new CSoundSection(this);
    m_layout->addWidget(m_sound);
    m_layout->addStretch();
    m_tags->Load(values.tags);
    m_sound->Load(values.sound);
}

// With no source set, m_offers stays empty and only Auto is listed. Offers under 1000 bit/s are
// skipped. Each item carries its index in m_offers rather than its list position, so skipped
// offers do not shift what Validate looks up. Matching compares whole kbps, so 64000 and 64999
// both count as 64. With no match and Auto off, nothing is selected.
void CPageWMAOptions::OnFirstShow() {
    if (m_source) m_offers = m_source();
    AddItem(m_list, "Auto", -1);
    int selected = m_values.autoOn ? 0 : -1;
    for (size_t i = 0; i < m_offers.size(); ++i) {
        const WmaOffer& f = m_offers[i];
        if (f.bitRate < 1000) continue;
        AddItem(m_list,
                QString("%1 Hz, %2 kbps, %3")
                    .arg(f.sampleRate)
                    .arg(f.bitRate / 1000)
                    .arg(f.channels == 1 ? "Mono" : "Stereo"),
                static_cast<int>(i));
        if (selected < 0 && f.sampleRate == m_values.sampleRate &&
            f.bitRate / 1000 == m_values.bitRate / 1000 && f.channels == m_values.channels)
            selected = m_list->count() - 1;
    }
    m_list->setCurrentIndex(selected);
}

// Sound is checked first. -1 comes both from the Auto item and from an empty selection; any other
// value indexes m_offers.
bool CPageWMAOptions::Validate() {
    if (!m_sound->Take(m_shell, m_values.sound)) return false;
    m_tags->Take(m_values.tags);
    const int item = SelectedValue(m_list, -1);
    // Nothing selected (the stored format is not offered here) counts as Auto.
    m_values.autoOn = item < 0 ? 1 : 0;
    if (item >= 0) {
        const WmaOffer& f = m_offers[static_cast<size_t>(item)];
        m_values.sampleRate = f.sampleRate;
        m_values.bitRate = f.bitRate;
        m_values.channels = f.channels;
    }
    return true;
}

// --- AMR / AWB -----------------------------------------------------------------------------

CAmrOptPage::CAmrOptPage(IWindowShell& shell, const AmrPageValues& values, QWidget* parent)
    : COptPage(shell, "amrPage", "AMR/AWB Options", parent), m_values(values) {
    // fill numbers the items 0, 1, 2… in order, so a stored mode is the item's position. An
    // unknown mode selects item 4, which is "7.4 kbps" for NB and "15.85 kbps" for WB and AWB. The
    // NB texts carry their own unit, hence the empty suffix.
    const char* const nbRates[] = {"4.75 kbps", "5.15kbps",  "5.9 kbps",  "6.7 kbps",
                                   "7.4 kbps",  "7.95 kbps", "10.2 kbps", "12.2 kbps"};
    const char* const wbRates[] = {"6.60",  "8.85",  "12.65", "14.25", "15.85",
                                   "18.25", "19.85", "23.05", "23.85"};
    auto fill = [](QComboBox* box, auto& texts, const char* suffix, int mode) {
        int value = 0;
        for (const char* text : texts) AddItem(box, QString(text) + suffix, value++);
        if (!SelectValue(box, mode)) box->setCurrentIndex(4);
    };

    auto* amr = new QGroupBox("AMR Encoding Parameters", this);
    auto* grid = new QGridLayout(amr);
    auto* nbColumn = new QVBoxLayout;
    auto* wbColumn = new QVBoxLayout;
    // Ids 0 (NB) and 1 (WB) are what type stores. UpdateEnabled enables only the chosen band's
    // list, and both when no radio is checked stay off; the DTX boxes and the AWB group stay
    // enabled.
    m_type = new QButtonGroup(amr);
    auto* nbRadio = new QRadioButton("NB (Narrow Band, 8000 Hz)", amr);
    nbRadio->setObjectName("nbRadio");
    m_type->addButton(nbRadio, 0);
    nbColumn->addWidget(nbRadio);
    auto* nbLabel = new QLabel("&Bit Rate:", amr);
    m_nb = new QComboBox(amr);
    m_nb->setObjectName("nbModeList");
    nbLabel->setBuddy(m_nb);
    fill(m_nb, nbRates, "", values.nbMode);
    auto* nbRow = new QHBoxLayout;
    nbRow->addWidget(nbLabel);
    nbRow->addWidget(m_nb, 1);
    nbColumn->addLayout(nbRow);

    auto* wbRadio = new QRadioButton("WB (Wide Band, 16000 Hz)", amr);
    wbRadio->setObjectName("wbRadio");
    m_type->addButton(wbRadio, 1);
    wbColumn->addWidget(wbRadio);
    auto* wbLabel = new QLabel("&Bit Rate:", amr);
    m_wb = new QComboBox(amr);
    m_wb->setObjectName("wbModeList");
    wbLabel->setBuddy(m_wb);
    fill(m_wb, wbRates, " kbps", values.wbMode);
    auto* wbRow = new QHBoxLayout;
    wbRow->addWidget(wbLabel);
    wbRow->addWidget(m_wb, 1);
    wbColumn->addLayout(wbRow);
    grid->addLayout(nbColumn, 0, 0);
    grid->addLayout(wbColumn, 0, 1);
    m_dtx = new QCheckBox("&Enable DTX (Discontinuous Transmission)", amr);
    m_dtx->setObjectName("amrDtxCheck");
    grid->addWidget(m_dtx, 1, 0, 1, 2);
    m_layout->addWidget(amr);

    auto* awb = new QGroupBox("AWB Encoding Parameters", this);
    auto* awbGrid = new QGridLayout(awb);
    auto* rate = new QLabel("Sample Frequency: 16000 Hz", awb);
    rate->setObjectName("awbRateText");
    awbGrid->addWidget(rate, 0, 0, 1, 2);
    auto* awbLabel = new QLabel("&Bit Rate:", awb);
    m_awb = new QComboBox(awb);
    m_awb->setObjectName("awbModeList");
    awbLabel->setBuddy(m_awb);
    fill(m_awb, wbRates, " kbps", values.awbMode);
    awbGrid->addWidget(awbLabel, 1, 0);
    awbGrid->addWidget(m_awb, 1, 1, Qt::AlignLeft);
    m_awbDtx = new QCheckBox("&Enable DTX (Discontinuous Transmission)", awb);
    m_awbDtx->setObjectName("awbDtxCheck");
    awbGrid->addWidget(m_awbDtx, 2, 0, 1, 2);
    awbGrid->setColumnStretch(1, 1);
    m_layout->addWidget(awb);

    m_sound = new CSoundSection(this);
    m_layout->addWidget(m_sound);
    m_layout->addStretch();

    Check(m_type, values.type);
    m_dtx->setChecked(values.dtx != 0);
    m_awbDtx->setChecked(values.awbDtx != 0);
    m_sound->Load(values.sound);
    UpdateEnabled();
    connect(m_type, &QButtonGroup::idClicked, this, [this] { UpdateEnabled(); });
}

void CAmrOptPage::UpdateEnabled() {
    m_nb->setEnabled(m_type->checkedId() == 0);
    m_wb->setEnabled(m_type->checkedId() == 1);
}

// All three modes are stored whatever type is chosen, so switching band later brings back each
// band's last choice.
bool CAmrOptPage::Validate() {
    if (!m_sound->Take(m_shell, m_values.sound)) return false;
    if (m_type->checkedId() >= 0) m_values.type = m_type->checkedId();
    m_values.nbMode = SelectedValue(m_nb);
    m_values.wbMode = SelectedValue(m_wb);
    m_values.awbMode = SelectedValue(m_awb);
    m_values.dtx = m_dtx->isChecked() ? 1 : 0;
    m_values.awbDtx = m_awbDtx->isChecked() ? 1 : 0;
    return true;
}

// --- AAC and MP4 ---------------------------------------------------------------------------

COptAacPage::COptAacPage(IWindowShell& shell, bool mp4, const AacPageValues& values,
                         QWidget* parent)
    : COptPage(shell, mp4 ? "m4aPage" : "aacPage", mp4 ? "MP4/M4A/M4B Options" : "AAC Options",
               parent),
      m_mp4(mp4),
      m_values(values) {
    // The arrows of the quality edit keep to kMinAacQuality..kMaxAacQuality in steps of 10, while
    // Validate checks a typed value against the same bounds.
    auto* encoding = new QGroupBox("Encoding Parameters", this);
    auto* grid = new QGridLayout(encoding);
    m_auto = new QCheckBox("A&uto (let the program choose the best parameters)", encoding);
    m_auto->setObjectName("autoCheck");
    grid->addWidget(m_auto, 0, 0, 1, 3);

    m_mode = new QButtonGroup(encoding);
    auto* abr = new QRadioButton("Average &Bit Rate (ABR)", encoding);
    abr->setObjectName("abrRadio");
    m_mode->addButton(abr, 0);
    auto* rateLabel = new QLabel("Bit &Rate:", encoding);
    m_bitRate = new QComboBox(encoding);
    m_bitRate->setObjectName("bitRateList");
    rateLabel->setBuddy(m_bitRate);
    for (const auto& [text, value] :
         KbpsItems({16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 192, 224, 256, 320}))
        AddItem(m_bitRate, text, value);
    grid->addWidget(abr, 1, 0, 1, 3);
    grid->addWidget(rateLabel, 2, 0);
    grid->addWidget(m_bitRate, 2, 1, Qt::AlignLeft);

    auto* vbr = new QRadioButton("&Variable Bit Rate (VBR)", encoding);
    vbr->setObjectName("vbrRadio");
    m_mode->addButton(vbr, 1);
    auto* qualityLabel = new QLabel("&Quality:", encoding);
    m_quality = new CSpinEdit(kMinAacQuality, kMaxAacQuality, 10, encoding);
    m_quality->setObjectName("qualityEdit");
    qualityLabel->setBuddy(m_quality);
    m_qualityNote = new QLabel("(Default: 100. From 10 to 500)", encoding);
    m_qualityNote->setObjectName("qualityNote");
    grid->addWidget(vbr, 3, 0, 1, 3);
    grid->addWidget(qualityLabel, 4, 0);
    grid->addWidget(m_quality, 4, 1, Qt::AlignLeft);
    grid->addWidget(m_qualityNote, 4, 2);

    m_advanced = new QGroupBox("Advanced Options", encoding);
    auto* adv = new QGridLayout(m_advanced);
    m_tns = new QCheckBox("Use &Temporal Noise Shaping (TNS)", m_advanced);
    m_tns->setObjectName("tnsCheck");
    m_midSide = new QCheckBox("Allow &Mid/Side", m_advanced);
    m_midSide->setObjectName("midSideCheck");
    adv->addWidget(m_tns, 0, 0, 1, 2);
    adv->addWidget(m_midSide, 1, 0, 1, 2);
    // The MPEG row exists only on the AAC page, so the block-type row lands in row 3 there and row
    // 2 on the MP4 page. Show and Validate test m_mpeg before using it.
    int row = 2;
    if (!mp4) {
        adv->addWidget(new QLabel("MPEG Version:", m_advanced), row, 0);
        auto* mpegRow = new QHBoxLayout;
        m_mpeg = AddRadios(m_advanced, mpegRow, {"MPEG&4", "MPEG&2"}, {"mpeg4Radio", "mpeg2Radio"});
        mpegRow->addStretch();
        adv->addLayout(mpegRow, row++, 1);
    }
    adv->addWidget(new QLabel("Block Type:", m_advanced), row, 0);
    auto* blockRow = new QHBoxLayout;
    m_block = AddRadios(m_advanced, blockRow, {"B&oth long and short", "No &short", "&No long"},
                        {"blockBothRadio", "blockNoShortRadio", "blockNoLongRadio"});
    blockRow->addStretch();
    adv->addLayout(blockRow, row, 1);
    adv->setColumnStretch(1, 1);
    grid->addWidget(m_advanced, 5, 0, 1, 3);
    auto* reset = new CSkinButton("Reset", encoding);
    reset->setObjectName("resetButton");
    reset->setMinimumWidth(reset->sizeHint().width() + 24);
    grid->addWidget(reset, 6, 0, 1, 3, Qt::AlignRight);
    grid->setColumnStretch(2, 1);
    m_layout->addWidget(encoding);

    // Only the MP4 page has a tag section, built with its own wording and loaded at once.
    if (mp4) {
        m_tags = new CTagSection(shell, true, this);
        m_layout->addWidget(m_tags);
        m_tags->Load(values.tags);
    }
    m_sound = new CSoundSection(this);
    m_layout->addWidget(m_sound);
    m_layout->addStretch();
    m_sound->Load(values.sound);
    Show(values);

    // clicked fires only on user clicks; Show calls UpdateEnabled itself for values set in code.
    connect(m_auto, &QCheckBox::clicked, this, [this] { UpdateEnabled(); });
    // Focus moves to the control the chosen mode has just enabled: bit rate for ABR (0), quality
    // for VBR (1).
    connect(m_mode, &QButtonGroup::idClicked, this, [this](int id) {
        UpdateEnabled();
        if (id == 0)
            m_bitRate->setFocus();
        else
            m_quality->setFocus();
    });
    // Redisplays a default-constructed AacPageValues with 128 kbps ABR. The tag and Sound sections
    // are untouched, and m_values changes only when Validate runs.
    connect(reset, &QPushButton::clicked, this, [this] {
        AacPageValues defaults;
        defaults.abrBitRate = 128;
        Show(defaults);
    });
}

// Shared by the constructor and Reset. An ABR rate the list lacks gets an item of its own, and the
// enabled states are recomputed at the end.
void COptAacPage::Show(const AacPageValues& v) {
    m_auto->setChecked(v.autoOn != 0);
    Check(m_mode, v.vbr);
    SelectOrAddValue(m_bitRate, v.abrBitRate, "%1 kbps");
    m_quality->setValue(v.quality);
    m_tns->setChecked(v.tns != 0);
    m_midSide->setChecked(v.midSide != 0);
    if (m_mpeg) Check(m_mpeg, v.mpegVersion);
    Check(m_block, v.blockType);
    UpdateEnabled();
}

// Auto greys the mode radios and the advanced group. Otherwise only the list of the checked mode
// is on: ABR enables the bit rate, VBR enables the quality and its note.
void COptAacPage::UpdateEnabled() {
    const bool manual = !m_auto->isChecked();
    for (QAbstractButton* b : m_mode->buttons()) b->setEnabled(manual);
    m_advanced->setEnabled(manual);
    m_bitRate->setEnabled(manual && m_mode->checkedId() == 0);
    m_quality->setEnabled(manual && m_mode->checkedId() == 1);
    m_qualityNote->setEnabled(m_quality->isEnabled());
}

// The quality is read after interpretText and checked only for manual VBR. For example, a typed
// 600 with VBR is refused and its text selected for retyping, while with ABR the same 600 is
// stored unchecked. Auto, mode and quality are already in m_values when a refusal returns.
bool COptAacPage::Validate() {
    AacPageValues& v = m_values;
    v.autoOn = m_auto->isChecked() ? 1 : 0;
    if (m_mode->checkedId() >= 0) v.vbr = m_mode->checkedId();
    m_quality->interpretText();
    v.quality = m_quality->value();
    if (!v.autoOn && v.vbr && (v.quality < kMinAacQuality || v.quality > kMaxAacQuality)) {
        m_shell.ShowMessage(kBadQuality, MessageIcon::kExclamation);
        m_quality->setFocus();
        m_quality->selectAll();
        return false;
    }
    if (!m_sound->Take(m_shell, v.sound)) return false;
    v.abrBitRate = SelectedValue(m_bitRate);
    v.tns = m_tns->isChecked() ? 1 : 0;
    v.midSide = m_midSide->isChecked() ? 1 : 0;
    if (m_mpeg && m_mpeg->checkedId() >= 0) v.mpegVersion = m_mpeg->checkedId();
    if (m_block->checkedId() >= 0) v.blockType = m_block->checkedId();
    if (m_tags) m_tags->Take(v.tags);
    return true;
}

}  // namespace brevimo
