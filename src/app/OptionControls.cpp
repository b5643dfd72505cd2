// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/OptionControls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/TagEditDlg.h"
#include "app/WindowShell.h"
#include "widgets/SkinButtons.h"

namespace brevimo {

constexpr const char* kBadCoefficient =
    "Invalid amplification coefficient. It's betwen 10 and 3000.";

// spinMin and spinMax bound only the arrow steps, through stepBy and stepEnabled.
CSpinEdit::CSpinEdit(int spinMin, int spinMax, int step, QWidget* parent)
    : QSpinBox(parent), m_spinMin(spinMin), m_spinMax(spinMax) {
    // Any integer may be typed; the page says what it accepts when it is left.
    setRange(-9999999, 99999999);
    setSingleStep(step);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setAccelerated(true);
}

void CSpinEdit::stepBy(int steps) {
    // The step is worked out in 64 bits and clamped, so stepping never overflows and a typed value
    // out of range jumps into it: with a range of 10 to 100 and step 10, 95 steps up to 100, and
    // 5000 steps down to 100.
    const long long next =
        static_cast<long long>(value()) + static_cast<long long>(steps) * singleStep();
    setValue(static_cast<int>(std::clamp<long long>(next, m_spinMin, m_spinMax)));
    // Selecting the text lets the next typed number replace it.
    selectAll();
}

QAbstractSpinBox::StepEnabled CSpinEdit::stepEnabled() const {
    StepEnabled enabled = StepNone;
    if (!isEnabled() || isReadOnly()) return enabled;
    // A typed value above the maximum still enables the down arrow, which brings it back into
    // range.
    if (value() < m_spinMax) enabled |= StepUpEnabled;
    if (value() > m_spinMin) enabled |= StepDownEnabled;
    return enabled;
}

void AddItem(QComboBox* box, const QString& text, int value) {
    box->addItem(text, value);
}

bool SelectValue(QComboBox* box, int value) {
    // findData picks the first item whose data equals value.
    const int index = box->findData(value);
    if (index < 0) return false;
    box->setCurrentIndex(index);
    return true;
}

void SelectOrAddValue(QComboBox* box, int value, const QString& unit) {
    if (SelectValue(box, value)) return;
    // Before the first larger number, or before "Same as original file" (0) at the end.
    int at = 0;
    // With the WAV rates, 44000 stops at 44100 and goes in front of it, while 192000 passes every
    // rate and goes in front of the closing 0; a value already listed was selected above and never
    // gets here.
    while (at < box->count()) {
        const int item = box->itemData(at).toInt();
        if (item == 0 || item > value) break;
        ++at;
    }
    // unit holds %1 for the number, as "%1 Hz" or "%1 bits".
    box->insertItem(at, unit.arg(value), value);
    box->setCurrentIndex(at);
}

int SelectedValue(const QComboBox* box, int fallback) {
    // fallback covers a box with no current item, such as an empty list or index -1.
    return box->currentIndex() < 0 ? fallback : box->currentData().toInt();
}

QButtonGroup* AddRadios(QWidget* owner, QLayout* layout, const std::vector<const char*>& texts,
                        const std::vector<const char*>& names) {
    auto* group = new QButtonGroup(owner);
    // Each radio's id is its index in texts, the number the pages store; names must hold at least
    // as many entries as texts.
    for (size_t i = 0; i < texts.size(); ++i) {
        auto* radio = new QRadioButton(texts[i], owner);
        radio->setObjectName(names[i]);
        group->addButton(radio, static_cast<int>(i));
        layout->addWidget(radio);
    }
    return group;
}

// --- Sound ---------------------------------------------------------------------------------

void Check(QButtonGroup* group, int id) {
    // An id with no button changes nothing, so the previous check stays.
    if (QAbstractButton* button = group->button(id)) button->setChecked(true);
}

std::vector<std::pair<QString, int>> KbpsItems(const std::vector<int>& rates) {
    std::vector<std::pair<QString, int>> items;
    for (int kbps : rates) items.emplace_back(QString("%1 kbps").arg(kbps), kbps);
    // The 0 entry goes last, where SelectOrAddValue expects it.
    items.emplace_back(kSameAsOriginal, 0);
    return items;
}

CSoundSection::CSoundSection(QWidget* parent) : QGroupBox("Sound", parent) {
    setObjectName("soundSection");
    auto* grid = new QGridLayout(this);
    m_amplify = new QCheckBox("&Amplify / Reduce sound", this);
    m_amplify->setObjectName("amplifyCheck");
    grid->addWidget(m_amplify, 0, 0, 1, 3);
    auto* label = new QLabel("&Coefficient:", this);
    label->setObjectName("coefficientLabel");
    // Arrows stay inside kMinAmplifyCoeff..kMaxAmplifyCoeff in steps of 10; other typed values are
    // caught by Take.
    m_coeff = new CSpinEdit(kMinAmplifyCoeff, kMaxAmplifyCoeff, 10, this);
    m_coeff->setObjectName("coefficientEdit");
    label->setBuddy(m_coeff);
    m_unit = new QLabel("%", this);
    m_unit->setObjectName("coefficientUnit");
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_coeff);
    row->addWidget(m_unit);
    row->addStretch();
    grid->addLayout(row, 1, 0, 1, 2);
    auto* note =
        new QLabel("< 100% - Reduce sound\n= 100% - No changes\n> 100% - Amplify sound", this);
    note->setObjectName("amplifyNote");
    note->setTextFormat(Qt::PlainText);
    grid->addWidget(note, 0, 2, 2, 1, Qt::AlignTop);
    grid->setColumnStretch(1, 1);
    // clicked comes only from the user, so Load calls UpdateEnabled itself; turning amplification
    // on moves the focus to the coefficient for typing.
    connect(m_amplify, &QCheckBox::clicked, this, [this](bool on) {
        UpdateEnabled();
        if (on) {
            m_coeff->setFocus();
            m_coeff->selectAll();
        }
    });
}

void CSoundSection::Load(const SoundValues& values) {
    m_amplify->setChecked(values.amplify != 0);
    m_coeff->setValue(values.coeff);
    UpdateEnabled();
}

bool CSoundSection::Take(IWindowShell& shell, SoundValues& values) {
    values.amplify = m_amplify->isChecked() ? 1 : 0;
    // Commits text still being typed, so the check sees the number on screen.
    m_coeff->interpretText();
    values.coeff = m_coeff->value();
    // The range is checked only while amplification is on; when off, any number is stored as
    // typed.
    if (values.amplify && (values.coeff < kMinAmplifyCoeff || values.coeff > kMaxAmplifyCoeff)) {
        shell.ShowMessage(kBadCoefficient, MessageIcon::kExclamation);
        m_coeff->setFocus();
        m_coeff->selectAll();
        return false;
    }
    return true;
}

void CSoundSection::UpdateEnabled() {
    m_coeff->setEnabled(m_amplify->isChecked());
    m_unit->setEnabled(m_amplify->isChecked());
}

// --- ID3 tag -------------------------------------------------------------------------------

CTagSection::CTagSection(IWindowShell& shell, bool mp4Words, QWidget* parent)
    : QGroupBox("ID3 tag", parent), m_shell(shell), m_mp4(mp4Words) {
    setObjectName("tagSection");
    m_grid = new QGridLayout(this);
    auto* radios = new QVBoxLayout;
    m_type = AddRadios(
        this, radios,
        {"Add &ID3 tag",
         mp4Words ? "Trans&fer ID3 tag from source file" : "T&ransfer ID3 tag from source file",
         mp4Words ? "Non&e" : "&None"},
        {"addTagRadio", "transferTagRadio", "noTagRadio"});
    m_grid->addLayout(radios, 0, 0);
    m_edit = new CSkinButton(mp4Words ? "E&dit ID3 tag" : "Edit ID3 &tag", this);
    m_edit->setObjectName("editTagButton");
    m_grid->addWidget(m_edit, 0, 1, Qt::AlignTop);
    m_grid->setColumnStretch(2, 1);
    connect(m_type, &QButtonGroup::idClicked, this, [this](int id) {
        // Only the first choice, adding a tag, can be edited; onTypeChanged is optional and called
        // after that.
        m_edit->setEnabled(id == 0);
        if (onTypeChanged) onTypeChanged(id);
    });
    connect(m_edit, &QPushButton::clicked, this, &CTagSection::EditTag);
}

void CTagSection::Load(const TagSectionValues& values) {
    m_tag = values.tag;
    m_firstFile = values.firstFile;
    // A type with no radio leaves all unchecked, which Take reads as keep the stored type.
    if (QAbstractButton* button = m_type->button(values.tagType)) button->setChecked(true);
    m_edit->setEnabled(values.tagType == 0);
}

void CTagSection::Take(TagSectionValues& values) const {
    // A stored type that no button stands for stays as it was.
    if (m_type->checkedId() >= 0) values.tagType = m_type->checkedId();
    values.tag = m_tag;
}

void CTagSection::EditTag() {
    CEditTagDlg dialog(m_shell, m_tag, !m_mp4, window(), m_firstFile);
    dialog.CentreOnOwner();
    // m_tag is replaced only when the dialog is accepted, and reaches the page's values only
    // through Take.
    if (m_shell.RunModal(dialog) == QDialog::Accepted) m_tag = dialog.Tag();
}

void AddTagAndSoundSections(IWindowShell& shell, QWidget* page, QVBoxLayout* layout,
                            CTagSection*& tags, CSoundSection*& sound) {
    // The tag section always uses the non-MP4 wording here; the stretch keeps both sections at the
    // top of the page.
    tags = new CTagSection(shell, false, page);
    layout->addWidget(tags);
    sound = new CSoundSection(page);
    layout->addWidget(sound);
    layout->addStretch();
}

}  // namespace brevimo
