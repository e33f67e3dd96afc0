#pragma once

#include <QDialog>

class QLabel;

// The please-wait window of long operations.
class TformSplash : public QDialog {
    Q_OBJECT
public:
    explicit TformSplash(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;

private:
    QLabel* m_label;
};
