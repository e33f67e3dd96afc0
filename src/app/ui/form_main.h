#pragma once

#include <QMainWindow>

// The application's main window.
class TmainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TmainForm(QWidget* parent = nullptr);
};
