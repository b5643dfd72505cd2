// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/OptOutputPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/OptionControls.h"
#include "app/WindowShell.h"
#include "base/PathUtils.h"
#include "convert/driver/NamePattern.h"
#include "widgets/SkinButtons.h"

namespace brevimo {

namespace {

constexpr const char* kChooseFolder = "Please choose an output folder.";
constexpr const char* kEnterExtensions = "Please enter file extensions you need to filter.";
// Shown by the ? button beside the mono radios.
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

// What the example line names when no file is selected.
constexpr const char* kExampleSource = "/home/ana/Music/First Album/01 Song.flac";
// Made-up tags matching kExampleSource, used when no file is selected so the pattern example has
// artist, album, title, track, year and genre to draw on.
TagRecord ExampleTags() {
    TagRecord t;
    t.artist = "Ana";
    t.album = "First Album";
    t.title = "Song";
    t.track = 1;
    t.trackText = "1";
    t.year = "2024";
    t.genre = "Pop";
    return t;
}

// Short helper turning std::string into QString throughout this page.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// A word-wrapped text that asks its layout for the height its lines need at its width; the
// tab pages do not pass that question up on their own, and a larger font would cut lines off.
class CWrapLabel : public QLabel {
public:
    CWrapLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

protected:
    // After the base handles the resize, the label's minimum height follows what its wrapped lines
    // need at the new width; a non-positive answer is ignored, and an unchanged one is not set
    // again.
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        const int need = heightForWidth(width());
        if (need > 0 && need != minimumHeight()) setMinimumHeight(need);
    }
    // A font change alters the line height without resizing the label, so no resizeEvent would
    // fire; the minimum height is recomputed at the current width here instead.
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange) setMinimumHeight(heightForWidth(width()));
    }
};

// Plain text stops Qt from guessing rich text, so the text shows literally; top-left alignment
// puts any extra height below the lines.
QLabel* Wrapped(const QString& text, const char* name, QWidget* parent) {
    auto* label = new CWrapLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

}  // namespace

// Each group builder creates and stores its own controls and returns the group for m_layout; Show
// runs only after all six exist, since it fills controls from every group. The final stretch keeps
// the groups packed at the top.
COptOutputPage::COptOutputPage(IWindowShell& shell, const GeneralPageValues& values,
                               QWidget* parent)
    : COptPage(shell, "generalPage", "General", parent), m_values(values) {
    m_layout->addWidget(OutputGroup());
    m_layout->addWidget(NamesGroup());
    m_layout->addWidget(MonoGroup());
    m_layout->addWidget(FilterGroup());
    m_layout->addWidget(ConvertingGroup());
    m_layout->addWidget(PicturesGroup());
    m_layout->addStretch();
    Show(values);
}

// Rows 0 to 6: folder rule, custom folder with Browse, the create-folders check and its example,
// the exists rule, and two checks spanning all three columns; column 1 takes the spare width.
QGroupBox* COptOutputPage::OutputGroup() {
    auto* output = new QGroupBox("Output", this);
    auto* grid = new QGridLayout(output);
    auto* folderRuleLabel = new QLabel("&Output folder:", output);
    m_folderRule = new QComboBox(output);
    m_folderRule->setObjectName("outputFolderList");
    folderRuleLabel->setBuddy(m_folderRule);
    // Item data, not position, carries kFolderSameAsSource and kFolderCustom, which
    // UpdateFolderControls and Validate read back.
    AddItem(m_folderRule, "Same as original file", kFolderSameAsSource);
    AddItem(m_folderRule, "A custom folder", kFolderCustom);
    grid->addWidget(folderRuleLabel, 0, 0);
    grid->addWidget(m_folderRule, 0, 1, 1, 2, Qt::AlignLeft);

    auto* folderLabel = new QLabel("Custom &folder:", output);
    m_folder = new QLineEdit(output);
    m_folder->setObjectName("customFolderEdit");
    folderLabel->setBuddy(m_folder);
    m_browse = new CSkinButton("Bro&wse", output);
    m_browse->setObjectName("browseFolderButton");
    // Sixteen extra pixels over the size hint give the skinned button room around its label.
    m_browse->setMinimumWidth(m_browse->sizeHint().width() + 16);
    grid->addWidget(folderLabel, 1, 0);
    grid->addWidget(m_folder, 1, 1);
    grid->addWidget(m_browse, 1, 2);
    m_createDirs = new QCheckBox("&Create folders according to path of original file", output);
    m_createDirs->setObjectName("createDirsCheck");
    grid->addWidget(m_createDirs, 2, 1, 1, 2);
    m_example = Wrapped(kCreateDirsExample, "createDirsExample", output);
    grid->addWidget(m_example, 3, 1, 1, 2);

    auto* existsLabel = new QLabel("If target file &exists ", output);
    m_exists = new QComboBox(output);
    m_exists->setObjectName("targetExistsList");
    existsLabel->setBuddy(m_exists);
    // Items carry the kExists values as data; Show falls back to index 0, Auto rename, when the
    // stored rule matches none.
    AddItem(m_exists, "Auto rename (add number at end of file name)", kExistsRename);
    AddItem(m_exists, "Overwrite", kExistsOverwrite);
    AddItem(m_exists, "Skip (not convert)", kExistsSkip);
    AddItem(m_exists, "Update (convert only new and changed files)", kExistsUpdate);
    grid->addWidget(existsLabel, 4, 0);
    grid->addWidget(m_exists, 4, 1, 1, 2, Qt::AlignLeft);
    m_browseOutput = new QCheckBox("&Browse output folder while conversion completes", output);
    m_browseOutput->setObjectName("browseOutputCheck");
    grid->addWidget(m_browseOutput, 5, 0, 1, 3);
    m_docs = new QCheckBox("Output files to M&y Documents if creating file failure", output);
    m_docs->setObjectName("documentsFallbackCheck");
    grid->addWidget(m_docs, 6, 0, 1, 3);
    grid->setColumnStretch(1, 1);

    // Any change of folder rule re-runs the enabling of the custom-folder controls.
    connect(m_folderRule, &QComboBox::currentIndexChanged, this,
            [this] { UpdateFolderControls(); });
    // The dialog starts from the folder already typed; an empty answer leaves the field as it was.
    connect(m_browse, &QPushButton::clicked, this, [this] {
        const std::string chosen =
            m_shell.ChooseFolder("Please choose an output folder:", m_folder->text().toStdString());
        if (!chosen.empty()) m_folder->setText(Q(chosen));
    });
    return output;
}

// Rows: the pattern, its live example beneath it in column 1, safe names, and the keep-time check.
QGroupBox* COptOutputPage::NamesGroup() {
    auto* names = new QGroupBox("Names and times", this);
    auto* grid = new QGridLayout(names);
    auto* patternLabel = new QLabel("Name &pattern:", names);
    m_pattern = new QLineEdit(names);
    m_pattern->setObjectName("namePatternEdit");
    m_pattern->setPlaceholderText(
        "empty: the source's name, e.g. {artist}/{album}/{track:02} {title}");
    m_pattern->setToolTip(
        "Fields: {artist} {albumartist} {album} {title} {track} {track:02} {disc} {year} {genre} "
        "{name} {folder}; / makes folders below the output folder");
    patternLabel->setBuddy(m_pattern);
    grid->addWidget(patternLabel, 0, 0);
    grid->addWidget(m_pattern, 0, 1);
    m_patternExample = new QLabel(names);
    m_patternExample->setObjectName("namePatternExample");
    m_patternExample->setTextFormat(Qt::PlainText);
    // A long name must not widen the sheet.
    m_patternExample->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    grid->addWidget(m_patternExample, 1, 1);
    auto* safeLabel = new QLabel("Safe file na&mes:", names);
    m_safeNames = new QComboBox(names);
    m_safeNames->setObjectName("safeNamesList");
    safeLabel->setBuddy(m_safeNames);
    // Values 2, 1, 0 are stored, not indexes; Automatic comes first so the index-0 fallback in
    // Show and the default 2 in Validate and UpdateExample agree.
    AddItem(m_safeNames, "Automatic (on for FAT, exFAT and NTFS volumes)", 2);
    AddItem(m_safeNames, "Always (names valid on Windows volumes)", 1);
    AddItem(m_safeNames, "Never", 0);
    grid->addWidget(safeLabel, 2, 0);
    grid->addWidget(m_safeNames, 2, 1, Qt::AlignLeft);
    m_keepTime = new QCheckBox("&Keep the source's modification time", names);
    m_keepTime->setObjectName("keepTimeCheck");
    grid->addWidget(m_keepTime, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    // Both the pattern and the safe-names choice feed the example, so either change redraws it.
    connect(m_pattern, &QLineEdit::textChanged, this, [this] { UpdateExample(); });
    connect(m_safeNames, &QComboBox::currentIndexChanged, this, [this] { UpdateExample(); });
    return names;
}

// The name the selected file (or a made-up one) would get, as the driver makes it.
void COptOutputPage::UpdateExample() {
    // The selected file's path and tags are used together when exampleSource is set; otherwise the
    // made-up source and tags are used together, never a mix of the two.
    const bool own = !m_values.exampleSource.empty();
    const std::string source = own ? m_values.exampleSource : kExampleSource;
    const TagRecord tags = own ? m_values.exampleTags : ExampleTags();
    const std::string pattern = m_pattern->text().toStdString();
    std::string name;
    // With no pattern the output keeps the source's own name: the file name with as many trailing
    // characters cut as ExtensionOf returns.
    if (pattern.empty()) {
        name = FileNameOf(source);
        name.erase(name.size() - ExtensionOf(name).size());
    } else {
        name = ExpandNamePattern(pattern, tags, source);
    }
    // Only Always (1) rewrites the name here; Automatic (2), the fallback when nothing is
    // selected, and Never show it unchanged.
    if (SelectedValue(m_safeNames, 2) == 1) name = SafeRelativePath(name, m_values.exampleExt);
    // exampleExt is appended after any rewriting, and the prefix tells a real selected file from
    // the made-up one.
    m_patternExample->setText(
        Q((own ? "Selected file: " : "Example: ") + name + m_values.exampleExt));
}

QGroupBox* COptOutputPage::MonoGroup() {
    auto* mono = new QGroupBox("Mono output", this);
    auto* monoGrid = new QGridLayout(mono);
    monoGrid->addWidget(Wrapped("When converting to audio format, e.g. MP3, WAV, WMA, etc., if "
                                "output channel is mono and original file is stereo, output sound "
                                "equals to:",
                                "monoText", mono),
                        0, 0, 1, 2);
    auto* radios = new QHBoxLayout;
    m_mono = AddRadios(mono, radios, {"(L+R) / &2", "&L channel", "&R channel"},
                       {"monoMixRadio", "monoLeftRadio", "monoRightRadio"});
    auto* help = new CSkinButton("?", mono);
    help->setObjectName("monoHelpButton");
    help->setToolTip("What the mono choices mean");
    // The ? button is at least 28 pixels wide, or the glyph's advance plus 18 if that is more, so
    // a larger font does not clip it.
    help->setFixedWidth(qMax(28, help->fontMetrics().horizontalAdvance("?") + 18));
    radios->addWidget(help);
    radios->addStretch();
    monoGrid->addLayout(radios, 1, 0, 1, 2);

    // The explanation comes up as an information message through the shell.
    connect(help, &QPushButton::clicked, this,
            [this] { m_shell.ShowMessage(kMonoHelp, MessageIcon::kInformation); });
    return mono;
}

QGroupBox* COptOutputPage::FilterGroup() {
    auto* filter = new QGroupBox("Adding files", this);
    auto* filterLayout = new QVBoxLayout(filter);
    m_filterOn = new QCheckBox(
        "O&nly add the following file extensions for \"Add Folder\" and Drag/Drop", filter);
    m_filterOn->setObjectName("filterCheck");
    m_filter = new QLineEdit(filter);
    m_filter->setObjectName("filterEdit");
    filterLayout->addWidget(m_filterOn);
    filterLayout->addWidget(m_filter);
    filterLayout->addWidget(
        Wrapped("Note: use comma (,) to separate multiple extensions. For example: wav,mp3,m4a,aac",
                "filterNote", filter));

    // clicked fires only on user action, so Show sets the edit's enabled state itself; focus goes
    // to the edit only when filtering is turned on.
    connect(m_filterOn, &QCheckBox::clicked, this, [this](bool on) {
        m_filter->setEnabled(on);
        if (on) m_filter->setFocus();
    });
    return filter;
}

QGroupBox* COptOutputPage::ConvertingGroup() {
    auto* converting = new QGroupBox("Converting", this);
    auto* convertingRow = new QHBoxLayout(converting);
    auto* simultaneousLabel = new QLabel("&Simultaneous conversions:", converting);
    m_simultaneous = new QSpinBox(converting);
    m_simultaneous->setObjectName("simultaneousSpin");
    // At least one conversion; Show also passes the stored count through
    // ValidSimultaneousConversions before it reaches the spin box.
    m_simultaneous->setRange(1, kMaxSimultaneousConversions);
    simultaneousLabel->setBuddy(m_simultaneous);
    convertingRow->addWidget(simultaneousLabel);
    convertingRow->addWidget(m_simultaneous);
    convertingRow->addWidget(new QLabel("(1 converts one file after another)", converting));
    convertingRow->addStretch();
    return converting;
}

QGroupBox* COptOutputPage::PicturesGroup() {
    auto* pictures = new QGroupBox("Cover pictures", this);
    auto* grid = new QGridLayout(pictures);
    m_folderCover = new QCheckBox("Use the folder's co&ver picture when a file has none", pictures);
    m_folderCover->setObjectName("folderCoverCheck");
    m_folderCover->setToolTip("cover, folder or front .jpg, .jpeg or .png beside the file");
    grid->addWidget(m_folderCover, 0, 0, 1, 5);
    auto* limitLabel = new QLabel("Ma&ke pictures larger than", pictures);
    m_pictureLimit = new QSpinBox(pictures);
    m_pictureLimit->setObjectName("pictureLimitSpin");
    // 0 is the minimum and shows as "no limit"; up to 1048576 KiB can be entered.
    m_pictureLimit->setRange(0, 1048576);
    m_pictureLimit->setSuffix(" KiB");
    m_pictureLimit->setSpecialValueText("no limit");
    m_pictureLimit->setToolTip("0: every picture is kept as it is");
    limitLabel->setBuddy(m_pictureLimit);
    auto* sideLabel = new QLabel("smaller, at most", pictures);
    m_pictureSide = new QSpinBox(pictures);
    m_pictureSide->setObjectName("pictureSideSpin");
    // The side limit runs from 16 to 65535 pixels; QSpinBox clamps any stored value into that
    // range when it is set.
    m_pictureSide->setRange(16, 65535);
    m_pictureSide->setSuffix(" pixels");
    sideLabel->setBuddy(m_pictureSide);
    grid->addWidget(limitLabel, 1, 0);
    grid->addWidget(m_pictureLimit, 1, 1);
    grid->addWidget(sideLabel, 1, 2);
    grid->addWidget(m_pictureSide, 1, 3);
    grid->setColumnStretch(4, 1);
    // The side spin is usable only while a size limit is set.
    connect(m_pictureLimit, &QSpinBox::valueChanged, this,
            [this](int limit) { m_pictureSide->setEnabled(limit != 0); });
    return pictures;
}

void COptOutputPage::Show(const GeneralPageValues& values) {
    // SelectValue reports whether a matching item was found; an unknown stored value falls back to
    // the first item, here Same as original file.
    if (!SelectValue(m_folderRule, values.folderRule)) m_folderRule->setCurrentIndex(0);
    m_folder->setText(Q(values.customFolder));
    m_createDirs->setChecked(values.createDirs != 0);
    if (!SelectValue(m_exists, values.existsRule)) m_exists->setCurrentIndex(0);
    m_browseOutput->setChecked(values.browseOutput != 0);
    m_docs->setChecked(values.docsFallback != 0);
    Check(m_mono, values.monoType);
    m_filterOn->setChecked(values.filterOn != 0);
    m_filter->setText(Q(values.filterExts));
    // setChecked does not emit clicked, so the filter edit's enabled state is set here to match.
    m_filter->setEnabled(values.filterOn != 0);
    m_simultaneous->setValue(ValidSimultaneousConversions(values.simultaneous));
    m_pattern->setText(Q(values.namePattern));
    if (!SelectValue(m_safeNames, values.safeNames)) m_safeNames->setCurrentIndex(0);
    m_keepTime->setChecked(values.keepTime != 0);
    m_folderCover->setChecked(values.folderCover != 0);
    m_pictureLimit->setValue(values.pictureLimit);
    m_pictureSide->setValue(values.pictureMaxPixels);
    // Set directly because valueChanged fires only on a change: a stored limit of 0 on a spin box
    // already at 0 would otherwise leave the side spin enabled.
    m_pictureSide->setEnabled(values.pictureLimit != 0);
    // Run last, once every control holds its loaded value, so the enabling and the example line
    // reflect the final state even where no signal fired.
    UpdateFolderControls();
    UpdateExample();
}

// Folder, Browse, create-folders and its example are enabled only for the custom rule; the
// same-as-source rule greys all four out.
void COptOutputPage::UpdateFolderControls() {
    const bool custom = SelectedValue(m_folderRule) == kFolderCustom;
    for (QWidget* w : {static_cast<QWidget*>(m_folder), static_cast<QWidget*>(m_browse),
                       static_cast<QWidget*>(m_createDirs), static_cast<QWidget*>(m_example)})
        w->setEnabled(custom);
}

bool COptOutputPage::Validate() {
    // Values are written into m_values as they are read, so a failed check below leaves the fields
    // read before it already updated.
    GeneralPageValues& v = m_values;
    v.customFolder = m_folder->text().toStdString();
    v.createDirs = m_createDirs->isChecked() ? 1 : 0;
    v.browseOutput = m_browseOutput->isChecked() ? 1 : 0;
    if (m_mono->checkedId() >= 0) v.monoType = m_mono->checkedId();
    v.docsFallback = m_docs->isChecked() ? 1 : 0;
    v.filterOn = m_filterOn->isChecked() ? 1 : 0;
    // Nothing selected counts as same as source, which needs no folder.
    v.folderRule = SelectedValue(m_folderRule, kFolderSameAsSource);
    if (v.folderRule == kFolderCustom && v.customFolder.empty()) {
        m_shell.ShowMessage(kChooseFolder, MessageIcon::kExclamation);
        m_folder->setFocus();
        return false;
    }
    std::string cleaned;
    // Spaces and tabs are dropped and semicolons become commas: " wav; mp3" becomes "wav,mp3".
    for (char c : m_filter->text().toStdString()) {
        if (c == ' ' || c == '\t') continue;
        cleaned += c == ';' ? ',' : c;
    }
    v.filterExts = cleaned;
    // An empty list is refused only while filtering is on; with it off the empty text is stored.
    if (v.filterOn && cleaned.empty()) {
        m_shell.ShowMessage(kEnterExtensions, MessageIcon::kExclamation);
        m_filter->setFocus();
        return false;
    }
    v.existsRule = SelectedValue(m_exists, kExistsRename);
    m_simultaneous->interpretText();  // a number typed but not yet taken
    v.simultaneous = m_simultaneous->value();
    v.namePattern = m_pattern->text().toStdString();
    // As in UpdateExample, Automatic (2) is the fallback.
    v.safeNames = SelectedValue(m_safeNames, 2);
    v.keepTime = m_keepTime->isChecked() ? 1 : 0;
    v.folderCover = m_folderCover->isChecked() ? 1 : 0;
    m_pictureLimit->interpretText();
    v.pictureLimit = m_pictureLimit->value();
    m_pictureSide->interpretText();
    v.pictureMaxPixels = m_pictureSide->value();
    return true;
}

}  // namespace brevimo
