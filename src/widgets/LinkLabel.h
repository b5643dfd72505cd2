// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A static text that behaves as a hyperlink: underlined, a hand cursor, its target as tool tip,
// and a click that reports the target. Opening it is the owner's business.
#pragma once

#include <QLabel>

namespace brevimo {

class CLinkLabel : public QLabel {
    Q_OBJECT
public:
    CLinkLabel(const QString& text, const QString& target, QWidget* parent);
    const QString& Target() const { return m_target; }

signals:
    void activated(const QString& target);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_target;
    bool m_pressed = false;
};

}  // namespace brevimo
