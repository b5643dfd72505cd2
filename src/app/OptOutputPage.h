// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The General page: the output folder and target rules, output names and times, mono output,
// the extension filter, the number of simultaneous conversions and the cover picture rules.
#pragma once

#include "app/OptPage.h"

class QLineEdit;

namespace brevimo {

class COptOutputPage : public COptPage {
    Q_OBJECT
public:
    COptOutputPage(IWindowShell& shell, const GeneralPageValues& values, QWidget* parent);
    bool Validate() override;
    const GeneralPageValues& Values() const { return m_values; }

private:
    // The page's sections, top to bottom; each wires its own controls.
    QGroupBox* OutputGroup();  // the output folder and what happens to an existing target
    QGroupBox* NamesGroup();   // the name pattern and its example, safe names, source times
    void UpdateExample();
    QGroupBox* MonoGroup();
    QGroupBox* FilterGroup();  // the extensions Add Folder and drops take
    QGroupBox* ConvertingGroup();
    QGroupBox* PicturesGroup();  // the folder's cover and the size rule
    void Show(const GeneralPageValues& values);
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
    QLineEdit* m_pattern;
    QLabel* m_patternExample;
    QComboBox* m_safeNames;
    QCheckBox* m_keepTime;
    QCheckBox* m_folderCover;
    QSpinBox* m_pictureLimit;
    QSpinBox* m_pictureSide;
};

}  // namespace brevimo
