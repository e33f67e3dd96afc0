/*
 * A non-modal please-wait window that shows a themed icon beside a word-wrapped text, which the
 * caller sets and reads back.
 */
#include "data/ui/form_splash.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>

// The customize hint together with only the title hint gives a title bar with no close button or
// other buttons.
TformSplash::TformSplash(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("formSplash"));
    setWindowTitle(QStringLiteral("Моля изчакайте ..."));
    setModal(false);
    resize(347, 65);
    auto* picture = new QLabel(this);
    picture->setFixedSize(49, 49);
    // When the first theme icon is missing, the second name is tried.
    picture->setPixmap(QIcon::fromTheme(QStringLiteral("content-loading-symbolic"),
                                        QIcon::fromTheme(QStringLiteral("preferences-system-time")))
                           .pixmap(48, 48));
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("labelText"));
    m_label->setMinimumSize(281, 50);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_label->setWordWrap(true);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(picture);
    layout->addWidget(m_label, 1);
    // Moving by the difference of the two centres places the window over the middle of its parent.
    if (parent)
        move(parent->geometry().center() - rect().center());
}

void TformSplash::setText(const QString& text)
{
    m_label->setText(text);
}

QString TformSplash::text() const
{
    return m_label->text();
}
