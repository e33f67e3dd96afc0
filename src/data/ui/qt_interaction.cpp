/*
 * Carries out the program's user interaction with Qt dialogs: information, error and yes/no boxes
 * captioned with the application title, a text prompt, file pickers and one please-wait window.
 * Each dialog is parented to whichever window is active when it is called. The please-wait window
 * lives in a file-level guarded pointer, so repeated showSplash calls reuse it.
 */
#include "data/ui/qt_interaction.h"

#include "data/ui/form_splash.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>

namespace {

// QPointer turns null once the window is deleted, so the next showSplash makes a new one.
QPointer<TformSplash> splash;

QWidget* parentWindow()
{
    return QApplication::activeWindow();
}

// The application title; message boxes carry it as their caption.
QString title()
{
    return QStringLiteral("QUB 2008");
}

} // namespace

QString DisplayText(const QString& text)
{
    QString t = text;
    // Windows breaks are replaced first so each becomes one break, not two: "a\r\nb\rc" becomes
    // "a\nb\nc".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

QtInteraction::~QtInteraction()
{
    // Closes any please-wait window still open when the interaction object goes away.
    hideSplash();
}

void QtInteraction::message(const QString& text)
{
    QMessageBox box(QMessageBox::Information, title(), DisplayText(text), QMessageBox::Ok, parentWindow());
    box.exec();
}

void QtInteraction::error(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, title(), DisplayText(text), QMessageBox::Ok, parentWindow());
    box.exec();
}

bool QtInteraction::question(const QString& text)
{
    QMessageBox box(QMessageBox::Question, title(), DisplayText(text), QMessageBox::Yes | QMessageBox::No,
                    parentWindow());
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> QtInteraction::input(const QString& title, const QString& prompt, const QString& value)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parentWindow(), title, prompt, QLineEdit::Normal, value, &ok);
    // A cancelled prompt gives nullopt, which tells it apart from an accepted empty text.
    if (!ok)
        return std::nullopt;
    return text;
}

QString QtInteraction::openFileName(const QString& title, const QString& filter, const QString& directory)
{
    return QFileDialog::getOpenFileName(parentWindow(), title, directory, filter);
}

QString QtInteraction::saveFileName(const QString& title, const QString& filter, const QString& proposed)
{
    return QFileDialog::getSaveFileName(parentWindow(), title, proposed, filter);
}

void QtInteraction::showSplash(const QString& text)
{
    if (!splash)
        splash = new TformSplash(parentWindow());
    splash->setText(text);
    splash->show();
    splash->repaint();
    // The repaint draws the window at once, and processing events lets it appear while the caller
    // stays busy. User input is excluded, so no clicks reach the program during the wait.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtInteraction::hideSplash()
{
    delete splash.data();
}
