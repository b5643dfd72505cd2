// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Pieces the option pages share: a number edit whose arrows keep to a narrower range than what
// may be typed (so an out-of-range entry reaches the page's own check and message), drop-down
// helpers that keep each item's value, and the Sound and ID3 tag sections.
#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QSpinBox>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

#include "app/OptionValues.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace brevimo {

class IWindowShell;

class CSpinEdit : public QSpinBox {
    Q_OBJECT
public:
    CSpinEdit(int spinMin, int spinMax, int step, QWidget* parent);
    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;

private:
    int m_spinMin, m_spinMax;
};

// The item that keeps the source's own value (stored as 0).
inline constexpr const char* kSameAsOriginal = "Same as original file";

// Adds an item per (text, value) pair.
void AddItem(QComboBox* box, const QString& text, int value);
// Selects the item carrying `value`; false (and the selection unchanged) when none does.
bool SelectValue(QComboBox* box, int value);
// Selects the item carrying `value`; a value the list does not offer (the settings' checks let
// any bit rate within the encoder's span through) gets an item of its own, `unit` giving its
// text ("%1 kbps"), placed among the numbers in order, so the page shows and keeps it.
void SelectOrAddValue(QComboBox* box, int value, const QString& unit);
// The selected item's value, or `fallback` with nothing selected.
int SelectedValue(const QComboBox* box, int fallback = 0);

// "8 kbps" ... for each bit rate, then the source's own.
std::vector<std::pair<QString, int>> KbpsItems(const std::vector<int>& rates);

// A radio group in a row or column; button i has id i.
QButtonGroup* AddRadios(QWidget* owner, QLayout* layout, const std::vector<const char*>& texts,
                        const std::vector<const char*>& names);
// Checks the button with that id; none when no button has it.
void Check(QButtonGroup* group, int id);

// The Sound section: amplify box, coefficient with arrows (10..3000 by 10) and the note.
class CSoundSection : public QGroupBox {
    Q_OBJECT
public:
    explicit CSoundSection(QWidget* parent);
    void Load(const SoundValues& values);
    // Takes the values; false (message shown, focus on the coefficient) when refused.
    bool Take(IWindowShell& shell, SoundValues& values);

private:
    void UpdateEnabled();
    QCheckBox* m_amplify;
    CSpinEdit* m_coeff;
    QLabel* m_unit;
};

// The ID3 tag section: add / transfer / none, and the button that edits the page's own tag.
class CTagSection : public QGroupBox {
    Q_OBJECT
public:
    // The MP4 page words its buttons differently and edits a tag without Copyright.
    CTagSection(IWindowShell& shell, bool mp4Words, QWidget* parent);
    void Load(const TagSectionValues& values);
    void Take(TagSectionValues& values) const;
    // Lets a page add its own rows (the ID3 version radios) below the buttons.
    QGridLayout* Grid() const { return m_grid; }
    // Called with the chosen tag type whenever it changes.
    std::function<void(int)> onTypeChanged;

private:
    void EditTag();
    IWindowShell& m_shell;
    bool m_mp4;
    TagOptions m_tag;
    std::string m_firstFile;
    QButtonGroup* m_type;
    QPushButton* m_edit;
    QGridLayout* m_grid;
};

// The tag section and the Sound section that end a format page, then the stretch that keeps
// the page's controls at the top.
void AddTagAndSoundSections(IWindowShell& shell, QWidget* page, QVBoxLayout* layout,
                            CTagSection*& tags, CSoundSection*& sound);

}  // namespace brevimo
