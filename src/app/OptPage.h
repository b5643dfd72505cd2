// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The base of the Options sheet's pages, one file each (OptOutputPage, OptMp3Page ...). Each
// page starts from its plain values, edits them in its controls and hands them back from
// Values(); none of them touches the Settings or the store. A page that was never shown hands
// back what it was given. The pieces they are built from are in OptionControls.
#pragma once

#include <QWidget>

#include "app/OptionControls.h"

class QVBoxLayout;

namespace brevimo {

class IWindowShell;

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

}  // namespace brevimo
